/*
 * Builds instant actions that set a sprite's x flip to a stored flag on update; clone keeps the
 * flag and reverse builds an action with the opposite one.
 */
#include "actions/FlipX.h"

#include <new>

#include "core/CreateAutoreleased.h"
#include "scene/Sprite.h"

namespace kiln {

FlipX* FlipX::create(bool flip) {
    return createAutoreleased(new (std::nothrow) FlipX(),
                              [&](FlipX* action) { return action->initWithFlipX(flip); });
}

bool FlipX::initWithFlipX(bool flip) {
    _flipX = flip;
    return true;
}

void FlipX::update(float) {
    // The cast yields null for a null target as well as for non-sprite nodes, so both are left
    // untouched.
    if (auto* sprite = dynamic_cast<Sprite*>(_target)) {
        sprite->setFlippedX(_flipX);
    }
}

FlipX* FlipX::clone() const { return create(_flipX); }

FlipX* FlipX::reverse() const { return create(!_flipX); }

}  // namespace kiln
