// cc.DrawPrimitives: the engine's immediate-mode primitives for GL node draw
// handlers. Each function tests its arguments with tolua++ and draws at once.
#include "scripting/lua-bindings/manual/gl/LuaDrawPrimitives.h"

#include <vector>

#include "core/PointArray.h"
#include "scene/DrawPrimitives.h"
#include "scripting/lua-bindings/manual/cc/LuaPointTables.h"
#include "scripting/lua-bindings/manual/host/LuaBindingFrame.h"

namespace {

namespace primitives = kiln::DrawPrimitives;
using kiln::Color4F;
using kiln::Vec2;
using kiln::bind::BindError;

// Tests from position 1, one letter a value ('t' table, 'n' number, 'b'
// boolean, 'N' number or nothing), then that nothing follows.
bool testArgs(lua_State* L, const char* kinds, tolua_Error* test) {
    // Each letter checks the next stack position, so "tn" checks positions 1 and 2 and then
    // requires nothing at position 3.
    int index = 1;
    for (const char* k = kinds; *k; ++k, ++index) {
        // 'N' passes 1 as the default flag, so a missing value passes. Any letter other than t, n
        // or N is tested as a boolean.
        const bool ok = *k == 't'   ? tolua_istable(L, index, 0, test)
                        : *k == 'n' ? tolua_isnumber(L, index, 0, test)
                        : *k == 'N' ? tolua_isnumber(L, index, 1, test)
                                    : tolua_isboolean(L, index, 0, test);
        if (!ok) {
            return false;
        }
    }
    // After the loop, index is one past the last checked position, so any extra argument fails the
    // call.
    return tolua_isnoobj(L, index, test) != 0;
}

Vec2 point(lua_State* L, int index) {
    Vec2 p;
    // The table test in testArgs has already run, so the conversion's return value is not checked
    // here.
    luaval_to_vec2(L, index, &p);
    return p;
}

Color4F color(lua_State* L, int index) {
    Color4F c;
    luaval_to_color4f(L, index, &c);
    return c;
}

unsigned int count(lua_State* L, int index) {
    // n starts at 0, so a failed conversion gives a count of 0, which drawCounted treats as
    // nothing to draw.
    unsigned int n = 0;
    luaval_to_uint32(L, index, &n);
    return n;
}

// Runs body(err) once the arguments passed `kinds`; raises the literal on a
// failed test, or what the body recorded, once the body's locals are gone.
template <class Body>
int drawing(lua_State* L, const char* kinds, const char* literal, Body body) {
    // The body runs inside a binding frame; a negative return or a recorded error becomes a Lua
    // error only after the lambda has unwound.
    return kiln::bind::framed(L, [&](BindError& err) -> int {
        tolua_Error test;
        if (!testArgs(L, kinds, &test)) {
            // The failed tolua_Error record goes with the literal, so the message names the
            // position that failed.
            return err.toluaError(literal, test);
        }
        return body(err);
    });
}

// A counted point list whose entry within the count is no point table raises
// the literal, naming the list's position.
int badEntry(BindError& err, const char* literal) {
    // The record is zero-initialised, so its only contents are index 1 and type "table". The
    // message therefore blames the list at position 1, not the entry inside it.
    tolua_Error test{};
    test.index = 1;
    test.type = "table";
    return err.toluaError(literal, test);
}

// A list drawn from its first n entries (n at position 2; none draws
// nothing): draw(err, points, n) answers as a body does. The list is alive
// while it runs, so what it reads with lookups it reads guarded.
template <class Draw>
int drawCounted(lua_State* L, const char* kinds, const char* literal, Draw draw) {
    return drawing(L, kinds, literal, [&](BindError& err) {
        // The count is read before the list, so drawPoints(t, 0) returns at once even if t is
        // empty or malformed.
        const unsigned int n = count(L, 2);
        if (n == 0) {
            return 0;
        }
        std::vector<Vec2> points;
        // Reads entries 1..n of the table at position 1. Rethrow means a Lua error raised during a
        // lookup was recorded, and -1 hands it to the frame. Any other failure is a bad entry.
        if (!kiln::manual::readCountedPoints(L, err, 1, n, &points)) {
            return err.kind == BindError::Rethrow ? -1 : badEntry(err, literal);
        }
        // The draw callback receives n, the script's count, alongside the filled vector's data.
        return draw(err, points.data(), n);
    });
}

int drawPoint(lua_State* L) {
    return drawing(L, "t", "#ferror in function 'drawPoint'.", [&](BindError&) {
        primitives::drawPoint(point(L, 1));
        return 0;
    });
}

int drawPoints(lua_State* L) {
    return drawCounted(L, "tn", "#ferror in function 'drawPoints'.", [&](BindError&, const Vec2* points,
                                                                         unsigned int n) {
        primitives::drawPoints(points, n);
        return 0;
    });
}

int drawLine(lua_State* L) {
    return drawing(L, "tt", "#ferror in function 'drawLine'.", [&](BindError&) {
        primitives::drawLine(point(L, 1), point(L, 2));
        return 0;
    });
}

int drawRect(lua_State* L) {
    return drawing(L, "tt", "#ferror in function 'drawRect'.", [&](BindError&) {
        primitives::drawRect(point(L, 1), point(L, 2));
        return 0;
    });
}

int drawSolidRect(lua_State* L) {
    return drawing(L, "ttt", "#ferror in function 'drawSolidRect'.", [&](BindError&) {
        primitives::drawSolidRect(point(L, 1), point(L, 2), color(L, 3));
        return 0;
    });
}

int drawPoly(lua_State* L) {
    return drawCounted(L, "tnb", "#ferror in function 'ccDrawPoly'.", [&](BindError&, const Vec2* points,
                                                                          unsigned int n) {
        // Position 3 has already passed the boolean test; lua_toboolean reduces it to 0 or 1.
        primitives::drawPoly(points, n, lua_toboolean(L, 3) != 0);
        return 0;
    });
}

int drawSolidPoly(lua_State* L) {
    return drawCounted(L, "tnt", "#ferror in function 'drawSolidPoly'.", [&](BindError& err, const Vec2* points,
                                                                             unsigned int n) {
        Color4F fill;
        // The fill colour is read through argGuarded because table lookups can raise. A raised
        // error is recorded as Rethrow, and the body returns -1 before drawing.
        kiln::bind::argGuarded(L, err, 3, [&fill](lua_State* s, int at) { return luaval_to_color4f(s, at, &fill); });
        if (err.kind == BindError::Rethrow) {
            return -1;
        }
        primitives::drawSolidPoly(points, n, fill);
        return 0;
    });
}

int drawCircle(lua_State* L) {
    // "tnnnbNN" means a centre table, three numbers, a boolean and two optional numbers.
    // tolua_tonumber(L, 6, 1) returns 1 when the value is absent, so drawCircle(c, r, a, s, false)
    // passes 1 and 1 as the last two arguments.
    return drawing(L, "tnnnbNN", "#ferror in function 'drawCircle'.", [&](BindError&) {
        primitives::drawCircle(point(L, 1), static_cast<float>(lua_tonumber(L, 2)),
                               static_cast<float>(lua_tonumber(L, 3)), count(L, 4), lua_toboolean(L, 5) != 0,
                               static_cast<float>(tolua_tonumber(L, 6, 1)), static_cast<float>(tolua_tonumber(L, 7, 1)));
        return 0;
    });
}

int drawSolidCircle(lua_State* L) {
    // The same layout as drawCircle without the boolean, so the optional numbers sit at positions
    // 5 and 6.
    return drawing(L, "tnnnNN", "#ferror in function 'drawSolidCircle'.", [&](BindError&) {
        primitives::drawSolidCircle(point(L, 1), static_cast<float>(lua_tonumber(L, 2)),
                                    static_cast<float>(lua_tonumber(L, 3)), count(L, 4),
                                    static_cast<float>(tolua_tonumber(L, 5, 1)),
                                    static_cast<float>(tolua_tonumber(L, 6, 1)));
        return 0;
    });
}

int drawQuadBezier(lua_State* L) {
    return drawing(L, "tttn", "#ferror in function 'drawQuadBezier'.", [&](BindError&) {
        primitives::drawQuadBezier(point(L, 1), point(L, 2), point(L, 3), count(L, 4));
        return 0;
    });
}

int drawCubicBezier(lua_State* L) {
    return drawing(L, "ttttn", "#ferror in function 'drawCubicBezier'.", [&](BindError&) {
        primitives::drawCubicBezier(point(L, 1), point(L, 2), point(L, 3), point(L, 4), count(L, 5));
        return 0;
    });
}

// Whole-table lists: a bad entry draws nothing and raises nothing; an empty
// table is refused (a spline has no point to start from).
int drawCatmullRom(lua_State* L) {
    return drawing(L, "tn", "#ferror in function 'drawCatmullRom'.", [&](BindError& err) {
        // The function name is passed so the point reader can name the caller in anything it
        // reports.
        kiln::PointArray* points = kiln::manual::pointArrayFromTable(L, err, 1, "drawCatmullRom");
        if (err.kind == BindError::Rethrow) {
            return -1;
        }
        // A null array with no Rethrow recorded returns 0 with nothing drawn.
        if (points) {
            primitives::drawCatmullRom(points, count(L, 2));
        }
        return 0;
    });
}

int drawCardinalSpline(lua_State* L) {
    return drawing(L, "tnn", "#ferror in function 'drawCardinalSpline'.", [&](BindError& err) {
        kiln::PointArray* points = kiln::manual::pointArrayFromTable(L, err, 1, "drawCardinalSpline");
        if (err.kind == BindError::Rethrow) {
            return -1;
        }
        if (points) {
            primitives::drawCardinalSpline(points, static_cast<float>(lua_tonumber(L, 2)), count(L, 3));
        }
        return 0;
    });
}

// The low 8 bits of each integer.
GLubyte byteOf(lua_State* L, int index) {
    int value = 0;
    luaval_to_int32(L, index, &value);
    // The value is masked, not clamped: 300 & 0xFF gives 44, and -1 becomes 0xFFFFFFFF, which
    // masks to 255.
    return static_cast<GLubyte>(static_cast<unsigned int>(value) & 0xFFu);
}

int drawColor4B(lua_State* L) {
    return drawing(L, "nnnn", "#ferror in function 'drawColor4B'.", [&](BindError&) {
        primitives::setDrawColor4B(byteOf(L, 1), byteOf(L, 2), byteOf(L, 3), byteOf(L, 4));
        return 0;
    });
}

int drawColor4F(lua_State* L) {
    return drawing(L, "nnnn", "#ferror in function 'drawColor4F'.", [&](BindError&) {
        // The four numbers are cast to float and passed unclamped.
        primitives::setDrawColor4F(static_cast<float>(lua_tonumber(L, 1)), static_cast<float>(lua_tonumber(L, 2)),
                                   static_cast<float>(lua_tonumber(L, 3)), static_cast<float>(lua_tonumber(L, 4)));
        return 0;
    });
}

int setPointSize(lua_State* L) {
    return drawing(L, "n", "#ferror in function 'setPointSize'.", [&](BindError&) {
        primitives::setPointSize(static_cast<float>(lua_tonumber(L, 1)));
        return 0;
    });
}

// The final null entry ends the registration loop in registerDrawPrimitives.
const luaL_Reg kDrawPrimitives[] = {
    {"drawPoint", drawPoint},
    {"drawPoints", drawPoints},
    {"drawLine", drawLine},
    {"drawRect", drawRect},
    {"drawSolidRect", drawSolidRect},
    {"drawPoly", drawPoly},
    {"drawSolidPoly", drawSolidPoly},
    {"drawCircle", drawCircle},
    {"drawSolidCircle", drawSolidCircle},
    {"drawQuadBezier", drawQuadBezier},
    {"drawCubicBezier", drawCubicBezier},
    {"drawCatmullRom", drawCatmullRom},
    {"drawCardinalSpline", drawCardinalSpline},
    {"drawColor4B", drawColor4B},
    {"drawColor4F", drawColor4F},
    {"setPointSize", setPointSize},
    {nullptr, nullptr},
};

}  // namespace

namespace kiln::manual {

void registerDrawPrimitives(lua_State* L) {
    // The module is declared and then opened, so each tolua_function below lands in DrawPrimitives
    // until tolua_endmodule closes it.
    tolua_module(L, "DrawPrimitives", 0);
    tolua_beginmodule(L, "DrawPrimitives");
    for (const luaL_Reg* f = kDrawPrimitives; f->name; ++f) {
        tolua_function(L, f->name, f->func);
    }
    tolua_endmodule(L);
}

}  // namespace kiln::manual
