/*
 * Implements the helpers shared by the "gl" wrappers: clamped number conversions, the
 * letter-pattern argument test and its error, array-length limits, the byte count of a pixel block
 * under the current alignment, extension-text splitting, logged refusals, and the check that every
 * enabled vertex attribute reads from a buffer. The wrappers call testArgs first, then the to*
 * readers, and use arrayLength, pixelBlockBytes and attributesReadBuffers to decide how much
 * memory GL may touch before calling it.
 */
#include "scripting/gl/LuaGLSupport.h"

#include <GLES2/gl2ext.h>

#include <cmath>
#include <limits>

#include "core/Log.h"

namespace kiln::luagl {

namespace {

// lua_tonumber returns 0 for a value that is not a number.
double argNumber(lua_State* L, int index) { return lua_tonumber(L, index); }

}  // namespace

GLuint numberToUnsigned(lua_Number value) {
    // The negated test catches NaN as well, since every comparison with NaN is false.
    if (!(value > 0)) {
        return 0;
    }
    // Example: 5e9 clamps to 4294967295 instead of overflowing the cast.
    if (value >= 4294967295.0) {
        return std::numeric_limits<GLuint>::max();
    }
    // Truncates toward zero: 3.9 gives 3.
    return static_cast<GLuint>(value);
}

GLint numberToInt(lua_Number value) {
    // NaN is checked first because the range tests below would let it through.
    if (std::isnan(value)) {
        return 0;
    }
    if (value >= 2147483647.0) {
        return std::numeric_limits<GLint>::max();
    }
    // Example: -3e9 clamps to the smallest GLint.
    if (value <= -2147483648.0) {
        return std::numeric_limits<GLint>::min();
    }
    return static_cast<GLint>(value);
}

GLfloat numberToFloat(lua_Number value) { return static_cast<GLfloat>(value); }

// The low 8 (16) bits of the integer value, as the element types take them.
GLubyte numberToByte(lua_Number value) { return static_cast<GLubyte>(static_cast<uint32_t>(numberToInt(value))); }
// Example: 70000 gives 4464 (70000 - 65536).
GLushort numberToShort(lua_Number value) {
    return static_cast<GLushort>(static_cast<uint32_t>(numberToInt(value)));
}

GLuint toUnsigned(lua_State* L, int index) { return numberToUnsigned(argNumber(L, index)); }
GLint toInt(lua_State* L, int index) { return numberToInt(argNumber(L, index)); }
GLfloat toFloat(lua_State* L, int index) { return numberToFloat(argNumber(L, index)); }

// `index` moves with each letter, so letter k tests argument k.
bool testArgs(lua_State* L, const char* kinds, tolua_Error* err) {
    int index = 1;
    for (const char* k = kinds; *k; ++k, ++index) {
        bool ok = false;
        switch (*k) {
        case 'n':
            ok = tolua_isnumber(L, index, 0, err) != 0;
            break;
        case 's':
            ok = tolua_isstring(L, index, 0, err) != 0;
            break;
        case 't':
            ok = tolua_istable(L, index, 0, err) != 0;
            break;
        case 'T':
            ok = tolua_istable(L, index, 1, err) != 0;
            break;
        case 'b':
            ok = tolua_isboolean(L, index, 0, err) != 0;
            break;
        // An unknown letter leaves `ok` false, so the test fails at that position.
        default:
            break;
        }
        if (!ok) {
            return false;
        }
    }
    // After the last letter, the next position must hold nothing; extra arguments fail here.
    return tolua_isnoobj(L, index, err) != 0;
}

// tolua_error raises a Lua error; the 0 only gives callers a value to return.
int raiseTestError(lua_State* L, const char* literal, tolua_Error* err) {
    tolua_error(L, literal, err);
    return 0;
}

// Example: a length of 2^24 + 1 is logged and gives -1, and -5 gives 0.
long arrayLength(lua_State* L, int index, const char* function) {
    const GLint length = toInt(L, index);
    if (length > kMaxElements) {
        log("gl.%s: a length of %d is more than a script may hand over", function, length);
        return -1;
    }
    return length > 0 ? length : 0;
}

// Example: width 3, GL_RGB with unsigned bytes, alignment 4 and height 2 gives a 9-byte row padded
// to a 12-byte stride, so 12 * 1 + 9 = 21 bytes; the last row is not padded.
long pixelBlockBytes(GLsizei width, GLsizei height, GLenum format, GLenum type, GLenum alignmentName) {
    if (width <= 0 || height <= 0) {
        return 0;
    }
    long components = 0;
    switch (format) {
    case GL_ALPHA:
    case GL_LUMINANCE:
    case GL_DEPTH_COMPONENT:
        components = 1;
        break;
    case GL_LUMINANCE_ALPHA:
        components = 2;
        break;
    case GL_RGB:
        components = 3;
        break;
    case GL_RGBA:
    case GL_BGRA_EXT:
        components = 4;
        break;
    default:
        return -1;
    }
    long pixelBytes = 0;
    switch (type) {
    case GL_UNSIGNED_BYTE:
        pixelBytes = components;
        break;
    case GL_UNSIGNED_SHORT:
    case GL_HALF_FLOAT_OES:
        pixelBytes = components * 2;
        break;
    case GL_UNSIGNED_INT:
    case GL_FLOAT:
        pixelBytes = components * 4;
        break;
    // Packed types hold a whole pixel in 2 bytes, whatever the component count.
    case GL_UNSIGNED_SHORT_5_6_5:
    case GL_UNSIGNED_SHORT_4_4_4_4:
    case GL_UNSIGNED_SHORT_5_5_5_1:
        pixelBytes = 2;
        break;
    default:
        return -1;
    }
    // The default of 4 stays if the query writes nothing.
    GLint alignment = 4;
    glGetIntegerv(alignmentName, &alignment);
    // A non-positive alignment is treated as 1, which also keeps the division below from dividing
    // by zero.
    if (alignment <= 0) {
        alignment = 1;
    }
    const long row = static_cast<long>(width) * pixelBytes;
    const long stride = (row + alignment - 1) / alignment * alignment;
    return stride * (height - 1) + row;
}

// Example: " A  B," gives {"A", "B"}, and null gives an empty list.
std::vector<std::string> splitExtensions(const char* text) {
    std::vector<std::string> names;
    std::string current;
    for (const char* c = text ? text : "";; ++c) {
        if (*c == '\0' || *c == ' ' || *c == ',') {
            if (!current.empty()) {
                names.push_back(current);
                current.clear();
            }
            if (*c == '\0') {
                break;
            }
        } else {
            current += *c;
        }
    }
    return names;
}

int refuse(const char* function, const char* why) {
    log("gl.%s: %s; nothing done", function, why);
    return 0;
}

// Checks every attribute slot up to GL's maximum; with none enabled, the answer is true.
bool attributesReadBuffers() {
    GLint count = 0;
    glGetIntegerv(GL_MAX_VERTEX_ATTRIBS, &count);
    for (GLint i = 0; i < count; ++i) {
        GLint enabled = 0;
        glGetVertexAttribiv(static_cast<GLuint>(i), GL_VERTEX_ATTRIB_ARRAY_ENABLED, &enabled);
        if (!enabled) {
            continue;
        }
        GLint buffer = 0;
        glGetVertexAttribiv(static_cast<GLuint>(i), GL_VERTEX_ATTRIB_ARRAY_BUFFER_BINDING, &buffer);
        // A binding of 0 means this enabled array reads a client pointer.
        if (buffer == 0) {
            return false;
        }
    }
    return true;
}

}  // namespace kiln::luagl
