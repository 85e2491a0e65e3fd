// Drawing, blending and shader additions: the draw node's point-list
// drawing, setBlendFunc, shader programs from files with uniforms from
// numbers and tables, vertex attribute data and texture parameters.
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "core/Log.h"
#include "core/PointArray.h"
#include "core/Types.h"
#include "renderer/GLProgram.h"
#include "renderer/GLProgramState.h"
#include "renderer/Texture2D.h"
#include "scene/AtlasNode.h"
#include "scene/DrawNode.h"
#include "scene/LayerColor.h"
#include "scene/MotionStreak.h"
#include "scene/Sprite.h"
#include "scene/SpriteBatchNode.h"
#include "scripting/lua-bindings/manual/cc/LuaCoreManual.h"
#include "scripting/lua-bindings/manual/cc/LuaPointTables.h"
#include "scripting/lua-bindings/manual/host/LuaBindingFrame.h"

namespace {

using kiln::Color4F;
using kiln::DrawNode;
using kiln::GLProgram;
using kiln::Vec2;
using kiln::bind::BindError;
using kiln::bind::kCountInstance;
using kiln::bind::kCountManual;
using kiln::bind::withSelf;

// These are the registered class names handed to withSelf as the expected type at position 1;
// kGLProgram is also the type pushObject gives a newly created program.
constexpr const char* kDrawNode = "cc.DrawNode";
constexpr const char* kGLProgram = "cc.GLProgram";

// A uniform or value array a script may ask for: at most this many numbers.
constexpr unsigned long kMaxValues = 1UL << 24;

// The points 1..n of the table at position 2 of a draw node call; false when
// an entry within the count is no point, and after a Lua error inside the
// read (recorded in err).
bool countedPoints(lua_State* L, BindError& err, unsigned int n, std::vector<Vec2>* points) {
    // Position 2 is the first argument after self, and n bounds the read: a longer table is cut at
    // n entries, and a shorter one fails at its first missing entry.
    return kiln::manual::readCountedPoints(L, err, 2, n, points);
}

// A colour read while the point list is alive: its field lookups run guarded.
bool readColor(lua_State* L, BindError& err, int index, Color4F* out) {
    // argGuarded hands the lambda the state and the position to read. A Lua error raised during
    // the read lands in err, and the call then answers false.
    return kiln::bind::argGuarded(L, err, index, [out](lua_State* s, int at) { return luaval_to_color4f(s, at, out); });
}

// drawPolygon(points, n, fill, borderWidth, border): n read as a plain number;
// 0 or less is a count error (format 1).
int drawNodeDrawPolygon(lua_State* L) {
    // argc counts only the arguments after self, so the five arguments sit at positions 2 to 6:
    // points, n, fill, width and border.
    return withSelf<DrawNode>(L, kDrawNode, "tolua_kiln_DrawNode_drawPolygon", [&](DrawNode* node, int argc,
                                                                                    BindError& err) {
        // For example, n = 3.7 passes and is cut to 3 points. A value of 0.5, 0, a negative number
        // or NaN fails the n >= 1 test, since NaN compares false, and a non-number at position 3
        // reads as 0.
        const lua_Number n = argc == 5 ? lua_tonumber(L, 3) : 0;
        if (argc != 5 || !(n >= 1)) {
            return err.count("cc.DrawNode:drawPolygon", argc, 5, kCountManual);
        }
        std::vector<Vec2> points;
        Color4F fill;
        Color4F border;
        // Values above 4294967295 are clamped before the cast, so an n such as 1e12 asks for
        // 4294967295 points and no out-of-range conversion happens. With fewer table entries than
        // that, the point read fails.
        if (!countedPoints(L, err, static_cast<unsigned int>(n < 4294967295.0 ? n : 4294967295.0), &points) ||
            !readColor(L, err, 4, &fill)) {
            // A failed point or fill read draws nothing, and what the call returns is left to
            // err.nothingUnlessRaised.
            return err.nothingUnlessRaised();
        }
        // The width is read between the fill and the border colours; an absent width becomes 0.
        const auto width = static_cast<float>(tolua_tonumber(L, 5, 0));
        if (!readColor(L, err, 6, &border)) {
            return err.nothingUnlessRaised();
        }
        // After a successful countedPoints, points holds exactly the requested entries, so its
        // size is the count passed on.
        node->drawPolygon(points.data(), static_cast<int>(points.size()), fill, width, border);
        return 0;
    });
}

// The three other counted forms: n read as an unsigned integer; 0 (or no
// number) is a count error (format 2).
unsigned int countArgument(lua_State* L) {
    // The conversion result is ignored: n stays 0 when position 3 does not convert, and every
    // caller treats 0 as a count error.
    unsigned int n = 0;
    luaval_to_uint32(L, 3, &n);
    return n;
}

int drawNodeDrawSolidPoly(lua_State* L) {
    return withSelf<DrawNode>(L, kDrawNode, "tolua_kiln_DrawNode_drawSolidPoly", [&](DrawNode* node, int argc,
                                                                                      BindError& err) {
        // The count is read only when argc is exactly 3. A wrong argc also leaves n at 0 and takes
        // the same branch, which reports argc against 3.
        const unsigned int n = argc == 3 ? countArgument(L) : 0;
        if (n == 0) {
            return err.count("cc.DrawNode:drawSolidPoly", argc, 3, kCountInstance);
        }
        std::vector<Vec2> points;
        Color4F color;
        if (!countedPoints(L, err, n, &points) || !readColor(L, err, 4, &color)) {
            return err.nothingUnlessRaised();
        }
        // n is passed directly, because points holds n entries once countedPoints has succeeded.
        node->drawSolidPoly(points.data(), n, color);
        return 0;
    });
}

int drawNodeDrawPoly(lua_State* L) {
    return withSelf<DrawNode>(L, kDrawNode, "tolua_kiln_DrawNode_drawPoly", [&](DrawNode* node, int argc,
                                                                                 BindError& err) {
        // This is the same scheme with four arguments: points, n, the closed flag at position 4
        // and the colour at position 5.
        const unsigned int n = argc == 4 ? countArgument(L) : 0;
        if (n == 0) {
            return err.count("cc.DrawNode:drawPoly", argc, 4, kCountInstance);
        }
        std::vector<Vec2> points;
        bool closed = false;
        Color4F color;
        // A closed flag that does not convert ends the call with nothing drawn, and the colour is
        // then never read.
        if (!countedPoints(L, err, n, &points) || !luaval_to_boolean(L, 4, &closed) ||
            !readColor(L, err, 5, &color)) {
            return err.nothingUnlessRaised();
        }
        node->drawPoly(points.data(), n, closed, color);
        return 0;
    });
}

int drawNodeDrawPoints(lua_State* L) {
    return withSelf<DrawNode>(L, kDrawNode, "tolua_kiln_DrawNode_drawPoints", [&](DrawNode* node, int argc,
                                                                                   BindError& err) {
        // The count rules match drawSolidPoly: points, n and colour at positions 2 to 4.
        const unsigned int n = argc == 3 ? countArgument(L) : 0;
        if (n == 0) {
            return err.count("cc.DrawNode:drawPoints", argc, 3, kCountInstance);
        }
        std::vector<Vec2> points;
        Color4F color;
        if (!countedPoints(L, err, n, &points) || !readColor(L, err, 4, &color)) {
            return err.nothingUnlessRaised();
        }
        node->drawPoints(points.data(), n, color);
        return 0;
    });
}

// Splines from a whole point table; an empty table draws nothing (a spline
// needs a point), and so does any argument that does not convert.
int drawNodeDrawCardinalSpline(lua_State* L) {
    return withSelf<DrawNode>(L, kDrawNode, "tolua_kiln_DrawNode_drawCardinalSpline", [&](DrawNode* node, int argc,
                                                                                           BindError& err) {
        if (argc != 4) {
            return err.count("cc.DrawNode:drawCardinalSpline", argc, 4, kCountInstance);
        }
        double tension = 0;
        unsigned int segments = 0;
        Color4F color;
        // points comes back null for a table that gives no PointArray, and the draw is then
        // skipped.
        kiln::PointArray* points = kiln::manual::pointArrayFromTable(L, err, 2, "cc.DrawNode:drawCardinalSpline");
        // Only a raised Lua error (kind Rethrow) returns -1. Every other failure falls through to
        // return 0 with nothing drawn.
        if (err.kind == BindError::Rethrow) {
            return -1;
        }
        // The arguments convert left to right, and the first failure skips the draw: tension at 3
        // (narrowed to float), segments at 4 and colour at 5, all read with the plain converters.
        if (points && luaval_to_number(L, 3, &tension) && luaval_to_uint32(L, 4, &segments) &&
            luaval_to_color4f(L, 5, &color)) {
            node->drawCardinalSpline(points, static_cast<float>(tension), segments, color);
        }
        return 0;
    });
}

int drawNodeDrawCatmullRom(lua_State* L) {
    return withSelf<DrawNode>(L, kDrawNode, "tolua_kiln_DrawNode_drawCatmullRom", [&](DrawNode* node, int argc,
                                                                                       BindError& err) {
        if (argc != 3) {
            return err.count("cc.DrawNode:drawCatmullRom", argc, 3, kCountInstance);
        }
        unsigned int segments = 0;
        Color4F color;
        // This is the same flow as drawCardinalSpline without a tension: segments at 3 and colour
        // at 4.
        kiln::PointArray* points = kiln::manual::pointArrayFromTable(L, err, 2, "cc.DrawNode:drawCatmullRom");
        if (err.kind == BindError::Rethrow) {
            return -1;
        }
        if (points && luaval_to_uint32(L, 3, &segments) && luaval_to_color4f(L, 4, &color)) {
            node->drawCatmullRom(points, segments, color);
        }
        return 0;
    });
}

// setBlendFunc(source, destination) of every class that has one.
template <class T>
int setBlendFunc(lua_State* L, const char* luaType, const char* function, const char* label) {
    // T is the C++ class and luaType its registered name. label goes to luaval_to_int32 with each
    // factor.
    return withSelf<T>(L, luaType, function, [&](T* object, int argc, BindError& err) {
        if (argc != 2) {
            return err.count("'setBlendFunc'", argc, 2, kCountManual);
        }
        int source = 0;
        int destination = 0;
        // Both factors must convert, or nothing is set. Each int is cast to unsigned, so 1 stays 1
        // while -1 becomes 4294967295.
        if (luaval_to_int32(L, 2, &source, label) && luaval_to_int32(L, 3, &destination, label)) {
            object->setBlendFunc(kiln::BlendFunc{static_cast<unsigned int>(source),
                                                 static_cast<unsigned int>(destination)});
        }
        return 0;
    });
}

// For a class X this defines XSetBlendFunc, bound to "cc.X" with function name
// "tolua_kiln_X_setBlendFunc" and label "cc.X:setBlendFunc". X must name a kiln class that has
// setBlendFunc(BlendFunc).
#define KILN_SET_BLEND_FUNC(Class)                                                                  \
    int Class##SetBlendFunc(lua_State* L) {                                                         \
        return setBlendFunc<kiln::Class>(L, "cc." #Class, "tolua_kiln_" #Class "_setBlendFunc",     \
                                         "cc." #Class ":setBlendFunc");                              \
    }

// There are six setters. DrawNode's goes into kDrawNodeAdditions, and each of the other five gets
// a one-entry table in registerDrawingAdditions.
KILN_SET_BLEND_FUNC(DrawNode)
KILN_SET_BLEND_FUNC(Sprite)
KILN_SET_BLEND_FUNC(LayerColor)
KILN_SET_BLEND_FUNC(SpriteBatchNode)
KILN_SET_BLEND_FUNC(MotionStreak)
KILN_SET_BLEND_FUNC(AtlasNode)

#undef KILN_SET_BLEND_FUNC

// create(vertex file, fragment file): compiled, not linked (scripts link and
// update the uniforms themselves); the program comes back whatever the
// compilation answered.
int glProgramCreate(lua_State* L) {
    // create has no instance to check, so it uses framed directly and leaves the class at position
    // 1 out of argc. The file names are at positions 2 and 3.
    return kiln::bind::framed(L, [&](kiln::bind::BindError& err) -> int {
        const int argc = lua_gettop(L) - 1;
        if (argc != 2) {
            return err.count("cc.GLProgram:create", argc, 2, "%s wrong number of arguments: %d, was expecting %d\n");
        }
        std::string vertexFile;
        std::string fragmentFile;
        // The results of both string reads are ignored; the program is made whatever they gave.
        luaval_to_std_string(L, 2, &vertexFile);
        luaval_to_std_string(L, 3, &fragmentFile);
        // If allocation fails, nothing is pushed and the call returns no value.
        auto* program = new (std::nothrow) GLProgram();
        if (!program) {
            return 0;
        }
        program->autorelease();
        program->initWithFilenames(vertexFile, fragmentFile);
        kiln::bind::pushObject<GLProgram>(L, kGLProgram, program);
        return 1;
    });
}

int glProgramGetProgram(lua_State* L) {
    return withSelf<GLProgram>(L, kGLProgram, "tolua_kiln_GLProgram_getProgram", [&](GLProgram* program, int argc,
                                                                                      BindError& err) {
        if (argc != 0) {
            return err.count("cc.GLProgram:getProgram", argc, 0, kCountManual);
        }
        // The GL program handle goes back to the script as a Lua number.
        lua_pushnumber(L, program->getProgram());
        return 1;
    });
}

// setUniformLocationF32(location, f1 [, f2 [, f3 [, f4]]]): the float form of
// as many values as given.
int glProgramSetUniformLocationF32(lua_State* L) {
    return withSelf<GLProgram>(L, kGLProgram, "tolua_kiln_GLProgram_setUniformLocationF32", [&](GLProgram* program,
                                                                                                 int argc,
                                                                                                 BindError& err) {
        // The call takes two to five arguments: the location plus one to four floats. The error
        // reports 2 as the expected count, even when argc is above 5.
        if (argc < 2 || argc > 5) {
            return err.count("cc.GLProgram:setUniformLocationF32", argc, 2,
                             " %s has wrong number of arguments: %d, was expecting %d\n");
        }
        // The location is truncated toward zero from the Lua number.
        const auto location = static_cast<GLint>(tolua_tonumber(L, 2, 0));
        float f[4];
        // All four slots are filled, and positions past argc read as 0 and are never passed. For
        // example, argc 3 takes floats from positions 3 and 4 and calls setUniformLocationWith2f.
        for (int i = 0; i < 4; ++i) {
            f[i] = static_cast<float>(tolua_tonumber(L, 3 + i, 0));
        }
        switch (argc) {
        case 2:
            program->setUniformLocationWith1f(location, f[0]);
            break;
        case 3:
            program->setUniformLocationWith2f(location, f[0], f[1]);
            break;
        case 4:
            program->setUniformLocationWith3f(location, f[0], f[1], f[2]);
            break;
        default:
            program->setUniformLocationWith4f(location, f[0], f[1], f[2], f[3]);
            break;
        }
        return 0;
    });
}

int glProgramGetUniform(lua_State* L) {
    return withSelf<GLProgram>(L, kGLProgram, "lua_kiln_GLProgram_getUniform", [&](GLProgram* program, int argc,
                                                                                    BindError& err) {
        if (argc != 1) {
            return err.count("cc.GLProgram:getUniform", argc, 1, kCountInstance);
        }
        std::string name;
        // A name that is not a string returns with nothing pushed, which a Lua caller sees as nil.
        // A string naming no uniform pushes nil explicitly.
        if (!luaval_to_std_string(L, 2, &name)) {
            return 0;
        }
        // uniform_to_luaval converts the uniform record the program found under that name.
        if (kiln::Uniform* uniform = program->getUniform(name)) {
            uniform_to_luaval(L, *uniform);
        } else {
            lua_pushnil(L);
        }
        return 1;
    });
}

int glProgramGetVertexAttrib(lua_State* L) {
    return withSelf<GLProgram>(L, kGLProgram, "lua_kiln_GLProgram_getVertexAttrib", [&](GLProgram* program,
                                                                                         int argc, BindError& err) {
        if (argc != 1) {
            return err.count("cc.GLProgram:getVertexAttrib", argc, 1, kCountInstance);
        }
        std::string name;
        // This follows the same rules as getUniform, for vertex attributes.
        if (!luaval_to_std_string(L, 2, &name)) {
            return 0;
        }
        if (kiln::VertexAttrib* attrib = program->getVertexAttrib(name)) {
            vertexattrib_to_luaval(L, *attrib);
        } else {
            lua_pushnil(L);
        }
        return 1;
    });
}

// The uniform-array setters: location, value table, count; count x n values
// (missing ones 0) go to the program's setter.
template <class T, class Set>
int uniformArray(lua_State* L, const char* function, const char* label, int n, const char* parseMessage,
                 const char* allocateMessage, Set set) {
    // With argc 3, the location is at position 2, the value table at 3 and the count at 4. n is
    // the number of values per element, for example 4 for a 2x2 matrix or 2 for an int pair.
    return withSelf<GLProgram>(L, kGLProgram, function, [&](GLProgram* program, int argc, BindError& err) {
        if (argc != 3) {
            return err.count(label, argc, 3, kCountInstance);
        }
        int location = 0;
        unsigned int count = 0;
        // The location and the count must convert, but the value table is not checked here; it is
        // only read field by field below.
        if (!luaval_to_int32(L, 2, &location) || !luaval_to_uint32(L, 4, &count)) {
            return err.message(parseMessage);
        }
        // Example: count 3 with setUniformLocationWithMatrix4fv (n 16) gives 48 values.
        const unsigned long total = static_cast<unsigned long>(count) * static_cast<unsigned long>(n);
        // kMaxValues is 2^24, so with n 16 a count of 1048576 is exactly at the limit and passes,
        // while 1048577 fails with the allocate message.
        if (total > kMaxValues) {
            return err.message(allocateMessage);
        }
        // The vector is value-initialised, so each slot starts at zero before the table is read.
        std::vector<T> values(total);
        // The table's lookups may raise while the values are alive: guarded.
        kiln::bind::argGuarded(L, err, 3, [&values](lua_State* s, int at) {
            // Fields 1 to total are read by number, and absent fields give 0. For example, count 2
            // and n 4 with a five-number table gives those five values and three zeros.
            for (size_t k = 0; k < values.size(); ++k) {
                // For GLint arrays the Lua number is truncated, so 2.9 becomes 2.
                values[k] = static_cast<T>(tolua_tofieldnumber(s, at, static_cast<int>(k + 1), 0));
            }
            return true;
        });
        // The lambda always answers true, so only a raised Lua error stops the program's setter
        // from running.
        if (err.kind == BindError::Rethrow) {
            return -1;
        }
        set(program, location, values.data(), count);
        return 0;
    });
}

// Name is used three ways: in the wrapper glProgram_Name, in the function and label strings, and
// as the GLProgram member called. It must therefore match a GLProgram method taking (GLint, T*,
// unsigned int). what only fills the allocate message.
#define KILN_UNIFORM_ARRAY(Name, T, n, what)                                                                     \
    int glProgram_##Name(lua_State* L) {                                                                         \
        return uniformArray<T>(L, "lua_kiln_GLProgram_" #Name, "cc.GLProgram:" #Name, n,                         \
                               "Parse params error in the lua_kiln_GLProgram_" #Name,                             \
                               "Allocate " what " in the lua_kiln_GLProgram_" #Name " failed!",                   \
                               [](GLProgram* p, GLint l, T* v, unsigned int c) { p->Name(l, v, c); });           \
    }

// Each row gives the element type and the values per element: 4, 9 or 16 floats for 2x2, 3x3 or
// 4x4 matrices, and 2, 3 or 4 ints for the int vectors.
KILN_UNIFORM_ARRAY(setUniformLocationWithMatrix2fv, GLfloat, 4, "matrixArry")
KILN_UNIFORM_ARRAY(setUniformLocationWithMatrix3fv, GLfloat, 9, "matrixArry")
KILN_UNIFORM_ARRAY(setUniformLocationWithMatrix4fv, GLfloat, 16, "matrixArry")
KILN_UNIFORM_ARRAY(setUniformLocationWith2iv, GLint, 2, "intArray")
KILN_UNIFORM_ARRAY(setUniformLocationWith3iv, GLint, 3, "intArray")
KILN_UNIFORM_ARRAY(setUniformLocationWith4iv, GLint, 4, "intArray")

#undef KILN_UNIFORM_ARRAY

// setVertexAttribPointer(name, size, type, normalized, stride, values, count):
// the values are copied into memory the state owns, since the state draws
// with them later. With an integer in place of the table and the count
// (six arguments), it is a byte offset into the buffer bound to
// GL_ARRAY_BUFFER at the call, which the state keeps binding.
int programStateSetVertexAttribPointer(lua_State* L) {
    // The two forms are told apart by argc: seven arguments copy a value table, and six take a
    // buffer offset. Any other count errors against 6.
    return withSelf<kiln::GLProgramState>(
        L, "cc.GLProgramState", "lua_kiln_GLProgramState_setVertexAttribPointer",
        [&](kiln::GLProgramState* state, int argc, BindError& err) {
            std::string name;
            int size = 0;
            unsigned int type = 0;
            bool normalized = false;
            int stride = 0;
            // In the table form no conversion result is checked; only the count-to-length match
            // can stop the call.
            if (argc == 7) {
                int count = 0;
                luaval_to_std_string(L, 2, &name);
                luaval_to_int32(L, 3, &size);
                luaval_to_uint32(L, 4, &type);
                luaval_to_boolean(L, 5, &normalized);
                luaval_to_int32(L, 6, &stride);
                luaval_to_int32(L, 8, &count);
                // A non-table at position 7 counts as length 0, so it passes only with count 0 and
                // sets empty data. Example: a table of 8 numbers with count 8 copies 8 floats,
                // while count 7 prints the mismatch and sets nothing.
                const size_t length = lua_istable(L, 7) ? lua_objlen(L, 7) : 0;
                if (count < 0 || length != static_cast<size_t>(count)) {
                    return err.printed("table size is  %zu,but input size is %d \n", length, count);
                }
                std::vector<GLfloat> values(length);
                for (size_t i = 0; i < length; ++i) {
                    // lua_rawgeti reads without metamethods. Each value is pushed, converted and
                    // popped, so the stack does not grow across the loop.
                    lua_rawgeti(L, 7, static_cast<int>(i + 1));
                    values[i] = static_cast<GLfloat>(tolua_tonumber(L, -1, 0));
                    lua_pop(L, 1);
                }
                state->setVertexAttribData(name, size, type, normalized ? GL_TRUE : GL_FALSE, stride,
                                           std::move(values));
                return 0;
            }
            if (argc != 6) {
                return err.count("cc.GLProgramState:setVertexAttribPointer", argc, 6, kCountInstance);
            }
            int offset = 0;
            // Each reader must succeed in order; the first failure returns with nothing set and
            // nothing logged.
            if (luaval_to_std_string(L, 2, &name) && luaval_to_int32(L, 3, &size) && luaval_to_uint32(L, 4, &type) &&
                luaval_to_boolean(L, 5, &normalized) && luaval_to_int32(L, 6, &stride) &&
                luaval_to_int32(L, 7, &offset)) {
                // A negative offset is refused before the cast to uintptr_t. A false answer from
                // the state takes the same log path.
                if (offset < 0 || !state->setVertexAttribBufferOffset(name, size, type, normalized ? GL_TRUE : GL_FALSE,
                                                                      stride, static_cast<uintptr_t>(offset))) {
                    kiln::log("cc.GLProgramState:setVertexAttribPointer: an offset needs a buffer bound to "
                              "GL_ARRAY_BUFFER and an attribute of that name; nothing set");
                }
            }
            return 0;
        });
}

// With argc 4, the minification filter, magnification filter, wrap S and wrap T are at positions 2
// to 5, each truncated to GLuint.
int texture2DSetTexParameters(lua_State* L) {
    return withSelf<kiln::Texture2D>(L, "cc.Texture2D", "tolua_kiln_Texture2D_setTexParameters",
                                     [&](kiln::Texture2D* texture, int argc, BindError& err) {
                                         if (argc != 4) {
                                             return err.count("'setTexParameters'", argc, 4,
                                                              "%s function of Texture2D wrong number of arguments: "
                                                              "%d, was expecting %d\n");
                                         }
                                         kiln::Texture2D::TexParams params;
                                         params.minFilter = static_cast<GLuint>(tolua_tonumber(L, 2, 0));
                                         params.magFilter = static_cast<GLuint>(tolua_tonumber(L, 3, 0));
                                         params.wrapS = static_cast<GLuint>(tolua_tonumber(L, 4, 0));
                                         params.wrapT = static_cast<GLuint>(tolua_tonumber(L, 5, 0));
                                         texture->setTexParameters(params);
                                         return 0;
                                     });
}

// This maps Lua-side names to C functions for the cc.DrawNode table, and the null pair ends the
// list as luaL_Reg arrays require.
const luaL_Reg kDrawNodeAdditions[] = {
    {"drawPolygon", drawNodeDrawPolygon},
    {"drawSolidPoly", drawNodeDrawSolidPoly},
    {"drawPoly", drawNodeDrawPoly},
    {"drawPoints", drawNodeDrawPoints},
    {"drawCardinalSpline", drawNodeDrawCardinalSpline},
    {"drawCatmullRom", drawNodeDrawCatmullRom},
    {"setBlendFunc", DrawNodeSetBlendFunc},
    {nullptr, nullptr},
};

// create is placed in the class table with the rest, so a script calls it as
// cc.GLProgram:create(vertexFile, fragmentFile).
const luaL_Reg kGLProgramAdditions[] = {
    {"create", glProgramCreate},
    {"getProgram", glProgramGetProgram},
    {"setUniformLocationF32", glProgramSetUniformLocationF32},
    {"getUniform", glProgramGetUniform},
    {"setUniformLocationWithMatrix2fv", glProgram_setUniformLocationWithMatrix2fv},
    {"setUniformLocationWithMatrix3fv", glProgram_setUniformLocationWithMatrix3fv},
    {"setUniformLocationWithMatrix4fv", glProgram_setUniformLocationWithMatrix4fv},
    {"setUniformLocationWith2iv", glProgram_setUniformLocationWith2iv},
    {"setUniformLocationWith3iv", glProgram_setUniformLocationWith3iv},
    {"setUniformLocationWith4iv", glProgram_setUniformLocationWith4iv},
    {"getVertexAttrib", glProgramGetVertexAttrib},
    {nullptr, nullptr},
};

}  // namespace

namespace kiln::manual {

// DrawNode and GLProgram take their named static tables; the other six classes each take a
// one-entry table built in this call.
void registerDrawingAdditions(lua_State* L) {
    bind::addFunctions(L, kDrawNode, kDrawNodeAdditions);
    const luaL_Reg sprite[] = {{"setBlendFunc", SpriteSetBlendFunc}, {nullptr, nullptr}};
    const luaL_Reg layerColor[] = {{"setBlendFunc", LayerColorSetBlendFunc}, {nullptr, nullptr}};
    const luaL_Reg batch[] = {{"setBlendFunc", SpriteBatchNodeSetBlendFunc}, {nullptr, nullptr}};
    const luaL_Reg streak[] = {{"setBlendFunc", MotionStreakSetBlendFunc}, {nullptr, nullptr}};
    const luaL_Reg atlas[] = {{"setBlendFunc", AtlasNodeSetBlendFunc}, {nullptr, nullptr}};
    const luaL_Reg state[] = {{"setVertexAttribPointer", programStateSetVertexAttribPointer}, {nullptr, nullptr}};
    const luaL_Reg texture[] = {{"setTexParameters", texture2DSetTexParameters}, {nullptr, nullptr}};
    bind::addFunctions(L, "cc.Sprite", sprite);
    bind::addFunctions(L, "cc.LayerColor", layerColor);
    bind::addFunctions(L, "cc.SpriteBatchNode", batch);
    bind::addFunctions(L, "cc.MotionStreak", streak);
    bind::addFunctions(L, "cc.AtlasNode", atlas);
    bind::addFunctions(L, kGLProgram, kGLProgramAdditions);
    bind::addFunctions(L, "cc.GLProgramState", state);
    bind::addFunctions(L, "cc.Texture2D", texture);
}

}  // namespace kiln::manual
