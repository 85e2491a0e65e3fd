/*
 * Checks how the native host presents an alert built through Native's calls. Headless, it logs the
 * alert and waits for clickButton. With an alert hook installed, the hook is asked while the alert
 * is shown, and its answer reaches the delegate at the next frame. Every test starts and ends with
 * the shared host purged and its hooks reset, so no alert, hook or pending answer carries into the
 * next test. Further cases pin which button Escape and Return pick, and what a click receiver may
 * do from inside its own callback.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "extra/platform/Native.h"
#include "extra/platform/AlertOverlay.h"
#include "extra/platform/NativeHost.h"
#include "support/DirectorTestEnv.h"
#include "support/LogCapture.h"

namespace kiln::extra {
namespace {

// Keeps each button index it is told about, in order, so a whole sequence of clicks can be
// compared against one expected vector.
class RecordingDelegate : public AlertViewDelegate {
public:
    void alertViewClickedButtonAtIndex(int buttonIndex) override { clicks.push_back(buttonIndex); }
    std::vector<int> clicks;
};

class NativeAlertTest : public ::testing::Test {
protected:
    // Clearing the shared host and its hooks first keeps an alert or hook left by an earlier test
    // from answering in this one.
    NativeAlertTest() {
        NativeHost::purgeSharedInstance();
        NativeHost::resetHooks();
    }
    ~NativeAlertTest() override {
        NativeHost::purgeSharedInstance();
        NativeHost::resetHooks();
    }
    // An alert "Save?" with a cancel button and two more.
    void showAlert() {
        // The cancel button is given at creation, so indices come out as 0 Cancel, 1 Yes, 2 Later,
        // matching the log line and the hook's button list below.
        Native::createAlert("Save?", "Keep your progress", "Cancel");
        Native::addAlertButton("Yes");
        Native::addAlertButton("Later");
        NativeHost::sharedInstance()->showAlertViewWithDelegate(&delegate);
    }
    test::DirectorTestEnv env{false};
    RecordingDelegate delegate;
};

// Two frames pass with no click to show that a headless alert never answers by itself. Only
// clickButton reaches the delegate, and the click also takes the alert down.
TEST_F(NativeAlertTest, HeadlessTheAlertIsLoggedAndWaitsForAPress) {
    test::LogCapture logs;
    showAlert();
    EXPECT_EQ(NativeHost::sharedInstance()->getOverlay(), nullptr) << "nothing is drawn headless";
    EXPECT_TRUE(logs.contains("Native: alert \"Save?\": \"Keep your progress\" [Cancel] [Yes] [Later]"));
    env.step();
    env.step();
    EXPECT_TRUE(delegate.clicks.empty());
    ASSERT_NE(NativeHost::sharedInstance()->currentAlert(), nullptr);
    EXPECT_TRUE(NativeHost::sharedInstance()->clickButton(1));
    EXPECT_EQ(delegate.clicks, std::vector<int>{1});
    EXPECT_EQ(NativeHost::sharedInstance()->currentAlert(), nullptr);
}

TEST_F(NativeAlertTest, TheHookAnswersInALaterFrame) {
    struct Case {
        const char* name;
        int answer;
        bool cancelFirst;
        std::vector<int> clicks;
        bool stillUp;
    };
    const Case cases[] = {
        {"a button", 2, false, {2}, false},
        {"the cancel button", 0, false, {0}, false},
        {"no answer", -1, false, {}, true},
        {"cancelled before the answer", 1, true, {}, false},
        {"no such button", 7, false, {}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        delegate.clicks.clear();
        std::vector<std::string> seen;
        NativeHost::Hooks hooks;
        // The hook runs inside showAlert, since seen is checked right after it. Its return value
        // still waits for env.step before any delegate call.
        hooks.alert = [&seen, &c](const NativeHost::Alert& alert) {
            seen.push_back(alert.title + "|" + alert.message);
            for (const std::string& b : alert.buttons) {
                seen.push_back(b);
            }
            return c.answer;
        };
        NativeHost::setHooks(hooks);
        test::LogCapture logs;
        showAlert();
        EXPECT_EQ(seen, (std::vector<std::string>{"Save?|Keep your progress", "Cancel", "Yes", "Later"}));
        EXPECT_FALSE(logs.contains("Native: alert"));
        EXPECT_TRUE(delegate.clicks.empty());  // never while showing
        if (c.cancelFirst) {
            Native::cancelAlert();
        }
        env.step();
        EXPECT_EQ(delegate.clicks, c.clicks);
        EXPECT_EQ(NativeHost::sharedInstance()->currentAlert() != nullptr, c.stillUp);
        // Taking the alert down by hand makes every case end the same way, whether or not the
        // answer closed it.
        NativeHost::sharedInstance()->removeAlertView();
        // An answer for an alert that went does not reach the next one.
        env.step();
        EXPECT_EQ(delegate.clicks, c.clicks);
    }
}

TEST_F(NativeAlertTest, EscapeChoosesTheCancelButtonAndReturnTheFirstOther) {
    struct Case {
        size_t buttons;
        bool cancel;
        int escape;
        int enter;
    };
    // With [Cancel] [Yes] [Later], Escape gives 0 and Return gives 1. With no cancel button,
    // Escape gives -1, and Return falls to button 0 if there is one.
    const Case cases[] = {
        {3, true, 0, 1},   // [Cancel] [Yes] [Later]: Return is "Yes"
        {2, true, 0, 1},
        {1, true, 0, 0},   // a lone [OK] as the cancel button closes either way
        {2, false, -1, 0}, // no cancel button: Escape chooses nothing
        {1, false, -1, 0},
        {0, false, -1, -1},  // "please wait": no key ends it
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.buttons) + (c.cancel ? " with cancel" : " without cancel"));
        EXPECT_EQ(AlertOverlay::escapeButton(c.buttons, c.cancel), c.escape);
        EXPECT_EQ(AlertOverlay::returnButton(c.buttons, c.cancel), c.enter);
    }
}

// What a click's receiver may do: end the alert, end the host, or show the
// next alert (which must stay up).
class EndingDelegate : public AlertViewDelegate {
public:
    // The three things a receiver may do from inside its click callback, each run as one case of
    // the test below.
    enum class Does { cancel, purge, showNext };
    explicit EndingDelegate(Does does) : does(does) {}
    void alertViewClickedButtonAtIndex(int buttonIndex) override {
        clicks.push_back(buttonIndex);
        switch (does) {
        case Does::cancel:
            Native::cancelAlert();
            break;
        case Does::purge:
            NativeHost::purgeSharedInstance();
            break;
        case Does::showNext:
            Native::cancelAlert();
            Native::createAlert("Next", "The one after", "OK");
            // next is a member, so the delegate handed to the new alert outlives this callback and
            // is still there when it is clicked.
            NativeHost::sharedInstance()->showAlertViewWithDelegate(&next);
            break;
        }
    }
    Does does;
    std::vector<int> clicks;
    RecordingDelegate next;
};

TEST_F(NativeAlertTest, TheClicksReceiverMayEndTheAlertOrTheHostOrShowTheNext) {
    for (auto does : {EndingDelegate::Does::cancel, EndingDelegate::Does::purge, EndingDelegate::Does::showNext}) {
        SCOPED_TRACE(static_cast<int>(does));
        EndingDelegate receiver(does);
        Native::createAlert("Save?", "Keep your progress", "Cancel");
        Native::addAlertButton("Yes");
        NativeHost::sharedInstance()->showAlertViewWithDelegate(&receiver);
        EXPECT_TRUE(NativeHost::sharedInstance()->clickButton(1));
        EXPECT_EQ(receiver.clicks, std::vector<int>{1});
        // The alert is read after the callback has returned, so it shows what the receiver's
        // action left behind.
        const NativeHost::Alert* now = NativeHost::sharedInstance()->currentAlert();
        if (does == EndingDelegate::Does::showNext) {
            ASSERT_NE(now, nullptr) << "the alert the receiver showed stays up";
            EXPECT_EQ(now->title, "Next");
            EXPECT_TRUE(NativeHost::sharedInstance()->clickButton(0));
            EXPECT_EQ(receiver.next.clicks, std::vector<int>{0});
        } else {
            EXPECT_EQ(now, nullptr);
        }
        // Purging between iterations matters because receiver is local to the loop body. No alert
        // may still point at it once the iteration ends.
        NativeHost::purgeSharedInstance();
    }
}

} // namespace
} // namespace kiln::extra
