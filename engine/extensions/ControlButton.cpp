/*
 * A push button made of a title label and a Scale9Sprite background. Four per-state tables hold
 * the title text, the title colour, the label node and the background sprite; every node in them
 * is a child, kept hidden until needsLayout picks the entries for the current state (falling back
 * to NORMAL) and shows them. needsLayout also sizes the background from the label and the margins
 * or a preferred size, sets the button's content size to cover both, and centres them. The touch
 * handlers turn press, drag and release into highlight changes and control events. Colour and
 * opacity are passed to every node in the tables, shown or not.
 */
#include "extensions/ControlButton.h"

#include <new>

#include "actions/ScaleTo.h"
#include "core/CreateAutoreleased.h"
#include "extensions/ControlUtils.h"
#include "text/Label.h"
#include "text/LabelProtocol.h"
#include "ui/Scale9Sprite.h"

namespace kiln::extension {

namespace {
// A static, because the font getters return it by reference when the title is not a Label.
const std::string kEmpty;

// Turns a State into the int key used by the per-state tables.
int key(Control::State state) { return static_cast<int>(state); }
}

ControlButton::ControlButton() = default;

ControlButton::~ControlButton() {
    // Releases the references taken in setTitleLabel and setBackgroundSprite.
    KILN_SAFE_RELEASE(_titleLabel);
    KILN_SAFE_RELEASE(_backgroundSprite);
}

template <typename Init>
ControlButton* ControlButton::finish(ControlButton* button, Init init) {
    return createAutoreleased(button, init);
}

ControlButton* ControlButton::create() {
    return finish(new (std::nothrow) ControlButton(), [](ControlButton* b) { return b->init(); });
}

ControlButton* ControlButton::create(Node* label, ui::Scale9Sprite* backgroundSprite) {
    return finish(new (std::nothrow) ControlButton(), [&](ControlButton* b) {
        return b->initWithLabelAndBackgroundSprite(label, backgroundSprite);
    });
}

ControlButton* ControlButton::create(const std::string& title, const std::string& fontName, float fontSize) {
    return finish(new (std::nothrow) ControlButton(), [&](ControlButton* b) {
        return b->initWithTitleAndFontNameAndFontSize(title, fontName, fontSize);
    });
}

ControlButton* ControlButton::create(ui::Scale9Sprite* sprite) {
    return finish(new (std::nothrow) ControlButton(), [&](ControlButton* b) { return b->initWithBackgroundSprite(sprite); });
}

bool ControlButton::init() {
    // Starts with an empty system-font title of size 12 and a blank background.
    return initWithLabelAndBackgroundSprite(Label::createWithSystemFont("", "Helvetica", 12),
                                            ui::Scale9Sprite::create());
}

bool ControlButton::initWithLabelAndBackgroundSprite(Node* label, ui::Scale9Sprite* backgroundSprite) {
    // Control::init calls the state setters, whose needsLayout calls return early while
    // _parentInited is still false.
    if (!Control::init()) {
        return false;
    }
    auto* labelText = dynamic_cast<LabelProtocol*>(label);
    // The label has to implement LabelProtocol, because titles are written into it with setString.
    if (!label || !labelText || !backgroundSprite) {
        return false;
    }
    // From here on, needsLayout calls do their work.
    _parentInited = true;
    _isPushed = false;
    setAdjustBackgroundImage(true);
    // A zero size turns background fitting on.
    setPreferredSize(Size::ZERO);
    _zoomOnTouchDown = true;
    // The scale a button zooms to while it is pressed.
    _scaleRatio = 1.1f;
    ignoreAnchorPointForPosition(false);
    setAnchorPoint(Vec2(0.5f, 0.5f));

    setTitleLabel(label);
    setBackgroundSprite(backgroundSprite);
    setColor(Color3B::WHITE);
    setOpacity(255);
    setOpacityModifyRGB(true);

    // The label's own text and colour become the NORMAL entries. The label and the sprite then
    // become the NORMAL nodes, which also adds them as children.
    setTitleForState(labelText->getString(), State::NORMAL);
    setTitleColorForState(label->getColor(), State::NORMAL);
    setTitleLabelForState(label, State::NORMAL);
    setBackgroundSpriteForState(backgroundSprite, State::NORMAL);
    setLabelAnchorPoint(Vec2(0.5f, 0.5f));
    needsLayout();
    return true;
}

bool ControlButton::initWithBackgroundSprite(ui::Scale9Sprite* sprite) {
    return initWithLabelAndBackgroundSprite(Label::createWithSystemFont("", "Arial", 30), sprite);
}

bool ControlButton::initWithTitleAndFontNameAndFontSize(const std::string& title, const std::string& fontName,
                                                        float fontSize) {
    return initWithLabelAndBackgroundSprite(Label::createWithSystemFont(title, fontName, fontSize),
                                            ui::Scale9Sprite::create());
}

// While the background fits the label it gets the label's size plus twice these: a 100x20 label
// with margins 10 and 5 gives 120x30.
void ControlButton::setMargins(int marginH, int marginV) {
    _marginV = marginV;
    _marginH = marginH;
    needsLayout();
}

void ControlButton::setEnabled(bool enabled) {
    Control::setEnabled(enabled);
    needsLayout();
}

void ControlButton::setSelected(bool enabled) {
    Control::setSelected(enabled);
    needsLayout();
}

void ControlButton::setHighlighted(bool enabled) {
    // The state is set before Control::setHighlighted, whose needsLayout call must already see it.
    _state = enabled ? State::HIGHLIGHTED : State::NORMAL;
    Control::setHighlighted(enabled);
    // Stops the zoom still running, so two ScaleTo actions do not pull against each other.
    stopActionByTag(kZoomActionTag);
    needsLayout();
    if (_zoomOnTouchDown) {
        // The button zooms to _scaleRatio only while highlighted, enabled and not selected; any
        // other case scales it back to 1 over 0.05 seconds.
        float scaleValue = (isHighlighted() && isEnabled() && !isSelected()) ? _scaleRatio : 1.0f;
        Action* zoom = ScaleTo::create(0.05f, scaleValue);
        zoom->setTag(kZoomActionTag);
        runAction(zoom);
    }
}

void ControlButton::setAdjustBackgroundImage(bool adjustBackgroundImage) {
    _doesAdjustBackgroundImage = adjustBackgroundImage;
    needsLayout();
}

void ControlButton::setPreferredSize(const Size& size) {
    // A zero size means the background fits the label; any other size is pushed to the background
    // of every state and turns fitting off.
    if (size.width == 0 && size.height == 0) {
        _doesAdjustBackgroundImage = true;
    } else {
        _doesAdjustBackgroundImage = false;
        for (auto& entry : _backgroundSpriteDispatchTable) {
            entry.second->setPreferredSize(size);
        }
    }
    _preferredSize = size;
    needsLayout();
}

void ControlButton::setLabelAnchorPoint(const Vec2& labelAnchorPoint) {
    _labelAnchorPoint = labelAnchorPoint;
    // Only the label shown now is changed; needsLayout applies the anchor again after it switches
    // labels.
    if (_titleLabel) {
        _titleLabel->setAnchorPoint(labelAnchorPoint);
    }
}

void ControlButton::setTitleLabel(Node* label) {
    if (label == _titleLabel) {
        return;
    }
    // The layout hides, moves and resizes what is shown: never the button
    // itself or one of its ancestors.
    if (label && !canLinkBelow(label, "ControlButton::setTitleLabel", false)) {
        return;
    }
    KILN_SAFE_RETAIN(label);
    KILN_SAFE_RELEASE(_titleLabel);
    _titleLabel = label;
}

void ControlButton::setBackgroundSprite(ui::Scale9Sprite* sprite) {
    if (sprite == _backgroundSprite) {
        return;
    }
    if (sprite && !canLinkBelow(sprite, "ControlButton::setBackgroundSprite", false)) {
        return;
    }
    KILN_SAFE_RETAIN(sprite);
    KILN_SAFE_RELEASE(_backgroundSprite);
    _backgroundSprite = sprite;
}

std::string ControlButton::getTitleForState(State state) {
    // The state's title, else the NORMAL title, else an empty string.
    auto found = _titleDispatchTable.find(key(state));
    if (found != _titleDispatchTable.end()) {
        return found->second;
    }
    found = _titleDispatchTable.find(key(State::NORMAL));
    return found != _titleDispatchTable.end() ? found->second : std::string();
}

void ControlButton::setTitleForState(const std::string& title, State state) {
    // An empty title removes the entry, so the state falls back to the NORMAL title.
    _titleDispatchTable.erase(key(state));
    if (!title.empty()) {
        _titleDispatchTable[key(state)] = title;
    }
    // Only the state shown now needs a relayout.
    if (getState() == state) {
        needsLayout();
    }
}

Color3B ControlButton::getTitleColorForState(State state) const {
    auto found = _titleColorDispatchTable.find(key(state));
    if (found != _titleColorDispatchTable.end()) {
        return found->second;
    }
    found = _titleColorDispatchTable.find(key(State::NORMAL));
    // Falls back to NORMAL's colour, then to white.
    return found != _titleColorDispatchTable.end() ? found->second : Color3B::WHITE;
}

void ControlButton::setTitleColorForState(const Color3B& color, State state) {
    _titleColorDispatchTable[key(state)] = color;
    if (getState() == state) {
        needsLayout();
    }
}

Node* ControlButton::getTitleLabelForState(State state) {
    Node* label = _titleLabelDispatchTable.at(key(state));
    return label ? label : _titleLabelDispatchTable.at(key(State::NORMAL));
}

void ControlButton::setTitleLabelForState(Node* titleLabel, State state) {
    // Setting the same label again for the same state is a no-op.
    Node* previous = _titleLabelDispatchTable.at(key(state));
    if (titleLabel && titleLabel == previous) {
        return;
    }
    // A label the tree refused (one with a parent, or an ancestor of the
    // button) is not kept: the layout would hide and move it.
    if (titleLabel && !linkChild(titleLabel, "ControlButton::setTitleLabelForState",
                                 [&] { addChild(titleLabel, 1); })) {
        return;
    }
    if (previous) {
        // Kept alive while both the tree and the table let it go, then released.
        previous->retain();
        removeChild(previous, true);
        _titleLabelDispatchTable.erase(key(state));
        previous->release();
    }
    // A null label only clears the state, which then falls back to NORMAL's label.
    if (!titleLabel) {
        return;
    }
    _titleLabelDispatchTable.insert(key(state), titleLabel);
    // Stays hidden until needsLayout shows the one for the current state.
    titleLabel->setVisible(false);
    titleLabel->setAnchorPoint(Vec2(0.5f, 0.5f));
    if (getState() == state) {
        needsLayout();
    }
}

void ControlButton::setTitleTTFForState(const std::string& fontName, State state) {
    // A new system-font Label of size 12 holding the state's title replaces the state's label.
    setTitleLabelForState(Label::createWithSystemFont(getTitleForState(state), fontName, 12), state);
}

const std::string& ControlButton::getTitleTTFForState(State state) {
    auto* label = dynamic_cast<Label*>(getTitleLabelForState(state));
    // The state's label can be any LabelProtocol node; a node that is not a Label gives the empty
    // string.
    return label ? label->getSystemFontName() : kEmpty;
}

void ControlButton::setTitleTTFSizeForState(float size, State state) {
    if (auto* label = dynamic_cast<Label*>(getTitleLabelForState(state))) {
        // A label that is not a Label keeps its size.
        label->setSystemFontSize(size);
    }
}

float ControlButton::getTitleTTFSizeForState(State state) {
    auto* label = dynamic_cast<Label*>(getTitleLabelForState(state));
    return label ? label->getSystemFontSize() : 0.0f;
}

void ControlButton::setTitleBMFontForState(const std::string& fntFile, State state) {
    setTitleLabelForState(Label::createWithBMFont(fntFile, getTitleForState(state)), state);
}

const std::string& ControlButton::getTitleBMFontForState(State state) {
    auto* label = dynamic_cast<Label*>(getTitleLabelForState(state));
    return label ? label->getBMFontFilePath() : kEmpty;
}

ui::Scale9Sprite* ControlButton::getBackgroundSpriteForState(State state) {
    ui::Scale9Sprite* sprite = _backgroundSpriteDispatchTable.at(key(state));
    return sprite ? sprite : _backgroundSpriteDispatchTable.at(key(State::NORMAL));
}

void ControlButton::setBackgroundSpriteForState(ui::Scale9Sprite* sprite, State state) {
    ui::Scale9Sprite* previous = _backgroundSpriteDispatchTable.at(key(state));
    if (sprite && sprite == previous) {
        return;
    }
    if (sprite && !linkChild(sprite, "ControlButton::setBackgroundSpriteForState", [&] { addChild(sprite); })) {
        return;
    }
    if (previous) {
        previous->retain();
        removeChild(previous, true);
        _backgroundSpriteDispatchTable.erase(key(state));
        previous->release();
    }
    if (!sprite) {
        return;
    }
    _backgroundSpriteDispatchTable.insert(key(state), sprite);
    sprite->setVisible(false);
    sprite->setAnchorPoint(Vec2(0.5f, 0.5f));
    if (_preferredSize.width != 0 || _preferredSize.height != 0) {
        // Set apart first so that the sprite really refits to the size.
        sprite->setPreferredSize(Size(_preferredSize.width + 1, _preferredSize.height + 1));
        sprite->setPreferredSize(_preferredSize);
    }
    if (getState() == state) {
        needsLayout();
    }
}

void ControlButton::setBackgroundSpriteFrameForState(SpriteFrame* spriteFrame, State state) {
    // Wraps the frame in a new Scale9Sprite for the state.
    setBackgroundSpriteForState(ui::Scale9Sprite::createWithSpriteFrame(spriteFrame), state);
}

void ControlButton::needsLayout() {
    if (!_parentInited) {
        return;
    }
    // The nodes shown so far are hidden first; the end of the layout shows only the current
    // state's nodes.
    if (_titleLabel) {
        _titleLabel->setVisible(false);
    }
    if (_backgroundSprite) {
        _backgroundSprite->setVisible(false);
    }
    setLabelAnchorPoint(_labelAnchorPoint);

    State state = getState();
    _currentTitle = getTitleForState(state);
    _currentTitleColor = getTitleColorForState(state);
    // Switches the retained current label; it is already a child.
    setTitleLabel(getTitleLabelForState(state));

    Vec2 centre(getContentSize().width / 2, getContentSize().height / 2);
    if (auto* text = dynamic_cast<LabelProtocol*>(_titleLabel)) {
        // With no title for the state, the label keeps the text it has.
        if (!_currentTitle.empty()) {
            text->setString(_currentTitle);
        }
    }
    if (_titleLabel) {
        _titleLabel->setColor(_currentTitleColor);
        _titleLabel->setPosition(centre);
    }
    setBackgroundSprite(getBackgroundSpriteForState(state));
    if (_backgroundSprite) {
        _backgroundSprite->setPosition(centre);
    }

    // The bounding box includes the label's scale.
    Size titleLabelSize = _titleLabel ? _titleLabel->getBoundingBox().size : Size::ZERO;
    if (_backgroundSprite) {
        if (_doesAdjustBackgroundImage) {
            _backgroundSprite->setContentSize(
                Size(titleLabelSize.width + _marginH * 2, titleLabelSize.height + _marginV * 2));
        } else {
            // Without fitting, the sprite's preferred size is used, and any axis at or below zero
            // takes the label's size: preferred 0x40 with an 80x20 label gives 80x40.
            Size preferred = _backgroundSprite->getPreferredSize();
            if (preferred.width <= 0) {
                preferred.width = titleLabelSize.width;
            }
            if (preferred.height <= 0) {
                preferred.height = titleLabelSize.height;
            }
            _backgroundSprite->setContentSize(preferred);
        }
    }

    Rect rectTitle = _titleLabel ? _titleLabel->getBoundingBox() : Rect::ZERO;
    Rect rectBackground = _backgroundSprite ? _backgroundSprite->getBoundingBox() : Rect::ZERO;
    // Both boxes are centred on the same point, so the union is the larger size on each axis: a
    // 120x30 label on a 150x40 background gives 150x40, assuming both are anchored at their
    // centres.
    Rect maxRect = ControlUtils::RectUnion(rectTitle, rectBackground);
    setContentSize(maxRect.size);

    // The content size may have changed, so both nodes are centred again.
    Vec2 newCentre(getContentSize().width / 2, getContentSize().height / 2);
    if (_titleLabel) {
        _titleLabel->setPosition(newCentre);
        _titleLabel->setVisible(true);
    }
    if (_backgroundSprite) {
        _backgroundSprite->setPosition(newCentre);
        _backgroundSprite->setVisible(true);
    }
}

bool ControlButton::onTouchBegan(Touch* touch, Event* event) {
    // A refused touch goes to the listeners below; an accepted one is swallowed.
    if (!isTouchInside(touch) || !isEnabled() || !isVisible() || !hasVisibleParents()) {
        return false;
    }
    _isPushed = true;
    setHighlighted(true);
    sendActionsForControlEvents(EventType::TOUCH_DOWN);
    return true;
}

void ControlButton::onTouchMoved(Touch* touch, Event* event) {
    // While disabled, not pushed or selected, a move only drops the highlight.
    if (!isEnabled() || !isPushed() || isSelected()) {
        if (isHighlighted()) {
            setHighlighted(false);
        }
        return;
    }
    bool isInside = isTouchInside(touch);
    // Inside or outside, with the highlight as it was before the move, gives enter, inside, exit
    // or outside.
    if (isInside && !isHighlighted()) {
        setHighlighted(true);
        sendActionsForControlEvents(EventType::DRAG_ENTER);
    } else if (isInside && isHighlighted()) {
        sendActionsForControlEvents(EventType::DRAG_INSIDE);
    } else if (!isInside && isHighlighted()) {
        setHighlighted(false);
        sendActionsForControlEvents(EventType::DRAG_EXIT);
    } else {
        sendActionsForControlEvents(EventType::DRAG_OUTSIDE);
    }
}

void ControlButton::onTouchEnded(Touch* touch, Event* event) {
    _isPushed = false;
    // The highlight is dropped before the event is sent, so handlers see the button unhighlighted.
    setHighlighted(false);
    // Inside or outside is decided by where the touch is released.
    sendActionsForControlEvents(isTouchInside(touch) ? EventType::TOUCH_UP_INSIDE
                                                     : EventType::TOUCH_UP_OUTSIDE);
}

void ControlButton::onTouchCancelled(Touch* touch, Event* event) {
    _isPushed = false;
    setHighlighted(false);
    sendActionsForControlEvents(EventType::TOUCH_CANCEL);
}

void ControlButton::setOpacity(uint8_t opacity) {
    Control::setOpacity(opacity);
    // Every state's node gets the opacity, so switching state keeps it.
    for (auto& entry : _backgroundSpriteDispatchTable) {
        entry.second->setOpacity(opacity);
    }
    for (auto& entry : _titleLabelDispatchTable) {
        entry.second->setOpacity(opacity);
    }
}

void ControlButton::updateDisplayedOpacity(uint8_t parentOpacity) {
    // The parent opacity is also passed to each state's node directly.
    Control::updateDisplayedOpacity(parentOpacity);
    for (auto& entry : _backgroundSpriteDispatchTable) {
        entry.second->updateDisplayedOpacity(parentOpacity);
    }
    for (auto& entry : _titleLabelDispatchTable) {
        entry.second->updateDisplayedOpacity(parentOpacity);
    }
}

void ControlButton::setColor(const Color3B& color) {
    Control::setColor(color);
    // Every state's node gets the colour, so switching state keeps it.
    for (auto& entry : _backgroundSpriteDispatchTable) {
        entry.second->setColor(color);
    }
    for (auto& entry : _titleLabelDispatchTable) {
        entry.second->setColor(color);
    }
}

void ControlButton::updateDisplayedColor(const Color3B& parentColor) {
    // The parent colour is also passed to each state's node directly.
    Control::updateDisplayedColor(parentColor);
    for (auto& entry : _backgroundSpriteDispatchTable) {
        entry.second->updateDisplayedColor(parentColor);
    }
    for (auto& entry : _titleLabelDispatchTable) {
        entry.second->updateDisplayedColor(parentColor);
    }
}

} // namespace kiln::extension
