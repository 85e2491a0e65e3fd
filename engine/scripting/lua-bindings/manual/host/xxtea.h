#pragma once

#include <cstdint>

namespace kiln {

// XXTEA (Corrected Block TEA) with the byte conventions of enciphered scripts:
// little-endian words, the plain length stored in an extra last word, and a key
// zero-padded (or cut) to 16 bytes. Both answer a new[]-allocated buffer followed
// by a zero byte that the caller frees with delete[]; xxtea_decrypt answers null
// (out length 0) when the data does not decipher.
unsigned char* xxtea_encrypt(const unsigned char* data, uint32_t dataLength,
                             const unsigned char* key, uint32_t keyLength, uint32_t* outLength);
unsigned char* xxtea_decrypt(const unsigned char* data, uint32_t dataLength,
                             const unsigned char* key, uint32_t keyLength, uint32_t* outLength);

} // namespace kiln
