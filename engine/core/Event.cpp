/*
 * Sets the event type; the stopped flag, current target and result keep their in-class defaults.
 */
#include "core/Event.h"

namespace kiln {

Event::Event(Type type) : _type(type) {}

Event::~Event() = default;

} // namespace kiln
