/*
 * Builds instant actions that set a sprite's y flip to a stored flag on update; clone keeps the
 * flag and reverse builds an action with the opposite one.
 */
#include "actions/FlipY.h"

#include <new>

#include "core/CreateAutoreleased.h"
#include "scene/Sprite.h"

namespace kiln {

FlipY* FlipY::create(bool flip) {
    return createAutoreleased(new (std::nothrow) FlipY(),
                              [&](FlipY* action) { return action->initWithFlipY(flip); });
}

bool FlipY::initWithFlipY(bool flip) {
    _flipY = flip;
    return true;
}

void FlipY::update(float) {
    // The cast yields null for a null target as well as for non-sprite nodes, so both are left
    // untouched.
    if (auto* sprite = dynamic_cast<Sprite*>(_target)) {
        sprite->setFlippedY(_flipY);
    }
}

FlipY* FlipY::clone() const { return create(_flipY); }

FlipY* FlipY::reverse() const { return create(!_flipY); }

}  // namespace kiln
