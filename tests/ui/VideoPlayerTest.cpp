/*
 * Checks the video player against a native movie player that records what it is told and lets the
 * test drive its state. The tests cover the calls and settings it receives, the events the widget
 * sends back, where its view is placed, and how removing, re-adding and cloning the widget affect
 * it. makePlayer builds a 320 x 180 player, optionally with a file source, whose listener appends
 * each event as an int to a shared log; movie() reaches the native player through the widget's
 * native view. LoggingPlayback replaces the native player's playback so that tests see every call
 * it gets, up to its destruction, even when a listener removes the player in the middle of an
 * event.
 */
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "support/UiTestSupport.h"
#include "platform/FileUtils.h"
#include "platform/NativeMoviePlayer.h"
#include "ui/UIVideoViewWrapperIos.h"
#include "ui/VideoPlayer.h"

namespace kiln::test {
namespace {

using experimental::ui::VideoPlayer;
using Event = VideoPlayer::EventType;
using State = NativeMoviePlayer::PlaybackState;

class VideoPlayerTest : public UiFixture {
protected:
    // A 320 x 180 player with its lower-left corner at (100, 100).
    VideoPlayer* makePlayer(bool withSource = true) {
        VideoPlayer* player = VideoPlayer::create();
        player->setAnchorPoint(Vec2::ZERO);
        player->setContentSize(Size(320, 180));
        player->setPosition(Vec2(100, 100));
        // The players outlive the fixture's members (the director ends after
        // them), so the listener keeps its log alive itself.
        player->addEventListener([log = eventLog](Ref*, Event e) { log->push_back(static_cast<int>(e)); });
        if (withSource) {
            player->setFileName("clip.mp4");
        }
        scene->addChild(player);
        return player;
    }
    static NativeMoviePlayer* movie(VideoPlayer* player) { return player->getNativeView()->getMoviePlayer(); }
    std::shared_ptr<std::vector<int>> eventLog = std::make_shared<std::vector<int>>();
    std::vector<int>& events = *eventLog;
};

TEST_F(VideoPlayerTest, PlaybackEventsFollowThePlatform) {
    VideoPlayer* idle = makePlayer(false);
    idle->play();
    idle->seekTo(3);
    // Without a source there is no native player, and play and seekTo send no events.
    EXPECT_EQ(movie(idle), nullptr);
    EXPECT_TRUE(events.empty());

    VideoPlayer* player = makePlayer();
    NativeMoviePlayer* native = movie(player);
    ASSERT_NE(native, nullptr);
    EXPECT_EQ(native->getSourceType(), NativeMoviePlayer::SourceType::FILE);
    // A file source is resolved to a full path and given as a file URL.
    EXPECT_EQ(native->getContentURL(), "file://" + FileUtils::getInstance()->fullPathForFilename("clip.mp4"));
    EXPECT_TRUE(native->hasSuperview());
    EXPECT_FALSE(native->allowsAirPlay());
    EXPECT_EQ(native->getControlStyle(), 1);
    // These are the values a new native player gets with the ratio setting off; the settings test
    // changes the scaling mode.
    EXPECT_EQ(native->getScalingMode(), 3);

    player->play();
    EXPECT_TRUE(player->isPlaying());
    player->pause();
    EXPECT_FALSE(player->isPlaying());
    player->resume();
    player->seekTo(12.5f);
    EXPECT_DOUBLE_EQ(native->getCurrentPlaybackTime(), 12.5);
    // State changes arrive as if from the platform: INTERRUPTED sends nothing, and PLAYING sends a
    // 0.
    native->platformStateChange(State::INTERRUPTED);  // no event for this one
    native->platformStateChange(State::PLAYING);
    native->reachEnd();
    EXPECT_FALSE(player->isPlaying());
    player->play();
    player->stop();
    native->reachEnd();  // already stopped: no completion
    // Traced: play 0, pause 1, resume 0, platform PLAYING 0, the end 3, play 0, stop 2; seekTo,
    // INTERRUPTED and the late end add nothing.
    EXPECT_EQ(events, (std::vector<int>{0, 1, 0, 0, 3, 0, 2}));
}

TEST_F(VideoPlayerTest, SettingsReachTheNativePlayer) {
    VideoPlayer* player = makePlayer();
    player->setKeepAspectRatioEnabled(true);
    EXPECT_EQ(movie(player)->getScalingMode(), 1);
    movie(player)->setScalingMode(3);
    // The native mode was set to 3 by hand, and repeating an unchanged setting leaves it, so only
    // a change is sent.
    player->setKeepAspectRatioEnabled(true);  // unchanged: not sent again
    EXPECT_EQ(movie(player)->getScalingMode(), 3);

    player->setFullScreenEnabled(true);
    EXPECT_TRUE(player->isFullScreenEnabled());
    player->setVisible(false);
    EXPECT_TRUE(movie(player)->isHidden());

    player->setURL("http://127.0.0.1:1/stream.m3u8");
    EXPECT_EQ(movie(player)->getSourceType(), NativeMoviePlayer::SourceType::STREAMING);
    EXPECT_EQ(movie(player)->getContentURL(), "http://127.0.0.1:1/stream.m3u8");
    // The new source reads 1 again from the widget's ratio setting, not the 3 set by hand.
    EXPECT_EQ(movie(player)->getScalingMode(), 1);  // the ratio setting carries over
    // The URL and the file name read back the same stored source.
    EXPECT_EQ(player->getURL(), player->getFileName());
}

TEST_F(VideoPlayerTest, TheNativeViewFollowsTheWidget) {
    VideoPlayer* player = makePlayer();
    frame();
    // left = 480 + (100 - 480), top = 320 - (280 - 320), in platform points.
    EXPECT_EQ(movie(player)->getFrame(), Rect(100, 360, 320, 180));
    // The count of frame updates lets the test see that two more frames send no new frame.
    int changes = movie(player)->getFrameChanges();
    frame();
    frame();
    EXPECT_EQ(movie(player)->getFrameChanges(), changes);  // nothing moved

    player->setPosition(Vec2(200, 50));
    player->setScale(0.5f);
    frame();
    // Traced: scale 0.5 makes the view 160 x 90; with the anchor at zero its lower-left stays at
    // (200, 50) and its top at 140, which is 320 - (140 - 320) = 500 from the top.
    EXPECT_EQ(movie(player)->getFrame(), Rect(200, 500, 160, 90));
}

TEST_F(VideoPlayerTest, LeavingTheScenePausesAndComingBackResumesOnlyARunningVideo) {
    VideoPlayer* player = makePlayer();
    // Retained so the player survives being taken out of the scene and can be added back.
    player->retain();
    player->play();
    // Removing without cleanup pauses the native playback, and re-adding resumes it because the
    // widget was playing.
    player->removeFromParentAndCleanup(false);
    EXPECT_EQ(movie(player)->getPlaybackState(), State::PAUSED);
    scene->addChild(player);
    EXPECT_EQ(movie(player)->getPlaybackState(), State::PLAYING);

    // Paused by the user: it stays paused across leaving and coming back.
    player->pause();
    player->removeFromParentAndCleanup(false);
    scene->addChild(player);
    EXPECT_EQ(movie(player)->getPlaybackState(), State::PAUSED);
    EXPECT_FALSE(player->isPlaying());
    // Balances the retain; the scene now holds the player.
    player->release();
}

// Stands in for the decoder: writes each call it gets, and its end, into a
// log that outlives it.
class LoggingPlayback : public MoviePlayback {
public:
    // The log is shared, so the test can read it after this object is destroyed.
    explicit LoggingPlayback(std::shared_ptr<std::vector<std::string>> log) : _log(std::move(log)) {}
    ~LoggingPlayback() override { _log->push_back("destroyed"); }
    void open(const std::string&) override { _log->push_back("open"); }
    void play() override { _log->push_back("play"); }
    void pause() override { _log->push_back("pause"); }
    void stop() override { _log->push_back("stop"); }
    void seek(double) override { _log->push_back("seek"); }
    double currentTime() const override { return 0; }
    // Never supplies a picture.
    bool takePicture(Picture*) override { return false; }

private:
    std::shared_ptr<std::vector<std::string>> _log;
};

TEST_F(VideoPlayerTest, AListenerMayRemoveThePlayerFromInsideAnyOfItsEvents) {
    struct Case {
        const char* name;
        Event removeOn;
        std::function<void(VideoPlayer*)> before;   // not heard by the removing listener
        std::function<void(VideoPlayer*, Scene*)> act;
        std::vector<std::string> calls;  // what the playback gets, to its end
    };
    auto play = [](VideoPlayer* p) { p->play(); };
    // Leaving the scene pauses the playback, and it is stopped before it is destroyed; cases that
    // go otherwise list their own calls.
    const std::vector<std::string> playPauseStop = {"open", "play", "pause", "stop", "destroyed"};
    const Case cases[] = {
        {"play", Event::PLAYING, nullptr, [](VideoPlayer* p, Scene*) { p->play(); }, playPauseStop},
        {"pause", Event::PAUSED, play, [](VideoPlayer* p, Scene*) { p->pause(); }, playPauseStop},
        {"leaving the scene", Event::PAUSED, play, [](VideoPlayer* p, Scene*) { p->removeFromParent(); },
         playPauseStop},
        {"stop", Event::STOPPED, play, [](VideoPlayer* p, Scene*) { p->stop(); },
         {"open", "play", "stop", "pause", "stop", "destroyed"}},
        {"the end", Event::COMPLETED, play,
         [](VideoPlayer* p, Scene*) { p->getNativeView()->getMoviePlayer()->reachEnd(); },
         {"open", "play", "pause", "stop", "destroyed"}},
        {"coming back into the scene", Event::PLAYING,
         [](VideoPlayer* p) {
             p->play();
             p->retain();
             p->removeFromParent();
         },
         [](VideoPlayer* p, Scene* s) {
             s->addChild(p);
             p->release();
         },
         {"open", "play", "pause", "play", "pause", "stop", "destroyed"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Taken before the player is made, so the count can be checked to return once the player
        // is gone.
        const ssize_t children = scene->getChildrenCount();
        VideoPlayer* player = makePlayer();
        auto calls = std::make_shared<std::vector<std::string>>();
        movie(player)->setPlayback(std::make_unique<LoggingPlayback>(calls));
        if (c.before) {
            // Runs before the removing listener exists, so events it causes are not counted.
            c.before(player);
        }
        // A listener that removes the player whenever it hears its event; a
        // removal that sends the event again would have it remove again (up
        // to a bound, so that a fault shows as a count, not a stack overflow).
        int heard = 0;
        player->addEventListener([&heard, &c](Ref* sender, Event e) {
            if (e == c.removeOn && ++heard < 4) {
                static_cast<VideoPlayer*>(sender)->removeFromParent();
            }
        });
        c.act(player, scene);
        // Exactly one hearing: a removal made inside an event must not send that event again, as
        // leaving the scene otherwise sends PAUSED.
        EXPECT_EQ(heard, 1);
        EXPECT_EQ(player->getParent(), nullptr);
        // Off the scene the player is no longer running, even while it is still inside its own
        // event.
        EXPECT_FALSE(player->isRunning());
        // Gone with the frame, its playback with it, no call after its end.
        frame();
        // In the stop case the playback sees stop, then pause from leaving the scene, then stop
        // again at its end; in the return case play and pause appear twice, once for each stay in
        // the scene.
        EXPECT_EQ(*calls, c.calls);
        EXPECT_EQ(scene->getChildrenCount(), children);
    }
}

TEST_F(VideoPlayerTest, AListenerMayLoadAnotherClipFromInsideAnEvent) {
    VideoPlayer* player = makePlayer();
    auto calls = std::make_shared<std::vector<std::string>>();
    movie(player)->setPlayback(std::make_unique<LoggingPlayback>(calls));
    // The first movie view goes from inside its own report.
    player->addEventListener([](Ref* sender, Event e) {
        if (e == Event::PLAYING) {
            static_cast<VideoPlayer*>(sender)->setFileName("next.mp4");
        }
    });
    player->play();
    // The PLAYING report comes during play, so the first playback is stopped and destroyed right
    // after its play, and the new native player is left stopped.
    EXPECT_EQ(*calls, (std::vector<std::string>{"open", "play", "stop", "destroyed"}));
    EXPECT_EQ(player->getFileName(), "next.mp4");
    ASSERT_NE(movie(player), nullptr);
    EXPECT_EQ(movie(player)->getPlaybackState(), State::STOPPED);
}

TEST_F(VideoPlayerTest, ACloneShowsTheSameSourceInItsOwnView) {
    VideoPlayer* player = makePlayer();
    player->setKeepAspectRatioEnabled(true);
    auto* copy = dynamic_cast<VideoPlayer*>(player->clone());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->getFileName(), "clip.mp4");
    ASSERT_NE(movie(copy), nullptr);
    // The clone gets its own native player showing the same URL.
    EXPECT_NE(movie(copy), movie(player));
    EXPECT_EQ(movie(copy)->getContentURL(), movie(player)->getContentURL());
    // The ratio setting is copied, so the clone's native player has scaling mode 1.
    EXPECT_EQ(movie(copy)->getScalingMode(), 1);
    // The listener is copied too.
    copy->play();
    // Only the copy played, and its listener, copied by clone, writes into the same shared log.
    EXPECT_EQ(events, std::vector<int>{0});
}

} // namespace
} // namespace kiln::test
