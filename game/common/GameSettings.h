#pragma once

#include <string>

namespace kiln {

// The game's secrets and ids: the script key, the string cipher's key and
// the store channel's application id and key. Their defaults are fixed at
// build time (the macros TARN_SCRIPT_KEY, TARN_AES_KEY, TARN_STORE_APP_ID and
// TARN_STORE_APP_KEY); a launcher or a test may replace them before launch.
// None of them is ever written to the log.
class GameSettings {
public:
    static GameSettings* getInstance();

    // Six characters: the key the shipped scripts were enciphered with.
    const std::string& getScriptKey() const { return _scriptKey; }
    // The five characters "XXTEA" that mark an enciphered script.
    static const char* getScriptSign() { return "XXTEA"; }
    // Exactly 16 characters (AES-128).
    const std::string& getAesKey() const { return _aesKey; }
    int getStoreAppId() const { return _storeAppId; }
    // 32 lowercase hexadecimal digits.
    const std::string& getStoreAppKey() const { return _storeAppKey; }

    // Each setter refuses (false, with a log line that does not show the
    // value) a value of the wrong shape and keeps the old one.
    bool setScriptKey(const std::string& key);
    bool setAesKey(const std::string& key);
    bool setStoreAppId(int appId);
    bool setStoreAppKey(const std::string& key);

    // Back to the built-in defaults.
    void reset();

private:
    GameSettings();

    std::string _scriptKey;
    std::string _aesKey;
    int _storeAppId = 0;
    std::string _storeAppKey;
};

} // namespace kiln
