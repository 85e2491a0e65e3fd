/*
 * Tests Application through a subclass whose launch answer and launch count the test controls. It
 * covers shared-instance registration, how run depends on the launch answer, the mapping from an
 * animation interval to the frame driver's refresh count, and language selection. The platform and
 * URL hooks are covered too. FrameDriver and the language, tablet and URL-opener settings are
 * process-wide, so each test resets what it sets.
 */
#include <gtest/gtest.h>

#include <string>

#include "director/Application.h"
#include "director/FrameDriver.h"

namespace kiln {
namespace {

// An application whose launch answer the test chooses.
class TestApplication : public Application {
public:
    explicit TestApplication(bool launches) : _launches(launches) {}
    // Counts calls so the run test can check that run launches exactly once.
    bool applicationDidFinishLaunching() override {
        ++launched;
        return _launches;
    }
    void applicationDidEnterBackground() override {}
    void applicationWillEnterForeground() override {}
    int launched = 0;

private:
    bool _launches;
};

TEST(ApplicationTest, IsTheSharedInstanceForItsLifetime) {
    // getInstance follows the object's lifetime: null before, the object while it lives, null
    // again after its destructor.
    EXPECT_EQ(Application::getInstance(), nullptr);
    {
        TestApplication app(true);
        EXPECT_EQ(Application::getInstance(), &app);
    }
    EXPECT_EQ(Application::getInstance(), nullptr);
}

TEST(ApplicationTest, RunStartsTheDriverOnlyWhenLaunchingSucceeds) {
    for (bool launches : {false, true}) {
        // Destroying the driver first makes peekInstance reflect only this run; run returns 0
        // whether or not the launch succeeded.
        FrameDriver::destroy();
        TestApplication app(launches);
        EXPECT_EQ(app.run(), 0);
        EXPECT_EQ(app.launched, 1);
        FrameDriver* driver = FrameDriver::peekInstance();
        EXPECT_EQ(driver != nullptr && driver->isRunning(), launches);
    }
    FrameDriver::destroy();
}

TEST(ApplicationTest, AnimationIntervalBecomesRefreshesBetweenFrames) {
    struct Case {
        double seconds;
        int interval;
    };
    // The interval is a count of 60 Hz refreshes: 0.25 s × 60 = 15 and 1/30 s gives 2, while 1/120
    // s is half a refresh and comes out as 0.
    const Case cases[] = {{1.0 / 60, 1}, {1.0 / 30, 2}, {0.25, 15}, {1.0 / 120, 0}, {1.0, 60}};
    TestApplication app(true);
    for (const Case& c : cases) {
        app.setAnimationInterval(c.seconds);
        EXPECT_EQ(FrameDriver::getInstance()->getInterval(), c.interval) << c.seconds;
        EXPECT_TRUE(FrameDriver::getInstance()->isRunning());
    }
    FrameDriver::destroy();
}

TEST(ApplicationTest, LanguageFromTheFirstPreferredLanguage) {
    struct Case {
        const char* preferred;
        const char* code;
        LanguageType language;
    };
    // Only the first preferred language counts, even when empty, and its leading two letters form
    // the code whatever follows. The match to a LanguageType is case-sensitive, so "PL" falls back
    // to English, as "sv" does.
    const Case cases[] = {
        {"pt-BR", "pt", LanguageType::PORTUGUESE}, {"zh-Hans", "zh", LanguageType::CHINESE},
        {"sv", "sv", LanguageType::ENGLISH},       {"nb-NO", "nb", LanguageType::NORWEGIAN},
        {"de_DE.UTF-8", "de", LanguageType::GERMAN}, {"ja", "ja", LanguageType::JAPANESE},
        {"PL", "PL", LanguageType::ENGLISH},  // case-sensitive
        {"", "", LanguageType::ENGLISH},
    };
    TestApplication app(true);
    for (const Case& c : cases) {
        Application::setPreferredLanguages({c.preferred, "fr"});
        EXPECT_STREQ(app.getCurrentLanguageCode(), c.code) << c.preferred;
        EXPECT_EQ(app.getCurrentLanguage(), c.language) << c.preferred;
    }
    Application::setPreferredLanguages({"fil-PH"});
    EXPECT_STREQ(app.getCurrentLanguageCode(), "fi") << "longer codes keep two letters";
}

TEST(ApplicationTest, PlatformAndURLs) {
    TestApplication app(true);
    // The tablet idiom is global, so it is set back to false after the check.
    Application::setTabletIdiom(false);
    EXPECT_EQ(app.getTargetPlatform(), ApplicationProtocol::Platform::OS_IPHONE);
    Application::setTabletIdiom(true);
    EXPECT_EQ(app.getTargetPlatform(), ApplicationProtocol::Platform::OS_IPAD);
    Application::setTabletIdiom(false);

    EXPECT_FALSE(app.openURL("https://example.org/")) << "nothing can open it";
    std::string opened;
    Application::setURLOpener([&opened](const std::string& url) {
        opened = url;
        return true;
    });
    EXPECT_TRUE(app.openURL("https://example.org/"));
    EXPECT_EQ(opened, "https://example.org/");
    // openURL reports false for text that is not a URL, even though this opener would accept
    // anything.
    EXPECT_FALSE(app.openURL("not a url"));
    // Clearing the opener keeps later tests from calling a lambda that refers to this test's
    // local.
    Application::setURLOpener(nullptr);
}

} // namespace
} // namespace kiln
