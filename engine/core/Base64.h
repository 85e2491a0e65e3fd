#pragma once

// Decodes standard base64 (RFC 4648 alphabet, "=" padding) into a new block
// that the caller frees with free(). Returns the decoded length; on an error
// returns 0 with *out set to null.
extern "C" int base64Decode(const unsigned char* in, unsigned int inLength, unsigned char** out);

#include <cstddef>

namespace kiln {

// The standard alphabet, shared by every base64 reader and writer here.
extern const char kBase64Alphabet[65];

// The 6-bit value of an alphabet character; -1 for any other byte.
int base64Sextet(unsigned char c);

// Length of the leading run of alphabet characters: where the prefix
// decoders stop (at "=", a line break or any other byte).
size_t base64AlphabetRun(const char* text, size_t length);

// Decodes into `out`, which must hold at least inLength * 3 / 4 + 3 bytes.
// Bytes outside the alphabet are skipped, the first "=" ends the text, and
// 1 to 3 unpadded trailing characters are dropped. Stores the decoded length
// and returns the number of errors (0, or 1 for a lone character before "=").
int _base64Decode(const unsigned char* in, unsigned int inLength, unsigned char* out, unsigned int* outLength);

} // namespace kiln
