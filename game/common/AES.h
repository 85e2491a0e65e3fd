#pragma once

#include <cstdint>

struct evp_cipher_ctx_st;

namespace kiln {

// AES block cipher (FIPS-197) in electronic-codebook mode: every 16-byte
// block is run through the cipher on its own, without chaining or
// initialisation vector. The block work is done by OpenSSL.
class AES {
public:
    enum ENUM_KeySize_ {
        BIT128 = 0,
        BIT192,
        BIT256,
    };

    // A key-size value other than BIT128 and BIT192 selects 256 bits. `key`
    // holds at least as many bytes as the key size asks for.
    AES(int keySize, const unsigned char* keyBytes);
    ~AES();
    AES(const AES&) = delete;
    AES& operator=(const AES&) = delete;

    // Enciphers or deciphers the whole blocks of `input` into `output` (which
    // may be the same buffer). False when `length` is below 16 or the cipher
    // failed; bytes of a trailing partial block are neither read nor written.
    bool Encrypt(const unsigned char* input, int length, unsigned char* output);
    bool Decrypt(const unsigned char* input, int length, unsigned char* output);

    // One 16-byte block.
    void Cipher(const unsigned char* input, unsigned char* output);
    void InvCipher(const unsigned char* input, unsigned char* output);

    int keyLength() const { return _keyLength; }
    int rounds() const { return _rounds; }

private:
    bool run(evp_cipher_ctx_st* context, const unsigned char* input, int length, unsigned char* output);

    int _keyLength = 16;
    int _rounds = 10;
    unsigned char _key[32] = {};
    evp_cipher_ctx_st* _encrypt = nullptr;
    evp_cipher_ctx_st* _decrypt = nullptr;
};

} // namespace kiln
