// The video player with real content: a clip the test writes (solid colours
// and a tone), decoded and drawn headless, checked by its pixels and events.
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "support/MovieFixtures.h"
#include "support/UiTestSupport.h"
#include "ui/VideoPlayer.h"

namespace kiln::test {
namespace {

using experimental::ui::VideoPlayer;
using Event = VideoPlayer::EventType;

// These match the colours the clip's segments are written with; kBackground is what shows where no
// picture is drawn.
const Pixel kRed = rgb(230, 20, 20);
const Pixel kGreen = rgb(20, 200, 30);
const Pixel kBlue = rgb(30, 40, 220);
const Pixel kBackground = rgb(0, 0, 0);
// Wider than pixelIs's default of 2, to allow for differences between the colours written into the
// clip and those decoded from it.
constexpr int kTolerance = 14;

class VideoPlayerPlaybackTest : public UiFixture {
protected:
    VideoPlayerPlaybackTest() {
        // 64 x 32 pictures (2:1), 10 a second: red, green, then blue.
        spec.segments = {{230, 20, 20, 3}, {20, 200, 30, 3}, {30, 40, 220, 3}};
        spec.toneHz = 440;
        std::string error;
        clip = folder.file("clip.mkv");
        // A failed write is reported together with its error text.
        EXPECT_TRUE(writeTestMovie(clip, spec, &error)) << error;
    }

    // A 320 x 180 player (16:9) with its lower-left corner at (100, 100).
    VideoPlayer* makePlayer(const std::string& file) {
        VideoPlayer* player = VideoPlayer::create();
        player->setAnchorPoint(Vec2::ZERO);
        player->setContentSize(Size(320, 180));
        player->setPosition(Vec2(100, 100));
        // The listener holds the shared log by value, so the vector lives as long as the listener
        // does.
        player->addEventListener([log = eventLog](Ref*, Event e) { log->push_back(static_cast<int>(e)); });
        player->setFileName(file);
        scene->addChild(player);
        return player;
    }

    // Frames in real time until `done` holds (false after ten seconds).
    bool until(const std::function<bool()>& done) {
        // The deadline is on the steady clock; each try runs one frame and then sleeps 5 ms.
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (std::chrono::steady_clock::now() < deadline) {
            frame();
            if (done()) {
                return true;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return false;
    }
    static bool shows(int x, int y, Pixel colour) { return pixelIs(x, y, colour, kTolerance); }

    TempFolder folder;
    MovieSpec spec;
    std::string clip;
    std::shared_ptr<std::vector<int>> eventLog = std::make_shared<std::vector<int>>();
    // events names the same vector as eventLog, which is declared first and so is already set.
    std::vector<int>& events = *eventLog;
};

TEST_F(VideoPlayerPlaybackTest, ThePictureFillsTheRectangleTheWindowOrKeepsItsRatio) {
    struct Probe {
        int x, y;
        bool coloured;
    };
    struct Case {
        const char* name;
        bool keepRatio;
        bool fullScreen;
        std::vector<Probe> probes;
    };
    // Kept in ratio, the picture is 320 x 160 in the rectangle (rows 110 to
    // 270) and 960 x 480 in the window (rows 80 to 560).
    const Case cases[] = {
        {"fill", false, false, {{104, 104, true}, {415, 275, true}, {96, 190, false}, {260, 285, false}}},
        {"ratio", true, false, {{104, 115, true}, {415, 265, true}, {260, 105, false}, {260, 275, false}}},
        {"full screen", false, true, {{3, 3, true}, {956, 636, true}, {480, 320, true}}},
        {"full screen, ratio", true, true, {{3, 85, true}, {956, 555, true}, {480, 75, false}, {480, 565, false}}},
    };
    // The probes sit just inside and just outside the picture's edges for each case; (260, 190) is
    // the centre of the rectangle from (100, 100) to (420, 280) and lies inside the picture in all
    // four cases.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        VideoPlayer* player = makePlayer(clip);
        player->setKeepAspectRatioEnabled(c.keepRatio);
        player->setFullScreenEnabled(c.fullScreen);
        // The first picture shows before play.
        ASSERT_TRUE(until([] { return shows(260, 190, kRed); }));
        for (const Probe& p : c.probes) {
            EXPECT_TRUE(shows(p.x, p.y, p.coloured ? kRed : kBackground)) << p.x << "," << p.y;
        }
        // Hidden with the widget.
        player->setVisible(false);
        frame();
        // With the widget hidden, the centre shows the background after one frame.
        EXPECT_TRUE(shows(260, 190, kBackground));
        player->removeFromParent();
        // A frame so the next case starts from a scene without this player.
        frame();
    }
}

TEST_F(VideoPlayerPlaybackTest, APlaybackSendsItsEventsAndEndsCompleted) {
    VideoPlayer* player = makePlayer(clip);
    ASSERT_TRUE(until([] { return shows(260, 190, kRed); }));
    player->play();
    EXPECT_TRUE(player->isPlaying());
    // Green means playback has moved past the first segment.
    ASSERT_TRUE(until([] { return shows(260, 190, kGreen); }));

    // Paused, the picture holds while time passes.
    player->pause();
    EXPECT_FALSE(player->isPlaying());
    for (int i = 0; i < 20; ++i) {
        frame();
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    // Twenty frames 20 ms apart, about 0.4 s, still show green.
    EXPECT_TRUE(shows(260, 190, kGreen));

    player->resume();
    ASSERT_TRUE(until([] { return shows(260, 190, kBlue); }));
    ASSERT_TRUE(until([&] { return !player->isPlaying(); }));
    // events hold EventType values cast to int: play, pause, resume and reaching the end give 0,
    // 1, 0 and 3.
    EXPECT_EQ(events, (std::vector<int>{0, 1, 0, 3}));
    // At the end it rests at its start and plays again from there.
    ASSERT_TRUE(until([] { return shows(260, 190, kRed); }));
    player->play();
    ASSERT_TRUE(until([] { return shows(260, 190, kGreen); }));
    player->stop();
    EXPECT_FALSE(player->isPlaying());
    ASSERT_TRUE(until([] { return shows(260, 190, kRed); }));
    for (int i = 0; i < 10; ++i) {
        frame();
    }
    // The second play and the stop add 0 and 2; the ten frames give any late event time to show.
    EXPECT_EQ(events, (std::vector<int>{0, 1, 0, 3, 0, 2}));
}

TEST_F(VideoPlayerPlaybackTest, ASeekShowsThePictureItLandsOn) {
    VideoPlayer* player = makePlayer(clip);
    struct Case {
        float seconds;
        Pixel colour;
    };
    // The seeks go forward to the blue segment and then back, and each must show the colour it
    // lands on.
    for (const Case& c : {Case{0.75f, kBlue}, Case{0.45f, kGreen}, Case{0.05f, kRed}}) {
        player->seekTo(c.seconds);
        EXPECT_TRUE(until([&] { return shows(260, 190, c.colour); })) << c.seconds;
    }
    // Seeking sends no events.
    EXPECT_TRUE(events.empty());
}

TEST_F(VideoPlayerPlaybackTest, AMissingOrBrokenFileStopsThePlayerWithALogLine) {
    writeText(folder.file("broken.mkv"), "this is no movie at all");
    for (const std::string& file : {folder.file("missing.mkv"), folder.file("broken.mkv")}) {
        SCOPED_TRACE(file);
        events.clear();
        LogCapture logs;
        VideoPlayer* player = makePlayer(file);
        player->play();
        // The test waits for a count rather than a colour, since nothing is ever drawn.
        ASSERT_TRUE(until([&] { return events.size() == 2; }));
        // Play reports 0 and the failure 2, with no 3, for both the missing and the broken file.
        EXPECT_EQ(events, (std::vector<int>{0, 2}));
        EXPECT_FALSE(player->isPlaying());
        EXPECT_TRUE(logs.contains("cannot play")) << file;
        EXPECT_TRUE(shows(260, 190, kBackground));
        // Playing again says so again; nothing completes.
        player->play();
        ASSERT_TRUE(until([&] { return events.size() == 4; }));
        EXPECT_EQ(events, (std::vector<int>{0, 2, 0, 2}));
        player->removeFromParent();
    }
}

TEST_F(VideoPlayerPlaybackTest, AListenerMayRemoveThePlayerWhenItCompletes) {
    VideoPlayer* player = makePlayer(clip);
    bool completed = false;
    player->addEventListener([&completed](Ref* sender, Event e) {
        if (e == Event::COMPLETED) {
            completed = true;
            static_cast<VideoPlayer*>(sender)->removeFromParent();
        }
    });
    player->setName("video");
    // Starting near the end keeps the wait for completion short.
    player->seekTo(0.7f);
    player->play();
    ASSERT_TRUE(until([&] { return completed; }));
    // The scene held the only reference: the player is gone with its decoder.
    frame();
    // The lookup by name avoids using the pointer after the removal.
    EXPECT_EQ(scene->getChildByName("video"), nullptr);
}

} // namespace
} // namespace kiln::test
