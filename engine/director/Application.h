#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/ApplicationProtocol.h"

namespace kiln {

// The process's one application object. The game's delegate derives from it and
// supplies the life-cycle hooks; run() sets the game up and starts the frame driver.
class Application : public ApplicationProtocol {
public:
    Application();
    ~Application() override;

    static Application* getInstance();

    // Calls applicationDidFinishLaunching; when it answers true, starts the
    // frame driver's main loop. Always 0.
    int run();
    // Whether the last run() saw applicationDidFinishLaunching answer true
    // (the platform glue fails the launch otherwise).
    bool hasFinishedLaunching() const { return _launched; }

    void setAnimationInterval(double interval) override;
    LanguageType getCurrentLanguage() override;
    const char* getCurrentLanguageCode() override;
    Platform getTargetPlatform() override;
    bool openURL(const std::string& url) override;
    virtual void applicationScreenSizeChanged(int newWidth, int newHeight) {}

    // Stand-ins for the device settings these answers come from. The preferred
    // languages default to the LANGUAGE / LANG environment ("en" when unset).
    static void setPreferredLanguages(const std::vector<std::string>& languages);
    static std::vector<std::string> getPreferredLanguages();
    static void setTabletIdiom(bool tablet);
    // Receives the URLs passed to openURL; answers whether one was opened. Without
    // a handler openURL answers false.
    static void setURLOpener(std::function<bool(const std::string&)> opener);

    static Application* sm_pSharedApplication;

private:
    bool _launched = false;
};

} // namespace kiln
