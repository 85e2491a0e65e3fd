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
    EXPECT_EQ(movie(idle), nullptr);
    EXPECT_TRUE(events.empty());

    VideoPlayer* player = makePlayer();
    NativeMoviePlayer* native = movie(player);
    ASSERT_NE(native, nullptr);
    EXPECT_EQ(native->getSourceType(), NativeMoviePlayer::SourceType::FILE);
    EXPECT_EQ(native->getContentURL(), "file://" + FileUtils::getInstance()->fullPathForFilename("clip.mp4"));
    EXPECT_TRUE(native->hasSuperview());
    EXPECT_FALSE(native->allowsAirPlay());
    EXPECT_EQ(native->getControlStyle(), 1);
    EXPECT_EQ(native->getScalingMode(), 3);

    player->play();
    EXPECT_TRUE(player->isPlaying());
    player->pause();
    EXPECT_FALSE(player->isPlaying());
    player->resume();
    player->seekTo(12.5f);
    EXPECT_DOUBLE_EQ(native->getCurrentPlaybackTime(), 12.5);
    native->platformStateChange(State::INTERRUPTED);  // no event for this one
    native->platformStateChange(State::PLAYING);
    native->reachEnd();
    EXPECT_FALSE(player->isPlaying());
    player->play();
    player->stop();
    native->reachEnd();  // already stopped: no completion
    EXPECT_EQ(events, (std::vector<int>{0, 1, 0, 0, 3, 0, 2}));
}

TEST_F(VideoPlayerTest, SettingsReachTheNativePlayer) {
    VideoPlayer* player = makePlayer();
    player->setKeepAspectRatioEnabled(true);
    EXPECT_EQ(movie(player)->getScalingMode(), 1);
    movie(player)->setScalingMode(3);
    player->setKeepAspectRatioEnabled(true);  // unchanged: not sent again
    EXPECT_EQ(movie(player)->getScalingMode(), 3);

    player->setFullScreenEnabled(true);
    EXPECT_TRUE(player->isFullScreenEnabled());
    player->setVisible(false);
    EXPECT_TRUE(movie(player)->isHidden());

    player->setURL("http://127.0.0.1:1/stream.m3u8");
    EXPECT_EQ(movie(player)->getSourceType(), NativeMoviePlayer::SourceType::STREAMING);
    EXPECT_EQ(movie(player)->getContentURL(), "http://127.0.0.1:1/stream.m3u8");
    EXPECT_EQ(movie(player)->getScalingMode(), 1);  // the ratio setting carries over
    EXPECT_EQ(player->getURL(), player->getFileName());
}

TEST_F(VideoPlayerTest, TheNativeViewFollowsTheWidget) {
    VideoPlayer* player = makePlayer();
    frame();
    // left = 480 + (100 - 480), top = 320 - (280 - 320), in platform points.
    EXPECT_EQ(movie(player)->getFrame(), Rect(100, 360, 320, 180));
    int changes = movie(player)->getFrameChanges();
    frame();
    frame();
    EXPECT_EQ(movie(player)->getFrameChanges(), changes);  // nothing moved

    player->setPosition(Vec2(200, 50));
    player->setScale(0.5f);
    frame();
    EXPECT_EQ(movie(player)->getFrame(), Rect(200, 500, 160, 90));
}

TEST_F(VideoPlayerTest, LeavingTheScenePausesAndComingBackResumesOnlyARunningVideo) {
    VideoPlayer* player = makePlayer();
    player->retain();
    player->play();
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
    player->release();
}

TEST_F(VideoPlayerTest, ACloneShowsTheSameSourceInItsOwnView) {
    VideoPlayer* player = makePlayer();
    player->setKeepAspectRatioEnabled(true);
    auto* copy = dynamic_cast<VideoPlayer*>(player->clone());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->getFileName(), "clip.mp4");
    ASSERT_NE(movie(copy), nullptr);
    EXPECT_NE(movie(copy), movie(player));
    EXPECT_EQ(movie(copy)->getContentURL(), movie(player)->getContentURL());
    EXPECT_EQ(movie(copy)->getScalingMode(), 1);
    // The listener is copied too.
    copy->play();
    EXPECT_EQ(events, std::vector<int>{0});
}

} // namespace
} // namespace kiln::test
