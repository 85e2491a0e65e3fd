#pragma once

#include <string>

namespace kiln {

// Base64 with the RFC 4648 alphabet, "=" padding and no line breaks.
std::string base64_encode(const unsigned char* bytes, size_t length);

// Decodes from the start up to the first "=", the first character outside
// the alphabet or the end, whichever comes first; a lone leftover character
// gives nothing.
std::string base64_decode(const std::string& text);

// How many bytes base64_decode would answer for `text`.
size_t base64_decodedLength(const std::string& text);

} // namespace kiln
