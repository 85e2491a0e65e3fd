/*
 * Wraps the GL calls that create and delete object names, set and read shader source, read info
 * logs, and ask programs, shaders, textures and uniforms for their state, so that Lua scripts can
 * call them. Every wrapper follows the same path: testArgs checks the Lua arguments against a
 * letter pattern, raiseTestError reports a mismatch with that function's literal, toUnsigned or
 * toInt converts the numbers, GL is called, and the results are pushed as numbers, strings or
 * 1-based tables. Shared bodies such as newName, deleteName, intParameter and activeVariable take
 * the GL entry point as a function pointer. queryFunctions hands the null-terminated list to the
 * module for registration.
 */
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "scripting/gl/LuaGLSupport.h"
#include "scripting/gl/LuaGLTables.h"

// The "gl" functions that make and delete object names and ask GL about
// shaders, programs, textures and uniforms.
namespace kiln::luagl {

namespace {

// The extension names (splitExtensions).
int glGetSupportedExtensions00(lua_State* L) {
    // testArgs fills this on a failed test, and raiseTestError reads it to build the message.
    tolua_Error err;
    // An empty pattern accepts no arguments at all: testArgs then only checks that position 1 is
    // empty.
    if (!testArgs(L, "", &err)) {
        return raiseTestError(L, "#ferror in function 'glGetSupportedExtensions'.", &err);
    }
    // glGetString can return null, and splitExtensions reads null as an empty text, so the script
    // then gets an empty table.
    const std::vector<std::string> names =
        splitExtensions(reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS)));
    // The array part is sized up front; each name is stored at its 1-based position.
    lua_createtable(L, static_cast<int>(names.size()), 0);
    for (size_t i = 0; i < names.size(); ++i) {
        lua_pushlstring(L, names[i].data(), names[i].size());
        // rawseti skips metamethods and pops the string, so the table stays at -1 for the next
        // entry.
        lua_rawseti(L, -2, static_cast<int>(i + 1));
    }
    return 1;
}

// _createBuffer and _createTexture take nothing; _createFramebuffer and
// _createRenderbuffer take a number that GL's new name replaces.
int newName(lua_State* L, const char* kinds, const char* literal, void (*gen)(GLsizei, GLuint*)) {
    tolua_Error err;
    if (!testArgs(L, kinds, &err)) {
        return raiseTestError(L, literal, &err);
    }
    // Only the "n" variants read the script's number, and GL's new name overwrites it; the ""
    // variants start from 0.
    GLuint name = kinds[0] ? toUnsigned(L, 1) : 0;
    // GL writes exactly one name into `name`.
    gen(1, &name);
    lua_pushnumber(L, name);
    return 1;
}

int glGenBuffers00(lua_State* L) { return newName(L, "", "#ferror in function 'glGenBuffers'.", &glGenBuffers); }
int glGenTextures00(lua_State* L) { return newName(L, "", "#ferror in function 'glGenTextures'.", &glGenTextures); }
int glGenFramebuffers00(lua_State* L) {
    return newName(L, "n", "#ferror in function 'glGenFramebuffers'.", &glGenFramebuffers);
}
int glGenRenderbuffers00(lua_State* L) {
    return newName(L, "n", "#ferror in function 'glGenRenderbuffers'.", &glGenRenderbuffers);
}

// Deletes one name taken from the single number argument and returns no results.
int deleteName(lua_State* L, const char* literal, void (*remove)(GLsizei, const GLuint*)) {
    tolua_Error err;
    if (!testArgs(L, "n", &err)) {
        return raiseTestError(L, literal, &err);
    }
    // Negative numbers convert to 0, and GL's delete calls ignore the name 0.
    const GLuint name = toUnsigned(L, 1);
    remove(1, &name);
    return 0;
}

int glDeleteBuffers00(lua_State* L) { return deleteName(L, "#ferror in function 'glDeleteBuffers'.", &glDeleteBuffers); }
int glDeleteFramebuffers00(lua_State* L) {
    return deleteName(L, "#ferror in function 'glDeleteFramebuffers'.", &glDeleteFramebuffers);
}
int glDeleteRenderbuffers00(lua_State* L) {
    return deleteName(L, "#ferror in function 'glDeleteRenderbuffers'.", &glDeleteRenderbuffers);
}
int glDeleteTextures00(lua_State* L) {
    return deleteName(L, "#ferror in function 'glDeleteTextures'.", &glDeleteTextures);
}

int glShaderSource00(lua_State* L) {
    tolua_Error err;
    if (!testArgs(L, "ns", &err)) {
        return raiseTestError(L, "#ferror in function 'glShaderSource'.", &err);
    }
    // The string arrives as one piece with a null length array, so GL reads it up to its
    // terminating NUL.
    const GLchar* source = tolua_tostring(L, 2, "");
    glShaderSource(toUnsigned(L, 1), 1, &source, nullptr);
    return 0;
}

// A text GL reports the length of first: pushed, empty for a length of 0.
void pushText(lua_State* L, GLint length, const std::function<void(GLsizei, GLchar*)>& read) {
    // GL's reported lengths count the terminator, so a length of 0 or less means there is no text.
    if (length <= 0) {
        lua_pushstring(L, "");
        return;
    }
    // One extra zeroed character keeps the text terminated even if GL writes fewer characters. For
    // example, a length of 6 for "hello" gives a 7-character buffer.
    std::vector<GLchar> text(static_cast<size_t>(length) + 1, '\0');
    // GL is given the reported length as its buffer size, so it cannot write into the spare
    // character.
    read(length, text.data());
    // lua_pushstring copies up to the first NUL, so any unwritten tail is dropped.
    lua_pushstring(L, text.data());
}

int glGetShaderSource00(lua_State* L) {
    tolua_Error err;
    if (!testArgs(L, "n", &err)) {
        return raiseTestError(L, "#ferror in function 'glGetShaderSource'.", &err);
    }
    const GLuint shader = toUnsigned(L, 1);
    GLint length = 0;
    glGetShaderiv(shader, GL_SHADER_SOURCE_LENGTH, &length);
    // The lambda captures the shader name by value; pushText calls it only when the length is
    // positive.
    pushText(L, length, [shader](GLsizei size, GLchar* out) { glGetShaderSource(shader, size, nullptr, out); });
    return 1;
}

int glGetShaderInfoLog00(lua_State* L) {
    tolua_Error err;
    if (!testArgs(L, "n", &err)) {
        return raiseTestError(L, "#ferror in function 'glGetShaderInfoLog'.", &err);
    }
    const GLuint shader = toUnsigned(L, 1);
    GLint length = 0;
    glGetShaderiv(shader, GL_INFO_LOG_LENGTH, &length);
    pushText(L, length, [shader](GLsizei size, GLchar* out) { glGetShaderInfoLog(shader, size, nullptr, out); });
    return 1;
}

int glGetProgramInfoLog00(lua_State* L) {
    tolua_Error err;
    if (!testArgs(L, "n", &err)) {
        return raiseTestError(L, "#ferror in function 'glGetProgramInfoLog'.", &err);
    }
    const GLuint program = toUnsigned(L, 1);
    GLint length = 0;
    glGetProgramiv(program, GL_INFO_LOG_LENGTH, &length);
    pushText(L, length, [program](GLsizei size, GLchar* out) { glGetProgramInfoLog(program, size, nullptr, out); });
    return 1;
}

// Both arguments are numbers: the object name and the parameter enum, each converted through
// toUnsigned.
int intParameter(lua_State* L, const char* literal, void (*get)(GLuint, GLenum, GLint*)) {
    tolua_Error err;
    if (!testArgs(L, "nn", &err)) {
        return raiseTestError(L, literal, &err);
    }
    // Starting at 0 means the script reads 0 whenever GL leaves the value unwritten.
    GLint value = 0;
    get(toUnsigned(L, 1), toUnsigned(L, 2), &value);
    lua_pushnumber(L, value);
    return 1;
}

int glGetProgramiv00(lua_State* L) {
    return intParameter(L, "#ferror in function 'glGetProgramiv'.", &glGetProgramiv);
}
int glGetShaderiv00(lua_State* L) { return intParameter(L, "#ferror in function 'glGetShaderiv'.", &glGetShaderiv); }

int glGetTexParameterfv00(lua_State* L) {
    tolua_Error err;
    if (!testArgs(L, "nn", &err)) {
        return raiseTestError(L, "#ferror in function 'glGetTexParameterfv'.", &err);
    }
    // Room for more than one value, whatever the parameter.
    GLfloat values[4] = {0, 0, 0, 0};
    // The first argument is the texture target and the second the parameter; only the first float
    // written goes back.
    glGetTexParameterfv(toUnsigned(L, 1), toUnsigned(L, 2), values);
    lua_pushnumber(L, values[0]);
    return 1;
}

// _getActiveAttrib and _getActiveUniform: size, type and name of the active
// variable at an index; size and type -1 and an empty name when there is none.
int activeVariable(lua_State* L, const char* literal, GLenum maxLengthName,
                   void (*get)(GLuint, GLuint, GLsizei, GLsizei*, GLint*, GLenum*, GLchar*)) {
    tolua_Error err;
    if (!testArgs(L, "nn", &err)) {
        return raiseTestError(L, literal, &err);
    }
    const GLuint program = toUnsigned(L, 1);
    GLint maxLength = 0;
    // GL's maximum name length counts the terminator; a negative or zero answer still leaves a
    // 1-character buffer below.
    glGetProgramiv(program, maxLengthName, &maxLength);
    // The -1 sentinels survive when GL writes nothing, for example for an index past the active
    // count.
    GLint size = -1;
    GLenum type = static_cast<GLenum>(-1);
    {
        std::vector<GLchar> name(static_cast<size_t>(maxLength > 0 ? maxLength : 0) + 1, '\0');
        get(program, toUnsigned(L, 2), static_cast<GLsizei>(name.size()), nullptr, &size, &type, name.data());
        lua_pushnumber(L, size);
        // Casting to GLint pushes an unwritten type as -1 rather than 4294967295.
        lua_pushnumber(L, static_cast<GLint>(type));
        lua_pushstring(L, name.data());
    }
    // Three results go back in this order: size, type, name.
    return 3;
}

int glGetActiveAttrib00(lua_State* L) {
    return activeVariable(L, "#ferror in function 'glGetActiveAttrib'.", GL_ACTIVE_ATTRIBUTE_MAX_LENGTH,
                          &glGetActiveAttrib);
}
int glGetActiveUniform00(lua_State* L) {
    return activeVariable(L, "#ferror in function 'glGetActiveUniform'.", GL_ACTIVE_UNIFORM_MAX_LENGTH,
                          &glGetActiveUniform);
}

int glGetAttachedShaders00(lua_State* L) {
    tolua_Error err;
    if (!testArgs(L, "n", &err)) {
        return raiseTestError(L, "#ferror in function 'glGetAttachedShaders'.", &err);
    }
    const GLuint program = toUnsigned(L, 1);
    GLint count = 0;
    glGetProgramiv(program, GL_ATTACHED_SHADERS, &count);
    // A negative count is treated as 0, which gives an empty vector.
    std::vector<GLuint> shaders(static_cast<size_t>(count > 0 ? count : 0), 0);
    GLsizei written = 0;
    // GL is called only when there is room for at least one name.
    if (count > 0) {
        glGetAttachedShaders(program, count, &written, shaders.data());
    }
    // The table has `count` entries, and entries GL did not fill stay 0.
    lua_createtable(L, static_cast<int>(shaders.size()), 0);
    for (size_t i = 0; i < shaders.size(); ++i) {
        lua_pushnumber(L, shaders[i]);
        lua_rawseti(L, -2, static_cast<int>(i + 1));
    }
    return 1;
}

// The type of the uniform at `location` of `program`: the active uniform
// (or the element of an active uniform array) whose location it is; 0 when
// no active uniform lives there.
GLenum uniformTypeAt(GLuint program, GLint location) {
    GLint active = 0;
    GLint maxLength = 0;
    glGetProgramiv(program, GL_ACTIVE_UNIFORMS, &active);
    glGetProgramiv(program, GL_ACTIVE_UNIFORM_MAX_LENGTH, &maxLength);
    // The buffer always has room past GL's maximum length, so the name GL writes is terminated.
    std::vector<GLchar> name(static_cast<size_t>(maxLength > 0 ? maxLength : 0) + 16, '\0');
    // Each active uniform is searched in turn, costing one glGetUniformLocation call per element,
    // and the first match wins.
    for (GLint i = 0; i < active; ++i) {
        GLint size = 0;
        GLenum type = 0;
        glGetActiveUniform(program, static_cast<GLuint>(i), static_cast<GLsizei>(name.size()), nullptr, &size, &type,
                           name.data());
        // An array is listed once, as "name[0]"; its elements follow by location.
        std::string base(name.data());
        // The "[0]" suffix is cut so that element names can be rebuilt from the bare base.
        const size_t bracket = base.find('[');
        if (bracket != std::string::npos) {
            base.resize(bracket);
        }
        // A size of 0 or less is still checked once, as the bare name.
        for (GLint element = 0; element < (size > 0 ? size : 1); ++element) {
            // For "lights[0]" with size 4, "lights[0]" through "lights[3]" are tried; with size 1,
            // only "lights" is tried.
            const std::string elementName = size > 1 ? base + "[" + std::to_string(element) + "]" : base;
            if (glGetUniformLocation(program, elementName.c_str()) == location) {
                return type;
            }
        }
    }
    // 0 reaches the default branch of glGetUniformfv00 and raises there.
    return 0;
}

// Reads a uniform by its location (GL's own reading takes a location, which
// is not an active-uniform index): the int kinds answer their first value, the
// float kinds all of theirs; booleans and samplers raise.
int glGetUniformfv00(lua_State* L) {
    constexpr const char* literal = "#ferror in function 'glGetUniformfv'.";
    tolua_Error err;
    if (!testArgs(L, "nn", &err)) {
        return raiseTestError(L, literal, &err);
    }
    const GLuint program = toUnsigned(L, 1);
    // toInt keeps negative locations such as -1 as they are, where toUnsigned would turn them into
    // 0.
    const GLint location = toInt(L, 2);
    // A negative location skips the search and raises through the default branch.
    const GLenum type = location < 0 ? 0 : uniformTypeAt(program, location);
    int floats = 0;
    switch (type) {
    case GL_INT:
    case GL_INT_VEC2:
    case GL_INT_VEC3:
    case GL_INT_VEC4: {
        GLint values[4] = {0, 0, 0, 0};
        // The int kinds answer a one-entry table holding the first component only: an ivec3 of (1,
        // 2, 3) gives {1}.
        glGetUniformiv(program, location, values);
        lua_createtable(L, 1, 0);
        lua_pushnumber(L, values[0]);
        lua_rawseti(L, -2, 1);
        return 1;
    }
    case GL_FLOAT:
        floats = 1;
        break;
    case GL_FLOAT_VEC2:
        floats = 2;
        break;
    case GL_FLOAT_VEC3:
        floats = 3;
        break;
    case GL_FLOAT_VEC4:
    // mat2 has 4 floats, the same count as vec4.
    case GL_FLOAT_MAT2:
        floats = 4;
        break;
    case GL_FLOAT_MAT3:
        floats = 9;
        break;
    case GL_FLOAT_MAT4:
        floats = 16;
        break;
    // Booleans, samplers and locations with no active uniform all end here: the error names
    // argument 2 as the expected "number".
    default: {
        tolua_Error typeErr;
        // The zeroed record carries only the index and type that tolua++ reports in the message.
        std::memset(&typeErr, 0, sizeof(typeErr));
        typeErr.index = 2;
        typeErr.type = "number";
        return raiseTestError(L, literal, &typeErr);
    }
    }
    // Sixteen floats covers the largest case, mat4.
    GLfloat values[16] = {};
    glGetUniformfv(program, location, values);
    // The table holds exactly `floats` entries: a mat3 gives 9, read in the order GL wrote them.
    lua_createtable(L, floats, 0);
    for (int i = 0; i < floats; ++i) {
        lua_pushnumber(L, values[i]);
        lua_rawseti(L, -2, i + 1);
    }
    return 1;
}

// Script name and C function pairs; the final null pair marks the end for the registration loop.
const luaL_Reg kQueryFunctions[] = {
    {"getSupportedExtensions", glGetSupportedExtensions00},
    {"_createBuffer", glGenBuffers00},
    {"_createTexture", glGenTextures00},
    {"_createFramebuffer", glGenFramebuffers00},
    {"_createRenderbuffer", glGenRenderbuffers00},
    {"_deleteBuffer", glDeleteBuffers00},
    {"_deleteFramebuffer", glDeleteFramebuffers00},
    {"_deleteRenderbuffer", glDeleteRenderbuffers00},
    {"_deleteTexture", glDeleteTextures00},
    {"_shaderSource", glShaderSource00},
    {"_getShaderSource", glGetShaderSource00},
    {"_getShaderInfoLog", glGetShaderInfoLog00},
    {"_getProgramInfoLog", glGetProgramInfoLog00},
    {"_getProgramParameter", glGetProgramiv00},
    {"_getShaderParameter", glGetShaderiv00},
    {"getTexParameter", glGetTexParameterfv00},
    {"_getActiveAttrib", glGetActiveAttrib00},
    {"_getActiveUniform", glGetActiveUniform00},
    {"_getAttachedShaders", glGetAttachedShaders00},
    {"_getUniform", glGetUniformfv00},
    {nullptr, nullptr},
};

}  // namespace

// The array is static, so the pointer stays valid for the program's whole run.
const luaL_Reg* queryFunctions() { return kQueryFunctions; }

}  // namespace kiln::luagl
