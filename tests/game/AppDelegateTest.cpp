/*
 * Tests launching the game through AppController and AppDelegate in fresh resource and writable
 * folders. It covers the enciphered entry script and what is ready when that script runs, how the
 * entry is chosen, which script failures end a launch, the hasGame check, and the order of audio
 * pausing and script events on background and foreground. It also covers real audio through
 * OpenAL, and orientation and rotation handling. Each launch pairs didFinishLaunching with
 * shutdown, and TearDown resets every singleton and static hook the launches touch, so tests do
 * not see each other's state.
 */
#include <AL/al.h>
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "GameTestFolder.h"
#include "audio/CDAudioManager.h"
#include "audio/SimpleAudioEngine.h"
#include "core/EventCustom.h"
#include "core/ScriptEngineManager.h"
#include "director/AppController.h"
#include "director/Director.h"
#include "director/DisplayLinkDirector.h"
#include "director/FrameDriver.h"
#include "platform/ClassMethodRegistry.h"
#include "platform/UserDefault.h"
#include "platform/UserDefaultStore.h"
#include "scene/EventDispatcher.h"
#include "scripting/lua-bindings/manual/host/xxtea.h"
#include "support/LuaTestState.h"
#include "tarn/AppDelegate.h"
#include "tarn/ConfigParser.h"
#include "tarn/common/BundleInfo.h"
#include "tarn/common/GameSettings.h"
#include "tarn/platform/RootViewController.h"

namespace kiln {
namespace {

// The entry script writes what it finds into "launch.txt" of the writable
// folder, one "name=value" line each.
const char* kRecordingScript = R"(
local out = io.open(WRITABLE .. "launch.txt", "w")
for _, name in ipairs({"AesHelper", "VelkNetDataSend", "VelkNetDataReceive", "createDownloadDir",
                       "deleteDownloadDir", "addSearchPath", "LuaObjcBridge", "Shake"}) do
    out:write(name, "=", type(_G[name]), "\n")
end
out:write("studio=", type(ccs) == "table" and type(ccs.Armature) or "none", "\n")
out:write("downloads=", tostring(io.open(WRITABLE .. "tmpdir/old.txt") ~= nil), "\n")
local ok, version = LuaObjcBridge.callStaticMethod("CommonApiForLua", "getCurVersion", nil)
out:write("version=", tostring(version), "\n")
out:write("cipher=", #AesHelper:getInstance():aesEncrypt("{}"), "\n")
out:close()
)";

// GameTestFolder gives each test fresh folders, and the options point the launch at them with a
// fixed 1/60 s step.
class AppDelegateTest : public ::testing::Test {
protected:
    void SetUp() override {
        options.fixedDt = 1.0 / 60;
        options.resourceRoot = folder.resources;
        options.writablePath = folder.writable;
        // Dropped so the next use opens the stored user defaults afresh for this test's writable
        // folder.
        UserDefault::destroyInstance();
        UserDefaultStore::destroyInstance();
    }
    void TearDown() override {
        // Sets the frame driver's fixed step back to 0 after the launches that used one.
        FrameDriver::setFixedStep(0.0);
        ScriptEngineManager::destroyInstance();
        ClassMethodRegistry::destroyInstance();
        BundleInfo::destroyInstance();
        UserDefault::destroyInstance();
        UserDefaultStore::destroyInstance();
        // The entry override and the audio hooks are static, so they are cleared here for the next
        // test.
        AppDelegate::setEntryOverride("");
        AppDelegate::setSimpleAudioHooks({});
        GameSettings::getInstance()->reset();
        ConfigParser::purge();
    }

    // Prefixes the Lua body with a WRITABLE global holding the writable folder, where the scripts
    // write launch.txt.
    std::string script(const char* body) const {
        return "WRITABLE = '" + folder.writable + "'\n" + body;
    }
    // Splits each line at its first '='. A line without one gives npos, and npos + 1 wraps to 0,
    // so the whole line becomes both name and value. A repeated name keeps its last value.
    std::map<std::string, std::string> readRecord() const {
        std::map<std::string, std::string> record;
        std::ifstream in(folder.writable + "launch.txt");
        std::string line;
        while (std::getline(in, line)) {
            size_t equals = line.find('=');
            record[line.substr(0, equals)] = line.substr(equals + 1);
        }
        return record;
    }

    test::GameTestFolder folder;
    LaunchOptions options;
};

TEST_F(AppDelegateTest, LaunchPreparesEverythingBeforeTheEnciphererdEntryScript) {
    // The shipped script is enciphered with the script key: it runs only when
    // the key and sign were handed over before the entry script.
    std::string plain = script(kRecordingScript);
    // The entry script is enciphered with the script key from the game settings, the key the
    // launch must hand to the script engine.
    const std::string& key = GameSettings::getInstance()->getScriptKey();
    uint32_t length = 0;
    unsigned char* cipher = xxtea_encrypt(reinterpret_cast<const unsigned char*>(plain.data()),
                                          static_cast<uint32_t>(plain.size()),
                                          reinterpret_cast<const unsigned char*>(key.data()),
                                          static_cast<uint32_t>(key.size()), &length);
    ASSERT_NE(cipher, nullptr);
    // The "XXTEA" prefix is written before the cipher bytes; the launch has to recognise it and
    // decipher the rest with the key.
    test::GameTestFolder::write(folder.resources + "src/main.lua",
                                "XXTEA" + std::string(reinterpret_cast<char*>(cipher), length));
    delete[] cipher;
    test::GameTestFolder::write(folder.resources + "bundle.json",
                                R"({"CFBundleVersion":"3.1.0","ResourcesVersionCode":4})");
    // A leftover file in tmpdir. The record's "downloads=false" shows it could no longer be opened
    // when the entry script ran.
    test::GameTestFolder::write(folder.writable + "tmpdir/old.txt", "stale download");
    EXPECT_TRUE(AppDelegate::hasGame(folder.resources, "src/main.lua"));

    {
        AppDelegate application;
        AppController controller(&application, options);
        test::LogCapture capture;
        ASSERT_TRUE(controller.didFinishLaunching());
        // Two fixed steps; runLoop returns how many frames it ran.
        EXPECT_EQ(FrameDriver::runLoop(2), 2) << "the main loop runs after the entry script";
        // Every log line of the launch and the two frames is searched for the script key.
        for (const std::string& line : capture.lines()) {
            EXPECT_EQ(line.find(key), std::string::npos) << "the script key is never logged: " << line;
        }
        // The bundle's ResourcesVersionCode of 4 is stored in the user defaults as text.
        EXPECT_EQ(UserDefault::getInstance()->getStringForKey("current-version-code"), "4");
        controller.shutdown();
    }

    std::map<std::string, std::string> record = readRecord();
    // The script saw each module as a table or function, read the bundle version through the
    // bridge, and got a 5464-character AesHelper cipher of "{}".
    std::map<std::string, std::string> expected = {
        {"AesHelper", "table"},     {"VelkNetDataSend", "table"},   {"VelkNetDataReceive", "table"},
        {"createDownloadDir", "function"}, {"deleteDownloadDir", "function"}, {"addSearchPath", "function"},
        {"LuaObjcBridge", "table"}, {"Shake", "table"},            {"downloads", "false"},         {"version", "3.1.0"},
        {"cipher", "5464"},         {"studio", "table"},
    };
    EXPECT_EQ(record, expected);
}

// With an empty override, the entry comes from init_cfg.entry in config.json; a non-empty override
// wins over it.
TEST_F(AppDelegateTest, EntryComesFromTheConfigurationOrTheCommandLine) {
    test::GameTestFolder::write(folder.resources + "config.json", R"({"init_cfg":{"entry":"src/boot.lua"}})");
    test::GameTestFolder::write(folder.resources + "src/boot.lua",
                                script("io.open(WRITABLE .. 'launch.txt', 'w'):write('ran=boot\\n')"));
    test::GameTestFolder::write(folder.resources + "src/other.lua",
                                script("io.open(WRITABLE .. 'launch.txt', 'w'):write('ran=other\\n')"));
    struct Case {
        const char* override;
        const char* ran;
    } cases[] = {{"", "boot"}, {"src/other.lua", "other"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ran);
        AppDelegate::setEntryOverride(c.override);
        {
            AppDelegate application;
            AppController controller(&application, options);
            ASSERT_TRUE(controller.didFinishLaunching());
            controller.shutdown();
        }
        EXPECT_EQ(readRecord()["ran"], c.ran);
        // Dropped between cases so the second launch starts with a fresh script engine.
        ScriptEngineManager::destroyInstance();
    }
}

// A missing entry script launches (nothing to run); one that raises with its
// own "__G__TRACKBACK__" launches too (the script reported it). One that
// cannot load, or raises with nobody to report to, is logged with its
// traceback and fails the launch, so the program exits non-zero.
TEST_F(AppDelegateTest, EntryScriptFailuresEndTheLaunchUnlessTheScriptHandlesThem) {
    struct Case {
        const char* name;
        const char* text;  // null: no entry script
        bool launches;
        const char* logged;  // a part of the log, or null
    } cases[] = {
        {"missing", nullptr, true, nullptr},
        {"raises", "local function inner() error('boom') end\ninner()", false, "stack traceback:"},
        {"raises a table", "error({})", false, "[LUA ERROR] table"},
        {"does not compile", "local = = ;", false, "[LUA ERROR]"},
        {"raises with its own handler",
         "function __G__TRACKBACK__(m) release_print('handled: ' .. tostring(m)) end error('boom')", true,
         "handled: "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Removed first, so the "missing" case has no entry script whatever the previous case
        // wrote.
        std::filesystem::remove(folder.resources + "src/main.lua");
        if (c.text) {
            test::GameTestFolder::write(folder.resources + "src/main.lua", c.text);
        }
        AppDelegate application;
        AppController controller(&application, options);
        // The log goes to standard output (the director's console takes the
        // log forwarder while launching).
        testing::internal::CaptureStdout();
        // Standard output is captured only for the launch itself, when the log goes there.
        const bool launched = controller.didFinishLaunching();
        const std::string out = testing::internal::GetCapturedStdout();
        EXPECT_EQ(launched, c.launches);
        if (c.launches) {
            // A launch that succeeds must still run its main loop.
            EXPECT_EQ(FrameDriver::runLoop(1), 1);
        }
        if (c.logged) {
            EXPECT_NE(out.find(c.logged), std::string::npos) << out;
        }
        // For a failing script that raises "boom", both the message and the traceback frame of
        // inner must be logged. The handled case launches, so it is left out.
        if (!c.launches && c.text && std::string(c.text).find("boom") != std::string::npos) {
            EXPECT_NE(out.find("boom"), std::string::npos) << out;
            EXPECT_NE(out.find("in function 'inner'"), std::string::npos) << out;
        }
        controller.shutdown();
        ScriptEngineManager::destroyInstance();
    }
}

// A main.luac counts for main.lua, any config.json counts for any entry, and an empty resource
// folder finds nothing.
TEST_F(AppDelegateTest, HasGameLooksForConfigurationOrEntryScript) {
    EXPECT_FALSE(AppDelegate::hasGame(folder.resources, "src/main.lua"));
    EXPECT_FALSE(AppDelegate::hasGame("", "src/main.lua"));
    test::GameTestFolder::write(folder.resources + "src/main.luac", "compiled");
    EXPECT_TRUE(AppDelegate::hasGame(folder.resources, "src/main.lua"));
    EXPECT_FALSE(AppDelegate::hasGame(folder.resources, "src/other.lua"));
    test::GameTestFolder::write(folder.resources + "config.json", "{}");
    EXPECT_TRUE(AppDelegate::hasGame(folder.resources, "src/other.lua"));
}

// Hooks record the audio calls in order. Listeners on the two app events record whether the
// director was paused when each event fired.
TEST_F(AppDelegateTest, BackgroundPausesBeforeTellingTheScripts) {
    test::GameTestFolder::write(folder.resources + "src/main.lua", "");
    std::vector<std::string> steps;
    AppDelegate::SimpleAudioHooks hooks;
    hooks.pauseBackgroundMusic = [&] { steps.push_back("pauseMusic"); };
    hooks.pauseAllEffects = [&] { steps.push_back("pauseEffects"); };
    hooks.resumeBackgroundMusic = [&] { steps.push_back("resumeMusic"); };
    hooks.resumeAllEffects = [&] { steps.push_back("resumeEffects"); };
    hooks.end = [&] { steps.push_back("end"); };
    AppDelegate::setSimpleAudioHooks(hooks);
    {
        AppDelegate application;
        AppController controller(&application, options);
        ASSERT_TRUE(controller.didFinishLaunching());
        auto* director = static_cast<DisplayLinkDirector*>(Director::getInstance());
        for (const char* name : {"APP_ENTER_BACKGROUND_EVENT", "APP_ENTER_FOREGROUND_EVENT"}) {
            // steps is captured by reference and name by value. name points at a string literal,
            // so it stays valid after the loop.
            director->getEventDispatcher()->addCustomEventListener(name, [&steps, name, director](EventCustom*) {
                steps.push_back(std::string(name) + (director->isPaused() ? " paused" : " running"));
            });
        }
        controller.applicationDidEnterBackground();
        // The director is invalid while in the background and valid again after returning to the
        // foreground.
        EXPECT_TRUE(director->isInvalid());
        controller.applicationWillEnterForeground();
        EXPECT_FALSE(director->isInvalid());
        controller.shutdown();
    }
    // Music, then effects, pause before the background event, which sees a paused director. They
    // resume before the foreground event, which sees it running, and "end" comes from shutdown.
    EXPECT_EQ(steps, (std::vector<std::string>{"pauseMusic", "pauseEffects", "APP_ENTER_BACKGROUND_EVENT paused",
                                               "resumeMusic", "resumeEffects", "APP_ENTER_FOREGROUND_EVENT running",
                                               "end"}));
}

// Plays a real WAV as looping music and as a looping effect, and checks that both pause in the
// background and resume in the foreground.
TEST_F(AppDelegateTest, BackgroundAndForegroundReachTheAudioEngine) {
    test::GameTestFolder::write(folder.resources + "src/main.lua", "");
    // Five seconds of silence as 16-bit mono WAV.
    std::string wav = "RIFF....WAVEfmt ";
    auto put = [&wav](uint32_t value, int bytes) {
        for (int i = 0; i < bytes; ++i) {
            wav.push_back(static_cast<char>(value >> (8 * i)));
        }
    };
    // The fmt chunk: size 16, PCM (1), one channel, 44100 Hz, 88200 bytes per second (44100 × 2),
    // block align 2, and 16 bits per sample.
    put(16, 4), put(1, 2), put(1, 2), put(44100, 4), put(88200, 4), put(2, 2), put(16, 2);
    wav += "data";
    // 441000 data bytes are 88200 × 5, five seconds of zero samples.
    put(441000, 4);
    wav.append(441000, '\0');
    std::string music = folder.resources + "music.wav";
    test::GameTestFolder::write(music, wav);
    AppDelegate::setSimpleAudioHooks(AppDelegate::engineAudioHooks());
    {
        AppDelegate application;
        AppController controller(&application, options);
        ASSERT_TRUE(controller.didFinishLaunching());
        KilnAudio::SimpleAudioEngine* audio = KilnAudio::SimpleAudioEngine::getInstance();
        audio->playBackgroundMusic(music.c_str(), true);
        // The effect's id is used as an OpenAL source name, so its state is read from OpenAL
        // directly.
        unsigned int effect = audio->playEffect(music.c_str(), true);
        auto effectState = [effect] {
            ALint state = 0;
            alGetSourcei(effect, AL_SOURCE_STATE, &state);
            return state;
        };
        ASSERT_TRUE(audio->isBackgroundMusicPlaying());
        ASSERT_EQ(effectState(), AL_PLAYING);
        controller.applicationDidEnterBackground();
        EXPECT_FALSE(audio->isBackgroundMusicPlaying());
        EXPECT_EQ(effectState(), AL_PAUSED);
        controller.applicationWillEnterForeground();
        EXPECT_TRUE(audio->isBackgroundMusicPlaying());
        EXPECT_EQ(effectState(), AL_PLAYING);
        controller.shutdown();
    }
    // The application's end ends the audio engine.
    EXPECT_EQ(KilnAudio::CDAudioManager::peekSharedManager(), nullptr);
}

// The mask sets bit 1 << n for each allowed orientation n: 24 = 8 + 16 allows 3 and 4, and 6 = 2 +
// 4 allows 1 and 2. Landscape is the default, and only a JSON false turns it off; the string
// "false" does not.
TEST_F(AppDelegateTest, OrientationsFollowTheLandscapeFlag) {
    struct Case {
        const char* json;
        int mask;
        std::vector<bool> allowed;  // orientations 1 to 4
    } cases[] = {
        {"{}", 24, {false, false, true, true}},
        {R"({"init_cfg":{"isLandscape":false}})", 6, {true, true, false, false}},
        {R"({"init_cfg":{"isLandscape":"false"}})", 24, {false, false, true, true}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.json);
        test::GameTestFolder::write(folder.resources + "config.json", c.json);
        // Both caches are purged so that each case's config.json is read anew.
        FileUtils::getInstance()->purgeCachedEntries();
        ConfigParser::purge();
        EXPECT_EQ(RootViewController::supportedInterfaceOrientations(), c.mask);
        for (int orientation = 1; orientation <= 4; ++orientation) {
            EXPECT_EQ(RootViewController::shouldAutorotateToInterfaceOrientation(orientation),
                      c.allowed[orientation - 1])
                << orientation;
        }
    }
}

// Records every size the application is told about, in order.
class SizeRecordingDelegate : public AppDelegate {
public:
    void applicationScreenSizeChanged(int width, int height) override { sizes.push_back({width, height}); }
    std::vector<std::pair<int, int>> sizes;
};

TEST_F(AppDelegateTest, RotationReportsTheViewSizeOnlyWithAView) {
    SizeRecordingDelegate application;
    // Before launching there is no view, so the rotation reports nothing.
    RootViewController::didRotateFromInterfaceOrientation(1);
    EXPECT_TRUE(application.sizes.empty());
    test::GameTestFolder::write(folder.resources + "src/main.lua", "");
    AppController controller(&application, options);
    ASSERT_TRUE(controller.didFinishLaunching());
    RootViewController::didRotateFromInterfaceOrientation(1);
    // After launching, one rotation reports the view's 960 by 640 size exactly once.
    EXPECT_EQ(application.sizes, (std::vector<std::pair<int, int>>{{960, 640}}));
    controller.shutdown();
}

} // namespace
} // namespace kiln
