/*
 * Tracks which widget has focus and moves focus on D-pad key releases. One static pointer names
 * the focused widget, and one static controller, made by enableDpadNavigation, listens to the
 * keyboard and asks the widget it last reached for its neighbour in the pressed direction. A focus
 * change passes through dispatchFocusEvent, which calls each side's onFocusChanged callback and
 * then broadcasts an EventFocus to the scene's dispatcher. onFocusChange is what flips the flags
 * of both widgets.
 */
#include <new>

#include "core/EventFocus.h"
#include "core/EventKeyboard.h"
#include "core/EventListenerKeyboard.h"
#include "scene/EventDispatcher.h"
#include "scene/SceneServices.h"
#include "ui/Layout.h"
#include "ui/Widget.h"

namespace kiln::ui {

Widget* Widget::_focusedWidget = nullptr;
Widget::FocusNavigationController* Widget::_focusNavigationController = nullptr;

// Only a true value updates the shared pointer; passing false clears this widget's flag but leaves
// _focusedWidget pointing at it.
void Widget::setFocused(bool focus) {
    _focused = focus;
    if (focus) {
        _focusedWidget = this;
        if (_focusNavigationController) {
            _focusNavigationController->setFirstFocsuedWidget(this);
        }
    }
}

Widget* Widget::getCurrentFocusedWidget() { return _focusedWidget; }

void Widget::requestFocus() {
    // Asking for focus again on the widget that already has it sends no callbacks and no event.
    if (this == _focusedWidget) {
        return;
    }
    dispatchFocusEvent(_focusedWidget, this);
}

void Widget::dispatchFocusEvent(Widget* widgetLoseFocus, Widget* widgetGetFocus) {
    // A loser that no longer holds focus is replaced by the widget recorded as focused, so the
    // callbacks and the event name the real previous owner; a null loser stays null.
    if (widgetLoseFocus && !widgetLoseFocus->isFocused()) {
        widgetLoseFocus = _focusedWidget;
    }
    // After that replacement the two may coincide, and then nothing is sent.
    if (widgetGetFocus == widgetLoseFocus) {
        return;
    }
    // The gaining widget hears first, then the losing one; both callbacks get the same pair of
    // arguments.
    if (widgetGetFocus && widgetGetFocus->onFocusChanged) {
        widgetGetFocus->onFocusChanged(widgetLoseFocus, widgetGetFocus);
    }
    if (widgetLoseFocus && widgetLoseFocus->onFocusChanged) {
        widgetLoseFocus->onFocusChanged(widgetLoseFocus, widgetGetFocus);
    }
    // The event goes out only when the scene has a dispatcher; the callbacks above run either way.
    if (EventDispatcher* dispatcher = SceneServices::get()->getEventDispatcher()) {
        EventFocus event(widgetLoseFocus, widgetGetFocus);
        dispatcher->dispatchEvent(&event);
    }
}

void Widget::onFocusChange(Widget* widgetLostFocus, Widget* widgetGetFocus) {
    // The loser's flag is cleared directly rather than through setFocused, so the shared pointer
    // is left for the gainer's setFocused(true) to overwrite.
    if (widgetLostFocus) {
        widgetLostFocus->_focused = false;
    }
    if (widgetGetFocus) {
        widgetGetFocus->setFocused(true);
    }
}

Widget* Widget::findNextFocusedWidget(FocusDirection direction, Widget* current) {
    // A widget's own hook wins: a non-null answer becomes the new focus at once and the layout
    // search is skipped; a null answer falls through to that search.
    if (onNextFocusedWidget) {
        if (Widget* next = onNextFocusedWidget(direction)) {
            dispatchFocusEvent(this, next);
            return next;
        }
    }
    auto* currentLayout = dynamic_cast<Layout*>(current);
    // Only a focused widget or a layout takes part in the search: the parent layout is asked
    // first, then the current layout itself; otherwise focus stays on current.
    if (isFocused() || currentLayout) {
        if (auto* parentLayout = dynamic_cast<Layout*>(_parent)) {
            return parentLayout->findNextFocusedWidget(direction, current);
        }
        if (currentLayout) {
            return currentLayout->findNextFocusedWidget(direction, current);
        }
        return current;
    }
    return current;
}

void Widget::enableDpadNavigation(bool enable) {
    if (enable) {
        if (!_focusNavigationController) {
            // With nothrow new a failed allocation gives null instead of throwing, so navigation
            // simply stays off.
            _focusNavigationController = new (std::nothrow) FocusNavigationController();
            if (!_focusNavigationController) {
                return;
            }
            // A widget focused before navigation was turned on becomes the starting point, so the
            // first D-pad press has somewhere to move from.
            if (_focusedWidget) {
                _focusNavigationController->setFirstFocsuedWidget(_focusedWidget);
            }
        }
        _focusNavigationController->enableFocusNavigation(true);
    } else {
        // Deleting the controller also takes its keyboard listener off the dispatcher through the
        // destructor.
        delete _focusNavigationController;
        _focusNavigationController = nullptr;
    }
}

Widget::FocusNavigationController::~FocusNavigationController() { removeKeyboardEventListener(); }

void Widget::FocusNavigationController::enableFocusNavigation(bool flag) {
    if (_enableFocusNavigation == flag) {
        return;
    }
    _enableFocusNavigation = flag;
    if (flag) {
        addKeyboardEventListener();
    } else {
        removeKeyboardEventListener();
    }
}

void Widget::FocusNavigationController::onKeypadKeyPressed(int keyCode, Event*) {
    // Presses are ignored until some widget has been focused, because the search needs a starting
    // widget.
    if (!_enableFocusNavigation || !_firstFocusedWidget) {
        return;
    }
    FocusDirection direction;
    switch (static_cast<EventKeyboard::KeyCode>(keyCode)) {
    case EventKeyboard::KeyCode::KEY_DPAD_LEFT:
        direction = FocusDirection::LEFT;
        break;
    case EventKeyboard::KeyCode::KEY_DPAD_RIGHT:
        direction = FocusDirection::RIGHT;
        break;
    case EventKeyboard::KeyCode::KEY_DPAD_UP:
        direction = FocusDirection::UP;
        break;
    case EventKeyboard::KeyCode::KEY_DPAD_DOWN:
        direction = FocusDirection::DOWN;
        break;
    // Any key other than the four D-pad arrows changes nothing.
    default:
        return;
    }
    // The answer becomes the next starting point, so repeated presses walk from widget to widget.
    _firstFocusedWidget = _firstFocusedWidget->findNextFocusedWidget(direction, _firstFocusedWidget);
}

void Widget::FocusNavigationController::addKeyboardEventListener() {
    if (_keyboardListener) {
        return;
    }
    EventDispatcher* dispatcher = SceneServices::get()->getEventDispatcher();
    if (!dispatcher) {
        return;
    }
    _keyboardListener = EventListenerKeyboard::create();
    if (!_keyboardListener) {
        return;
    }
    // This retain is paired with the release in removeKeyboardEventListener.
    _keyboardListener->retain();
    // Navigation reacts on key release, not on press; the lambda captures this, which is why the
    // destructor removes the listener before the controller goes away.
    _keyboardListener->onKeyReleased = [this](EventKeyboard::KeyCode code, Event* event) {
        onKeypadKeyPressed(static_cast<int>(code), event);
    };
    dispatcher->addEventListenerWithFixedPriority(_keyboardListener, _keyboardEventPriority);
}

void Widget::FocusNavigationController::removeKeyboardEventListener() {
    if (!_keyboardListener) {
        return;
    }
    // The dispatcher is looked up through peek and skipped when absent, yet the listener is still
    // released and the pointer cleared either way.
    if (SceneServices* director = SceneServices::peek()) {
        if (EventDispatcher* dispatcher = director->getEventDispatcher()) {
            dispatcher->removeEventListener(_keyboardListener);
        }
    }
    _keyboardListener->release();
    _keyboardListener = nullptr;
}

} // namespace kiln::ui
