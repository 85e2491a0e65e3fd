/*
 * Tests text entry in the window: an EditBox and a ui::TextField are clicked, typed into with SDL
 * text and composition events, and ended with Return or Escape. Text is red and the placeholder
 * green, so counting reddish and greenish pixels over the box's rectangle tells which label is
 * drawn. An Observer records the EditBox delegate calls, and the TextField fixture records the
 * field's event names. The tests compare those logs, the stored text and the label shown while
 * editing.
 */
#include <string>
#include <vector>

#include "WindowTestEnv.h"
#include "director/Director.h"
#include "platform/NativeTextField.h"
#include "text/Label.h"
#include "ui/EditBox.h"
#include "ui/EditBoxFieldView.h"
#include "ui/EditBoxImplIOS.h"
#include "ui/Scale9Sprite.h"
#include "ui/TextField.h"
#include "ui/UIEditBoxImplIOS_objc.h"

namespace kiln::test {
namespace {

using ui::EditBox;

// Records delegate calls in order; each change call carries the whole text after the change.
class Observer : public ui::EditBoxDelegate {
public:
    void editBoxEditingDidBegin(EditBox*) override { calls.push_back("began"); }
    void editBoxTextChanged(EditBox*, const std::string& text) override { calls.push_back("changed " + text); }
    void editBoxEditingDidEnd(EditBox*) override { calls.push_back("ended"); }
    void editBoxReturn(EditBox*) override { calls.push_back("return"); }
    std::vector<std::string> calls;
};

// Loose colour bands, so anti-aliased glyph edges still count as red or green.
bool reddish(uint8_t r, uint8_t g, uint8_t b) { return r > 120 && g < 90 && b < 90; }
bool greenish(uint8_t r, uint8_t g, uint8_t b) { return g > 120 && r < 90 && b < 90; }

class WindowTextEntryTest : public WindowTest {
protected:
    // A 200 x 40 box centred at (240, 160): x 140..340, y 140..180.
    EditBox* makeBox() {
        EditBox* box = EditBox::create(Size(200, 40), ui::Scale9Sprite::create());
        box->setPosition(Vec2(240, 160));
        box->setFont("DejaVu Sans", 24);
        // Red text and a green placeholder let red() and green() tell them apart; the delegate is
        // attached before the box joins the scene.
        box->setFontColor(Color3B(255, 0, 0));
        box->setPlaceHolder("name");
        box->setPlaceholderFont("DejaVu Sans", 24);
        box->setPlaceholderFontColor(Color3B(0, 255, 0));
        box->setDelegate(&observer);
        scene->addChild(box);
        frame();
        return box;
    }
    // Reach into the implementation so tests can read the native field's first-responder state and
    // the label drawn while editing.
    static ui::EditBoxImplIOS* impl(EditBox* box) {
        return static_cast<ui::EditBoxImplIOS*>(box->getImplementation());
    }
    static NativeTextField* field(EditBox* box) { return impl(box)->getController()->getTextField(); }
    static std::string shown(EditBox* box) { return impl(box)->getFieldView()->getLabel()->getString(); }
    // Both counters cover exactly the box's rectangle.
    int red() { return countPixels(Rect(140, 140, 200, 40), reddish); }
    int green() { return countPixels(Rect(140, 140, 200, 40), greenish); }

    Observer observer;
};

TEST_F(WindowTextEntryTest, AnEditBoxIsTypedIntoAndDrawnWhileItEdits) {
    EditBox* box = makeBox();
    EXPECT_GT(green(), 0) << "the placeholder label";
    // No text input area is set before editing starts.
    EXPECT_EQ(view->getTextInputRect(), Rect::ZERO);
    // clickAt converts to window coordinates and pumps a frame, so editing has begun when it
    // returns.
    clickAt(240, 160);
    ASSERT_TRUE(field(box)->isFirstResponder());
    EXPECT_EQ(view->getTextInputRect(), Rect(140, 140, 200, 40)) << "where an input method shows candidates";
    EXPECT_GT(green(), 0) << "the field shows the placeholder while empty";
    EXPECT_TRUE(impl(box)->getFieldView()->isShowingPlaceholder());
    // Pixels from the caret alone, the baseline for telling typed text apart from it.
    const int caretOnly = red();
    EXPECT_GT(caretOnly, 0) << "a caret in the text colour";

    // Two text events give two change calls, "changed W" then "changed WWW", one per commit.
    type("W");
    type("WW");
    frame();
    EXPECT_STREQ(box->getText(), "WWW");
    EXPECT_EQ(shown(box), "WWW");
    EXPECT_EQ(green(), 0);
    EXPECT_GT(red(), caretOnly + 100) << "the typed text in the text colour";

    // Backspace removes one W; the composition "ka" is shown after the text but is not part of
    // getText().
    press(SDLK_BACKSPACE);
    compose("ka");
    frame();
    EXPECT_STREQ(box->getText(), "WW");
    EXPECT_EQ(shown(box), "WWka") << "a composition shows after the text";
    // The composition is emptied, then the committed text arrives, so shown and stored text match
    // again.
    compose("");
    type("\xE3\x81\x8B");  // what the input method commits
    frame();
    EXPECT_STREQ(box->getText(), "WW\xE3\x81\x8B");
    EXPECT_EQ(shown(box), "WW\xE3\x81\x8B");

    // Return ends editing: the delegate hears "ended" before "return", and the native field loses
    // first-responder status.
    press(SDLK_RETURN);
    frame();
    EXPECT_FALSE(field(box)->isFirstResponder());
    EXPECT_EQ(observer.calls, (std::vector<std::string>{"began", "changed W", "changed WWW", "changed WW",
                                                        "changed WW\xE3\x81\x8B", "ended", "return"}));
    // Once editing has ended, the box's own text label holds the text.
    EXPECT_EQ(impl(box)->getTextLabel()->getString(), "WW\xE3\x81\x8B");
    EXPECT_GT(red(), 0) << "the inactive label shows the text";

    // Escape ends an edit without return; keys do not type into a box at rest.
    observer.calls.clear();
    // Clicking again starts a new edit that keeps the existing text.
    clickAt(240, 160);
    type("!");
    press(SDLK_ESCAPE);
    frame();
    // Typed after Escape has ended the edit, so the box ignores it.
    type("?");
    frame();
    EXPECT_EQ(observer.calls, (std::vector<std::string>{"began", "changed WW\xE3\x81\x8B!", "ended"}));
    EXPECT_STREQ(box->getText(), "WW\xE3\x81\x8B!");
}

TEST_F(WindowTextEntryTest, TheInputModeAndFlagDecideWhatIsTypedAndShown) {
    // The password case stores the typed text unchanged but shows a different string; the other
    // modes filter, for example NUMERIC keeps "12.3" out of "a1b2.3".
    const struct {
        int mode;  // -1: the password flag instead
        const char* typed;
        const char* text;
        const char* shown;
    } cases[] = {
        {-1, "ab\xC3\xA9", "ab\xC3\xA9", "\xE2\x97\x8F\xE2\x97\x8F\xE2\x97\x8F"},
        {int(EditBox::InputMode::NUMERIC), "a1b2.3", "12.3", "12.3"},
        {int(EditBox::InputMode::PHONE_NUMBER), "+1 (555) x", "+1555", "+1555"},
        {int(EditBox::InputMode::EMAIL_ADDRESS), "a@b.c", "a@b.c", "a@b.c"},
    };
    for (const auto& c : cases) {
        EditBox* box = makeBox();
        if (c.mode < 0) {
            box->setInputFlag(EditBox::InputFlag::PASSWORD);
        } else {
            box->setInputMode(static_cast<EditBox::InputMode>(c.mode));
        }
        clickAt(240, 160);
        type(c.typed);
        frame();
        EXPECT_STREQ(box->getText(), c.text) << c.typed;
        EXPECT_EQ(shown(box), c.shown) << c.typed;
        EXPECT_GT(red(), 0) << c.typed;
        press(SDLK_RETURN);
        frame();
        // Each box is removed after its case, so the next makeBox's box is the only one under the
        // click at (240, 160).
        box->removeFromParent();
    }
}

class WindowTextFieldTest : public WindowTest {
protected:
    // A 200 x 40 field at (40, 40)..(240, 80).
    ui::TextField* makeField() {
        ui::TextField* field = ui::TextField::create("name", "DejaVu Sans", 24);
        field->ignoreContentAdaptWithSize(false);
        field->setContentSize(Size(200, 40));
        field->setAnchorPoint(Vec2::ZERO);
        field->setPosition(Vec2(40, 40));
        field->setTextColor(Color4B(255, 0, 0, 255));
        field->addEventListener([this](Ref*, ui::TextField::EventType type) {
            static const char* const names[] = {"attach", "detach", "insert", "delete"};
            // Names are indexed by the EventType value, so their order has to match the enum:
            // attach, detach, insert, delete.
            events.push_back(names[static_cast<int>(type)]);
        });
        scene->addChild(field);
        frame();
        return field;
    }
    std::vector<std::string> events;
};

TEST_F(WindowTextFieldTest, ATextFieldShowsEachLetterAndReturnDetachesIt) {
    ui::TextField* field = makeField();
    // (100, 60) lies inside the field, so the click attaches it.
    clickAt(100, 60);
    EXPECT_EQ(events, std::vector<std::string>{"attach"});
    events.clear();
    type("W");
    frame();
    EXPECT_EQ(field->getString(), "W");
    EXPECT_EQ(events, std::vector<std::string>{"insert"});
    EXPECT_GT(countPixels(Rect(40, 40, 200, 40), reddish), 0) << "the letter is drawn while typing";
    type("x");
    // x is typed and then deleted by Backspace before y, all handled in one frame, leaving "Wy".
    press(SDLK_BACKSPACE);
    type("y");
    frame();
    EXPECT_EQ(field->getString(), "Wy");
    events.clear();
    press(SDLK_RETURN);
    frame();
    EXPECT_EQ(field->getString(), "Wy");
    EXPECT_EQ(events, std::vector<std::string>{"detach"});
    // After detaching, text events are no longer inserted.
    type("z");
    frame();
    EXPECT_EQ(field->getString(), "Wy") << "a detached field takes no more text";

    // Escape detaches too.
    events.clear();
    clickAt(100, 60);
    press(SDLK_ESCAPE);
    frame();
    EXPECT_EQ(events, (std::vector<std::string>{"attach", "detach"}));
}

TEST_F(WindowTextFieldTest, ClicksMovingFocusBetweenABoxAndAFieldKeepBothTexts) {
    ui::TextField* field = makeField();
    field->setString("xyz");
    EditBox* box = EditBox::create(Size(200, 40), ui::Scale9Sprite::create());
    box->setPosition(Vec2(240, 200));  // x 140..340, y 180..220
    box->setText("box");
    scene->addChild(box);
    frame();
    // Clicking the box first logs nothing for the field; moving from box to field attaches it and
    // moving back detaches it; a second click on the attached field logs nothing; the last click
    // leaves the box editing.
    const struct {
        Vec2 at;
        std::vector<std::string> events;
    } steps[] = {
        {Vec2(240, 200), {}},         {Vec2(100, 60), {"attach"}}, {Vec2(240, 200), {"detach"}},
        {Vec2(100, 60), {"attach"}},  {Vec2(100, 60), {}},         {Vec2(240, 200), {"detach"}},
    };
    for (const auto& step : steps) {
        events.clear();
        clickAt(step.at.x, step.at.y);
        // An extra frame after the one clickAt already ran, before the checks.
        frame();
        EXPECT_EQ(events, step.events) << step.at.x << "," << step.at.y;
        EXPECT_EQ(field->getString(), "xyz");
        EXPECT_STREQ(box->getText(), "box");
    }
    // What is typed now goes to the box alone.
    type("!");
    frame();
    EXPECT_STREQ(box->getText(), "box!");
    EXPECT_EQ(field->getString(), "xyz");
}

} // namespace
} // namespace kiln::test
