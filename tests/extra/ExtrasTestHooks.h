#pragma once

#include <string>

struct lua_State;

namespace kiln::test {

// What the extras' Lua tests reach through kiln_test besides frames: the
// servers they talk to and the in-house platform layers they drive. Alive for
// one script; everything it started is stopped and reset when it goes.
class ExtrasTestHooks {
public:
    ExtrasTestHooks(lua_State* L, const std::string& tmpDir);
    ~ExtrasTestHooks();
    ExtrasTestHooks(const ExtrasTestHooks&) = delete;
    ExtrasTestHooks& operator=(const ExtrasTestHooks&) = delete;
};

} // namespace kiln::test
