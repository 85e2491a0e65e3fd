#include "actions/Place.h"

#include <new>

#include "scene/Node.h"

namespace kiln {

Place* Place::create(const Vec2& position) {
    auto* action = new (std::nothrow) Place();
    if (action && action->initWithPosition(position)) {
        action->autorelease();
        return action;
    }
    delete action;
    return nullptr;
}

bool Place::initWithPosition(const Vec2& position) {
    _position = position;
    return true;
}

void Place::update(float) {
    if (_target) {
        _target->setPosition(_position);
    }
}

Place* Place::clone() const { return create(_position); }

}  // namespace kiln
