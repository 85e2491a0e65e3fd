/*
 * Holds the one installed listener and passes each non-null gone object to it; without a listener,
 * nothing happens.
 */
#include "physics/PhysicsObjectWatch.h"

namespace kiln {

namespace {
PhysicsObjectGoneFunc s_listener = nullptr;
} // namespace

void setPhysicsObjectGoneListener(PhysicsObjectGoneFunc listener) { s_listener = listener; }

void physicsObjectGone(void* object) {
    if (s_listener && object) {
        s_listener(object);
    }
}

} // namespace kiln
