#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "extra/platform/Native.h"
#include "extra/platform/NativeAlertDialog.h"
#include "extra/platform/NativeHost.h"
#include "support/DirectorTestEnv.h"
#include "support/LogCapture.h"

namespace kiln::extra {
namespace {

class RecordingDelegate : public AlertViewDelegate {
public:
    void alertViewClickedButtonAtIndex(int buttonIndex) override { clicks.push_back(buttonIndex); }
    std::vector<int> clicks;
};

class NativeAlertTest : public ::testing::Test {
protected:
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
        Native::createAlert("Save?", "Keep your progress", "Cancel");
        Native::addAlertButton("Yes");
        Native::addAlertButton("Later");
        NativeHost::sharedInstance()->showAlertViewWithDelegate(&delegate);
    }
    test::DirectorTestEnv env{false};
    RecordingDelegate delegate;
};

TEST_F(NativeAlertTest, HeadlessTheAlertIsLoggedAndWaitsForAPress) {
    test::LogCapture logs;
    ASSERT_FALSE(NativeAlertDialog::canShow());
    showAlert();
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
        NativeHost::sharedInstance()->removeAlertView();
        // An answer for an alert that went does not reach the next one.
        env.step();
        EXPECT_EQ(delegate.clicks, c.clicks);
    }
}

TEST_F(NativeAlertTest, TheDialogsButtonsKeepTheAlertsOrder) {
    struct Case {
        std::vector<std::string> titles;
        bool cancel;
        std::vector<std::string> expected;  // id:text:return:escape
    };
    const Case cases[] = {
        {{"Cancel", "Yes", "Later"}, true, {"0:Cancel:0:1", "1:Yes:0:0", "2:Later:1:0"}},
        {{"OK"}, false, {"0:OK:1:0"}},
        {{"Close"}, true, {"0:Close:0:1"}},
        {{}, false, {}},
    };
    for (const Case& c : cases) {
        std::vector<std::string> got;
        for (const auto& b : NativeAlertDialog::buttonsFor(c.titles, c.cancel)) {
            got.push_back(std::to_string(b.id) + ":" + b.text + ":" + (b.returnKey ? "1" : "0") + ":" +
                          (b.escapeKey ? "1" : "0"));
        }
        EXPECT_EQ(got, c.expected);
    }
}

} // namespace
} // namespace kiln::extra
