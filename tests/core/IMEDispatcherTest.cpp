/*
 * Drives the shared IME dispatcher with receivers that log each hook. It checks the order in which
 * keyboard notices reach them, when attaching and detaching succeed, where typed text goes, and
 * what happens when a receiver is destroyed. Receivers are never added by hand yet still get
 * notices, so building one registers it and destroying it removes it. Each test keeps its
 * receivers on the stack, so the process-wide dispatcher holds none when the next test starts.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/IMEDelegate.h"
#include "core/IMEDispatcher.h"

namespace kiln {
namespace {

// A receiver that records every hook and answers attach/detach as told.
class Receiver : public IMEDelegate {
public:
    // canAttach and canDetach set what the two permission hooks answer; every other hook appends
    // "name:hook" to the shared log.
    Receiver(std::string name, std::vector<std::string>* log, bool canAttach = true, bool canDetach = true)
        : _name(std::move(name)), _log(log), _canAttach(canAttach), _canDetach(canDetach) {}

    // insertText appends to this text and setContentText replaces it; getContentText returns it,
    // which is what the dispatcher reads back.
    std::string text;

protected:
    bool canAttachWithIME() override { return _canAttach; }
    bool canDetachWithIME() override { return _canDetach; }
    void didAttachWithIME() override { record("didAttach"); }
    void didDetachWithIME() override { record("didDetach"); }
    void insertText(const char* t, size_t len) override {
        text.append(t, len);
        record("insert");
    }
    void setContentText(const char* t, size_t len) override {
        text.assign(t, len);
        record("content");
    }
    void deleteBackward() override { record("delete"); }
    const std::string& getContentText() override { return text; }
    void keyboardWillShow(IMEKeyboardNotificationInfo&) override { record("willShow"); }
    void keyboardDidShow(IMEKeyboardNotificationInfo&) override { record("didShow"); }
    void keyboardWillHide(IMEKeyboardNotificationInfo&) override { record("willHide"); }
    void keyboardDidHide(IMEKeyboardNotificationInfo&) override { record("didHide"); }

private:
    void record(const std::string& what) { _log->push_back(_name + ":" + what); }

    std::string _name;
    std::vector<std::string>* _log;
    bool _canAttach;
    bool _canDetach;
};

// A receiver that keeps every default of the interface.
class PlainReceiver : public IMEDelegate {};

IMEDispatcher* ime() { return IMEDispatcher::sharedDispatcher(); }

TEST(IMEDispatcherTest, KeyboardNoticesReachEveryReceiverNewestFirst) {
    std::vector<std::string> log;
    Receiver a("A", &log);
    Receiver b("B", &log);
    IMEKeyboardNotificationInfo info;
    // A and B were never added by hand, yet both hear each notice, with B, the newer one, first.
    ime()->dispatchKeyboardWillShow(info);
    ime()->dispatchKeyboardDidHide(info);
    EXPECT_EQ((std::vector<std::string>{"B:willShow", "A:willShow", "B:didHide", "A:didHide"}), log);
    // Adding a known receiver again does not duplicate it.
    log.clear();
    ime()->addDelegate(&a);
    ime()->dispatchKeyboardDidShow(info);
    EXPECT_EQ((std::vector<std::string>{"B:didShow", "A:didShow"}), log);
}

TEST(IMEDispatcherTest, AttachAndDetachFollowTheReceiversAnswers) {
    std::vector<std::string> log;
    Receiver stubborn("A", &log, true, false);
    Receiver other("B", &log);
    PlainReceiver plain;

    // Attaching a null receiver fails and leaves the current state as it was.
    EXPECT_FALSE(ime()->attachDelegateWithIME(nullptr));
    EXPECT_FALSE(plain.attachWithIME());  // default canAttach answers false
    EXPECT_EQ(nullptr, ime()->getAttachedDelegate());

    EXPECT_TRUE(stubborn.attachWithIME());
    EXPECT_EQ(&stubborn, ime()->getAttachedDelegate());
    // The attached one refuses to let go: nothing changes, no didDetach.
    EXPECT_FALSE(other.attachWithIME());
    EXPECT_EQ(&stubborn, ime()->getAttachedDelegate());
    EXPECT_FALSE(stubborn.detachWithIME());
    EXPECT_FALSE(other.detachWithIME());  // not the attached one
    EXPECT_EQ((std::vector<std::string>{"A:didAttach"}), log);
}

TEST(IMEDispatcherTest, SwitchingReceiversDetachesTheOldOneFirst) {
    std::vector<std::string> log;
    Receiver a("A", &log);
    Receiver b("B", &log);
    ASSERT_TRUE(a.attachWithIME());
    ASSERT_TRUE(b.attachWithIME());
    EXPECT_EQ(&b, ime()->getAttachedDelegate());
    // B's attach first asks A to let go, so A's didDetach is logged before B's didAttach.
    EXPECT_EQ((std::vector<std::string>{"A:didAttach", "A:didDetach", "B:didAttach"}), log);
}

TEST(IMEDispatcherTest, AttachingOrDetachingTwiceAsksNothingMore) {
    std::vector<std::string> log;
    Receiver a("A", &log);
    Receiver b("B", &log);
    ASSERT_TRUE(a.attachWithIME());
    EXPECT_TRUE(a.attachWithIME()) << "attached already";
    ASSERT_TRUE(a.detachWithIME());
    EXPECT_FALSE(a.detachWithIME()) << "it let go already";
    // Detaching lets go of the IME without clearing the attached pointer. It stays on A until
    // another receiver attaches or A is destroyed.
    EXPECT_EQ(&a, ime()->getAttachedDelegate()) << "late text still reaches it";
    // A receiver that let go is not asked again when it or another attaches.
    ASSERT_TRUE(a.attachWithIME());
    ASSERT_TRUE(a.detachWithIME());
    // B's attach asks nothing of A, which had already let go, so no second didDetach follows the
    // last A entry.
    ASSERT_TRUE(b.attachWithIME());
    EXPECT_EQ((std::vector<std::string>{"A:didAttach", "A:didDetach", "A:didAttach", "A:didDetach",
                                        "B:didAttach"}),
              log);
}

TEST(IMEDispatcherTest, TextGoesToTheAttachedReceiverEvenAfterItDetached) {
    std::vector<std::string> log;
    Receiver a("A", &log);
    EXPECT_EQ("", ime()->getContentText());
    ime()->dispatchInsertText("dropped", 7);  // nobody attached
    ASSERT_TRUE(a.attachWithIME());
    ime()->setContentText("hi", 2);
    EXPECT_EQ("hi", ime()->getContentText());
    ASSERT_TRUE(a.detachWithIME());
    ime()->dispatchInsertText("x", 1);
    // A zero length and a null pointer are both dropped before reaching A, so only the "x" insert
    // is logged.
    ime()->dispatchInsertText("ignored", 0);
    ime()->dispatchInsertText(nullptr, 3);
    ime()->dispatchDeleteBackward();
    ime()->setContentText("", 0);  // an empty text is passed on
    EXPECT_EQ((std::vector<std::string>{"A:didAttach", "A:content", "A:didDetach", "A:insert", "A:delete",
                                        "A:content"}),
              log);
    // A's text went from "hi" to "hix" and then to empty, because the last setContentText replaces
    // rather than appends.
    EXPECT_EQ("", a.text);
}

TEST(IMEDispatcherTest, DestroyingTheAttachedReceiverLeavesNoneAttached) {
    std::vector<std::string> log;
    {
        Receiver a("A", &log);
        ASSERT_TRUE(a.attachWithIME());
        EXPECT_TRUE(ime()->isAnyDelegateAttachedWithIME());
    }
    // Once A is destroyed nothing is attached, and later text and delete calls reach no receiver.
    EXPECT_FALSE(ime()->isAnyDelegateAttachedWithIME());
    ime()->dispatchInsertText("x", 1);
    ime()->dispatchDeleteBackward();
    EXPECT_EQ("", ime()->getContentText());
    // Once gone it can no longer be attached.
    EXPECT_EQ((std::vector<std::string>{"A:didAttach"}), log);
}

// A hook that destroys another receiver must not break the notice walk.
TEST(IMEDispatcherTest, ReceiverDestroyedByAnotherHookIsSkipped) {
    std::vector<std::string> log;
    auto* victim = new Receiver("V", &log);
    // Killer deletes the victim inside its own willHide hook and nulls the test's pointer through
    // the double pointer, so the check below can see the deletion happened.
    struct Killer : Receiver {
        Killer(std::vector<std::string>* l, Receiver** v) : Receiver("K", l), victim(v) {}
        void keyboardWillHide(IMEKeyboardNotificationInfo& info) override {
            Receiver::keyboardWillHide(info);
            delete *victim;
            *victim = nullptr;
        }
        Receiver** victim;
    };
    Killer killer(&log, &victim);  // newest: notified first
    IMEKeyboardNotificationInfo info;
    ime()->dispatchKeyboardWillHide(info);
    // The victim is older, so it is notified after Killer; it is gone before its turn and never
    // logs willHide.
    EXPECT_EQ((std::vector<std::string>{"K:willHide"}), log);
    EXPECT_EQ(nullptr, victim);
}

} // namespace
} // namespace kiln
