#pragma once

namespace kiln {

// Worlds and joints are not reference counted, so nothing else tells the
// holders of handles to them (the script bindings' userdata) that one is
// gone. One listener, installed by whoever hands such handles out, hears
// each world and joint go: when it is deleted, and a joint already when it
// is destroyed but must wait for the library to let go of it.
using PhysicsObjectGoneFunc = void (*)(void* object);

// Replaces the listener (null removes it).
void setPhysicsObjectGoneListener(PhysicsObjectGoneFunc listener);
void physicsObjectGone(void* object);

} // namespace kiln
