#pragma once

#include <cstdint>

#include "core/Event.h"
#include "core/math/Vec2.h"

namespace kiln {

// A mouse action in view coordinates (points from the top-left corner).
class EventMouse : public Event {
public:
    enum class MouseEventType : int32_t {
        MOUSE_NONE = 0,
        MOUSE_DOWN = 1,
        MOUSE_UP = 2,
        MOUSE_MOVE = 3,
        MOUSE_SCROLL = 4,
    };

    explicit EventMouse(MouseEventType mouseEventCode);

    // The first call also captures the start point; the previous point keeps
    // its zero value until a second call.
    void setCursorPosition(float x, float y);
    float getCursorX() const { return _x; }
    float getCursorY() const { return _y; }

    void setScrollData(float scrollX, float scrollY) {
        _scrollX = scrollX;
        _scrollY = scrollY;
    }
    float getScrollX() const { return _scrollX; }
    float getScrollY() const { return _scrollY; }

    void setMouseButton(int button) { _mouseButton = button; }
    int getMouseButton() const { return _mouseButton; }

    MouseEventType getMouseEventType() const { return _mouseEventType; }

    // GL coordinates, converted through the director on each call.
    Vec2 getLocation() const;
    Vec2 getPreviousLocation() const;
    Vec2 getStartLocation() const;
    Vec2 getDelta() const;

    Vec2 getLocationInView() const { return _point; }
    Vec2 getPreviousLocationInView() const { return _prevPoint; }
    Vec2 getStartLocationInView() const { return _startPoint; }

private:
    MouseEventType _mouseEventType;
    int _mouseButton = -1;
    float _x = 0.0f;
    float _y = 0.0f;
    float _scrollX = 0.0f;
    float _scrollY = 0.0f;
    bool _startPointCaptured = false;
    Vec2 _startPoint;
    Vec2 _point;
    Vec2 _prevPoint;
};

} // namespace kiln
