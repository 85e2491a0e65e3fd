/*
 * An instant action that sets its target to a fixed position.
 */
#include "actions/Place.h"

#include <new>

#include "core/CreateAutoreleased.h"
#include "scene/Node.h"

namespace kiln {

Place* Place::create(const Vec2& position) {
    return createAutoreleased(new (std::nothrow) Place(),
                              [&](Place* action) { return action->initWithPosition(position); });
}

bool Place::initWithPosition(const Vec2& position) {
    _position = position;
    return true;
}

// Does nothing without a target. The progress is ignored, so each call writes the same position.
void Place::update(float) {
    if (_target) {
        _target->setPosition(_position);
    }
}

Place* Place::clone() const { return create(_position); }

}  // namespace kiln
