#include "core/CoreServices.h"

namespace kiln {

namespace {

CoreServices* s_current = nullptr;
CoreServices* (*s_factory)() = nullptr;

} // namespace

CoreServices* CoreServices::get() {
    if (!s_current && s_factory) {
        s_factory();
    }
    return s_current;
}

CoreServices* CoreServices::peek() { return s_current; }

void CoreServices::setCurrent(CoreServices* services) { s_current = services; }

void CoreServices::setFactory(CoreServices* (*factory)()) { s_factory = factory; }

} // namespace kiln
