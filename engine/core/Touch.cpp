#include "core/Touch.h"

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

Touch::Touch() = default;

void Touch::setTouchInfo(int id, float x, float y) {
    _id = id;
    _prevPoint = _point;
    _point.x = x;
    _point.y = y;
    if (!_startPointCaptured) {
        _startPoint = _point;
        _prevPoint = _point;
        _startPointCaptured = true;
    }
}

Vec2 Touch::getLocation() const { return viewToGL(_point); }

Vec2 Touch::getPreviousLocation() const { return viewToGL(_prevPoint); }

Vec2 Touch::getStartLocation() const { return viewToGL(_startPoint); }

Vec2 Touch::getDelta() const { return getLocation() - getPreviousLocation(); }

} // namespace kiln
