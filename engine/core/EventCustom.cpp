/*
 * Builds a CUSTOM event; its name is the listener id it is later dispatched under.
 */
#include "core/EventCustom.h"

namespace kiln {

EventCustom::EventCustom(const std::string& eventName) : Event(Type::CUSTOM), _eventName(eventName) {}

} // namespace kiln
