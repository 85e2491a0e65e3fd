/*
 * Tests TextFieldTTF, a Label that shows a grey placeholder while empty and takes typed text from
 * the IME dispatcher, from a delegate that can refuse each step, and from the test view's keyboard
 * field. The fixture creates a field with placeholder "<name>" and retains it, so pool drains
 * inside a test can't free it; TearDown releases it before draining. The Label versions of
 * getString and getTextColor read what is displayed, while the field's own getString returns only
 * the typed text.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/AutoreleasePool.h"
#include "director/Director.h"
#include "core/IMEDispatcher.h"
#include "director/GLViewImpl.h"
#include "director/KeyboardTextField.h"
#include "director/RenderView.h"
#include "support/DirectorTestEnv.h"
#include "text/TextFieldTTF.h"

namespace kiln {
namespace {

// Records every question and answers as told.
struct RecordingDelegate : TextFieldDelegate {
    // A refuse flag makes the matching callback return true, which the field treats as a refusal;
    // takeVisit makes onVisit claim the drawing.
    bool refuseAttach = false, refuseDetach = false, refuseDelete = false, takeVisit = false;
    std::string refuseInsert;  // text whose insertion is refused ("\n" for the newline)
    std::vector<std::string> inserts, deletes;
    int attaches = 0, detaches = 0, visits = 0;

    // Each callback counts the question before returning its flag, through the comma operator.
    bool onTextFieldAttachWithIME(TextFieldTTF*) override { return ++attaches, refuseAttach; }
    bool onTextFieldDetachWithIME(TextFieldTTF*) override { return ++detaches, refuseDetach; }
    bool onTextFieldInsertText(TextFieldTTF*, const char* text, size_t len) override {
        inserts.emplace_back(text, len);
        // Refuses only an insertion whose text equals refuseInsert exactly, so an empty setting
        // refuses nothing.
        return inserts.back() == refuseInsert;
    }
    bool onTextFieldDeleteBackward(TextFieldTTF*, const char* text, size_t len) override {
        deletes.emplace_back(text, len);
        return refuseDelete;
    }
    bool onVisit(TextFieldTTF*, Renderer*, const Mat4&, uint32_t) override { return ++visits, takeVisit; }
};

struct TextFieldTTFTest : ::testing::Test {
    void SetUp() override {
        field = TextFieldTTF::textFieldWithPlaceHolder("<name>", "Arial", 20);
        ASSERT_NE(field, nullptr);
        // The extra reference keeps the field alive until TearDown, whatever the pool does.
        field->retain();
    }
    void TearDown() override {
        field->release();
        PoolManager::getInstance()->getCurrentPool()->clear();
    }
    // What the label part shows, in which colour.
    std::string shown() const { return field->Label::getString(); }
    Color4B shownColour() const { return field->Label::getTextColor(); }
    IMEDispatcher* dispatcher() { return IMEDispatcher::sharedDispatcher(); }

    test::DirectorTestEnv env;
    TextFieldTTF* field = nullptr;
};

TEST_F(TextFieldTTFTest, PlaceholderAndText) {
    EXPECT_EQ(shown(), "<name>");
    // With no text, the placeholder is shown in mid grey, 127 on each channel.
    EXPECT_EQ(shownColour(), Color4B(127, 127, 127, 255));
    EXPECT_EQ(field->getString(), "");
    EXPECT_EQ(field->getSystemFontName(), "Arial");

    field->setTextColor(Color4B::RED);
    EXPECT_EQ(shownColour(), Color4B(127, 127, 127, 255)) << "no text yet";
    field->setString("h\xC3\xA9llo");
    EXPECT_EQ(shown(), "h\xC3\xA9llo");
    EXPECT_EQ(shownColour(), Color4B::RED);
    // The string is six bytes, because é takes two, but the character count is 5.
    EXPECT_EQ(field->getCharCount(), 5);

    field->setColorSpaceHolder(Color3B(0, 0, 255));
    EXPECT_EQ(shownColour(), Color4B::RED) << "changes nothing visible while text is shown";
    // The placeholder colour is stored with full opacity, 255.
    EXPECT_EQ(field->getColorSpaceHolder(), Color4B(0, 0, 255, 255));
    field->setPlaceHolder("<new>");
    EXPECT_EQ(shown(), "h\xC3\xA9llo");
    field->setString("");
    EXPECT_EQ(shown(), "<new>");
    EXPECT_EQ(shownColour(), Color4B(0, 0, 255, 255));
    EXPECT_EQ(field->getString(), "");
    EXPECT_EQ(field->getCharCount(), 0);

    // Secure entry: one bullet per byte.
    field->setString("\xC3\xA9");
    field->setSecureTextEntry(true);
    // The two bytes of é give two bullets, while getString still returns the bytes themselves.
    EXPECT_EQ(shown(), TextFieldTTF::bulletString + TextFieldTTF::bulletString);
    EXPECT_EQ(field->getString(), "\xC3\xA9");
    field->setSecureTextEntry(false);
    EXPECT_EQ(shown(), "\xC3\xA9");
}

TEST_F(TextFieldTTFTest, TypingThroughTheDispatcher) {
    // Attaching shows the keyboard and makes the field the dispatcher's attached delegate.
    ASSERT_TRUE(field->attachWithIME());
    EXPECT_TRUE(env.view()->isKeyboardShown());
    EXPECT_EQ(dispatcher()->getAttachedDelegate(), field);

    // a, b, newline, c, d: a and b arrive, the newline detaches, c and d go.
    dispatcher()->dispatchInsertText("ab\ncd", 5);
    EXPECT_EQ(field->getString(), "ab");
    EXPECT_EQ(field->getCharCount(), 2);
    EXPECT_FALSE(env.view()->isKeyboardShown());

    ASSERT_TRUE(field->attachWithIME());
    dispatcher()->dispatchInsertText("\nxyz", 4);
    EXPECT_EQ(field->getString(), "ab") << "a leading newline stores nothing";
    EXPECT_FALSE(env.view()->isKeyboardShown());

    ASSERT_TRUE(field->attachWithIME());
    field->setString("a\xC3\xA9");
    dispatcher()->dispatchDeleteBackward();
    // Deleting backward removes one whole UTF-8 character, both bytes of é.
    EXPECT_EQ(field->getString(), "a") << "both bytes of the last character";
    dispatcher()->dispatchDeleteBackward();
    EXPECT_EQ(field->getString(), "");
    EXPECT_EQ(shown(), "<name>");
    EXPECT_EQ(field->getCharCount(), 0);
    dispatcher()->dispatchDeleteBackward();  // nothing left: nothing happens
    EXPECT_EQ(shown(), "<name>");
    // The dispatcher reports the field's typed text, not the placeholder.
    EXPECT_EQ(dispatcher()->getContentText(), "");
    ASSERT_TRUE(field->detachWithIME());
}

TEST_F(TextFieldTTFTest, TheDelegateDecides) {
    RecordingDelegate delegate;
    field->setDelegate(&delegate);

    delegate.refuseAttach = true;
    // A refused attach returns false and leaves the keyboard hidden.
    EXPECT_FALSE(field->attachWithIME());
    EXPECT_FALSE(env.view()->isKeyboardShown());
    delegate.refuseAttach = false;
    ASSERT_TRUE(field->attachWithIME());

    // Refusing the text part also stops the newline handling.
    delegate.refuseInsert = "xy";
    field->insertText("xy\n", 3);
    EXPECT_EQ(field->getString(), "");
    EXPECT_TRUE(env.view()->isKeyboardShown());
    // The delegate saw only the text part; the newline was never offered to it.
    EXPECT_EQ(delegate.inserts, (std::vector<std::string>{"xy"}));

    // Refusing the newline keeps the field attached; the text is in.
    delegate.refuseInsert = "\n";
    field->insertText("ok\n", 3);
    EXPECT_EQ(field->getString(), "ok");
    EXPECT_TRUE(env.view()->isKeyboardShown());

    delegate.refuseDelete = true;
    field->deleteBackward();
    EXPECT_EQ(field->getString(), "ok");
    // The delegate is shown the last character, "k", and its refusal keeps the string whole.
    EXPECT_EQ(delegate.deletes, (std::vector<std::string>{"k"}));

    delegate.refuseDetach = true;
    // A refused detach returns false and leaves the keyboard shown.
    EXPECT_FALSE(field->detachWithIME());
    EXPECT_TRUE(env.view()->isKeyboardShown());
    delegate.refuseDetach = false;
    EXPECT_TRUE(field->detachWithIME());

    // onVisit can take over the drawing.
    delegate.takeVisit = true;
    field->visit(env.director()->getRenderer(), Mat4::IDENTITY, 0);
    // The delegate took the visit; it was asked exactly once.
    EXPECT_EQ(delegate.visits, 1);
    // Cleared because the delegate is a local variable, while the field lives on until TearDown.
    field->setDelegate(nullptr);
}

TEST_F(TextFieldTTFTest, TypingOnTheStandInKeyboard) {
    field->setString("hi");
    ASSERT_TRUE(field->attachWithIME());
    KeyboardTextField* keyboard = env.view()->getTextView();
    // Attaching copies the field's current text into the keyboard's own field.
    EXPECT_EQ(keyboard->getText(), "hi") << "the keyboard's field shows the field's text";
    EXPECT_EQ(field->getString(), "hi") << "and the field keeps it";
    EXPECT_TRUE(keyboard->typeText("!"));
    EXPECT_EQ(field->getString(), "hi!") << "each letter arrives as it is typed";
    EXPECT_TRUE(keyboard->deleteBackward());
    EXPECT_EQ(field->getString(), "hi");
    EXPECT_TRUE(keyboard->typeText("?"));
    EXPECT_EQ(keyboard->getText(), "hi?");
    keyboard->pressReturn();
    // Return neither adds a newline nor removes the text already typed.
    EXPECT_EQ(field->getString(), "hi?") << "return inserts nothing";
    EXPECT_FALSE(env.view()->isKeyboardShown()) << "return detaches and closes the keyboard";
}

TEST_F(TextFieldTTFTest, DestructionClosesTheKeyboard) {
    TextFieldTTF* other = TextFieldTTF::textFieldWithPlaceHolder("x", "Arial", 12);
    ASSERT_TRUE(other->attachWithIME());
    EXPECT_TRUE(env.view()->isKeyboardShown());
    // Draining the pool frees the field that was never retained, and its destruction has to detach
    // it.
    PoolManager::getInstance()->getCurrentPool()->clear();
    EXPECT_FALSE(env.view()->isKeyboardShown());
    // After destruction the dispatcher no longer points at the freed field.
    EXPECT_NE(dispatcher()->getAttachedDelegate(), static_cast<IMEDelegate*>(other));
}

} // namespace
} // namespace kiln
