#pragma once

namespace dragonBones {

// Scripts may hold runtime objects (armatures, bones, slots, animations,
// animation states, clocks, factories). Each of them reports here when it is
// deleted or goes back to a pool, so that the script side can cut its
// reference instead of reaching freed or reused memory.
using ObjectGoneListener = void (*)(const void* object);

void setObjectGoneListener(ObjectGoneListener listener);
void objectGone(const void* object);

} // namespace dragonBones
