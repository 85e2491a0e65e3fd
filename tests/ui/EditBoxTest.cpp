/*
 * Drives the edit box through its native text field: taps start editing, typing and the return key
 * produce script events and delegate calls in a fixed order, and the field follows the widget on
 * screen. Each test builds boxes through the fixture, which installs a recording script engine,
 * and reaches the native field through the box's implementation. Further tests cover focus moving
 * to an engine text field, length limits, fonts, passwords, the keyboard shifting the view,
 * re-initialising a box, and how the view that draws the field is let go.
 */
#include <string>
#include <vector>

#include "support/UiTestSupport.h"
#include "core/ScriptEngineManager.h"
#include "platform/NativeTextField.h"
#include "director/RenderView.h"
#include "support/RecordingScriptEngine.h"
#include "text/Label.h"
#include "ui/EditBox.h"
#include "ui/EditBoxFieldView.h"
#include "ui/EditBoxImplIOS.h"
#include "ui/Scale9Sprite.h"
#include "ui/TextField.h"
#include "director/KeyboardTextField.h"
#include "ui/UIEditBoxImplIOS_objc.h"

namespace kiln::test {
namespace {

using ui::EditBox;

class EditBoxScripts : public RecordingScriptEngine {
public:
    // Common events are logged as the handler id followed by the event name, then passed on so the
    // base engine's own records, such as removed handlers, still fill.
    int sendEvent(ScriptEvent* evt) override {
        if (evt->type == kCommonEvent) {
            auto* data = static_cast<CommonScriptData*>(evt->data);
            events.push_back(std::to_string(data->handler) + " " + data->eventName);
        }
        return RecordingScriptEngine::sendEvent(evt);
    }
    std::vector<std::string> events;
};

// Logs each delegate call, with the text for changes, so their order can be compared with the
// script events.
class Observer : public ui::EditBoxDelegate {
public:
    void editBoxEditingDidBegin(EditBox*) override { calls.push_back("begin"); }
    void editBoxTextChanged(EditBox*, const std::string& text) override { calls.push_back("text " + text); }
    void editBoxEditingDidEnd(EditBox*) override { calls.push_back("end"); }
    void editBoxReturn(EditBox*) override { calls.push_back("return"); }
    std::vector<std::string> calls;
};

// Edit boxes of 200 x 40 centred where the test puts them.
class EditBoxTest : public UiFixture {
protected:
    // The engine is installed before any box exists, so every handler a box registers reaches it.
    EditBoxTest() : scripts(new EditBoxScripts()) { ScriptEngineManager::getInstance()->setScriptEngine(scripts); }
    ~EditBoxTest() override {
        // Children leave before the engine is removed, so the events boxes send when they leave
        // the scene still find it.
        scene->removeAllChildren();
        ScriptEngineManager::getInstance()->removeScriptEngine();
    }
    // Each box is 200 x 40 around the given centre; the handler id prefixes its script events, so
    // tests with several boxes can tell them apart.
    EditBox* makeBox(Vec2 centre, int handler) {
        EditBox* box = EditBox::create(Size(200, 40), ui::Scale9Sprite::create());
        box->setPosition(centre);
        box->registerScriptEditBoxHandler(handler);
        scene->addChild(box);
        return box;
    }
    static ui::EditBoxImplIOS* impl(EditBox* box) {
        return static_cast<ui::EditBoxImplIOS*>(box->getImplementation());
    }
    // The native field is reached through the implementation's controller, so this works only for
    // the implementation type cast to above.
    static NativeTextField* field(EditBox* box) { return impl(box)->getController()->getTextField(); }
    EditBoxScripts* scripts;
};

TEST_F(EditBoxTest, TypingAndReturnGiveTheEventsInOrder) {
    EditBox* box = makeBox(Vec2(480, 500), 7);
    Observer observer;
    box->setDelegate(&observer);
    box->setPlaceHolder("name");
    EXPECT_TRUE(impl(box)->getPlaceholderLabel()->isVisible());
    // Before a tap the native field stays hidden and the placeholder label shows.
    EXPECT_TRUE(field(box)->isHidden());

    // A tap inside the box makes the native field first responder, shows it in the view and hides
    // the placeholder label while editing.
    tap(480, 500);
    EXPECT_TRUE(field(box)->isFirstResponder());
    EXPECT_FALSE(field(box)->isHidden());
    EXPECT_TRUE(field(box)->hasSuperview());
    EXPECT_FALSE(impl(box)->getPlaceholderLabel()->isVisible());
    EXPECT_TRUE(box->getImplementation()->isEditing());
    field(box)->typeText("a");
    field(box)->typeText("b");
    // Return first ends editing and then reports return, in both the script events and the
    // delegate calls.
    field(box)->pressReturn();
    EXPECT_EQ(scripts->events, (std::vector<std::string>{"7 began", "7 changed", "7 changed", "7 ended",
                                                          "7 return"}));
    EXPECT_EQ(observer.calls,
              (std::vector<std::string>{"begin", "text a", "text ab", "end", "return"}));
    EXPECT_STREQ(box->getText(), "ab");
    // After editing ends, the field hides again and the box's own text label shows the typed text.
    EXPECT_TRUE(field(box)->isHidden());
    EXPECT_TRUE(impl(box)->getTextLabel()->isVisible());
    EXPECT_EQ(impl(box)->getTextLabel()->getString(), "ab");
    EXPECT_FALSE(impl(box)->getPlaceholderLabel()->isVisible());
    EXPECT_EQ(field(box)->getText(), "ab");  // no line break from the return key
}

TEST_F(EditBoxTest, OnlyTheReturnKeyReportsReturn) {
    EditBox* first = makeBox(Vec2(480, 500), 1);
    EditBox* second = makeBox(Vec2(480, 400), 2);
    tap(480, 500);
    // Tapping the second box starts its editing before the first box reports its end, and no
    // return is reported because the return key was not pressed.
    tap(480, 400);  // another box: the first one ends, without "return"
    EXPECT_FALSE(field(first)->isFirstResponder());
    EXPECT_TRUE(field(second)->isFirstResponder());
    // Leaving the scene ends editing and takes the field out of the view.
    second->removeFromParent();  // leaving the scene closes the keyboard
    EXPECT_FALSE(field(second)->isFirstResponder());
    EXPECT_FALSE(field(second)->hasSuperview());
    EXPECT_EQ(scripts->events, (std::vector<std::string>{"1 began", "2 began", "1 ended", "2 ended"}));
    first->unregisterScriptEditBoxHandler();
    // Unregistering passes the handler id on to the base engine, which records it.
    EXPECT_EQ(scripts->removedHandlers, std::vector<int>{1});
}

TEST_F(EditBoxTest, FocusMovesBetweenAnEditBoxAndATextFieldKeepTheirText) {
    // The box covers x 380..580 and y 480..520; the text field below covers x 100..300 and y
    // 300..340, and (700, 100) hits neither.
    EditBox* box = makeBox(Vec2(480, 500), 3);  // x 380..580, y 480..520
    box->setText("box");
    ui::TextField* textField = ui::TextField::create("name", "DejaVu Sans", 20);
    textField->ignoreContentAdaptWithSize(false);
    textField->setContentSize(Size(200, 40));
    textField->setAnchorPoint(Vec2::ZERO);
    textField->setPosition(Vec2(100, 300));  // y 300..340
    std::vector<std::string> frameEvents;
    textField->addEventListener([&](Ref*, ui::TextField::EventType type) {
        frameEvents.push_back(type == ui::TextField::EventType::ATTACH_WITH_IME   ? "attach"
                              : type == ui::TextField::EventType::DETACH_WITH_IME ? "detach"
                                                                                  : "other");
    });
    scene->addChild(textField);
    textField->setString("xyz");
    frame();

    // Each step gives a tap point, which of the two should then hold the keyboard, and the text
    // field's IME events for that step alone.
    const struct {
        Vec2 at;
        bool boxEdits;
        bool fieldAttached;
        std::vector<std::string> events;
    } steps[] = {
        {Vec2(480, 500), true, false, {}},
        {Vec2(150, 320), false, true, {"attach"}},
        {Vec2(480, 500), true, false, {"detach"}},
        {Vec2(150, 320), false, true, {"attach"}},
        {Vec2(150, 320), false, true, {}},
        {Vec2(700, 100), false, false, {"detach"}},
    };
    int step = 0;
    for (const auto& s : steps) {
        // Events are cleared for each step, so each row lists only what that tap caused.
        frameEvents.clear();
        // As the platform delivers a tap: through the view, origin top-left.
        env.view()->touchesBegan({{1, s.at.x, 640 - s.at.y}});
        // The tap reaches the view in top-left coordinates of the 640-high screen, so (480, 500)
        // arrives as (480, 140); both widgets must take focus from that path.
        env.view()->touchesEnded({{1, s.at.x, 640 - s.at.y}});
        frame();
        EXPECT_EQ(frameEvents, s.events) << "step " << step;
        EXPECT_EQ(field(box)->isFirstResponder(), s.boxEdits) << "step " << step;
        EXPECT_EQ(env.view()->getTextView()->isFirstResponder(), s.fieldAttached) << "step " << step;
        // Neither widget's text may change as focus moves back and forth.
        EXPECT_EQ(textField->getString(), "xyz") << "step " << step;
        EXPECT_STREQ(box->getText(), "box") << "step " << step;
        ++step;
    }
    // The box begins at steps one and three and ends when the text field takes focus at steps two
    // and four, so it reports began and ended twice.
    EXPECT_EQ(scripts->events, (std::vector<std::string>{"3 began", "3 ended", "3 began", "3 ended"}));
}

TEST_F(EditBoxTest, MaximumLength) {
    EditBox* box = makeBox(Vec2(480, 500), 1);
    // Zero means no limit, which the long text below relies on.
    EXPECT_EQ(box->getMaxLength(), 0);
    tap(480, 500);
    EXPECT_TRUE(field(box)->typeText("a long text, well past five"));  // unlimited until set
    field(box)->setText("");
    // The limit counts UTF-16 units, and an insertion that would go past it is refused whole.
    box->setMaxLength(5);
    EXPECT_TRUE(field(box)->typeText("abcd"));
    // Five units now: four letters plus one.
    EXPECT_TRUE(field(box)->typeText("\xC3\xA9"));  // one unit in UTF-16
    EXPECT_FALSE(field(box)->typeText("f"));
    EXPECT_TRUE(field(box)->deleteBackward());
    EXPECT_TRUE(field(box)->deleteBackward());
    // Two deletions left three units, so three more would make six and the whole insertion is
    // refused; two fit exactly, giving "abcxy".
    EXPECT_FALSE(field(box)->typeText("xyz"));  // three into three of five
    EXPECT_TRUE(field(box)->typeText("xy"));
    EXPECT_EQ(field(box)->getText(), "abcxy");
}

TEST_F(EditBoxTest, FontsAndPasswords) {
    EditBox* box = makeBox(Vec2(480, 500), 1);
    Label* placeholder = impl(box)->getPlaceholderLabel();
    Label* text = impl(box)->getTextLabel();
    // 40 * 2 / 3 is 26.67, and the expected 26 shows that the fraction is dropped.
    EXPECT_FLOAT_EQ(text->getSystemFontSize(), 26);  // two thirds of the height

    // A placeholder font name alone is only stored; it is applied once a size is also set.
    box->setPlaceholderFontName("DejaVu Serif");  // no size yet: stored only
    EXPECT_EQ(placeholder->getSystemFontName(), ui::EditBoxImplIOS::kSystemFontName);
    box->setPlaceholderFontSize(20);
    EXPECT_EQ(placeholder->getSystemFontName(), "DejaVu Serif");
    EXPECT_FLOAT_EQ(placeholder->getSystemFontSize(), 20);
    // The text size alone changes nothing until a font name is given; setFont sets both, and the
    // size reaches the native field too.
    box->setFontSize(30);  // no font name yet: nothing changes
    EXPECT_FLOAT_EQ(text->getSystemFontSize(), 26);
    box->setFont("DejaVu Sans", 18);
    EXPECT_FLOAT_EQ(text->getSystemFontSize(), 18);
    EXPECT_FLOAT_EQ(field(box)->getFontSize(), 18);

    box->setInputFlag(EditBox::InputFlag::PASSWORD);
    box->setPlaceHolder("secret");
    box->setText("abc");
    // With the password flag the label shows the same three-byte sequence once for each of the
    // three characters, never the text itself.
    EXPECT_EQ(text->getString(), "\xE2\x97\x8F\xE2\x97\x8F\xE2\x97\x8F");
    EXPECT_TRUE(text->isVisible());
    // Empty text hides the text label and brings back the placeholder.
    box->setText("");
    EXPECT_FALSE(text->isVisible());
    EXPECT_TRUE(placeholder->isVisible());

    // Keyboards and return keys follow the tables of the platform.
    box->setInputMode(EditBox::InputMode::EMAIL_ADDRESS);
    // The expected numbers are the platform's own codes for the chosen mode, return type and
    // capitalisation.
    EXPECT_EQ(field(box)->getKeyboardType(), 7);
    box->setInputMode(EditBox::InputMode::SINGLE_LINE);
    EXPECT_EQ(field(box)->getKeyboardType(), 0);
    box->setReturnType(EditBox::KeyboardReturnType::DONE);
    EXPECT_EQ(field(box)->getReturnKeyType(), 9);
    box->setInputFlag(EditBox::InputFlag::INITIAL_CAPS_SENTENCE);
    EXPECT_EQ(field(box)->getAutocapitalizationType(), 2);
    // Secure entry, turned on by the password flag, is still on after the capitalisation flag is
    // set.
    EXPECT_TRUE(field(box)->isSecureTextEntry());  // flags are not cumulative

    // The box's text leaves out the three-byte sequence the native field holds between the two
    // letters.
    field(box)->setText(std::string("a") + "\xEF\xBF\xBC" + "b");
    EXPECT_STREQ(box->getText(), "ab");
}

TEST_F(EditBoxTest, TheFieldLiesOverTheWidgetAndFollowsIt) {
    Node* holder = Node::create();
    scene->addChild(holder);
    EditBox* box = EditBox::create(Size(200, 40), ui::Scale9Sprite::create());
    box->setPosition(Vec2(480, 100));  // x 380..580, y 80..120
    holder->addChild(box);
    frame();
    // The box spans y 80..120 in bottom-up scene coordinates; in the view's top-left coordinates
    // its top edge is 640 - 120 = 520, hence the origin (380, 520).
    EXPECT_EQ(field(box)->getFrame(), Rect(380, 520, 200, 40));
    // Moving the parent by (10, 20) gives x 390 and a top edge of 640 - 140 = 500; the field
    // follows only when the box's periodic update runs, so several frames pass first.
    holder->setPosition(Vec2(10, 20));
    for (int i = 0; i < 8; ++i) {
        frame();  // the widget's timer places it every 0.1 s
    }
    EXPECT_EQ(field(box)->getFrame().origin, Vec2(390, 500));
}

TEST_F(EditBoxTest, TheKeyboardShiftsTheViewForACoveredBox) {
    RenderView* view = env.glView()->getEAGLView();
    const Rect original = view->getFrame();
    // The low box at y 80..120 is covered by the keyboard; the high one is not.
    EditBox* low = makeBox(Vec2(480, 100), 1);  // y 80..120, under the 216-point keyboard
    EditBox* high = makeBox(Vec2(480, 500), 2);
    tap(480, 500);
    // A box the keyboard does not cover leaves the view's frame where it was.
    EXPECT_EQ(view->getFrame(), original);
    field(high)->pressReturn();

    tap(480, 100);
    // The box reports the height the view must move, and the view's origin moves down by that same
    // 140; pressing return puts the frame back.
    EXPECT_FLOAT_EQ(low->getAdjustHeight(), 216 - 76);
    EXPECT_FLOAT_EQ(view->getFrame().origin.y, original.origin.y - 140);
    field(low)->pressReturn();
    EXPECT_EQ(view->getFrame(), original);
}

TEST_F(EditBoxTest, ASecondInitReplacesTheFieldAndTheBackground) {
    // The native layer's views are counted first, so the check at the end sees only what this box
    // adds.
    const size_t viewsBefore = NativeViewLayer::getInstance()->getSubviews().size();
    EditBox* box = makeBox(Vec2(480, 500), 1);
    ui::Scale9Sprite* first = box->getBackground();
    // The first background is retained so it can still be inspected after the box lets it go.
    first->retain();
    ui::Scale9Sprite* second = ui::Scale9Sprite::create();
    ASSERT_TRUE(box->initWithSizeAndBackgroundSprite(Size(100, 30), second));
    EXPECT_EQ(box->getBackground(), second);
    EXPECT_EQ(first->getParent(), nullptr) << "the old background leaves the box";
    first->release();
    // The same background again stays a single child.
    ASSERT_TRUE(box->initWithSizeAndBackgroundSprite(Size(100, 30), second));
    int backgrounds = 0;
    for (Node* child : box->getProtectedChildren()) {
        backgrounds += dynamic_cast<ui::Scale9Sprite*>(child) ? 1 : 0;
    }
    EXPECT_EQ(backgrounds, 1);
    int labels = 0;
    for (Node* child : box->getChildren()) {
        labels += dynamic_cast<Label*>(child) ? 1 : 0;
    }
    // The labels of the replaced field must be gone, leaving only the new field's two.
    EXPECT_EQ(labels, 2) << "the text and placeholder labels of the new field only";
    // The new field takes typing; the old one is gone from the native layer.
    box->setPosition(Vec2(480, 500));
    tap(480, 500);
    field(box)->typeText("z");
    EXPECT_STREQ(box->getText(), "z");
    // The field from the first init must have left the native layer, so the box adds one view in
    // all.
    EXPECT_EQ(NativeViewLayer::getInstance()->getSubviews().size(), viewsBefore + 1) << "one native field per box";
}

// Each way a box lets its field go: the view that draws the field is detached
// once, while it is still alive (the count would drop twice for a view told
// to detach after it was freed), and ends out of the box.
TEST_F(EditBoxTest, ABoxDetachesItsFieldViewOnceBeforeLettingItGo) {
    // Each ending names a way to end a box and how many field views stay attached after it; only
    // the new view made by a second init stays.
    const struct {
        const char* name;
        void (*end)(EditBox* box);
        int viewsLeft;  // the box's new view, when it is inited again
    } endings[] = {
        {"removed from the scene", [](EditBox* box) { box->removeFromParent(); }, 0},
        {"inited again",
         [](EditBox* box) { box->initWithSizeAndBackgroundSprite(Size(100, 30), ui::Scale9Sprite::create()); }, 1},
        {"its children removed, then the box",
         [](EditBox* box) {
             box->removeAllChildren();
             box->removeFromParent();
         },
         0},
    };
    for (const auto& ending : endings) {
        // The attached count is shared by all views, so each case compares against its own
        // starting count.
        const int attachedBefore = ui::EditBoxFieldView::getAttachedCount();
        EditBox* box = makeBox(Vec2(480, 500), 1);
        // The frame lets the autorelease pool drop its hold, so the scene is the box's only owner
        // when it ends.
        frame();  // the scene alone holds the box
        ASSERT_NE(impl(box)->getFieldView(), nullptr) << ending.name;
        EXPECT_FALSE(impl(box)->getFieldView()->isDetached()) << ending.name;
        EXPECT_EQ(ui::EditBoxFieldView::getAttachedCount(), attachedBefore + 1) << ending.name;
        ending.end(box);
        frame();
        EXPECT_EQ(ui::EditBoxFieldView::getAttachedCount(), attachedBefore + ending.viewsLeft) << ending.name;
        // A box inited again is still in the scene; removing it must detach its new view too,
        // taking the count back to where it started.
        if (ending.viewsLeft > 0) {
            box->removeFromParent();
            EXPECT_EQ(ui::EditBoxFieldView::getAttachedCount(), attachedBefore) << ending.name;
        }
    }

    // A view something else still holds outlives its box detached and parentless.
    EditBox* box = makeBox(Vec2(480, 500), 1);
    frame();
    ui::EditBoxFieldView* view = impl(box)->getFieldView();
    // The test's own retain keeps the view alive after its box is gone.
    view->retain();
    box->removeFromParent();
    EXPECT_TRUE(view->isDetached());
    EXPECT_EQ(view->getParent(), nullptr);
    // A count of one means the box and its parts have released the view and only the test holds
    // it.
    EXPECT_EQ(view->getReferenceCount(), 1u);
    view->release();
}

// The box's children are its two labels; the typing field is one of its own
// parts. A script that removes the children leaves a box that still takes
// text, types and draws its field.
TEST_F(EditBoxTest, TheChildrenAreTheTwoLabelsAndTheirRemovalLeavesTheBoxWorking) {
    EditBox* box = makeBox(Vec2(480, 500), 1);
    Label* text = impl(box)->getTextLabel();
    Label* placeholder = impl(box)->getPlaceholderLabel();
    // The field view is a protected child, so the box's ordinary children are the two labels only.
    EXPECT_EQ(box->getChildrenCount(), 2);
    EXPECT_EQ(box->getChildren().size(), 2);
    EXPECT_TRUE(box->getChildren().contains(text));
    EXPECT_TRUE(box->getChildren().contains(placeholder));
    EXPECT_TRUE(box->getProtectedChildren().contains(impl(box)->getFieldView()));

    frame();
    // Removing the children must leave the implementation holding both labels, which it still
    // updates with text and placeholder.
    box->removeAllChildren();
    EXPECT_EQ(box->getChildrenCount(), 0);
    EXPECT_EQ(impl(box)->getTextLabel(), text) << "the labels stay with the box's implementation";
    box->setPlaceHolder("name");
    box->setText("hello");
    frame();
    EXPECT_STREQ(box->getText(), "hello");
    EXPECT_EQ(text->getString(), "hello");
    EXPECT_TRUE(text->isVisible());
    EXPECT_EQ(placeholder->getString(), "name");

    tap(480, 500);
    field(box)->typeText("!");
    frame();
    // While editing, typed text shows in the field view's own label and joins the text already
    // set.
    EXPECT_EQ(impl(box)->getFieldView()->getLabel()->getString(), "hello!");
    field(box)->pressReturn();
    // Return copies the edited text back to the box's text label, which is no longer a child.
    EXPECT_EQ(text->getString(), "hello!");
    box->removeFromParent();
    // Two frames run after removal so the box and its parts are let go while the test is still
    // running.
    frame();
    frame();
}

TEST_F(EditBoxTest, AFailedNativeFieldFailsTheBox) {
    // While the native layer refuses views, creating the box fails and returns null; refusal is
    // switched off again before the check so it does not carry over to later tests.
    NativeViewLayer::getInstance()->setRefusingViews(true);
    EditBox* box = EditBox::create(Size(200, 40), ui::Scale9Sprite::create());
    NativeViewLayer::getInstance()->setRefusingViews(false);
    EXPECT_EQ(box, nullptr);
}

} // namespace
} // namespace kiln::test
