#include "extra/ExtrasTestHooks.h"

extern "C" {
#include <lua.h>
}

namespace kiln::test {

ExtrasTestHooks::ExtrasTestHooks(lua_State*, const std::string&) {}

ExtrasTestHooks::~ExtrasTestHooks() = default;

} // namespace kiln::test
