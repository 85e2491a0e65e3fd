/*
 * Exercises lookup by name on the notification center singleton. The first handler registered
 * under a name wins, and unknown or empty names give 0. Unregistering a name for a target drops
 * every handler it had under that name. destroyInstance discards all registrations, so a rebuilt
 * instance starts empty.
 */
#include <gtest/gtest.h>

#include "core/LegacyNotificationCenter.h"

namespace kiln {
namespace {

TEST(LegacyNotificationCenterTest, FindsTheFirstHandlerByName)
{
    LegacyNotificationCenter* center = LegacyNotificationCenter::getInstance();
    EXPECT_EQ(0, center->getObserverHandlerByName("tick"));
    center->registerScriptObserver(nullptr, 11, "tick");
    center->registerScriptObserver(nullptr, 12, "tick");
    center->registerScriptObserver(nullptr, 13, "tock");
    EXPECT_EQ(11, center->getObserverHandlerByName("tick"));
    EXPECT_EQ(13, center->getObserverHandlerByName("tock"));
    EXPECT_EQ(0, center->getObserverHandlerByName(""));
    EXPECT_EQ(0, center->getObserverHandlerByName("other"));
    center->unregisterScriptObserver(nullptr, "tick");
    EXPECT_EQ(0, center->getObserverHandlerByName("tick"));
    LegacyNotificationCenter::destroyInstance();
    EXPECT_EQ(0, LegacyNotificationCenter::getInstance()->getObserverHandlerByName("tock"));
    // Destroyed again so later tests start from a fresh center.
    LegacyNotificationCenter::destroyInstance();
}

} // namespace
} // namespace kiln
