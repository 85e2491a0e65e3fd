#include "actions/FlipY.h"

#include <new>

#include "scene/Sprite.h"

namespace kiln {

FlipY* FlipY::create(bool flip) {
    auto* action = new (std::nothrow) FlipY();
    if (action && action->initWithFlipY(flip)) {
        action->autorelease();
        return action;
    }
    delete action;
    return nullptr;
}

bool FlipY::initWithFlipY(bool flip) {
    _flipY = flip;
    return true;
}

void FlipY::update(float) {
    if (auto* sprite = dynamic_cast<Sprite*>(_target)) {
        sprite->setFlippedY(_flipY);
    }
}

FlipY* FlipY::clone() const { return create(_flipY); }

FlipY* FlipY::reverse() const { return create(!_flipY); }

}  // namespace kiln
