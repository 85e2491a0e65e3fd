/*
 * Gives a component its owner's per-frame update. Entering schedules the owner's update, while
 * update and onExit do nothing here.
 */
#include "editor-support/studio-files/scene/ComController.h"

#include <new>

#include "core/CreateAutoreleased.h"
#include "scene/Node.h"

namespace kilnstudio {

ComController::ComController() { _name = "CCComController"; }

ComController::~ComController() = default;

ComController* ComController::create() {
    return kiln::createAutoreleased(new (std::nothrow) ComController(), &ComController::init);
}

kiln::Ref* ComController::createInstance() { return create(); }

bool ComController::init() { return true; }

void ComController::onEnter() {
    // A component entered without an owner schedules nothing.
    if (_owner) {
        _owner->scheduleUpdate();
    }
}

void ComController::onExit() {}

void ComController::update(float) {}

bool ComController::isEnabled() const { return _enabled; }

void ComController::setEnabled(bool enabled) { _enabled = enabled; }

} // namespace kilnstudio
