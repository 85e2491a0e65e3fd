#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/EventCustom.h"
#include "core/ObjectFactory.h"
#include "director/AppController.h"
#include "director/BuiltinApplication.h"
#include "director/Director.h"
#include "director/DisplayLinkDirector.h"
#include "director/FrameDriver.h"
#include "director/GLView.h"
#include "platform/Image.h"
#include "scene/BuiltinScene.h"
#include "scene/Camera.h"
#include "scene/EventDispatcher.h"
#include "scene/LayerColor.h"
#include "scene/Scene.h"
#include "support/DirectorHooksGuard.h"

namespace kiln {
namespace {

class AppControllerTest : public ::testing::Test {
protected:
    // A launch installs the statistics, cache and console hooks.
    test::DirectorHooksGuard hooks;
    BuiltinApplication application;
    LaunchOptions options;
    std::string folder;

    void SetUp() override {
        // As a program started in a terminal's foreground: the quit signals
        // at their default, whatever started this test.
        for (int signal : {SIGINT, SIGTERM, SIGHUP, SIGPIPE}) {
            std::signal(signal, SIG_DFL);
        }
        char pattern[] = "/tmp/kiln-app-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        folder = pattern;
        options.fixedDt = 1.0 / 60;
        options.writablePath = folder + "/writable";
        options.resourceRoot = folder;
    }
    void TearDown() override {
        FrameDriver::setFixedStep(0.0);
        std::string command = "rm -rf '" + folder + "'";
        ASSERT_EQ(std::system(command.c_str()), 0);
    }
};

TEST_F(AppControllerTest, LifeCyclePausesAndGoesToTheBackground) {
    AppController controller(&application, options);
    ASSERT_TRUE(controller.didFinishLaunching());
    auto* director = static_cast<DisplayLinkDirector*>(Director::getInstance());
    ASSERT_NE(director->getOpenGLView(), nullptr);
    EXPECT_EQ(director->getOpenGLView()->getFrameSize(), Size(960, 640));
    ASSERT_TRUE(FrameDriver::peekInstance() && FrameDriver::peekInstance()->isRunning());
    EXPECT_EQ(FrameDriver::runLoop(2), 2);
    EXPECT_NE(dynamic_cast<BuiltinScene*>(director->getRunningScene()), nullptr);

    std::vector<std::string> events;
    for (const char* name : {"APP_ENTER_BACKGROUND_EVENT", "APP_ENTER_FOREGROUND_EVENT"}) {
        director->getEventDispatcher()->addCustomEventListener(
            name, [&events, name](EventCustom*) { events.push_back(name); });
    }

    // Resigning pauses: frames go on at 4 per second.
    controller.getView()->notifyLifecycle(RenderView::LifecycleEvent::ResignActive);
    EXPECT_TRUE(director->isPaused());
    EXPECT_DOUBLE_EQ(director->getAnimationInterval(), 0.25);
    EXPECT_EQ(FrameDriver::getInstance()->getInterval(), 15);
    controller.applicationDidBecomeActive();
    EXPECT_FALSE(director->isPaused());
    EXPECT_EQ(FrameDriver::getInstance()->getInterval(), 1);

    // The background stops drawing altogether.
    controller.applicationDidEnterBackground();
    EXPECT_TRUE(director->isInvalid());
    EXPECT_TRUE(director->isPaused());
    unsigned int frames = director->getTotalFrames();
    FrameDriver::runLoop(3);
    EXPECT_EQ(director->getTotalFrames(), frames);

    controller.applicationWillEnterForeground();
    EXPECT_FALSE(director->isInvalid());
    EXPECT_FALSE(director->isPaused());
    FrameDriver::runLoop(1);
    EXPECT_EQ(director->getTotalFrames(), frames + 1);
    EXPECT_EQ(events, (std::vector<std::string>{"APP_ENTER_BACKGROUND_EVENT",
                                                "APP_ENTER_FOREGROUND_EVENT"}));

    controller.applicationDidReceiveMemoryWarning();
    controller.shutdown();
    EXPECT_EQ(Director::peekInstance(), nullptr);
    EXPECT_EQ(FrameDriver::peekInstance(), nullptr);
}

TEST_F(AppControllerTest, ScreenshotOfTheLastFrameShowsTheBuiltinScene) {
    options.frames = 3;
    options.screenshot = folder + "/last.png";
    AppController controller(&application, options);
    ASSERT_TRUE(controller.didFinishLaunching());
    EXPECT_EQ(controller.runMainLoop(), 0);
    EXPECT_EQ(Director::getInstance()->getTotalFrames(), 3u);
    controller.shutdown();

    Image* image = new Image();
    ASSERT_TRUE(image->initWithImageFile(options.screenshot));
    ASSERT_EQ(image->getWidth(), 960);
    ASSERT_EQ(image->getHeight(), 640);
    const unsigned char* data = image->getData();
    int channels = image->hasAlpha() ? 4 : 3;
    auto pixel = [&](int x, int yFromTop) {
        return data + (static_cast<size_t>(yFromTop) * 960 + x) * channels;
    };
    // The yellow quad sits in the middle of the window.
    const unsigned char* centre = pixel(480, 320);
    EXPECT_NEAR(centre[0], 242, 3);
    EXPECT_NEAR(centre[1], 204, 3);
    EXPECT_NEAR(centre[2], 51, 3);
    // The background is darker blue at the bottom than at the top.
    EXPECT_LT(pixel(5, 635)[1], pixel(5, 5)[1]);
    image->release();
}

// A colour layer drawn from the transparent queue, as 3D meshes with
// transparency and billboards are.
class GlassLayer : public LayerColor {
public:
    static GlassLayer* create(const Color4B& color, float width, float height) {
        auto* layer = new GlassLayer();
        layer->initWithColor(color, width, height);
        layer->_customCommand.setTransparent(true);
        layer->autorelease();
        return layer;
    }
};

// Draws one quarter of the window from each part of a frame: the default
// camera's opaque queue (red, left half), a second camera's pass (green, top
// right) and the default camera's transparent queue (blue, bottom right).
class FramePartsApplication : public BuiltinApplication {
public:
    bool applicationDidFinishLaunching() override {
        Director* director = Director::getInstance();
        if (!director->getOpenGLView()) {
            return false;
        }
        Scene* scene = Scene::create();
        scene->addChild(LayerColor::create(Color4B(255, 0, 0, 255), 480, 640));
        Camera* second = Camera::create();
        second->setCameraFlag(static_cast<unsigned short>(CameraFlag::USER1));
        scene->addChild(second);
        LayerColor* green = LayerColor::create(Color4B(0, 255, 0, 255), 480, 320);
        green->setPosition(Vec2(480, 320));
        green->setCameraMask(static_cast<unsigned short>(CameraFlag::USER1));
        scene->addChild(green);
        GlassLayer* blue = GlassLayer::create(Color4B(0, 0, 255, 255), 480, 320);
        blue->setPosition(Vec2(480, 0));
        scene->addChild(blue);
        director->runWithScene(scene);
        return true;
    }
};

TEST_F(AppControllerTest, ScreenshotIsTakenAfterEveryCameraAndQueue) {
    FramePartsApplication parts;
    options.frames = 2;
    options.screenshot = folder + "/parts.png";
    AppController controller(&parts, options);
    ASSERT_TRUE(controller.didFinishLaunching());
    EXPECT_EQ(controller.runMainLoop(), 0);
    controller.shutdown();

    Image* image = new Image();
    ASSERT_TRUE(image->initWithImageFile(options.screenshot));
    ASSERT_EQ(image->getWidth(), 960);
    ASSERT_EQ(image->getHeight(), 640);
    int channels = image->hasAlpha() ? 4 : 3;
    struct Probe {
        const char* part;
        int x, yFromTop;
        unsigned char r, g, b;
    };
    const Probe probes[] = {
        {"default camera", 240, 320, 255, 0, 0},
        {"second camera", 720, 160, 0, 255, 0},
        {"transparent queue", 720, 480, 0, 0, 255},
    };
    for (const Probe& probe : probes) {
        SCOPED_TRACE(probe.part);
        const unsigned char* p =
            image->getData() + (static_cast<size_t>(probe.yFromTop) * 960 + probe.x) * channels;
        EXPECT_EQ(p[0], probe.r);
        EXPECT_EQ(p[1], probe.g);
        EXPECT_EQ(p[2], probe.b);
    }
    image->release();
}

TEST_F(AppControllerTest, StatisticsCanBeSwitchedOnAfterLaunch) {
    AppController controller(&application, options);
    ASSERT_TRUE(controller.didFinishLaunching());
    Director* director = Director::getInstance();
    EXPECT_NE(director->_FPSLabel, nullptr) << "the labels are made with the view";
    director->setDisplayStats(true);
    EXPECT_EQ(FrameDriver::runLoop(12), 12);
    EXPECT_GT(director->getFrameRate(), 0.0f);
    controller.shutdown();
}

TEST_F(AppControllerTest, LaunchRegistersTheWidgetClasses) {
    AppController controller(&application, options);
    ASSERT_TRUE(controller.didFinishLaunching());
    // Editor readers make widgets by these names.
    for (const char* name : {"Layout", "ListView", "Button", "TextField"}) {
        EXPECT_TRUE(ObjectFactory::getInstance()->isRegistered(name)) << name;
    }
    controller.shutdown();
}

TEST_F(AppControllerTest, FailedScreenshotIsAnError) {
    options.frames = 1;
    options.screenshot = folder + "/no-such-folder/last.png";
    AppController controller(&application, options);
    ASSERT_TRUE(controller.didFinishLaunching());
    EXPECT_EQ(controller.runMainLoop(), 1);
}

// A quit signal that comes while the game launches (a long load), sent for
// real, after which the launch goes on.
class SignalledApplication : public BuiltinApplication {
public:
    explicit SignalledApplication(int signal) : _signal(signal) {}
    bool applicationDidFinishLaunching() override {
        bool launched = BuiltinApplication::applicationDidFinishLaunching();
        std::raise(_signal);
        finishedAfterTheSignal = launched;
        return launched;
    }
    bool finishedAfterTheSignal = false;

private:
    int _signal;
};

TEST_F(AppControllerTest, AQuitSignalDuringTheLaunchEndsTheRunBeforeItsFirstFrame) {
    options.frames = 5;
    for (int signal : {SIGINT, SIGTERM, SIGHUP}) {
        SCOPED_TRACE(signal);
        SignalledApplication signalled(signal);
        AppController controller(&signalled, options);
        ASSERT_TRUE(controller.didFinishLaunching());
        EXPECT_TRUE(signalled.finishedAfterTheSignal);
        EXPECT_EQ(controller.runMainLoop(), 0);
        ASSERT_NE(Director::peekInstance(), nullptr);
        EXPECT_EQ(Director::peekInstance()->getTotalFrames(), 0u);
        controller.shutdown();
        EXPECT_EQ(Director::peekInstance(), nullptr);
    }
    // A later launch starts with no quit asked for.
    AppController controller(&application, options);
    ASSERT_TRUE(controller.didFinishLaunching());
    EXPECT_EQ(controller.runMainLoop(), 0);
    EXPECT_EQ(Director::getInstance()->getTotalFrames(), 5u);
}

// One quit, however many signals carry it: a closed terminal hangs the game
// up twice, a logout sends SIGTERM and SIGHUP together, timeout(1) may send
// its signal twice, a shell that exits sends its stopped job SIGTERM a while
// after the Ctrl-C. Only a Ctrl-C that comes a while after the first signal
// (a person insisting while a slow end runs) ends the program at once.
TEST_F(AppControllerTest, QuitSignalsAreOneQuitUnlessAPersonInsists) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const struct {
        const char* what;
        int first;
        int second;
        int gapMilliseconds;
        bool forces;
    } cases[] = {
        {"a closed terminal", SIGHUP, SIGHUP, 0, false},
        {"a logout", SIGTERM, SIGHUP, 0, false},
        {"timeout(1) with SIGINT", SIGINT, SIGINT, 0, false},
        {"timeout(1) with SIGTERM", SIGTERM, SIGTERM, 0, false},
        {"a late hang-up", SIGINT, SIGHUP, 700, false},
        {"a second hang-up, late", SIGHUP, SIGHUP, 700, false},
        {"a stopped job's SIGTERM as its shell exits", SIGINT, SIGTERM, 700, false},
        {"a session manager's second SIGTERM, late", SIGTERM, SIGTERM, 700, false},
        {"a second Ctrl-C", SIGINT, SIGINT, 700, true},
        {"a Ctrl-C after a hang-up", SIGHUP, SIGINT, 700, true},
        {"a Ctrl-C after a logout", SIGTERM, SIGINT, 700, true},
    };
    for (const auto& c : cases) {
        auto run = [&] {
            AppController controller(&application, options);
            std::raise(c.first);
            usleep(useconds_t(c.gapMilliseconds) * 1000);
            std::raise(c.second);
            std::_Exit(FrameDriver::isQuitRequested() ? 0 : 1);
        };
        if (c.forces) {
            EXPECT_EXIT(run(), ::testing::KilledBySignal(c.second), "") << c.what;
        } else {
            EXPECT_EXIT(run(), ::testing::ExitedWithCode(0), "") << c.what;
        }
    }
}

// A program that ends with the run keeps the rule until it exits: a signal
// of the same quit that lands once the controller has gone (its end was
// quick) changes nothing. A host that goes on gets back what it had.
TEST_F(AppControllerTest, ALateSignalOfTheQuitChangesNothingOnceTheRunHasEnded) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const struct {
        const char* what;
        int first;
        int second;
    } cases[] = {
        {"a double-tapped Ctrl-C", SIGINT, SIGINT},
        {"a logout's hang-up after its SIGTERM", SIGTERM, SIGHUP},
        {"a closed terminal after a Ctrl-C", SIGINT, SIGHUP},
    };
    for (const auto& c : cases) {
        EXPECT_EXIT(
            {
                AppController::keepSignalsUntilExit();
                {
                    AppController controller(&application, options);
                    std::raise(c.first);
                }
                std::raise(c.second);
                std::raise(SIGPIPE);
                std::_Exit(3);
            },
            ::testing::ExitedWithCode(3), "")
            << c.what;
    }
    {
        AppController controller(&application, options);
    }
    for (int signal : {SIGINT, SIGTERM, SIGHUP, SIGPIPE}) {
        struct sigaction now {};
        sigaction(signal, nullptr, &now);
        EXPECT_EQ(now.sa_handler, SIG_DFL) << signal;
    }
}

// A write whose reader is gone fails with EPIPE instead of killing the
// game; a program the game starts still gets SIGPIPE's default action.
TEST_F(AppControllerTest, AWriteWithNoReaderFailsQuietly) {
    AppController controller(&application, options);
    int ends[2];
    ASSERT_EQ(pipe(ends), 0);
    close(ends[0]);
    errno = 0;
    EXPECT_EQ(write(ends[1], "x", 1), -1);
    EXPECT_EQ(errno, EPIPE);
    close(ends[1]);
    EXPECT_FALSE(FrameDriver::isQuitRequested());
    const int status = std::system("kill -PIPE $$; exit 3");
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGPIPE) << status;
}

// A signal ignored when the program started stays ignored, as the launcher
// asked (nohup, a shell's background job); the others still ask for the end.
TEST_F(AppControllerTest, ASignalIgnoredAtStartStaysIgnored) {
    for (int ignored : {SIGINT, SIGTERM, SIGHUP, SIGPIPE}) {
        SCOPED_TRACE(ignored);
        std::signal(ignored, SIG_IGN);
        {
            AppController controller(&application, options);
            std::raise(ignored);
            EXPECT_FALSE(FrameDriver::isQuitRequested());
            const int other = ignored == SIGHUP ? SIGINT : SIGHUP;
            std::raise(other);
            EXPECT_TRUE(FrameDriver::isQuitRequested());
        }
        struct sigaction now {};
        sigaction(ignored, nullptr, &now);
        EXPECT_EQ(now.sa_handler, SIG_IGN);
        std::signal(ignored, SIG_DFL);
    }
}

TEST(LaunchOptionsTest, ParsesTheCommandLine) {
    struct Case {
        std::vector<const char*> args;
        bool ok;
        bool window;
        int frames;
        double fixedDt;
    };
    const Case cases[] = {
        {{"tarn"}, true, false, -1, 0.0},
        {{"tarn", "--window", "--frames", "60"}, true, true, 60, 0.0},
        {{"tarn", "--window", "--headless", "--fixed-dt", "0.02"}, true, false, -1, 0.02},
        {{"tarn", "--frames"}, false, false, -1, 0.0},
        {{"tarn", "--frames", "-3"}, false, false, -1, 0.0},
        {{"tarn", "--frames", "12x"}, false, false, -1, 0.0},
        {{"tarn", "--fixed-dt", "0"}, false, false, -1, 0.0},
        {{"tarn", "--fixed-dt", "nan"}, false, false, -1, 0.0},
        {{"tarn", "--bogus"}, false, false, -1, 0.0},
    };
    for (const Case& c : cases) {
        LaunchOptions options;
        std::string error;
        bool ok = options.parse(static_cast<int>(c.args.size()), c.args.data(), &error);
        SCOPED_TRACE(c.args.size() > 1 ? c.args[1] : "none");
        EXPECT_EQ(ok, c.ok);
        EXPECT_EQ(error.empty(), c.ok);
        if (ok) {
            EXPECT_EQ(options.window, c.window);
            EXPECT_EQ(options.frames, c.frames);
            EXPECT_DOUBLE_EQ(options.fixedDt, c.fixedDt);
        }
    }
    LaunchOptions options;
    std::string error;
    const char* args[] = {"tarn", "--screenshot", "a.png", "--resource-root", "res", "--writable-path", "w",
                          "--entry", "src/start.lua", "--store-catalogue", "shop.json", "--help"};
    ASSERT_TRUE(options.parse(12, args, &error));
    EXPECT_EQ(options.screenshot, "a.png");
    EXPECT_EQ(options.resourceRoot, "res");
    EXPECT_EQ(options.writablePath, "w");
    EXPECT_EQ(options.entry, "src/start.lua");
    EXPECT_EQ(options.storeCatalogue, "shop.json");
    EXPECT_TRUE(options.help);
}

} // namespace
} // namespace kiln
