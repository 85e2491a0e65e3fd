#pragma once

#include <new>

#include "core/CreateAutoreleased.h"
#include "director/TransitionSceneOriented.h"

namespace kiln {

// The axis a flip turns the scenes about.
enum class FlipAxis { HORIZONTAL, VERTICAL, DIAGONAL };

// One flip of the family: the out scene turns edge-on about the axis, then the
// in scene turns into view (runFlip); the zoom flips also shrink the one and
// grow the other. `create` without an orientation takes the one that turns
// both scenes forwards: RIGHT_OVER, or UP_OVER about the vertical axis.
template <class Self, FlipAxis Axis, bool Zoom>
class TransitionFlipAbout : public TransitionSceneOriented {
public:
    static constexpr Orientation kForward =
        Axis == FlipAxis::VERTICAL ? Orientation::UP_OVER : Orientation::RIGHT_OVER;

    static Self* create(float t, Scene* scene, Orientation orientation) {
        return createAutoreleased(new (std::nothrow) Self(), [&](Self* transition) {
            return transition->initWithDuration(t, scene, orientation);
        });
    }
    static Self* create(float t, Scene* scene) { return create(t, scene, kForward); }

    void onEnter() override {
        TransitionSceneOriented::onEnter();
        // The axis tilts the cameras' orbits: flat, upright, or 45 degrees
        // either way for the two halves.
        switch (Axis) {
        case FlipAxis::HORIZONTAL:
            runFlip(kForward, 0.0f, 0.0f, Zoom);
            break;
        case FlipAxis::VERTICAL:
            runFlip(kForward, 90.0f, 90.0f, Zoom);
            break;
        case FlipAxis::DIAGONAL:
            runFlip(kForward, -45.0f, 45.0f, Zoom);
            break;
        }
    }

protected:
    TransitionFlipAbout() = default;
};

class TransitionFlipX : public TransitionFlipAbout<TransitionFlipX, FlipAxis::HORIZONTAL, false> {
protected:
    friend TransitionFlipAbout;
    TransitionFlipX() = default;
};

class TransitionFlipY : public TransitionFlipAbout<TransitionFlipY, FlipAxis::VERTICAL, false> {
protected:
    friend TransitionFlipAbout;
    TransitionFlipY() = default;
};

class TransitionFlipAngular
    : public TransitionFlipAbout<TransitionFlipAngular, FlipAxis::DIAGONAL, false> {
protected:
    friend TransitionFlipAbout;
    TransitionFlipAngular() = default;
};

class TransitionZoomFlipX
    : public TransitionFlipAbout<TransitionZoomFlipX, FlipAxis::HORIZONTAL, true> {
protected:
    friend TransitionFlipAbout;
    TransitionZoomFlipX() = default;
};

class TransitionZoomFlipY
    : public TransitionFlipAbout<TransitionZoomFlipY, FlipAxis::VERTICAL, true> {
protected:
    friend TransitionFlipAbout;
    TransitionZoomFlipY() = default;
};

class TransitionZoomFlipAngular
    : public TransitionFlipAbout<TransitionZoomFlipAngular, FlipAxis::DIAGONAL, true> {
protected:
    friend TransitionFlipAbout;
    TransitionZoomFlipAngular() = default;
};

}  // namespace kiln
