/*
 * Drives text fields through taps, the on-screen keyboard view and the input-method dispatcher,
 * and checks the text they hold, what they show and the events they send. makeField places a field
 * by its lower-left corner, and each event's name from eventName is appended to events. Events go
 * out on frames, so tests clear the list and call frame before comparing. TextFieldInputTest sends
 * text straight through the shared dispatcher instead of the keyboard view. Other tests cover
 * masking, the view rising over the keyboard, the touch area, fonts and cloning.
 */
#include <string>
#include <vector>

#include "support/UiTestSupport.h"
#include "core/IMEDispatcher.h"
#include "director/KeyboardTextField.h"
#include "director/RenderView.h"
#include "ui/TextField.h"
#include "ui/UICCTextField.h"

namespace kiln::test {
namespace {

using ui::TextField;
using ui::UICCTextField;

const char* eventName(TextField::EventType type) {
    switch (type) {
    case TextField::EventType::ATTACH_WITH_IME:
        return "attach";
    case TextField::EventType::DETACH_WITH_IME:
        return "detach";
    case TextField::EventType::INSERT_TEXT:
        return "insert";
    case TextField::EventType::DELETE_BACKWARD:
        return "delete";
    }
    // Reached only for a value outside the four listed types.
    return "?";
}

// A 200 x 40 field whose lower-left corner is at (100, 400).
class TextFieldTest : public UiFixture {
public:
    TextField* makeField(Vec2 position = Vec2(100, 400), Size size = Size(200, 40)) {
        TextField* field = TextField::create("name", "DejaVu Sans", 20);
        // Turned off so that the content size set next is the one the field uses.
        field->ignoreContentAdaptWithSize(false);
        field->setContentSize(size);
        field->setAnchorPoint(Vec2::ZERO);
        field->setPosition(position);
        field->addEventListener([this](Ref*, TextField::EventType type) { events.push_back(eventName(type)); });
        scene->addChild(field);
        frame();
        return field;
    }
    KeyboardTextField* keyboard() { return env.view()->getTextView(); }
    std::vector<std::string> events;
};

TEST_F(TextFieldTest, EachLetterArrivesAsTypedAndReturnDetaches) {
    TextField* field = makeField();
    field->setMaxLengthEnabled(true);
    field->setMaxLength(5);
    // (150, 420) lies inside the field's rectangle of 100 to 300 by 400 to 440, so the tap
    // attaches it and shows the keyboard.
    tap(150, 420);
    EXPECT_TRUE(env.view()->isKeyboardShown());
    frame();
    EXPECT_EQ(events, (std::vector<std::string>{"attach"}));
    events.clear();
    keyboard()->typeText("a");
    EXPECT_EQ(field->getString(), "a") << "shown while typing";
    frame();
    keyboard()->typeText("b");
    keyboard()->typeText("c");
    frame();
    // The string changes as each letter is typed, but events go out per frame: "b" and "c" in one
    // frame give a single insert, which with the one for "a" makes two.
    EXPECT_EQ(events, (std::vector<std::string>{"insert", "insert"})) << "one insert per frame";
    events.clear();
    keyboard()->typeText("defg");
    // With a limit of 5, only "d" and "e" of "defg" fit after "abc".
    EXPECT_EQ(field->getString(), "abcde");
    keyboard()->deleteBackward();
    EXPECT_EQ(field->getString(), "abcd");
    frame();
    // An insert and a delete in the same frame each give their own event.
    EXPECT_EQ(events, (std::vector<std::string>{"insert", "delete"}));
    events.clear();

    keyboard()->pressReturn();
    EXPECT_FALSE(env.view()->isKeyboardShown());
    EXPECT_EQ(field->getString(), "abcd") << "return inserts nothing";
    // Hiding the keyboard is immediate, but the detach event is not.
    EXPECT_TRUE(events.empty());  // delivered by the next frame
    frame();
    EXPECT_EQ(events, (std::vector<std::string>{"detach"}));
}

// Text as the input method delivers it to the attached field.
class TextFieldInputTest : public TextFieldTest {
public:
    // The length passed is the string's byte count.
    void type(const std::string& text) { IMEDispatcher::sharedDispatcher()->dispatchInsertText(text.c_str(), text.size()); }
    void backspace() { IMEDispatcher::sharedDispatcher()->dispatchDeleteBackward(); }
};

TEST_F(TextFieldInputTest, TheMaximumLengthCutsAnInsertionAndRefusesAFullField) {
    TextField* field = makeField();
    field->setMaxLengthEnabled(true);
    field->setMaxLength(5);
    tap(150, 420);
    frame();
    events.clear();
    type("abc");
    frame();
    events.clear();
    type("defg");
    EXPECT_EQ(field->getString(), "abcde");
    frame();
    EXPECT_EQ(events, (std::vector<std::string>{"insert"}));
    events.clear();
    type("x");
    frame();
    // A full field takes nothing and sends no event, while the cut insertion before it still sent
    // one.
    EXPECT_EQ(field->getString(), "abcde");
    EXPECT_TRUE(events.empty());
    backspace();
    frame();
    EXPECT_EQ(field->getString(), "abcd");
    EXPECT_EQ(events, (std::vector<std::string>{"delete"}));
}

TEST_F(TextFieldInputTest, ReturnDetachesAndInsertsNothing) {
    TextField* field = makeField();
    tap(150, 420);
    type("hi");
    frame();
    events.clear();
    // The newline detaches the field without becoming part of its text.
    type("\n");
    frame();
    EXPECT_EQ(field->getString(), "hi");
    EXPECT_EQ(events, (std::vector<std::string>{"detach"}));

    // A touch that reaches the field without hitting it closes the keyboard.
    tap(150, 420);
    EXPECT_TRUE(env.view()->isKeyboardShown());
    // (600, 100) is outside the field; the keyboard goes on the press, before the release.
    down(600, 100);
    EXPECT_FALSE(env.view()->isKeyboardShown());
    up(600, 100);
}

TEST_F(TextFieldInputTest, PasswordModeMasksWhatIsShown) {
    TextField* field = makeField();
    EXPECT_STREQ(field->getPasswordStyleText(), "");
    field->setPasswordEnabled(true);
    tap(150, 420);
    type("abc");
    EXPECT_EQ(field->getString(), "abc");
    auto* renderer = dynamic_cast<UICCTextField*>(field->getVirtualRenderer());
    // The qualified call reads the Label base's string, which is what is drawn: three mask
    // characters, while the field still returns the typed text.
    EXPECT_EQ(renderer->Label::getString(), "***");
    EXPECT_EQ(field->getStringLength(), 3);

    field->setPasswordStyleText("##");  // refused by the renderer, kept by the widget
    EXPECT_STREQ(field->getPasswordStyleText(), "##");
    // The renderer keeps "*" after refusing "##", and later keeps "#" after refusing a space; the
    // widget still reports what it was given.
    EXPECT_EQ(renderer->getPasswordStyleText(), "*");
    field->setPasswordStyleText("#");
    EXPECT_EQ(renderer->Label::getString(), "###");
    field->setPasswordStyleText(" ");
    EXPECT_EQ(renderer->getPasswordStyleText(), "#");
    backspace();
    // Backspace redraws the mask at the new length of two.
    EXPECT_EQ(renderer->Label::getString(), "##");

    frame();
    events.clear();
    field->setString("secret");
    frame();
    // In password mode setString does send an insert, and the six letters show as six of the
    // current mask character.
    EXPECT_EQ(events, (std::vector<std::string>{"insert"}));
    EXPECT_EQ(renderer->Label::getString(), "######");
    EXPECT_EQ(field->getString(), "secret");
}

TEST_F(TextFieldTest, SetStringSendsNothingOutsidePasswordMode) {
    TextField* field = makeField();
    frame();
    events.clear();
    field->setString("plain");
    frame();
    EXPECT_TRUE(events.empty());
    EXPECT_EQ(field->getString(), "plain");
    field->setString("");
    tap(150, 420);
    frame();
    events.clear();
    // The field was emptied above, so there is nothing to delete and no delete event follows.
    IMEDispatcher::sharedDispatcher()->dispatchDeleteBackward();  // nothing to delete
    frame();
    EXPECT_TRUE(events.empty());
}

TEST_F(TextFieldTest, TheViewRisesOverTheKeyboardOnlyWhenItWouldCoverTheField) {
    // The stand-in keyboard takes the lower 216 points.
    struct Case {
        float fieldTop;
        float expectedShift;
    };
    // The field is 100 tall, so its bottom is fieldTop - 100. At 336 the bottom is 236, above the
    // keyboard's 216, and the view stays put. At 266 the bottom is 166, covered by 50, and the
    // view rises by those 50 plus 80, which is 130.
    const std::vector<Case> cases = {{216 + 120, 0}, {216 + 50, 216 - (216 + 50 - 100) + 80}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fieldTop);
        const float originalY = env.view()->getFrame().origin.y;
        TextField* field = makeField(Vec2(100, c.fieldTop - 100), Size(200, 100));
        // Tapping the field's middle row attaches it.
        tap(150, c.fieldTop - 50);
        EXPECT_TRUE(env.view()->isKeyboardShown());
        EXPECT_FLOAT_EQ(env.view()->getFrame().origin.y, originalY - c.expectedShift);
        keyboard()->pressReturn();
        EXPECT_FLOAT_EQ(env.view()->getFrame().origin.y, originalY);
        // Removed so that each case starts with only its own field.
        field->removeFromParent();
    }
}

TEST_F(TextFieldTest, TheTouchAreaIsMeasuredFromTheLowerLeftCorner) {
    TextField* field = makeField(Vec2(400, 400), Size(100, 40));
    field->setAnchorPoint(Vec2(0.5f, 0.5f));
    field->setTouchSize(Size(100, 40));
    field->setTouchAreaEnabled(true);
    // With the anchor at the centre, local (-50, -20) and (49, 19) hit and local (60, 0) misses,
    // so the 100 x 40 touch area is centred on the local origin, the field's lower-left corner.
    EXPECT_TRUE(field->hitTest(field->convertToWorldSpace(Vec2(-50, -20))));
    EXPECT_TRUE(field->hitTest(field->convertToWorldSpace(Vec2(49, 19))));
    EXPECT_FALSE(field->hitTest(field->convertToWorldSpace(Vec2(60, 0))));
}

TEST_F(TextFieldTest, FontsSwitchWithoutCarryingTheSizeBack) {
    TextField* field = makeField();
    auto* renderer = dynamic_cast<UICCTextField*>(field->getVirtualRenderer());
    field->setFontName(systemFontFile());
    field->setFontSize(30);
    EXPECT_EQ(renderer->getTTFConfig().fontSize, 30);
    field->setFontName("DejaVu Sans");
    EXPECT_EQ(field->getFontSize(), 30);
    // The 30 was set while a font file was in use; after the switch the field still reports 30,
    // but the renderer's system font size stays at the 20 it was created with.
    EXPECT_FLOAT_EQ(renderer->getSystemFontSize(), 20);
    EXPECT_EQ(field->getDescription(), "TextField");

    field->setMaxLengthEnabled(true);
    field->setMaxLength(3);
    field->setString("abcdef");
    // The limit of 3 also cuts text given by setString.
    EXPECT_EQ(field->getString(), "abc");
    auto* copy = dynamic_cast<TextField*>(field->clone());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->getString(), "abc");
    EXPECT_EQ(copy->getMaxLength(), 3);
    EXPECT_EQ(copy->getPlaceHolder(), "name");
}

} // namespace
} // namespace kiln::test
