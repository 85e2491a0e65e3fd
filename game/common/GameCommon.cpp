/*
 * Clears the downloaded-resource folder at start when the bundle carries a resource-version code
 * not below the one recorded in user defaults, and then records the bundle's code.
 */
#include "tarn/common/GameCommon.h"

#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "platform/FileUtils.h"
#include "platform/UserDefault.h"
#include "tarn/platform/CommonApiForC.h"

namespace kiln {

const char* const GameCommon::kVersionCodeKey = "current-version-code";

std::string StringFromNum(int32_t number, bool withSign) {
    std::string text = std::to_string(number);
    // 5 gives "+5", 0 gives "0" and -3 gives "-3"; only positive numbers get a sign added.
    if (withSign && number > 0) {
        text.insert(text.begin(), '+');
    }
    return text;
}

std::string GameCommon::downloadDir() {
    return FileUtils::getInstance()->getWritablePath() + "tmpdir";
}

void GameCommon::deleteApkRes() {
    // A failure part-way leaves the rest; the start goes on regardless.
    std::error_code error;
    std::filesystem::remove_all(downloadDir(), error);
}

bool GameCommon::CheckApkRes() {
    UserDefault* defaults = UserDefault::getInstance();
    std::string stored = defaults->getStringForKey(kVersionCodeKey);
    if (stored.empty()) {
        stored = "1";
    }
    // atoi turns text that is not a number into 0. With stored "3", bundle code 3 removes the
    // folder and stores "3", while bundle code 2 leaves both alone.
    int storedCode = std::atoi(stored.c_str());
    int bundleCode = CommonApiForC::getResourceVersionCode();
    if (bundleCode >= storedCode) {
        deleteApkRes();
        defaults->setStringForKey(kVersionCodeKey, StringFromNum(bundleCode, false));
        defaults->flush();
    }
    return true;
}

} // namespace kiln
