/*
 * Provides the gl functions that move arrays between Lua tables and GL: buffer and texture
 * uploads, pixel reads, indexed draws, uniform arrays, attribute values and the attribute pointer.
 * Each wrapper first tests its argument pattern with testArgs and takes the script's stated length
 * through arrayLength. It compares that length with what GL will read or write, and only then
 * copies the table with readArray into a std::vector whose data pointer goes to GL. A refusal
 * returns through refuse without a GL call, except in readPixels, which still answers a table.
 * dataFunctions exposes the list to registerGLModule.
 */
#include <GLES2/gl2ext.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "renderer/GLStateCache.h"
#include "scripting/gl/LuaGLSupport.h"
#include "scripting/gl/LuaGLTables.h"

// The "gl" functions that carry data: every length and count a script gives
// is checked against the data GL reads or writes, so GL never reads past the
// engine's buffer nor takes a script's number for a pointer.
namespace kiln::luagl {

namespace {

constexpr const char* kBufferData = "#ferror in function 'glBufferData'.";

// The table-reading conversions by element type.
float asFloat(lua_Number v) { return numberToFloat(v); }
GLint asInt(lua_Number v) { return numberToInt(v); }

// Arguments are target, length, table and usage, and a negative length returns with nothing pushed
// and no GL call. The table is read as floats, so GL receives 4 bytes per entry: a length of 6
// uploads 24 bytes.
int glBufferData00(lua_State* L) {
    tolua_Error err;
    if (!testArgs(L, "nntn", &err)) {
        return raiseTestError(L, kBufferData, &err);
    }
    const long length = arrayLength(L, 2, "bufferData");
    if (length < 0) {
        return 0;
    }
    const std::vector<float> data = readArray<float>(L, 3, length, asFloat);
    glBufferData(toUnsigned(L, 1), static_cast<GLsizeiptr>(length) * 4, data.data(), toUnsigned(L, 4));
    return 0;
}

// Offset and size count 4-byte floats.
int glBufferSubData00(lua_State* L) {
    tolua_Error err;
    if (!testArgs(L, "nnnt", &err)) {
        return raiseTestError(L, "#ferror in function 'glBufferSubData'.", &err);
    }
    const long length = arrayLength(L, 3, "bufferSubData");
    if (length < 0) {
        return 0;
    }
    const std::vector<float> data = readArray<float>(L, 4, length, asFloat);
    // For example, offset 2 with a length of 3 writes bytes 8 to 19 of the bound buffer.
    glBufferSubData(toUnsigned(L, 1), static_cast<GLintptr>(toInt(L, 2)) * 4, static_cast<GLsizeiptr>(length) * 4,
                    data.data());
    return 0;
}

// The image size (the bytes GL reads) must lie within the 4 x length bytes given.
int glCompressedTexImage2D00(lua_State* L) {
    tolua_Error err;
    if (!testArgs(L, "nnnnnnnnt", &err)) {
        return raiseTestError(L, "#ferror in function 'glCompressedTexImage2D'.", &err);
    }
    const GLint imageSize = toInt(L, 7);
    const long length = arrayLength(L, 8, "compressedTexImage2D");
    if (length < 0) {
        return 0;
    }
    // A length of 16 floats gives 64 bytes, so an imageSize of 64 passes and 65 is refused. GL
    // then reads imageSize bytes from the float vector, so the bytes it sees are those of the
    // stored floats.
    if (imageSize > length * 4) {
        return refuse("compressedTexImage2D", "the image size is more than the data given");
    }
    const std::vector<float> data = readArray<float>(L, 9, length, asFloat);
    glCompressedTexImage2D(toUnsigned(L, 1), toInt(L, 2), toUnsigned(L, 3), toInt(L, 4), toInt(L, 5), toInt(L, 6),
                           imageSize, data.data());
    return 0;
}

// Makes the same check as compressedTexImage2D with every argument one slot later: imageSize in
// slot 8, the length in 9 and the table in 10.
int glCompressedTexSubImage2D00(lua_State* L) {
    tolua_Error err;
    if (!testArgs(L, "nnnnnnnnnt", &err)) {
        return raiseTestError(L, "#ferror in function 'glCompressedTexSubImage2D'.", &err);
    }
    const GLint imageSize = toInt(L, 8);
    const long length = arrayLength(L, 9, "compressedTexSubImage2D");
    if (length < 0) {
        return 0;
    }
    if (imageSize > length * 4) {
        return refuse("compressedTexSubImage2D", "the image size is more than the data given");
    }
    const std::vector<float> data = readArray<float>(L, 10, length, asFloat);
    glCompressedTexSubImage2D(toUnsigned(L, 1), toInt(L, 2), toInt(L, 3), toInt(L, 4), toInt(L, 5), toInt(L, 6),
                              toUnsigned(L, 7), imageSize, data.data());
    return 0;
}

// A length of 0 allocates the texture without pixels; any other length must
// cover the pixel block GL reads.
int glTexImage2D00(lua_State* L) {
    tolua_Error err;
    if (!testArgs(L, "nnnnnnnnnt", &err)) {
        return raiseTestError(L, "#ferror in function 'glTexImage2D'.", &err);
    }
    const GLsizei width = toInt(L, 4);
    const GLsizei height = toInt(L, 5);
    const GLenum format = toUnsigned(L, 7);
    const GLenum type = toUnsigned(L, 8);
    const long length = arrayLength(L, 9, "_texImage2D");
    if (length < 0) {
        return 0;
    }
    const long needed = pixelBlockBytes(width, height, format, type, GL_UNPACK_ALIGNMENT);
    // A negative needed means pixelBlockBytes could not size the block. With a nonzero length that
    // is refused, while a length of 0 skips the check and passes nullptr.
    if (length > 0 && (needed < 0 || length < needed)) {
        return refuse("_texImage2D", "the pixels given do not cover the image");
    }
    const std::vector<GLubyte> pixels = readArray<GLubyte>(L, 10, length, numberToByte);
    glTexImage2D(toUnsigned(L, 1), toInt(L, 2), toInt(L, 3), width, height, toInt(L, 6), format, type,
                 length > 0 ? pixels.data() : nullptr);
    return 0;
}

// Uploads a sub-rectangle of the bound texture: the pixels are the optional
// table's bytes (entries 1..length, the rest of the block 0). Answers the
// first length bytes that were uploaded.
int glTexSubImage2D00(lua_State* L) {
    tolua_Error err;
    if (!testArgs(L, "nnnnnnnnnT", &err)) {
        return raiseTestError(L, "#ferror in function 'glTexSubImage2D'.", &err);
    }
    const GLsizei width = toInt(L, 5);
    const GLsizei height = toInt(L, 6);
    const GLenum format = toUnsigned(L, 7);
    const GLenum type = toUnsigned(L, 8);
    const long length = arrayLength(L, 9, "_texSubImage2D");
    if (length < 0) {
        return 0;
    }
    const long needed = pixelBlockBytes(width, height, format, type, GL_UNPACK_ALIGNMENT);
    // Unlike texImage2D, a sub-image is always uploaded from this module's own buffer. The block
    // must therefore be sized and within kMaxElements before the buffer is allocated.
    if (needed < 0 || needed > kMaxElements) {
        return refuse("_texSubImage2D", "the pixel format or the block is not one this module uploads");
    }
    // The buffer is the larger of the block and the script's length, zero-filled, so GL always
    // reads needed bytes and the answer loop always reads length bytes. Example: needed 16 and
    // length 4 give a 16-byte buffer, the first 4 bytes from the table and then 12 zeros.
    std::vector<GLubyte> pixels(static_cast<size_t>(std::max(needed, length)), 0);
    // Without a table, only zeros are uploaded.
    if (lua_istable(L, 10)) {
        const std::vector<GLubyte> given = readArray<GLubyte>(L, 10, length, numberToByte);
        std::copy(given.begin(), given.end(), pixels.begin());
    }
    glTexSubImage2D(toUnsigned(L, 1), toInt(L, 2), toInt(L, 3), toInt(L, 4), width, height, format, type,
                    pixels.data());
    // length sizes the answer even when no table was given, so the answer holds the table's bytes
    // followed by zeros.
    lua_createtable(L, static_cast<int>(length), 0);
    for (long i = 0; i < length; ++i) {
        lua_pushnumber(L, pixels[static_cast<size_t>(i)]);
        lua_rawseti(L, -2, static_cast<int>(i + 1));
    }
    return 1;
}

// Reads into a buffer that covers what GL writes and answers a table of the
// asked length (bytes beyond what GL wrote are 0).
int glReadPixels00(lua_State* L) {
    tolua_Error err;
    if (!testArgs(L, "nnnnnnn", &err)) {
        return raiseTestError(L, "#ferror in function 'glReadPixels'.", &err);
    }
    const GLsizei width = toInt(L, 3);
    const GLsizei height = toInt(L, 4);
    const GLenum format = toUnsigned(L, 5);
    const GLenum type = toUnsigned(L, 6);
    const long length = arrayLength(L, 7, "readPixels");
    if (length < 0) {
        return 0;
    }
    const long needed = pixelBlockBytes(width, height, format, type, GL_PACK_ALIGNMENT);
    // Allocated before the check: when needed is negative, std::max gives length, so the answer
    // table can still be filled.
    std::vector<GLubyte> pixels(static_cast<size_t>(std::max(needed, length)), 0);
    // A refusal here does not return early, so the call still answers a table of length zeros. A
    // needed of 0 skips glReadPixels altogether.
    if (needed < 0 || needed > kMaxElements) {
        refuse("readPixels", "the pixel format or the block is not one this module reads");
    } else if (needed > 0) {
        // GL writes needed bytes, which fit because the buffer holds at least that many.
        glReadPixels(toInt(L, 1), toInt(L, 2), width, height, format, type, pixels.data());
    }
    lua_createtable(L, static_cast<int>(length), 0);
    for (long i = 0; i < length; ++i) {
        lua_pushnumber(L, pixels[static_cast<size_t>(i)]);
        lua_rawseti(L, -2, static_cast<int>(i + 1));
    }
    return 1;
}

// Client indices are drawn with no element buffer bound (it would turn the
// pointer into an offset); without a table the bound element buffer is used,
// and one must be bound.
int glDrawElements00(lua_State* L) {
    tolua_Error err;
    if (!testArgs(L, "nnnnT", &err)) {
        return raiseTestError(L, "#ferror in function 'glDrawElements'.", &err);
    }
    const GLenum mode = toUnsigned(L, 1);
    const GLsizei count = toInt(L, 2);
    const GLenum type = toUnsigned(L, 3);
    const long length = arrayLength(L, 4, "drawElements");
    // An index type other than the three unsigned ones returns silently with nothing drawn.
    if (length < 0 || (type != GL_UNSIGNED_BYTE && type != GL_UNSIGNED_SHORT && type != GL_UNSIGNED_INT)) {
        return 0;
    }
    if (!attributesReadBuffers()) {
        return refuse("drawElements", "an enabled vertex attribute reads no buffer object");
    }
    GLint elementBuffer = 0;
    // The current binding is saved so it can be restored after a draw from client indices.
    glGetIntegerv(GL_ELEMENT_ARRAY_BUFFER_BINDING, &elementBuffer);
    // A length of 0 means no client indices, so the draw reads the bound element buffer from
    // offset 0, passed as nullptr.
    if (length == 0) {
        if (elementBuffer == 0) {
            return refuse("drawElements", "no indices given and no element buffer bound");
        }
        glDrawElements(mode, count, type, nullptr);
        return 0;
    }
    // The count must not exceed the indices given, so GL reads only inside the vector. For
    // example, a count of 6 with 4 indices is refused.
    if (count > length) {
        return refuse("drawElements", "the count is more than the indices given");
    }
    const bool table = lua_istable(L, 5);
    // Each branch below draws and falls through to the rebind, so the saved binding is restored on
    // this path.
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    if (type == GL_UNSIGNED_BYTE) {
        // Without a table, the draw uses length zero indices.
        const auto indices = table ? readArray<GLubyte>(L, 5, length, numberToByte) : std::vector<GLubyte>(length);
        glDrawElements(mode, count, type, indices.data());
    } else if (type == GL_UNSIGNED_SHORT) {
        const auto indices =
            table ? readArray<GLushort>(L, 5, length, numberToShort) : std::vector<GLushort>(length);
        glDrawElements(mode, count, type, indices.data());
    } else {
        const auto indices =
            table ? readArray<GLuint>(L, 5, length, numberToUnsigned) : std::vector<GLuint>(length);
        glDrawElements(mode, count, type, indices.data());
    }
    // Restores the binding read before the draw, so the script's element buffer is still bound
    // afterwards.
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLuint>(elementBuffer));
    return 0;
}

// uniform[1-4][fi]v: location, count, length, table; GL reads count x N values.
template <class T>
int uniformVector(lua_State* L, const char* literal, const char* function, int n,
                  void (*set)(GLint, GLsizei, const T*), T (*convert)(lua_Number)) {
    tolua_Error err;
    if (!testArgs(L, "nnnt", &err)) {
        return raiseTestError(L, literal, &err);
    }
    const GLint count = toInt(L, 2);
    const long length = arrayLength(L, 3, function);
    if (length < 0) {
        return 0;
    }
    // Only a positive count is checked against the table. uniform3fv with a count of 2 needs 6
    // values, so a length of 5 is refused, while a count of 0 or less reaches GL unchanged.
    if (count > 0 && static_cast<long>(count) * n > length) {
        return refuse(function, "the count asks for more values than given");
    }
    // The vector holds length values, which is at least count x n whenever count is positive.
    const std::vector<T> values = readArray<T>(L, 4, length, convert);
    set(toInt(L, 1), count, values.data());
    return 0;
}

// Each expansion passes the GL function itself as set, and passes the script name for the
// arrayLength and refuse messages.
#define KILN_GL_UNIFORM_VECTOR(fn, script, n, T, convert) \
    int fn##00(lua_State* L) { return uniformVector<T>(L, "#ferror in function '" #fn "'.", script, n, &fn, convert); }

KILN_GL_UNIFORM_VECTOR(glUniform1fv, "uniform1fv", 1, GLfloat, asFloat)
KILN_GL_UNIFORM_VECTOR(glUniform2fv, "uniform2fv", 2, GLfloat, asFloat)
KILN_GL_UNIFORM_VECTOR(glUniform3fv, "uniform3fv", 3, GLfloat, asFloat)
KILN_GL_UNIFORM_VECTOR(glUniform4fv, "uniform4fv", 4, GLfloat, asFloat)
KILN_GL_UNIFORM_VECTOR(glUniform1iv, "uniform1iv", 1, GLint, asInt)
KILN_GL_UNIFORM_VECTOR(glUniform2iv, "uniform2iv", 2, GLint, asInt)
KILN_GL_UNIFORM_VECTOR(glUniform3iv, "uniform3iv", 3, GLint, asInt)
KILN_GL_UNIFORM_VECTOR(glUniform4iv, "uniform4iv", 4, GLint, asInt)

#undef KILN_GL_UNIFORM_VECTOR

// uniformMatrix[234]fv: location, transpose, length, table; one matrix of
// n x n floats. The 4 x 4 form takes a boolean for transpose, the others a number.
int uniformMatrix(lua_State* L, const char* literal, const char* function, int n, bool booleanTranspose,
                  void (*set)(GLint, GLsizei, GLboolean, const GLfloat*)) {
    tolua_Error err;
    if (!testArgs(L, booleanTranspose ? "nbnt" : "nnnt", &err)) {
        return raiseTestError(L, literal, &err);
    }
    const long length = arrayLength(L, 3, function);
    if (length < 0) {
        return 0;
    }
    // Exactly one matrix is set, so uniformMatrix3fv needs at least 9 values. GL reads only the
    // first 9 of a longer table.
    if (length < static_cast<long>(n) * n) {
        return refuse(function, "fewer values than one matrix");
    }
    // The boolean form uses lua_toboolean, and the number form treats any nonzero integer as
    // GL_TRUE.
    const GLboolean transpose =
        booleanTranspose ? (lua_toboolean(L, 2) ? GL_TRUE : GL_FALSE) : (toInt(L, 2) != 0 ? GL_TRUE : GL_FALSE);
    const std::vector<GLfloat> values = readArray<GLfloat>(L, 4, length, asFloat);
    set(toInt(L, 1), 1, transpose, values.data());
    return 0;
}

int glUniformMatrix2fv00(lua_State* L) {
    return uniformMatrix(L, "#ferror in function 'glUniformMatrix2fv'.", "uniformMatrix2fv", 2, false,
                         &glUniformMatrix2fv);
}
int glUniformMatrix3fv00(lua_State* L) {
    return uniformMatrix(L, "#ferror in function 'glUniformMatrix3fv'.", "uniformMatrix3fv", 3, false,
                         &glUniformMatrix3fv);
}
int glUniformMatrix4fv00(lua_State* L) {
    return uniformMatrix(L, "#ferror in function 'glUniformMatrix4fv'.", "uniformMatrix4fv", 4, true,
                         &glUniformMatrix4fv);
}

// vertexAttrib[1-4]fv: index, length, table; GL reads n floats.
int vertexAttribVector(lua_State* L, const char* literal, const char* function, int n,
                       void (*set)(GLuint, const GLfloat*)) {
    tolua_Error err;
    if (!testArgs(L, "nnt", &err)) {
        return raiseTestError(L, literal, &err);
    }
    const long length = arrayLength(L, 2, function);
    if (length < 0) {
        return 0;
    }
    // For example, vertexAttrib3fv with two values is refused; with more than n values, GL reads
    // only the first n.
    if (length < n) {
        return refuse(function, "fewer values than the attribute takes");
    }
    const std::vector<GLfloat> values = readArray<GLfloat>(L, 3, length, asFloat);
    set(toUnsigned(L, 1), values.data());
    return 0;
}

int glVertexAttrib1fv00(lua_State* L) {
    return vertexAttribVector(L, "#ferror in function 'glVertexAttrib1fv'.", "vertexAttrib1fv", 1, &glVertexAttrib1fv);
}
int glVertexAttrib2fv00(lua_State* L) {
    return vertexAttribVector(L, "#ferror in function 'glVertexAttrib2fv'.", "vertexAttrib2fv", 2, &glVertexAttrib2fv);
}
int glVertexAttrib3fv00(lua_State* L) {
    return vertexAttribVector(L, "#ferror in function 'glVertexAttrib3fv'.", "vertexAttrib3fv", 3, &glVertexAttrib3fv);
}
int glVertexAttrib4fv00(lua_State* L) {
    return vertexAttribVector(L, "#ferror in function 'glVertexAttrib4fv'.", "vertexAttrib4fv", 4, &glVertexAttrib4fv);
}

// The offset is a byte offset into the buffer bound to GL_ARRAY_BUFFER; with
// none bound GL would keep the number as a client pointer for later draws.
int glVertexAttribPointer00(lua_State* L) {
    tolua_Error err;
    if (!testArgs(L, "nnnbnn", &err)) {
        return raiseTestError(L, "#ferror in function 'glVertexAttribPointer'.", &err);
    }
    GLint arrayBuffer = 0;
    glGetIntegerv(GL_ARRAY_BUFFER_BINDING, &arrayBuffer);
    // Checked against the binding at call time, because GL ties the attribute to the buffer bound
    // when the pointer is set.
    if (arrayBuffer == 0) {
        return refuse("vertexAttribPointer", "no buffer is bound to GL_ARRAY_BUFFER for the offset");
    }
    // toUnsigned gives the byte offset, widened to uintptr_t before it becomes the pointer
    // argument GL takes.
    const uintptr_t offset = toUnsigned(L, 6);
    glVertexAttribPointer(toUnsigned(L, 1), toInt(L, 2), toUnsigned(L, 3), lua_toboolean(L, 4) ? GL_TRUE : GL_FALSE,
                          toInt(L, 5), reinterpret_cast<const void*>(offset));
    return 0;
}

// Through the engine's GL state cache, which keeps track of the enabled arrays.
int glEnableVertexAttribs00(lua_State* L) {
    tolua_Error err;
    if (!testArgs(L, "n", &err)) {
        return raiseTestError(L, "#ferror in function 'glEnableVertexAttribs'.", &err);
    }
    GL::enableVertexAttribs(toUnsigned(L, 1));
    return 0;
}

// Maps each script name to its wrapper, ended by the null pair where addAll stops.
const luaL_Reg kDataFunctions[] = {
    {"bufferData", glBufferData00},
    {"bufferSubData", glBufferSubData00},
    {"compressedTexImage2D", glCompressedTexImage2D00},
    {"compressedTexSubImage2D", glCompressedTexSubImage2D00},
    {"_texImage2D", glTexImage2D00},
    {"_texSubImage2D", glTexSubImage2D00},
    {"readPixels", glReadPixels00},
    {"drawElements", glDrawElements00},
    {"uniform1fv", glUniform1fv00},
    {"uniform2fv", glUniform2fv00},
    {"uniform3fv", glUniform3fv00},
    {"uniform4fv", glUniform4fv00},
    {"uniform1iv", glUniform1iv00},
    {"uniform2iv", glUniform2iv00},
    {"uniform3iv", glUniform3iv00},
    {"uniform4iv", glUniform4iv00},
    {"uniformMatrix2fv", glUniformMatrix2fv00},
    {"uniformMatrix3fv", glUniformMatrix3fv00},
    {"uniformMatrix4fv", glUniformMatrix4fv00},
    {"vertexAttrib1fv", glVertexAttrib1fv00},
    {"vertexAttrib2fv", glVertexAttrib2fv00},
    {"vertexAttrib3fv", glVertexAttrib3fv00},
    {"vertexAttrib4fv", glVertexAttrib4fv00},
    {"vertexAttribPointer", glVertexAttribPointer00},
    {"glEnableVertexAttribs", glEnableVertexAttribs00},
    {nullptr, nullptr},
};

}  // namespace

// Gives registerGLModule this list while the table itself stays in the anonymous namespace.
const luaL_Reg* dataFunctions() { return kDataFunctions; }

}  // namespace kiln::luagl
