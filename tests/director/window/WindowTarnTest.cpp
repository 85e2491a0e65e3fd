/*
 * Runs the `tarn` executable as a child process through TarnRun and checks its output, exit status
 * and screenshots. Each test writes a Lua game whose main script installs an error handler, shows
 * a red scene and defines an `everyFrame` helper, then appends the test's own body. Window runs
 * use the X server that WindowTest's suite setup starts. The cases cover an alert drawn over the
 * running game and removed when cancelled, SIGTERM ending a program whose alert is open, the help
 * text, and the store answering from a catalogue given with --store-catalogue.
 */
#include <signal.h>

#include <string>
#include <vector>

#include "TarnRun.h"
#include "WindowTestEnv.h"
#include "extra/platform/AlertOverlay.h"
#include "platform/Image.h"

namespace kiln::test {
namespace {

// `tarn` itself, started as a player starts it: in the window of the X
// server the suite runs, or headless.
class WindowTarnTest : public ::testing::Test {
public:
    // Borrows WindowTest's suite setup for the X server and GL environment only; there is no
    // per-test window or director here, the child process makes its own.
    static void SetUpTestSuite() { WindowTest::SetUpTestSuite(); }
    static void TearDownTestSuite() { WindowTest::TearDownTestSuite(); }

protected:
    // A game whose entry script is `body`, after an error reporter and a red
    // scene (the game's picture behind an alert).
    void game(const std::string& body) {
        // everyFrame schedules f on every frame with a running count starting at 1, which the
        // bodies use to act at fixed frames; Lua errors go through release_print, so they show up
        // in run.output().
        run.write("game/src/main.lua", R"(
function __G__TRACKBACK__(message)
    release_print("[LUA ERROR] " .. tostring(message))
    return message
end
local director = cc.Director:getInstance()
local scene = cc.Scene:create()
scene:addChild(cc.LayerColor:create({ r = 255, g = 0, b = 0, a = 255 }))
director:runWithScene(scene)
local frames = 0
local function everyFrame(f)
    director:getScheduler():scheduleScriptFunc(function()
        frames = frames + 1
        f(frames)
    end, 0, false)
end
)" + body);
    }
    std::vector<std::string> windowArguments(int frames) {
        // Without --frames the game keeps running until it is stopped, which the termination test
        // relies on.
        std::vector<std::string> args{"--window", "--resource-root", "game", "--writable-path", "writable"};
        if (frames > 0) {
            // Each frame advances by the same 1/60 s step, and the last frame is saved as shot.png
            // for panelPixelsInTheMiddle.
            args.insert(args.end(), {"--frames", std::to_string(frames), "--fixed-dt", "0.016666667",
                                     "--screenshot", "shot.png"});
        }
        return args;
    }
    // Pixels of the screenshot in the middle of the window that have the
    // alert panel's colour, out of those counted; -1 when it does not load.
    int panelPixelsInTheMiddle() {
        // Image is reference counted; the release() below drops the reference new gave, whether
        // loading worked or not.
        Image* image = new Image();
        int count = -1;
        if (image->initWithImageFile(run.folder() + "/shot.png")) {
            count = 0;
            const int width = image->getWidth();
            const int height = image->getHeight();
            const int bytes = image->getBitPerPixel() / 8;
            const Color4B want = extra::AlertOverlay::kPanelColor;
            // A band of 80 rows by 500 columns around the centre, 40000 pixels; for an even height
            // the same rows are read whether the data runs top-down or bottom-up.
            for (int y = height / 2 - 40; y < height / 2 + 40; ++y) {
                for (int x = width / 2 - 250; x < width / 2 + 250; ++x) {
                    // Row-major offset with `bytes` per pixel; only the first three channels are
                    // compared with the panel colour.
                    const unsigned char* p = image->getData() + (y * width + x) * bytes;
                    count += p[0] == want.r && p[1] == want.g && p[2] == want.b ? 1 : 0;
                }
            }
        }
        image->release();
        return count;
    }

    TarnRun run;
};

TEST_F(WindowTarnTest, AnAlertIsDrawnInTheWindowWhileTheGameRunsAndGoesWhenTheGameCancelsIt) {
    struct Case {
        int frames;
        bool panelShows;
    };
    // The game cancels its "please wait" alert at frame 60.
    const Case cases[] = {{30, true}, {90, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.frames);
        game(R"(
cc.Native:createAlert("No buttons", "Please wait", nil)
cc.Native:showAlert(function(event) release_print("alert: chosen " .. tostring(event.buttonIndex)) end)
everyFrame(function(n)
    if n == 20 then release_print("alert: frame 20 behind the alert") end
    if n == 60 then cc.Native:cancelAlert() end
end)
)");
        ASSERT_TRUE(run.start(windowArguments(c.frames)));
        ASSERT_EQ(run.wait(), 0) << run.output();
        const std::string output = run.output();
        // tarn's own line about where it draws, expected in window runs.
        EXPECT_NE(output.find("tarn: drawing into a"), std::string::npos) << output;
        EXPECT_NE(output.find("alert: frame 20 behind the alert"), std::string::npos) << output;
        // Cancelling must not call the showAlert callback, so no "alert: chosen" line may appear.
        EXPECT_EQ(output.find("alert: chosen"), std::string::npos) << "nobody chose anything\n" << output;
        // 80 rows of 500 pixels: the panel covers them but for its text.
        const int panel = panelPixelsInTheMiddle();
        if (c.panelShows) {
            // More than half of the 40000 pixels, leaving room for the panel's text.
            EXPECT_GT(panel, 20000) << output;
        } else {
            EXPECT_EQ(panel, 0) << output;
        }
    }
}

TEST_F(WindowTarnTest, TerminationEndsTheProgramWhileAnAlertIsUp) {
    game(R"(
cc.Native:createAlert("Quit?", "Your progress is kept", "Stay")
cc.Native:addAlertButton("Quit")
cc.Native:showAlert(function(event) release_print("alert: chosen " .. tostring(event.buttonIndex)) end)
everyFrame(function(n)
    if n == 30 then release_print("alert: 30 frames behind the alert") end
end)
)");
    // No --frames, so only the signal ends this run.
    ASSERT_TRUE(run.start(windowArguments(0)));
    // Waiting for frame 30's line makes sure the alert is up and the loop is running before the
    // signal is sent.
    ASSERT_TRUE(run.waitForOutput("alert: 30 frames behind the alert")) << run.output();
    run.signal(SIGTERM);
    // SIGTERM is expected to end the program with status 0 although the alert was never answered.
    EXPECT_EQ(run.wait(), 0) << run.output();
    EXPECT_EQ(run.output().find("alert: chosen"), std::string::npos) << "an alert not chosen is no choice\n"
                                                                    << run.output();
}

TEST_F(WindowTarnTest, TheHelpNamesTheStoreCatalogueOption) {
    ASSERT_TRUE(run.start({"--help"}));
    EXPECT_EQ(run.wait(), 0);
    EXPECT_NE(run.output().find("--store-catalogue FILE"), std::string::npos) << run.output();
}

TEST_F(WindowTarnTest, TheStoreAnswersFromTheCatalogueNamedOnTheCommandLine) {
    struct Case {
        const char* name;
        std::vector<std::string> extra;
        const char* sandboxChecks;
        std::vector<std::string> expected;
        int status;
    };
    // Sandbox checks let the purchase through; production checks fail it with the status the case
    // lists; without a catalogue every id is invalid; a path to no catalogue makes tarn exit with
    // status 2.
    const Case cases[] = {
        {"sandbox checks asked for", {"--store-catalogue", "catalogue.json"}, "true",
         {"store: product coins.100 100 coins", "store: invalid gems", "store: purchased coins.100 status 0"}, 0},
        {"production checks", {"--store-catalogue", "catalogue.json"}, "false",
         {"store: product coins.100 100 coins", "store: invalid gems", "store: failed coins.100 status 21007",
          "a sandbox receipt is refused"},
         0},
        {"no catalogue", {}, "true", {"store: invalid coins.100", "store: invalid gems"}, 0},
        {"a file that is no catalogue", {"--store-catalogue", "missing.json"}, "true",
         {"--store-catalogue missing.json: no catalogue there"}, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Written for every case, including the one that passes no --store-catalogue and so leaves
        // it unused.
        run.write("catalogue.json", R"({"products": [{"id": "coins.100", "title": "100 coins", "price": 0.99}]})");
        // sandboxChecks is the second argument to setReceiptVerifyMode; the listener prints and
        // finishes each transaction, and loadProducts buys every product that comes back valid.
        game(std::string("local sandboxChecks = ") + c.sandboxChecks + R"(
local store = cc.Store:sharedStore()
store:postInitWithTransactionListener(function(event)
    local t = event.transaction
    release_print("store: " .. t.state .. " " .. t.productIdentifier .. " status " .. t.receiptVerifyStatus)
    store:finishTransaction(t.transactionIdentifier)
end)
store:setReceiptVerifyMode(cc.CCStoreReceiptVerifyModeDevice, sandboxChecks)
store:loadProducts({ "coins.100", "gems" }, function(result)
    for _, p in ipairs(result.products or {}) do
        release_print("store: product " .. p.productIdentifier .. " " .. p.localizedTitle)
        store:purchase(p.productIdentifier)
    end
    for _, id in ipairs(result.invalidProductsId or {}) do release_print("store: invalid " .. id) end
end)
)");
        // No --window here: 30 frames at a fixed step, then the case's extra arguments.
        std::vector<std::string> args{"--resource-root", "game", "--writable-path", "writable", "--frames", "30",
                                      "--fixed-dt", "0.016666667"};
        args.insert(args.end(), c.extra.begin(), c.extra.end());
        ASSERT_TRUE(run.start(args));
        EXPECT_EQ(run.wait(), c.status) << run.output();
        for (const std::string& line : c.expected) {
            // Each expected line only has to appear somewhere in the output, in any order.
            EXPECT_NE(run.output().find(line), std::string::npos) << line << "\n" << run.output();
        }
    }
}

} // namespace
} // namespace kiln::test
