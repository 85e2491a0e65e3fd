/*
 * Provides a lazily made singleton that enciphers short texts to base64 and back, using a 128-bit
 * AES key taken from the game settings. Encryption pads the text with zero bytes to a fixed size
 * before enciphering. Decryption deciphers a fixed-size buffer and then cuts the plain text after
 * its last closing brace.
 */
#include "tarn/common/AesHelper.h"

#include <vector>

#include "core/Log.h"
#include "tarn/common/AES.h"
#include "tarn/common/Base64Text.h"
#include "tarn/common/GameSettings.h"

namespace kiln {

namespace {

AesHelper* s_aesHelper = nullptr;

} // namespace

AesHelper* AesHelper::getInstance() {
    if (!s_aesHelper) {
        s_aesHelper = new AesHelper();
    }
    return s_aesHelper;
}

void AesHelper::destroyInstance() {
    delete s_aesHelper;
    s_aesHelper = nullptr;
}

AesHelper::AesHelper() {
    const std::string& key = GameSettings::getInstance()->getAesKey();
    // BIT128 makes the cipher read 16 bytes from the settings key.
    _aes = std::make_unique<AES>(AES::BIT128, reinterpret_cast<const unsigned char*>(key.data()));
}

AesHelper::~AesHelper() = default;

bool AesHelper::aesEncrypt(const std::string& text, std::string* out) {
    if (text.size() > kPlainLimit) {
        log("AesHelper: a text of %zu bytes is longer than the %zu bytes the cipher takes",
            text.size(), kPlainLimit);
        return false;
    }
    // Zero-filled to kPlainLimit, so every text, however short, is enciphered at the same fixed
    // size and gives base64 of the same length.
    std::vector<unsigned char> buffer(kPlainLimit, 0);
    std::copy(text.begin(), text.end(), buffer.begin());
    if (!_aes->Encrypt(buffer.data(), static_cast<int>(buffer.size()), buffer.data())) {
        log("AesHelper: enciphering failed");
        return false;
    }
    *out = base64_encode(buffer.data(), buffer.size());
    return true;
}

bool AesHelper::aesUncrypt(const std::string& base64Text, std::string* out) {
    size_t decodedLength = base64_decodedLength(base64Text);
    // The length is checked before decoding, so input that is too long is rejected without
    // building the decoded string.
    if (decodedLength > kCipherLimit) {
        log("AesHelper: a cipher text of %zu bytes is longer than the %zu bytes the cipher takes",
            decodedLength, kCipherLimit);
        return false;
    }
    std::string decoded = base64_decode(base64Text);
    // Shorter cipher texts are padded with zeros up to kCipherLimit before deciphering.
    std::vector<unsigned char> buffer(kCipherLimit, 0);
    std::copy(decoded.begin(), decoded.end(), buffer.begin());
    if (!_aes->Decrypt(buffer.data(), static_cast<int>(buffer.size()), buffer.data())) {
        log("AesHelper: deciphering failed");
        return false;
    }
    size_t end = buffer.size();
    // Scans back for the last '}' and keeps everything up to and including it, dropping the
    // padding; a buffer holding {"a":1} followed by zeros gives 7 bytes. Without a brace the whole
    // buffer, padding included, is returned.
    for (size_t i = buffer.size(); i > 0; --i) {
        if (buffer[i - 1] == '}') {
            end = i;
            break;
        }
    }
    out->assign(reinterpret_cast<const char*>(buffer.data()), end);
    return true;
}

} // namespace kiln
