#include "core/EventAcceleration.h"

namespace kiln {

EventAcceleration::EventAcceleration(const Acceleration& acc) : Event(Type::ACCELERATION), _acc(acc) {
    // The copy is not the sample scripts may hold: were it to keep that
    // sample's script identity, its destruction would drop the script's handle
    // to the original.
    _acc._luaID = 0;
    _acc._scriptObject = nullptr;
}

} // namespace kiln
