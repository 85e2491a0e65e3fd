#include "core/EventMouse.h"

#include "core/CoreServices.h"

namespace kiln {

namespace {

// Without a director there is no view to convert through (tools and tests
// run without one); the view point is the best answer then.
Vec2 viewToGL(const Vec2& point) {
    CoreServices* services = CoreServices::get();
    return services ? services->convertViewPointToGL(point) : point;
}

} // namespace

EventMouse::EventMouse(MouseEventType mouseEventCode)
    : Event(Type::MOUSE), _mouseEventType(mouseEventCode) {}

void EventMouse::setCursorPosition(float x, float y) {
    _x = x;
    _y = y;
    _prevPoint = _point;
    _point.x = x;
    _point.y = y;
    if (!_startPointCaptured) {
        _startPoint = _point;
        _startPointCaptured = true;
    }
}

Vec2 EventMouse::getLocation() const { return viewToGL(_point); }

Vec2 EventMouse::getPreviousLocation() const { return viewToGL(_prevPoint); }

Vec2 EventMouse::getStartLocation() const { return viewToGL(_startPoint); }

Vec2 EventMouse::getDelta() const { return getLocation() - getPreviousLocation(); }

} // namespace kiln
