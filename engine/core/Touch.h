#pragma once

#include <cstdint>

#include "core/Ref.h"
#include "core/math/Vec2.h"

namespace kiln {

// One finger for the length of its gesture, in view coordinates (points from
// the top-left corner, y growing downwards).
class Touch : public Ref {
public:
    // The kind of touch listener a layer creates for itself.
    enum class DispatchMode : int32_t {
        ALL_AT_ONCE = 0,
        ONE_BY_ONE = 1,
    };

    Touch();

    // The first call sets start, current and previous points alike, so the
    // first delta is zero.
    void setTouchInfo(int id, float x, float y);
    int getID() const { return _id; }

    // GL coordinates, converted through the director on each call.
    Vec2 getLocation() const;
    Vec2 getPreviousLocation() const;
    Vec2 getStartLocation() const;
    Vec2 getDelta() const;

    Vec2 getLocationInView() const { return _point; }
    Vec2 getPreviousLocationInView() const { return _prevPoint; }
    Vec2 getStartLocationInView() const { return _startPoint; }

private:
    int _id = 0;
    bool _startPointCaptured = false;
    Vec2 _startPoint;
    Vec2 _point;
    Vec2 _prevPoint;
};

} // namespace kiln
