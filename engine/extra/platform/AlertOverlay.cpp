/*
 * Draws a modal alert as a director overlay: a dim layer over the whole view and a centred panel
 * holding the title, message and buttons, sized from the view's shorter side. present checks that
 * a window exists, builds the overlay, registers keyboard, touch and mouse listeners at a fixed
 * priority, and hands it to the director. Touches highlight buttons by hit-testing the rectangles
 * layOut recorded. A completed tap, Back or Return chooses a button once, hides the overlay and
 * calls the callback. The overlay stays registered and keeps taking input until dismiss stops its
 * listeners and removes it.
 */
#include "extra/platform/AlertOverlay.h"

#include <algorithm>
#include <new>

#include "core/CreateAutoreleased.h"
#include "core/EventKeyboard.h"
#include "core/EventListenerKeyboard.h"
#include "core/EventListenerMouse.h"
#include "core/EventListenerTouchOneByOne.h"
#include "core/Touch.h"
#include "director/Director.h"
#include "director/GLView.h"
#include "director/RenderView.h"
#include "scene/EventDispatcher.h"
#include "scene/LayerColor.h"
#include "text/Label.h"

namespace kiln::extra {

// An alpha of 102 out of 255 darkens the game behind the alert by about 40 percent.
const Color4B AlertOverlay::kDimColor(0, 0, 0, 102);
const Color4B AlertOverlay::kPanelColor(242, 242, 242, 255);
const Color4B AlertOverlay::kPressedColor(200, 200, 200, 255);
const Color4B AlertOverlay::kButtonTextColor(0, 96, 230, 255);

namespace {

// A phone's alert in its points: the sizes below are for a screen 320 points
// across and scale with the view's shorter side.
constexpr float kReferenceSide = 320.0f;
constexpr float kPanelWidth = 270.0f;
constexpr float kPadding = 16.0f;
constexpr float kTitleSize = 17.0f;
constexpr float kMessageSize = 13.0f;
constexpr float kButtonSize = 17.0f;
constexpr float kButtonHeight = 44.0f;
constexpr float kGap = 6.0f;
constexpr float kMargin = 10.0f;
const char* const kFont = "Helvetica";
const Color4B kTextColor(0, 0, 0, 255);
const Color4B kSeparatorColor(190, 190, 190, 255);
// Before every listener a game adds (they use small priorities); each
// overlay shown takes one below the last.
constexpr int kFirstListenerPriority = -(1 << 30);
// One counter shared by every overlay. It moves only in present and is not given back when an
// overlay goes away.
int s_nextListenerPriority = kFirstListenerPriority;

} // namespace

AlertOverlay* AlertOverlay::create(const std::string& title, const std::string& message,
                                   const std::vector<std::string>& buttons, bool hasCancelButton,
                                   const Size& viewSize, ChooseCallback onChoose) {
    // The lambda runs within this call, so capturing the arguments by reference and moving the
    // callback out of them is sound.
    return createAutoreleased(new (std::nothrow) AlertOverlay(), [&](AlertOverlay* overlay) {
        return overlay->init(title, message, buttons, hasCancelButton, viewSize, std::move(onChoose));
    });
}

bool AlertOverlay::canShow() {
    // peekInstance is used so that merely asking never creates a director; each step of the chain
    // may be null.
    Director* director = Director::peekInstance();
    GLView* view = director ? director->getOpenGLView() : nullptr;
    RenderView* surface = view ? view->getEAGLView() : nullptr;
    return surface && surface->isWindow();
}

AlertOverlay* AlertOverlay::present(const std::string& title, const std::string& message,
                                    const std::vector<std::string>& buttons, bool hasCancelButton,
                                    ChooseCallback onChoose) {
    // Without a window no overlay is made and the callback is never called.
    if (!canShow()) {
        return nullptr;
    }
    Director* director = Director::getInstance();
    AlertOverlay* overlay =
        create(title, message, buttons, hasCancelButton, director->getWinSize(), std::move(onChoose));
    if (!overlay) {
        return nullptr;
    }
    // Far from the game's priorities even after a long session of alerts.
    if (s_nextListenerPriority < kFirstListenerPriority - (1 << 20)) {
        s_nextListenerPriority = kFirstListenerPriority;
    }
    // Post-decrement: this overlay takes the current value and the next one gets one less.
    overlay->listen(director->getEventDispatcher(), s_nextListenerPriority--);
    director->addOverlay(overlay);
    return overlay;
}

void AlertOverlay::dismiss(Node* overlay) {
    Director* director = Director::peekInstance();
    // Only overlays the director holds are touched, so a second dismiss or a foreign node does
    // nothing.
    if (!director || !director->hasOverlay(overlay)) {
        return;
    }
    // Its input stops now, whoever still holds it.
    if (auto* alert = dynamic_cast<AlertOverlay*>(overlay)) {
        alert->stopListening();
    }
    director->removeOverlay(overlay);
}

int AlertOverlay::escapeButton(size_t buttonCount, bool hasCancelButton) {
    // Back picks index 0 only when a cancel button exists; -1 makes choose ignore the key.
    return hasCancelButton && buttonCount > 0 ? 0 : -1;
}

int AlertOverlay::returnButton(size_t buttonCount, bool hasCancelButton) {
    if (buttonCount == 0) {
        return -1;
    }
    // The first button the game added is what the alert is for; a lone
    // cancel button ("OK") is what closes it.
    if (hasCancelButton) {
        // Examples: {"Cancel","Delete"} with a cancel button gives 1; {"OK"} with a cancel button
        // gives 0; without a cancel button it is always 0.
        return buttonCount > 1 ? 1 : 0;
    }
    return 0;
}

bool AlertOverlay::init(const std::string& title, const std::string& message,
                        const std::vector<std::string>& buttons, bool hasCancelButton, const Size& viewSize,
                        ChooseCallback onChoose) {
    // A view with no width or height fails init, since layout divides by and subtracts from these
    // sizes.
    if (!Node::init() || viewSize.width <= 0 || viewSize.height <= 0) {
        return false;
    }
    _title = title;
    _message = message;
    _buttons = buttons;
    _hasCancelButton = hasCancelButton;
    _viewSize = viewSize;
    _onChoose = std::move(onChoose);
    setContentSize(viewSize);

    // E.g. a 640 by 1136 view gives 640 / 320 = 2; the result is clamped to 0.5 through 4.
    float scale = std::min(viewSize.width, viewSize.height) / kReferenceSide;
    scale = std::max(0.5f, std::min(scale, 4.0f));
    const float height = layOut(scale);
    // A long message: everything smaller, so that the whole alert shows.
    const float room = viewSize.height - 2 * kMargin * scale;
    // Second pass shrinks proportionally, e.g. a height of 800 with 700 of room gives scale ×
    // 0.875. A view no taller than the margins keeps the first layout.
    if (height > room && room > 0) {
        layOut(scale * room / height);
    }
    return true;
}

float AlertOverlay::layOut(float scale) {
    // layOut can run twice, so every child and recorded rectangle from the first pass is dropped
    // first.
    removeAllChildren();
    _buttonRects.clear();
    _buttonBacks.clear();

    addChild(LayerColor::create(kDimColor, _viewSize.width, _viewSize.height));

    // The panel is 270 × scale wide, but never wider than the view less a margin on each side.
    const float width = std::min(kPanelWidth * scale, _viewSize.width - 2 * kMargin * scale);
    const float pad = kPadding * scale;
    // Kept at 1 or more so a very narrow panel still passes a positive wrap width.
    const float textWidth = std::max(1.0f, width - 2 * pad);
    auto text = [&](const std::string& s, float size, const Color4B& color, float wrapWidth) {
        Label* label = Label::createWithSystemFont(s, kFont, size * scale, Size(wrapWidth, 0),
                                                   TextHAlignment::CENTER, TextVAlignment::CENTER);
        if (label) {
            label->setTextColor(color);
        }
        return label;
    };
    Label* title = _title.empty() ? nullptr : text(_title, kTitleSize, kTextColor, textWidth);
    Label* message = _message.empty() ? nullptr : text(_message, kMessageSize, kTextColor, textWidth);
    const float titleHeight = title ? title->getContentSize().height : 0;
    const float messageHeight = message ? message->getContentSize().height : 0;

    // Exactly two buttons share one row; any other count stacks them one per row.
    const bool sideBySide = _buttons.size() == 2;
    const float buttonHeight = kButtonHeight * scale;
    const size_t rows = sideBySide ? 1 : _buttons.size();
    const float buttonsHeight = buttonHeight * static_cast<float>(rows);
    float textHeight = titleHeight + messageHeight + (title && message ? kGap * scale : 0);
    // E.g. at scale 1 with a 20-high title, a 32-high message and two buttons: 16 + (20 + 6 + 32)
    // + 16 + 44 = 134.
    const float height = pad + textHeight + pad + buttonsHeight;

    const float left = (_viewSize.width - width) / 2;
    const float bottom = (_viewSize.height - height) / 2;
    _panelRect = Rect(left, bottom, width, height);
    LayerColor* panel = LayerColor::create(kPanelColor, width, height);
    panel->setPosition(Vec2(left, bottom));
    addChild(panel);

    // A cursor moving down from the panel's top padding, one label and one gap at a time.
    float top = bottom + height - pad;
    for (Label* label : {title, message}) {
        if (!label) {
            continue;
        }
        const float h = label->getContentSize().height;
        label->setPosition(Vec2(left + width / 2, top - h / 2));
        addChild(label);
        top -= h + kGap * scale;
    }

    // Buttons by index: side by side left to right, or stacked top down, as
    // the phone shows them.
    const float line = std::max(1.0f, scale);
    for (size_t i = 0; i < _buttons.size(); ++i) {
        Rect rect;
        if (sideBySide) {
            // E.g. at width 270, button 0 starts at left and button 1 at left + 135, both on the
            // panel's bottom edge.
            rect = Rect(left + width / 2 * static_cast<float>(i), bottom, width / 2, buttonHeight);
        } else {
            // Index 0 takes the top row of the button block and each later index sits one row
            // lower.
            rect = Rect(left, bottom + buttonsHeight - buttonHeight * static_cast<float>(i + 1), width, buttonHeight);
        }
        _buttonRects.push_back(rect);
        LayerColor* back = LayerColor::create(kPanelColor, rect.size.width, rect.size.height);
        back->setPosition(rect.origin);
        addChild(back);
        _buttonBacks.push_back(back);
        // Each button gets a rule along its top edge, at least 1 unit thick.
        LayerColor* separator = LayerColor::create(kSeparatorColor, rect.size.width, line);
        separator->setPosition(Vec2(rect.origin.x, rect.getMaxY() - line));
        addChild(separator);
        // The divider is the left edge of the right-hand button.
        if (sideBySide && i == 1) {
            LayerColor* divider = LayerColor::create(kSeparatorColor, line, rect.size.height);
            divider->setPosition(rect.origin);
            addChild(divider);
        }
        if (Label* label = text(_buttons[i], kButtonSize, kButtonTextColor, 0)) {
            const float fit = rect.size.width - 2 * pad;
            // A label wider than its button less padding is scaled down to fit; labels are never
            // enlarged.
            if (label->getContentSize().width > fit && fit > 0) {
                label->setScale(fit / label->getContentSize().width);
            }
            label->setPosition(Vec2(rect.getMidX(), rect.getMidY()));
            addChild(label);
        }
    }
    return height;
}

AlertOverlay::~AlertOverlay() {
    // Releases the listeners and the dispatcher, in case dismiss was never called.
    stopListening();
}

void AlertOverlay::listen(EventDispatcher* dispatcher, int priority) {
    // Calling listen again drops the earlier registration instead of adding a second one.
    stopListening();
    if (!dispatcher) {
        return;
    }
    _dispatcher = dispatcher;
    // Held so stopListening can still unregister after the director changes.
    _dispatcher->retain();

    auto keys = EventListenerKeyboard::create();
    keys->onKeyPressed = [this](EventKeyboard::KeyCode code, Event* event) {
        // Every key press is stopped here. Only Back and Return act; other keys are simply
        // swallowed.
        event->stopPropagation();
        // Remembered so the matching release is swallowed too, while releases of keys pressed
        // before the alert pass through.
        _keysTaken.insert(static_cast<int>(code));
        if (code == EventKeyboard::KeyCode::KEY_BACK) {
            choose(escapeButton(_buttons.size(), _hasCancelButton));
        } else if (code == EventKeyboard::KeyCode::KEY_RETURN) {
            choose(returnButton(_buttons.size(), _hasCancelButton));
        }
    };
    keys->onKeyReleased = [this](EventKeyboard::KeyCode code, Event* event) {
        if (_keysTaken.erase(static_cast<int>(code)) > 0) {
            event->stopPropagation();
        }
    };

    // Every touch is the alert's while it is up: the game behind gets none.
    auto touches = EventListenerTouchOneByOne::create();
    touches->setSwallowTouches(true);
    touches->onTouchBegan = [this](Touch* touch, Event*) {
        press(buttonAt(touch->getLocation()));
        // Claims every touch, even off the buttons; buttonAt gives -1 there and nothing is
        // highlighted.
        return true;
    };
    touches->onTouchMoved = [this](Touch* touch, Event*) {
        // A finger that slides off its button lets it go.
        if (_pressed >= 0 && buttonAt(touch->getLocation()) != _pressed) {
            press(-1);
        }
    };
    touches->onTouchEnded = [this](Touch* touch, Event*) {
        const int pressed = _pressed;
        press(-1);
        // A button is chosen only when the finger lifts over the same button it went down on.
        if (pressed >= 0 && buttonAt(touch->getLocation()) == pressed) {
            choose(pressed);
        }
    };
    touches->onTouchCancelled = [this](Touch*, Event*) { press(-1); };

    // The mouse's own events stop here too (its primary button came as a touch).
    auto mouse = EventListenerMouse::create();
    auto stop = [](Event* event) { event->stopPropagation(); };
    mouse->onMouseDown = stop;
    mouse->onMouseUp = stop;
    mouse->onMouseMove = stop;
    mouse->onMouseScroll = stop;

    for (EventListener* listener : std::initializer_list<EventListener*>{keys, touches, mouse}) {
        // Each listener is retained in _listeners so stopListening can remove and release exactly
        // these.
        listener->retain();
        _listeners.push_back(listener);
        _dispatcher->addEventListenerWithFixedPriority(listener, priority);
    }
}

void AlertOverlay::stopListening() {
    std::vector<EventListener*> listeners;
    // The list is emptied before any removal or release runs, so a nested call finds nothing left
    // to release.
    listeners.swap(_listeners);
    for (EventListener* listener : listeners) {
        if (_dispatcher) {
            _dispatcher->removeEventListener(listener);
        }
        listener->release();
    }
    if (_dispatcher) {
        _dispatcher->release();
        _dispatcher = nullptr;
    }
    _keysTaken.clear();
}

int AlertOverlay::buttonAt(const Vec2& point) const {
    // The first rectangle holding the point wins; the layout never overlaps buttons.
    for (size_t i = 0; i < _buttonRects.size(); ++i) {
        if (_buttonRects[i].containsPoint(point)) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

void AlertOverlay::press(int button) {
    // Once a button is chosen, highlights stay as they are.
    if (_chosen) {
        return;
    }
    _pressed = button;
    for (size_t i = 0; i < _buttonBacks.size(); ++i) {
        _buttonBacks[i]->setColor(static_cast<int>(i) == button ? Color3B(kPressedColor.r, kPressedColor.g,
                                                                          kPressedColor.b)
                                                                : Color3B(kPanelColor.r, kPanelColor.g, kPanelColor.b));
    }
}

void AlertOverlay::choose(int button) {
    // -1 and out-of-range indices are ignored, and so is every choice after the first.
    if (_chosen || button < 0 || button >= static_cast<int>(_buttons.size())) {
        return;
    }
    _chosen = true;
    // Hidden but still an overlay whose listeners swallow input until dismiss is called.
    setVisible(false);
    // A copy: the callback may release this overlay.
    ChooseCallback onChoose = _onChoose;
    if (onChoose) {
        onChoose(button);
    }
}

} // namespace kiln::extra
