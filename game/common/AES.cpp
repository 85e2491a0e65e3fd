/*
 * Wraps OpenSSL's ECB-mode AES in a small block-cipher class. The constructor maps the key-size
 * choice to a key length and round count, copies the key and prepares one encrypting and one
 * decrypting context with padding off. Encrypt, Decrypt and the single-block calls all go through
 * run, which feeds only whole 16-byte blocks to those contexts. The destructor frees both contexts
 * and wipes the stored key.
 */
#include "tarn/common/AES.h"

#include <openssl/evp.h>

#include <cstring>

#include "core/Log.h"

namespace kiln {

namespace {

const EVP_CIPHER* cipherFor(int keyLength) {
    // Lengths 16 and 24 pick AES-128 and AES-192; anything else, including the constructor's 32,
    // picks AES-256.
    switch (keyLength) {
    case 16: return EVP_aes_128_ecb();
    case 24: return EVP_aes_192_ecb();
    default: return EVP_aes_256_ecb();
    }
}

EVP_CIPHER_CTX* makeContext(const unsigned char* key, int keyLength, bool encrypt) {
    EVP_CIPHER_CTX* context = EVP_CIPHER_CTX_new();
    if (!context) {
        return nullptr;
    }
    // No IV is passed because ECB uses none; a failed setup frees the context and returns null,
    // which later makes run answer false.
    if (EVP_CipherInit_ex(context, cipherFor(keyLength), nullptr, key, nullptr, encrypt ? 1 : 0) != 1) {
        EVP_CIPHER_CTX_free(context);
        return nullptr;
    }
    // Callers always hand whole blocks; no padding is added or expected.
    EVP_CIPHER_CTX_set_padding(context, 0);
    return context;
}

} // namespace

AES::AES(int keySize, const unsigned char* keyBytes) {
    if (keySize == BIT128) {
        _keyLength = 16;
        _rounds = 10;
    } else if (keySize == BIT192) {
        _keyLength = 24;
        _rounds = 12;
    } else {
        _keyLength = 32;
        _rounds = 14;
    }
    if (keyBytes) {
        std::memcpy(_key, keyBytes, static_cast<size_t>(_keyLength));
    }
    _encrypt = makeContext(_key, _keyLength, true);
    _decrypt = makeContext(_key, _keyLength, false);
    if (!_encrypt || !_decrypt) {
        log("AES: the cipher could not be set up");
    }
}

AES::~AES() {
    EVP_CIPHER_CTX_free(_encrypt);
    EVP_CIPHER_CTX_free(_decrypt);
    OPENSSL_cleanse(_key, sizeof(_key));
}

bool AES::run(evp_cipher_ctx_st* context, const unsigned char* input, int length, unsigned char* output) {
    if (!context || !input || !output || length < 16) {
        return false;
    }
    // Rounds down to whole blocks: a length of 40 gives 32, so the last 8 bytes are left alone.
    int whole = length - length % 16;
    int written = 0;
    // With padding off, one update writes exactly the input size; any other count is treated as
    // failure, and no final call is needed.
    if (EVP_CipherUpdate(context, output, &written, input, whole) != 1 || written != whole) {
        return false;
    }
    return true;
}

bool AES::Encrypt(const unsigned char* input, int length, unsigned char* output) {
    return run(_encrypt, input, length, output);
}

bool AES::Decrypt(const unsigned char* input, int length, unsigned char* output) {
    return run(_decrypt, input, length, output);
}

void AES::Cipher(const unsigned char* input, unsigned char* output) {
    // On failure the block is zeroed, so the caller gets 16 defined bytes instead of whatever the
    // buffer held.
    if (!run(_encrypt, input, 16, output)) {
        std::memset(output, 0, 16);
    }
}

void AES::InvCipher(const unsigned char* input, unsigned char* output) {
    if (!run(_decrypt, input, 16, output)) {
        std::memset(output, 0, 16);
    }
}

} // namespace kiln
