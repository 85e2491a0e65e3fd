/*
 * Declares the language numbers and the abstract life-cycle hooks that a game's application object
 * implements; the destructor in ApplicationProtocol.cpp tears down the script and pool managers.
 */
#pragma once

#include <string>

namespace kiln {

// Language numbers answered by getCurrentLanguage.
enum class LanguageType : int {
    // The values count up from 0 in this order, so a name inserted here shifts every later number.
    ENGLISH = 0,
    CHINESE,
    FRENCH,
    ITALIAN,
    GERMAN,
    SPANISH,
    DUTCH,
    RUSSIAN,
    KOREAN,
    JAPANESE,
    HUNGARIAN,
    PORTUGUESE,
    ARABIC,
    NORWEGIAN,
    POLISH,
};

// The life-cycle hooks the game's application object supplies.
class ApplicationProtocol {
public:
    // Only the values 4 and 5 are defined here.
    enum class Platform : int {
        OS_IPHONE = 4,
        OS_IPAD = 5,
    };

    virtual ~ApplicationProtocol();

    virtual bool applicationDidFinishLaunching() = 0;
    virtual void applicationDidEnterBackground() = 0;
    virtual void applicationWillEnterForeground() = 0;
    virtual void setAnimationInterval(double interval) = 0;
    // The only hook with a default body, and that body does nothing.
    virtual void initGLContextAttrs() {}
    virtual LanguageType getCurrentLanguage() = 0;
    virtual const char* getCurrentLanguageCode() = 0;
    virtual Platform getTargetPlatform() = 0;
    virtual bool openURL(const std::string& url) = 0;
};

} // namespace kiln
