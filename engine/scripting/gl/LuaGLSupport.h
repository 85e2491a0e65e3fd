#pragma once

#include <GLES2/gl2.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

extern "C" {
#include <lua.h>
}
#include <tolua++.h>

// Shared by the "gl" module's functions: argument tests and readers, the
// reading of array arguments, and the checks that keep a script's lengths,
// counts and offsets within the memory GL is given.
//
// Lua raises errors with longjmp: a function raises only once every local
// with a destructor is gone (its work sits in a nested scope or lambda).
namespace kiln::luagl {

// Arrays a script may hand over: at most this many elements (64 MB of floats).
constexpr long kMaxElements = 1L << 24;

// Numbers as the GL parameters take them: truncated toward zero; negative
// (and not-a-number) values give 0 as unsigned, values beyond the type clamp.
GLuint toUnsigned(lua_State* L, int index);
GLint toInt(lua_State* L, int index);
GLfloat toFloat(lua_State* L, int index);

// Tests the arguments from position 1 in order, one letter a value: 'n'
// number, 's' string, 't' table, 'b' boolean, 'T' table or nothing; then
// that nothing follows. False with `err` filled at the first failure.
bool testArgs(lua_State* L, const char* kinds, tolua_Error* err);

// Raises the tolua++ error of a failed argument test with the literal
// "#ferror in function 'F'."; returns 0 for the caller to return.
int raiseTestError(lua_State* L, const char* literal, tolua_Error* err);

// The element count of an array argument: 0 for a negative length, -1 (a
// refusal, logged) beyond kMaxElements.
long arrayLength(lua_State* L, int index, const char* function);

// Entries 1..length of the table at `index` (missing ones read as 0), as T.
template <class T>
std::vector<T> readArray(lua_State* L, int index, long length, T (*convert)(lua_Number)) {
    std::vector<T> out(static_cast<size_t>(length > 0 ? length : 0));
    for (long i = 0; i < length; ++i) {
        lua_rawgeti(L, index, static_cast<int>(i + 1));
        out[static_cast<size_t>(i)] = convert(lua_isnumber(L, -1) ? lua_tonumber(L, -1) : 0);
        lua_pop(L, 1);
    }
    return out;
}

GLfloat numberToFloat(lua_Number value);
GLint numberToInt(lua_Number value);
GLubyte numberToByte(lua_Number value);
GLushort numberToShort(lua_Number value);
GLuint numberToUnsigned(lua_Number value);

// The bytes GL reads or writes for a width x height block of pixels in that
// format and type, with the pack or unpack alignment in force; -1 for a
// format or type this module does not know.
long pixelBlockBytes(GLsizei width, GLsizei height, GLenum format, GLenum type, GLenum alignmentName);

// The names of an extensions text, split at spaces and commas; runs of
// separators and separators at either end give no empty names.
std::vector<std::string> splitExtensions(const char* text);

// Logs why a call was refused; answers 0 (no results).
int refuse(const char* function, const char* why);

// Whether every enabled vertex attribute array reads from a buffer object. A
// draw from scripts is refused otherwise: client pointers left by earlier
// draws may point at memory that is gone.
bool attributesReadBuffers();

}  // namespace kiln::luagl
