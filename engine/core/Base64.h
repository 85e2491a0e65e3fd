#pragma once

// Decodes standard base64 (RFC 4648 alphabet, "=" padding) into a new block
// that the caller frees with free(). Returns the decoded length; on an error
// returns 0 with *out set to null.
extern "C" int base64Decode(const unsigned char* in, unsigned int inLength, unsigned char** out);

namespace kiln {

// Decodes into `out`, which must hold at least inLength * 3 / 4 + 3 bytes.
// Bytes outside the alphabet are skipped, the first "=" ends the text, and
// 1 to 3 unpadded trailing characters are dropped. Stores the decoded length
// and returns the number of errors (0, or 1 for a lone character before "=").
int _base64Decode(const unsigned char* in, unsigned int inLength, unsigned char* out, unsigned int* outLength);

} // namespace kiln
