#pragma once

#include <memory>
#include <string>

namespace kiln {

class AES;

// The game's string cipher: AES-128 (key from GameSettings) over a fixed
// 4096-byte zero-padded buffer, carried as base64. The deciphering side is
// shaped for texts that end with "}", such as JSON objects.
class AesHelper {
public:
    static constexpr size_t kPlainLimit = 4096;
    static constexpr size_t kCipherLimit = 10240;

    static AesHelper* getInstance();
    // Drops the singleton; the next getInstance takes the key anew.
    static void destroyInstance();

    // The base64 form (5464 characters) of the enciphered 4096-byte buffer
    // holding `text`. False (with a log line) for a text longer than 4096
    // bytes, which the buffer cannot hold.
    bool aesEncrypt(const std::string& text, std::string* out);
    // Deciphers the decoded bytes (zero-padded to 10240) and answers them up
    // to and including the last "}" (all 10240 bytes when there is none).
    // False (with a log line) when the text decodes to more than 10240 bytes.
    bool aesUncrypt(const std::string& base64Text, std::string* out);

    ~AesHelper();

private:
    AesHelper();

    std::unique_ptr<AES> _aes;
};

} // namespace kiln
