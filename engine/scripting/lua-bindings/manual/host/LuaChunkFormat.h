#pragma once

#include <cstddef>
#include <string>

struct lua_State;

namespace kiln {

// Precompiled chunks ship in one layout on every device: Lua 5.1's format with
// every size field stored in 4 bytes (the header declares a 4-byte size_t).
// The VM here reads and writes its native layout, so chunks are converted on
// the way in and out.
namespace LuaChunkFormat {

constexpr size_t kHeaderSize = 12;

// The 12 header bytes of the portable layout.
void header(unsigned char out[kHeaderSize]);

// Answers 0 to go on; any other answer stops the dump and is returned by dump().
using Writer = int (*)(lua_State* L, const void* bytes, size_t size, void* userData);

// Writes the Lua function on top of the stack in the portable layout, one block
// per field. The source name is never written; strip drops the debug counts.
int dump(lua_State* L, Writer writer, void* userData, bool strip);

// Convenience: the whole portable chunk of the function on top of the stack.
bool dumpToString(lua_State* L, bool strip, std::string* out);

// Loads a chunk (text or precompiled) like luaL_loadbuffer. A precompiled chunk
// must be in the portable layout; malformed ones fail with status LUA_ERRSYNTAX
// and "<name>: <reason> in precompiled chunk" on the stack.
int load(lua_State* L, const char* bytes, size_t size, const char* chunkName);

// Replaces string.dump, loadstring, load, loadfile and dofile of the state so
// that scripts read and write the portable layout too.
void install(lua_State* L);

} // namespace LuaChunkFormat
} // namespace kiln
