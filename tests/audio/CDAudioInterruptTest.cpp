/*
 * Checks that CDAudioInterruptTargetGroup keeps a reference to each target it holds, raising the
 * count from 1 to 2 and dropping it on removal. It also checks that mute and enabled settings
 * reach current targets and later arrivals, but no longer reach a removed target.
 */
#include "audio/CDAudioInterrupt.h"

#include <gtest/gtest.h>

#include "audio/CDLongAudioSource.h"

namespace KilnAudio {
namespace {

TEST(CDAudioInterruptTargetGroupTest, FlagsReachEveryTargetIncludingLaterOnes) {
    auto* group = new CDAudioInterruptTargetGroup();
    auto* first = new CDLongAudioSource();
    group->addAudioInterruptTarget(first);
    EXPECT_EQ(first->getReferenceCount(), 2u);
    group->setMute(true);
    group->setEnabled(false);
    EXPECT_TRUE(first->mute());
    EXPECT_FALSE(first->enabled());
    auto* later = new CDLongAudioSource();
    group->addAudioInterruptTarget(later);  // takes the group's flags on arrival
    EXPECT_TRUE(later->mute());
    EXPECT_FALSE(later->enabled());
    group->removeAudioInterruptTarget(first);
    EXPECT_EQ(first->getReferenceCount(), 1u);
    group->setMute(false);
    EXPECT_TRUE(first->mute());  // no longer a target
    EXPECT_FALSE(later->mute());
    EXPECT_EQ(group->targetCount(), 1u);
    first->release();
    later->release();
    group->release();  // lets go of `later` too
}

} // namespace
} // namespace KilnAudio
