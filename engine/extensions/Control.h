/*
 * Declares the Control base: event bits, states, the member-function Handler type, the enable,
 * select and highlight flags, the touch hooks and the dispatch table of target-action pairs. The
 * free operator| combines EventType bits into the masks that the plural add, remove and send
 * methods split apart. The macro at the end turns a member function into a Handler.
 */
#pragma once

#include <unordered_map>

#include "core/Vector.h"
#include "scene/Layer.h"

namespace kiln {
class EventListenerTouchOneByOne;
class Touch;
class Event;
}

namespace kiln::extension {

class Invocation;

// Base of the extension controls: enabled, selected and highlighted flags, a
// swallowing touch listener feeding the virtual touch handlers, and dispatch
// of control events (one bit each) to target-action pairs and scripts.
class Control : public Layer {
public:
    // One bit per event, so that a mask can carry several of them; there are nine values.
    enum class EventType {
        TOUCH_DOWN = 1 << 0,
        DRAG_INSIDE = 1 << 1,
        DRAG_OUTSIDE = 1 << 2,
        DRAG_ENTER = 1 << 3,
        DRAG_EXIT = 1 << 4,
        TOUCH_UP_INSIDE = 1 << 5,
        TOUCH_UP_OUTSIDE = 1 << 6,
        TOUCH_CANCEL = 1 << 7,
        VALUE_CHANGED = 1 << 8,
    };
    // Used as single values, not combined: ControlButton keys its per-state tables by them.
    enum class State { NORMAL = 1, HIGHLIGHTED = 1 << 1, DISABLED = 1 << 2 };
    using Handler = void (Ref::*)(Ref*, EventType);

    // The loops test bits 1 << i for i below this number, so it has to match the number of
    // EventType values.
    static constexpr int kControlEventTotalNumber = 9;

    static Control* create();

    bool init() override;
    void cleanup() override;

    virtual void setEnabled(bool enabled);
    virtual bool isEnabled() const { return _enabled; }
    virtual void setSelected(bool selected);
    virtual bool isSelected() const { return _selected; }
    virtual void setHighlighted(bool highlighted);
    virtual bool isHighlighted() const { return _highlighted; }
    bool hasVisibleParents() const;
    // Hook for relayout after a state change; empty in the base.
    virtual void needsLayout() {}

    virtual void sendActionsForControlEvents(EventType controlEvents);
    virtual void addTargetWithActionForControlEvents(Ref* target, Handler action, EventType controlEvents);
    virtual void removeTargetWithActionForControlEvents(Ref* target, Handler action,
                                                        EventType controlEvents);
    virtual Vec2 getTouchLocation(Touch* touch);
    virtual bool isTouchInside(Touch* touch);
    virtual State getState() const { return _state; }

    void setOpacityModifyRGB(bool value) override;
    bool isOpacityModifyRGB() const override { return _isOpacityModifyRGB; }

    // The defaults refuse every touch, so a plain Control lets touches go to other listeners.
    bool onTouchBegan(Touch* touch, Event* event) override { return false; }
    void onTouchMoved(Touch* touch, Event* event) override {}
    void onTouchEnded(Touch* touch, Event* event) override {}
    void onTouchCancelled(Touch* touch, Event* event) override {}

    // The pairs registered for one event bit (tests and tools).
    const Vector<Invocation*>& invocationsFor(EventType event) { return dispatchListforControlEvent(event); }

protected:
    Control();
    ~Control() override;

    // Not const: it creates the list for a bit that has none yet.
    Vector<Invocation*>& dispatchListforControlEvent(EventType controlEvent);
    void addTargetWithActionForControlEvent(Ref* target, Handler action, EventType controlEvent);
    // Pairs whose target owns this control: they do not retain it.
    void addOwnerActionForControlEvents(Ref* owner, Handler action, EventType controlEvents);
    friend class ControlColourPicker;
    void removeTargetWithActionForControlEvent(Ref* target, Handler action, EventType controlEvent);

    bool _enabled = false;
    bool _selected = false;
    bool _highlighted = false;
    // Raw pointers owned by the control and deleted in its destructor.
    std::unordered_map<int, Vector<Invocation*>*> _dispatchTable;
    bool _isOpacityModifyRGB = false;
    State _state = State::NORMAL;
    EventListenerTouchOneByOne* _controlTouchListener = nullptr;
};

// Builds masks such as TOUCH_DOWN | TOUCH_UP_INSIDE for the plural methods.
inline Control::EventType operator|(Control::EventType a, Control::EventType b) {
    return static_cast<Control::EventType>(static_cast<int>(a) | static_cast<int>(b));
}

} // namespace kiln::extension

// Turns a member function taking (Ref*, Control::EventType) into a Handler.
#define KILN_CONTROL_SELECTOR(_SELECTOR) static_cast<kiln::extension::Control::Handler>(&_SELECTOR)
