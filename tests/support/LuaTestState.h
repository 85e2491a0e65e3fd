#pragma once

#include <string>
#include <vector>

extern "C" {
#include <lua.h>
}

namespace kiln::test {

// Registers minimal script classes ("cc.Ref", "cc.Node", "cc.Sprite") on a
// state so that object pushes can be tested before the generated bindings.
void registerTestLuaTypes(lua_State* L);

// Runs a chunk and fails the current test with the Lua error when it does not run.
void runLua(lua_State* L, const std::string& code);

// Captures the engine's log lines while alive.
class LogCapture {
public:
    LogCapture();
    ~LogCapture();
    const std::vector<std::string>& lines() const { return _lines; }

private:
    static void forward(const char* line, void* self);
    std::vector<std::string> _lines;
};

} // namespace kiln::test
