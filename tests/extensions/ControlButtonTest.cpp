/*
 * Tests ControlButton's sizing, its per-state titles, colours, labels and backgrounds, its refusal
 * of nodes the tree cannot take, its touch events and zoom, and the failure of create. The
 * fixture's placed helper puts a button at (480, 320) in the scene. run advances frames at 1/60
 * second per frame so timed scale actions can finish. Touches come from the ExtensionFixture
 * helpers, and an EventRecorder records each event the button sends as its integer value.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "ExtensionTestSupport.h"
#include "extensions/ControlButton.h"
#include "text/Label.h"
#include "ui/Scale9Sprite.h"

namespace kiln::test {
namespace {

using extension::Control;
using extension::ControlButton;
using ET = Control::EventType;
using State = Control::State;

class ControlButtonTest : public ExtensionFixture {
protected:
    // The button returned is the one given, now placed in the scene at (480, 320).
    ControlButton* placed(ControlButton* button) {
        button->setPosition(Vec2(480, 320));
        scene->addChild(button);
        return button;
    }
    // Time advances in 1/60 second steps, so 0.2 seconds is about 12 frames. The float sum may add
    // one more.
    void run(float seconds) {
        for (float t = 0; t < seconds; t += 1.0f / 60) {
            frame();
        }
    }
};

TEST_F(ControlButtonTest, SizesItselfAroundItsTitleOrItsPreferredSize) {
    ControlButton* empty = ControlButton::create();
    ASSERT_NE(empty, nullptr);
    // A button with no title reports an empty current title but still has a title label.
    EXPECT_EQ(empty->getCurrentTitle(), "");
    Size label = empty->getTitleLabel()->getBoundingBox().size;
    EXPECT_FLOAT_EQ(empty->getBackgroundSprite()->getContentSize().width, label.width + 16);
    // Without a preferred size, the background is the label's bounding box plus 16 in width and 4
    // in height.
    EXPECT_FLOAT_EQ(empty->getBackgroundSprite()->getContentSize().height, label.height + 4);

    ControlButton* titled = ControlButton::create("Play", "DejaVu Sans", 20);
    ASSERT_NE(titled, nullptr);
    Size title = titled->getTitleLabel()->getBoundingBox().size;
    EXPECT_GT(title.width, 20);
    EXPECT_FLOAT_EQ(titled->getContentSize().width, title.width + 16);
    EXPECT_FLOAT_EQ(titled->getContentSize().height, title.height + 4);

    // A preferred size turns off background adjustment and sets the content size directly.
    titled->setPreferredSize(Size(200, 60));
    EXPECT_FALSE(titled->doesAdjustBackgroundImage());
    EXPECT_FLOAT_EQ(titled->getContentSize().width, 200);
    EXPECT_FLOAT_EQ(titled->getContentSize().height, 60);
    // A title larger than the preferred size: the union of both.
    titled->setPreferredSize(Size(10, 10));
    // With a preferred size of 10 by 10, the content is exactly the title's size, with no margins
    // added.
    EXPECT_FLOAT_EQ(titled->getContentSize().width, title.width);
    EXPECT_FLOAT_EQ(titled->getContentSize().height, title.height);
    // A zero preferred size turns background adjustment back on.
    titled->setPreferredSize(Size::ZERO);
    EXPECT_TRUE(titled->doesAdjustBackgroundImage());
}

TEST_F(ControlButtonTest, PerStateEntriesFallBackToNormal) {
    ControlButton* button = placed(ControlButton::create("Play", "DejaVu Sans", 20));
    // Only the highlighted state gets its own title, colour and background. The other states use
    // the normal entries.
    button->setTitleForState("Pressed", State::HIGHLIGHTED);
    button->setTitleColorForState(Color3B(255, 0, 0), State::HIGHLIGHTED);
    auto* pressedBackground = ui::Scale9Sprite::create();
    button->setBackgroundSpriteForState(pressedBackground, State::HIGHLIGHTED);

    EXPECT_EQ(button->getCurrentTitle(), "Play");
    EXPECT_EQ(button->getTitleForState(State::DISABLED), "Play");
    // The normal title colour is white.
    EXPECT_EQ(button->getTitleColorForState(State::DISABLED), Color3B::WHITE);
    // A state's background stays hidden until the button is in that state.
    EXPECT_FALSE(pressedBackground->isVisible());

    down(480, 320);
    // A press inside the button puts it in the highlighted state, which switches the title, its
    // colour and the background.
    EXPECT_EQ(button->getState(), State::HIGHLIGHTED);
    EXPECT_EQ(button->getCurrentTitle(), "Pressed");
    EXPECT_EQ(button->getCurrentTitleColor(), Color3B(255, 0, 0));
    EXPECT_EQ(button->getBackgroundSprite(), pressedBackground);
    EXPECT_TRUE(pressedBackground->isVisible());
    up(480, 320);
    EXPECT_EQ(button->getCurrentTitle(), "Play");
    // Releasing the touch returns the button to normal and hides the highlighted background again.
    EXPECT_FALSE(pressedBackground->isVisible());

    // An empty title deletes the state's entry.
    button->setTitleForState("", State::HIGHLIGHTED);
    // With its entry deleted, the highlighted state falls back to the normal title, Play.
    EXPECT_EQ(button->getTitleForState(State::HIGHLIGHTED), "Play");

    // A label per state: only the current one is shown, all are children.
    Label* disabledLabel = Label::createWithSystemFont("Off", "DejaVu Sans", 20);
    button->setTitleLabelForState(disabledLabel, State::DISABLED);
    // Setting a state's label makes it a child of the button straight away.
    EXPECT_EQ(disabledLabel->getParent(), button);
    button->setEnabled(false);
    EXPECT_EQ(button->getTitleLabel(), disabledLabel);
    EXPECT_TRUE(disabledLabel->isVisible());
    // The disabled state reports the font the label was created with.
    EXPECT_EQ(button->getTitleTTFForState(State::DISABLED), "DejaVu Sans");
    button->setTitleTTFSizeForState(30, State::DISABLED);
    // A size set for the disabled state reads back as 30.
    EXPECT_FLOAT_EQ(button->getTitleTTFSizeForState(State::DISABLED), 30);
}

// A title label or background the tree refuses (the button itself, the
// sprite holding the button, one another node holds) is not kept: the layout
// hid, moved and resized it with the button's title.
TEST_F(ControlButtonTest, ATitleOrBackgroundTheTreeRefusesIsNotKept) {
    // Which node is offered: the button itself, the sprite holding the button, or a sprite held by
    // another node.
    enum class Given { Itself, Holder, HeldElsewhere };
    struct Case {
        const char* who;
        Given given;
        std::function<void(ControlButton*, Node*)> set;
        std::function<Node*(ControlButton*)> get;
    };
    auto titleFor = [](ControlButton* b, Node* n) { b->setTitleLabelForState(n, State::NORMAL); };
    auto titleIs = [](ControlButton* b) { return b->getTitleLabelForState(State::NORMAL); };
    auto backgroundFor = [](ControlButton* b, Node* n) {
        b->setBackgroundSpriteForState(static_cast<ui::Scale9Sprite*>(n), State::NORMAL);
    };
    auto backgroundIs = [](ControlButton* b) -> Node* { return b->getBackgroundSpriteForState(State::NORMAL); };
    auto title = [](ControlButton* b, Node* n) { b->setTitleLabel(n); };
    auto shownTitle = [](ControlButton* b) { return b->getTitleLabel(); };
    auto background = [](ControlButton* b, Node* n) { b->setBackgroundSprite(static_cast<ui::Scale9Sprite*>(n)); };
    auto shownBackground = [](ControlButton* b) -> Node* { return b->getBackgroundSprite(); };
    // Each case pairs a setter with the getter that must still return the old entry afterwards.
    const Case cases[] = {
        {"ControlButton::setTitleLabelForState", Given::Itself, titleFor, titleIs},
        {"ControlButton::setTitleLabelForState", Given::Holder, titleFor, titleIs},
        {"ControlButton::setTitleLabelForState", Given::HeldElsewhere, titleFor, titleIs},
        {"ControlButton::setBackgroundSpriteForState", Given::Holder, backgroundFor, backgroundIs},
        {"ControlButton::setBackgroundSpriteForState", Given::HeldElsewhere, backgroundFor, backgroundIs},
        {"ControlButton::setTitleLabel", Given::Itself, title, shownTitle},
        {"ControlButton::setTitleLabel", Given::Holder, title, shownTitle},
        {"ControlButton::setBackgroundSprite", Given::Holder, background, shownBackground},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.who) + ", given " +
                     (c.given == Given::Itself ? "the button" : c.given == Given::Holder ? "its holder" : "a held one"));
        // Each case builds its own tree: the holder contains the button, and held sits inside
        // other at (7, 9).
        auto* holder = ui::Scale9Sprite::create();
        holder->setContentSize(Size(300, 200));
        holder->setPosition(Vec2(480, 320));
        scene->addChild(holder);
        ControlButton* button = ControlButton::create("Play", "DejaVu Sans", 20);
        holder->addChild(button);
        Node* other = Node::create();
        auto* held = ui::Scale9Sprite::create();
        held->setPosition(Vec2(7, 9));
        other->addChild(held);
        Node* given = c.given == Given::Itself ? static_cast<Node*>(button)
                      : c.given == Given::Holder ? static_cast<Node*>(holder)
                                                 : static_cast<Node*>(held);
        // The entry before the call is saved, so the check can show that the refused node was not
        // stored.
        Node* before = c.get(button);
        {
            LogCapture logs;
            c.set(button, given);
            // The refusal is logged with the method name followed by a colon.
            EXPECT_TRUE(logs.contains(std::string(c.who) + ":"));
        }
        // A new title and an enable toggle run the layout again. A stored refused node would have
        // been hidden, moved or resized by it.
        button->setTitleForState("Stop", State::NORMAL);
        button->setEnabled(false);
        button->setEnabled(true);
        EXPECT_EQ(c.get(button), before);
        EXPECT_TRUE(holder->isVisible());
        EXPECT_EQ(holder->getPosition(), Vec2(480, 320));
        EXPECT_EQ(holder->getContentSize(), Size(300, 200));
        // The held sprite keeps its own parent and position.
        EXPECT_EQ(held->getParent(), other);
        EXPECT_EQ(held->getPosition(), Vec2(7, 9));
        frame();
        // The holder is removed so the next case starts with a clean scene.
        holder->removeFromParent();
    }
}

TEST_F(ControlButtonTest, TouchesSendTheirEventsAndZoom) {
    ControlButton* button = placed(ControlButton::create("Play", "DejaVu Sans", 20));
    // A preferred size of 100 by 40 gives the button a box that contains x 480 and 485 but not
    // 700.
    button->setPreferredSize(Size(100, 40));
    EventRecorder* rec = EventRecorder::create();
    // The mask 0x1FF makes the recorder listen for every event value from 1 to 256.
    rec->listen(button, static_cast<ET>(0x1FF));

    down(480, 320);
    // Pressing the button zooms it to 1.1 once the scale action has run.
    run(0.2f);
    EXPECT_NEAR(button->getScale(), 1.1f, 1e-4);
    move(485, 320);          // inside, highlighted
    move(700, 320);          // leaves
    run(0.2f);
    EXPECT_NEAR(button->getScale(), 1.0f, 1e-4);
    move(701, 320);          // stays outside
    move(480, 320);          // comes back
    run(0.2f);
    EXPECT_NEAR(button->getScale(), 1.1f, 1e-4);
    up(480, 320);
    // Each move adds one value: 1 for the press, 2 for the move inside, 16 for leaving, 4 for the
    // move outside, 8 for coming back, and 32 for the release inside.
    EXPECT_EQ(rec->events, (std::vector<int>{1, 2, 16, 4, 8, 32}));

    rec->events.clear();
    down(480, 320);
    up(700, 320);
    // A release outside the button sends 64.
    EXPECT_EQ(rec->events, (std::vector<int>{1, 64}));
    rec->events.clear();
    down(480, 320);
    cancel(480, 320);
    EXPECT_EQ(rec->events, (std::vector<int>{1, 128}));
    // A cancel sends 128 and clears the pushed flag.
    EXPECT_FALSE(button->isPushed());

    // A selected button does not grow; a disabled one takes no touch.
    run(0.2f);
    // The run above lets the scale settle back to 1 before the button is selected.
    button->setSelected(true);
    down(480, 320);
    run(0.2f);
    // A selected button keeps its scale of 1 even while pressed.
    EXPECT_NEAR(button->getScale(), 1.0f, 1e-4);
    up(480, 320);
    rec->events.clear();
    button->setEnabled(false);
    tap(480, 320);
    // A disabled button sends no event for a tap.
    EXPECT_TRUE(rec->events.empty());
}

TEST_F(ControlButtonTest, RejectsANodeWithoutText) {
    // A node without text cannot serve as the title, and a null background also makes create
    // return null.
    EXPECT_EQ(ControlButton::create(Node::create(), ui::Scale9Sprite::create()), nullptr);
    EXPECT_EQ(ControlButton::create(Label::create(), nullptr), nullptr);
}

} // namespace
} // namespace kiln::test
