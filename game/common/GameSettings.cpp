/*
 * Holds the build-time defaults for the script key, the string cipher key and the store
 * application id and key in one function-local singleton. The constructor and reset copy the
 * macros into the fields. Each setter checks only length or range, and the digit set for the store
 * key, before replacing a field. The macro guards let a build define its own values instead.
 */
#include "tarn/common/GameSettings.h"

#include "core/Log.h"

#ifndef TARN_SCRIPT_KEY
#define TARN_SCRIPT_KEY "tarn26"
#endif
#ifndef TARN_AES_KEY
#define TARN_AES_KEY "TarnStringKey016"
#endif
#ifndef TARN_STORE_APP_ID
#define TARN_STORE_APP_ID 1001
#endif
#ifndef TARN_STORE_APP_KEY
#define TARN_STORE_APP_KEY "00112233445566778899aabbccddeeff"
#endif

namespace kiln {

namespace {

// An empty text passes here, but the length test in setStoreAppKey rejects it first; uppercase "A"
// fails.
bool isLowerHex(const std::string& text) {
    for (char c : text) {
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) {
            return false;
        }
    }
    return true;
}

} // namespace

GameSettings* GameSettings::getInstance() {
    // Built on the first call, when its constructor copies in the macros.
    static GameSettings s_settings;
    return &s_settings;
}

GameSettings::GameSettings() {
    reset();
}

void GameSettings::reset() {
    _scriptKey = TARN_SCRIPT_KEY;
    _aesKey = TARN_AES_KEY;
    _storeAppId = TARN_STORE_APP_ID;
    _storeAppKey = TARN_STORE_APP_KEY;
}

bool GameSettings::setScriptKey(const std::string& key) {
    // size() counts bytes, so a key with multibyte characters is measured by its encoded length.
    if (key.size() != 6) {
        log("GameSettings: the script key must have 6 characters; it stays unchanged");
        return false;
    }
    _scriptKey = key;
    return true;
}

bool GameSettings::setAesKey(const std::string& key) {
    if (key.size() != 16) {
        log("GameSettings: the string cipher key must have 16 characters; it stays unchanged");
        return false;
    }
    _aesKey = key;
    return true;
}

bool GameSettings::setStoreAppId(int appId) {
    if (appId <= 0) {
        log("GameSettings: the store application id must be above 0; it stays unchanged");
        return false;
    }
    _storeAppId = appId;
    return true;
}

bool GameSettings::setStoreAppKey(const std::string& key) {
    if (key.size() != 32 || !isLowerHex(key)) {
        log("GameSettings: the store application key must be 32 lowercase hex digits; it stays unchanged");
        return false;
    }
    _storeAppKey = key;
    return true;
}

} // namespace kiln
