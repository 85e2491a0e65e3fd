/*
 * Implements the shared application object that the platform glue runs. The constructor registers
 * the new object as the process's shared instance, and the destructor clears that pointer only
 * while it still points at itself. run() asks the game's launch hook and starts the frame driver's
 * loop only when the hook succeeds. Language, tablet and URL answers come from one lazily built
 * settings record that the static setters fill. When no languages were set, they are read from the
 * environment instead.
 */
#include "director/Application.h"

#include <cstdlib>
#include <cstring>

#include "core/ScriptEngineManager.h"
#include "director/FrameDriver.h"

namespace kiln {

Application* Application::sm_pSharedApplication = nullptr;

namespace {

// languagesSet tells "never set" apart from "set to an empty list". An empty list that was set is
// returned as is, so the language code becomes empty.
struct DeviceSettings {
    bool languagesSet = false;
    std::vector<std::string> languages;
    bool tablet = false;
    std::function<bool(const std::string&)> urlOpener;
};

// A function-local static, built on first use, so the static setters work even before any
// Application exists.
DeviceSettings& settings() {
    static DeviceSettings s_settings;
    return s_settings;
}

// Languages from the environment, in preference order.
std::vector<std::string> environmentLanguages() {
    std::vector<std::string> result;
    const char* language = std::getenv("LANGUAGE");
    if (language && *language) {
        std::string list(language);
        size_t start = 0;
        // A trailing or doubled colon yields an empty item, which is skipped: "fr::de:" gives fr,
        // de.
        while (start <= list.size()) {
            size_t colon = list.find(':', start);
            std::string item = list.substr(start, colon == std::string::npos ? std::string::npos
                                                                             : colon - start);
            if (!item.empty()) {
                result.push_back(item);
            }
            if (colon == std::string::npos) {
                break;
            }
            start = colon + 1;
        }
    }
    // Only the first of these that is set and not "C" or "POSIX" is added, after any LANGUAGE
    // entries. For example, with LC_ALL=C and LANG=de_DE.UTF-8 the result is ["de_DE.UTF-8"].
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* value = std::getenv(name);
        if (value && *value && std::strcmp(value, "C") != 0 && std::strcmp(value, "POSIX") != 0) {
            result.push_back(value);
            break;
        }
    }
    if (result.empty()) {
        result.push_back("en");
    }
    return result;
}

} // namespace

Application::Application() {
    sm_pSharedApplication = this;
}

Application::~Application() {
    // Scripts keep the application as plain userdata. A state still open
    // now (a host that never ended its scripts) closes in the protocol's
    // destructor, after this one: its finalizers must not reach the object
    // that is half gone.
    ScriptEngineManager::plainObjectDying(this);
    // A later Application that already replaced the shared pointer keeps it.
    if (sm_pSharedApplication == this) {
        sm_pSharedApplication = nullptr;
    }
}

Application* Application::getInstance() {
    return sm_pSharedApplication;
}

int Application::run() {
    // Recorded for hasFinishedLaunching. The result is 0 whether or not the launch succeeded.
    _launched = applicationDidFinishLaunching();
    if (_launched) {
        FrameDriver::getInstance()->startMainLoop();
    }
    return 0;
}

void Application::setAnimationInterval(double interval) {
    FrameDriver::getInstance()->setAnimationInterval(interval);
}

void Application::setPreferredLanguages(const std::vector<std::string>& languages) {
    settings().languages = languages;
    settings().languagesSet = true;
}

std::vector<std::string> Application::getPreferredLanguages() {
    return settings().languagesSet ? settings().languages : environmentLanguages();
}

void Application::setTabletIdiom(bool tablet) {
    settings().tablet = tablet;
}

void Application::setURLOpener(std::function<bool(const std::string&)> opener) {
    settings().urlOpener = std::move(opener);
}

const char* Application::getCurrentLanguageCode() {
    // One buffer shared by every call. Each call overwrites it, and the returned pointer stays
    // valid for the process's life.
    static char code[3] = {0, 0, 0};
    std::vector<std::string> languages = getPreferredLanguages();
    std::string first = languages.empty() ? std::string() : languages.front();
    // The language component of a locale name: "pt-BR", "zh-Hans", "en_US.UTF-8".
    size_t end = first.find_first_of("-_.@");
    // With no separator, find gives npos and the whole name is kept. An empty first entry gives
    // "".
    std::string language = first.substr(0, end);
    // Longer codes do not fit the buffer: their first two letters are kept.
    std::strncpy(code, language.c_str(), 2);
    code[2] = '\0';
    return code;
}

LanguageType Application::getCurrentLanguage() {
    static const struct {
        const char* code;
        LanguageType type;
    } kLanguages[] = {
        {"zh", LanguageType::CHINESE},    {"fr", LanguageType::FRENCH},
        {"it", LanguageType::ITALIAN},    {"de", LanguageType::GERMAN},
        {"es", LanguageType::SPANISH},    {"nl", LanguageType::DUTCH},
        {"ru", LanguageType::RUSSIAN},    {"ko", LanguageType::KOREAN},
        {"ja", LanguageType::JAPANESE},   {"hu", LanguageType::HUNGARIAN},
        {"pt", LanguageType::PORTUGUESE}, {"ar", LanguageType::ARABIC},
        {"nb", LanguageType::NORWEGIAN},  {"pl", LanguageType::POLISH},
    };
    const char* code = getCurrentLanguageCode();
    // "pt-BR" reduces to "pt" and matches PORTUGUESE. A code absent from the table, such as "sv",
    // falls through to ENGLISH.
    for (const auto& entry : kLanguages) {
        if (std::strcmp(code, entry.code) == 0) {
            return entry.type;
        }
    }
    return LanguageType::ENGLISH;
}

ApplicationProtocol::Platform Application::getTargetPlatform() {
    return settings().tablet ? Platform::OS_IPAD : Platform::OS_IPHONE;
}

bool Application::openURL(const std::string& url) {
    // Not a URL without a scheme.
    size_t colon = url.find(':');
    // ":x" is rejected because its colon is first, while "mailto:x" reaches the opener.
    if (url.empty() || colon == std::string::npos || colon == 0) {
        return false;
    }
    return settings().urlOpener ? settings().urlOpener(url) : false;
}

} // namespace kiln
