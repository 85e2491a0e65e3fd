/*
 * Keeps one listener, replaced by each set call, and passes it every non-null object reported;
 * with no listener set, reports are dropped.
 */
#include "editor-support/dragonbones/core/ObjectLifetime.h"

namespace dragonBones {

namespace {
ObjectGoneListener s_listener = nullptr;
}

void setObjectGoneListener(ObjectGoneListener listener) { s_listener = listener; }

void objectGone(const void* object) {
    if (s_listener && object) {
        s_listener(object);
    }
}

} // namespace dragonBones
