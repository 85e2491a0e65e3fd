// The physics entries that take or give point tables: the polygon, edge-polygon
// and chain creators of bodies and shapes, the polygon helpers, the point
// getters of the box, polygon and edge shapes, and a body's joints.
#include <algorithm>
#include <vector>

#include "core/Log.h"
#include "core/math/Vec2.h"
#include "physics/PhysicsBody.h"
#include "physics/PhysicsJoint.h"
#include "physics/PhysicsMaterial.h"
#include "physics/PhysicsShape.h"
#include "physics/PhysicsShapeEdge.h"
#include "physics/PhysicsShapePolygon.h"
#include "scripting/lua-bindings/manual/cc/LuaPhysicsManual.h"
#include "scripting/lua-bindings/manual/host/LuaBindingFrame.h"

namespace {

using kiln::PhysicsMaterial;
using kiln::Vec2;
using kiln::bind::BindError;
using kiln::bind::kCountInstance;
using kiln::bind::kCountStatic;

// Used only by logNoPoints, as the file name in its error line.
constexpr const char* kSourceFile = "scripting/lua-bindings/manual/LuaPhysicsPoints.cpp";

// A Lua array of point tables read into `out`: false when the value is no
// table or an element is no table; an empty table reads as no points. The
// vector is sized first, so that the reading itself (which may run a point's
// metamethods, and is therefore guarded) allocates nothing that a Lua error
// could leave behind.
bool readPoints(lua_State* L, BindError& err, int index, std::vector<Vec2>* out) {
    // A non-table value fails here before anything is read, leaving both `out` and `err`
    // untouched.
    if (!lua_istable(L, index)) {
        return false;
    }
    // The length comes from lua_objlen, and elements 1 to that length are then read with raw gets.
    // A nil hole inside that range therefore fails as a non-point element.
    out->resize(lua_objlen(L, index));
    return kiln::bind::argGuarded(L, err, index, [out](lua_State* s, int at) {
        for (size_t i = 0; i < out->size(); ++i) {
            lua_rawgeti(s, at, static_cast<int>(i + 1));
            // The table check runs first, so a number or string element fails without reaching
            // luaval_to_vec2. For example, {{x=1,y=2}, 5} sizes the vector to 2, reads the first
            // point, then fails on the 5.
            const bool isPoint = lua_istable(s, -1) && luaval_to_vec2(s, -1, &(*out)[i]);
            lua_pop(s, 1);
            if (!isPoint) {
                // Reading stops at the first bad element. Later slots keep their
                // default-constructed Vec2 values, so callers must check the result before using
                // the vector.
                return false;
            }
        }
        return true;
    });
}

// Logs two lines and returns. withPoints calls it when the points were unreadable or empty, but
// the call itself is not stopped by this.
void logNoPoints(int line, const char* function) {
    kiln::log("lua: ERROR: File %s: Line: %d, Function: %s", kSourceFile, line, function);
    kiln::log("Invalid Native Object");
}

// Goes through argGuarded like readPoints, so a conversion that raises is recorded in `err` rather
// than passing through the engine's frames.
bool readMaterial(lua_State* L, BindError& err, int index, PhysicsMaterial* out) {
    return kiln::bind::argGuarded(L, err, index, [out](lua_State* s, int at) { return kiln::bind::arg(s, at, out); });
}

bool readPoint(lua_State* L, BindError& err, int index, Vec2* out) {
    return kiln::bind::argGuarded(L, err, index, [out](lua_State* s, int at) { return luaval_to_vec2(s, at, out); });
}

// Unlike readPoint and readMaterial, this is not wrapped in argGuarded. On failure `*out` keeps
// its previous value.
bool readNumber(lua_State* L, int index, float* out) {
    double value = 0;
    if (!luaval_to_number(L, index, &value)) {
        return false;
    }
    *out = static_cast<float>(value);
    return true;
}

// One point-table entry: its Lua name, the counts it takes (without the class
// table) and the count its error names, the position of the point table, and
// where its log lines point.
struct PointEntry {
    // The Lua name used in the count error message.
    const char* name;
    // The fewest arguments accepted, not counting the class table at position 1.
    int least;
    // The most arguments accepted, with the same counting as `least`.
    int most;
    // The count the error message reports as expected, which can differ from both bounds.
    int expected;
    // The stack position of the point table: 2 for most entries, 3 for calculateMoment, whose mass
    // comes first.
    int pointsAt;
    const char* function;
    // The source line, filled with __LINE__ by each entry, that logNoPoints prints.
    int line;
};

// Reads the point table and then, through readRest(err, argc) (false when a
// read failed), the other arguments; every read runs before any result is
// looked at. make(err, points, count) then calls the engine and pushes.
template <class ReadRest, class Make>
int withPoints(lua_State* L, const PointEntry& entry, ReadRest readRest, Make make) {
    return kiln::bind::run(L, entry.function, [&](BindError& err) -> int {
        // Position 1 holds the class table, so Body.createPolygon(points, material) gives a stack
        // top of 3 and an argc of 2.
        const int argc = lua_gettop(L) - 1;
        if (argc < entry.least || argc > entry.most) {
            return err.count(entry.name, argc, entry.expected, kCountStatic);
        }
        std::vector<Vec2> points;
        // The points are read first. The remaining arguments are read even when this fails, so
        // every argument is checked in one pass.
        const bool pointsRead = readPoints(L, err, entry.pointsAt, &points);
        bool ok = pointsRead;
        if (err.kind != BindError::Rethrow) {
            // readRest comes before `&& ok` so that it always runs. The exception is a Rethrow
            // from the point read, which skips it.
            ok = readRest(err, argc) && ok;
        }
        // A Rethrow returns before any logging, engine call or push.
        if (err.kind == BindError::Rethrow) {
            return -1;
        }
        // An empty table is logged but not refused. If every read succeeded, make still runs, with
        // a null pointer and a count of 0.
        if (!pointsRead || points.empty()) {
            logNoPoints(entry.line, entry.function);
        }
        if (!ok) {
            return 0;
        }
        // A null pointer, not a dangling data() pointer, stands for zero points.
        return make(err, points.empty() ? nullptr : points.data(), static_cast<int>(points.size()));
    });
}

// The optional material at position 3 and the optional point or number at 4
// of the creators.
struct CreatorTail {
    // Each caller seeds this with the body or shape default material, used when argc is below 2.
    PhysicsMaterial material;
    // Vec2::ZERO unless a fourth argument is given to readOffset.
    Vec2 offset;
    // Seeded with 0 by the offset creators, where readOffset never reads it, and with 1 by the
    // edge creators.
    float border;

    // With argc 1 only points were given. Argc 2 reads the material at position 3, and argc 3 also
    // reads a point at position 4. The offset read is skipped after a Rethrow from the material
    // read.
    bool readOffset(lua_State* L, BindError& err, int argc) {
        bool ok = argc < 2 || readMaterial(L, err, 3, &material);
        return (argc < 3 || err.kind == BindError::Rethrow || readPoint(L, err, 4, &offset)) && ok;
    }
    // Same as readOffset, but position 4 is read as a plain number through the unguarded
    // readNumber.
    bool readBorder(lua_State* L, BindError& err, int argc) {
        bool ok = argc < 2 || readMaterial(L, err, 3, &material);
        return (argc < 3 || readNumber(L, 4, &border)) && ok;
    }
};

// Objects and lists are pushed while the point vector is alive: guarded.
template <class T>
int pushCreated(lua_State* L, BindError& err, const char* type, T* object) {
    // resultBy<true> wraps the push, keeping a raised Lua error from skipping the destruction of
    // the point vector that is still on the C++ stack.
    return kiln::bind::resultBy<true>(L, err, [&](lua_State* s) { kiln::bind::pushObject<T>(s, type, object); });
}

int pushPointList(lua_State* L, BindError& err, const Vec2* points, int count) {
    return kiln::bind::resultBy<true>(L, err, [&](lua_State* s) { vec2_array_to_luaval(s, points, count); });
}

// Pushes a plain number directly, with no guard.
int pushNumber(lua_State* L, float value) {
    lua_pushnumber(L, value);
    return 1;
}

// --- bodies ---------------------------------------------------------------------

int bodyCreatePolygon(lua_State* L) {
    // Accepts 1 to 3 arguments (points, material, offset), reports 2 in its count error, and reads
    // the points at position 2.
    const PointEntry entry{"createPolygon", 1, 3, 2, 2, "lua_kiln_physics_PhysicsBody_createPolygon", __LINE__};
    CreatorTail tail{kiln::PHYSICSBODY_MATERIAL_DEFAULT, Vec2::ZERO, 0};
    return withPoints(
        L, entry, [&](BindError& err, int argc) { return tail.readOffset(L, err, argc); },
        [&](BindError& err, const Vec2* points, int count) {
            return pushCreated(L, err, "cc.PhysicsBody",
                               kiln::PhysicsBody::createPolygon(points, count, tail.material, tail.offset));
        });
}

int bodyCreateEdgePolygon(lua_State* L) {
    const PointEntry entry{"createEdgePolygon", 1, 3, 2, 2, "lua_kiln_physics_PhysicsBody_createEdgePolygon",
                           __LINE__};
    // The border width defaults to 1 when no fourth argument is given.
    CreatorTail tail{kiln::PHYSICSBODY_MATERIAL_DEFAULT, Vec2::ZERO, 1};
    return withPoints(
        L, entry, [&](BindError& err, int argc) { return tail.readBorder(L, err, argc); },
        [&](BindError& err, const Vec2* points, int count) {
            return pushCreated(L, err, "cc.PhysicsBody",
                               kiln::PhysicsBody::createEdgePolygon(points, count, tail.material, tail.border));
        });
}

int bodyCreateEdgeChain(lua_State* L) {
    const PointEntry entry{"createEdgeChain", 1, 3, 2, 2, "lua_kiln_physics_PhysicsBody_createEdgeChain", __LINE__};
    CreatorTail tail{kiln::PHYSICSBODY_MATERIAL_DEFAULT, Vec2::ZERO, 1};
    return withPoints(
        L, entry, [&](BindError& err, int argc) { return tail.readBorder(L, err, argc); },
        [&](BindError& err, const Vec2* points, int count) {
            return pushCreated(L, err, "cc.PhysicsBody",
                               kiln::PhysicsBody::createEdgeChain(points, count, tail.material, tail.border));
        });
}

int bodyGetJoints(lua_State* L) {
    return kiln::bind::withSelf<kiln::PhysicsBody>(
        L, "cc.PhysicsBody", "lua_kiln_physics_PhysicsBody_getJoints",
        [&](kiln::PhysicsBody* body, int argc, BindError& err) {
            if (argc != 0) {
                return err.count("getJoints", argc, 0, kCountInstance);
            }
            // Null joints are skipped, and index only advances on a push. Joints {A, null, B}
            // therefore become the array {A, B}, with no hole.
            lua_newtable(L);
            int index = 1;
            for (kiln::PhysicsJoint* joint : body->getJoints()) {
                if (joint) {
                    kiln::bind::pushObject<kiln::PhysicsJoint>(L, "cc.PhysicsJoint", joint);
                    lua_rawseti(L, -2, index++);
                }
            }
            return 1;
        });
}

// --- polygon helpers ----------------------------------------------------------------

int shapeRecenterPoints(lua_State* L) {
    // Accepts 1 or 2 arguments. An optional center point at position 3 defaults to Vec2::ZERO.
    const PointEntry entry{"recenterPoints", 1, 2, 2, 2, "lua_kiln_physics_PhysicsShape_recenterPoints", __LINE__};
    Vec2 center = Vec2::ZERO;
    // The points are moved in place: the engine works on its own copy.
    std::vector<Vec2> moved;
    return withPoints(
        L, entry, [&](BindError& err, int argc) { return argc < 2 || readPoint(L, err, 3, &center); },
        [&](BindError& err, const Vec2* points, int count) {
            // The incoming points are const, so they are copied into a mutable vector before
            // recenterPoints changes them.
            moved.assign(points, points + count);
            kiln::PhysicsShape::recenterPoints(moved.data(), count, center);
            return pushPointList(L, err, moved.data(), count);
        });
}

int shapeGetPolyonCenter(lua_State* L) {
    // Takes exactly the point table, so readRest has nothing to read and always answers true.
    const PointEntry entry{"getPolyonCenter", 1, 1, 1, 2, "lua_kiln_physics_PhysicsShape_getPolyonCenter", __LINE__};
    return withPoints(
        L, entry, [](BindError&, int) { return true; },
        [&](BindError& err, const Vec2* points, int count) {
            const Vec2 center = kiln::PhysicsShape::getPolyonCenter(points, count);
            // The center is computed first and then pushed under the same guard used for point
            // lists.
            return kiln::bind::resultBy<true>(L, err, [&](lua_State* s) { vec2_to_luaval(s, center); });
        });
}

int polygonCreate(lua_State* L) {
    const PointEntry entry{"create", 1, 3, 2, 2, "lua_kiln_physics_PhysicsShapePolygon_create", __LINE__};
    CreatorTail tail{kiln::PHYSICSSHAPE_MATERIAL_DEFAULT, Vec2::ZERO, 0};
    return withPoints(
        L, entry, [&](BindError& err, int argc) { return tail.readOffset(L, err, argc); },
        [&](BindError& err, const Vec2* points, int count) {
            return pushCreated(L, err, "cc.PhysicsShapePolygon",
                               kiln::PhysicsShapePolygon::create(points, count, tail.material, tail.offset));
        });
}

int polygonCalculateArea(lua_State* L) {
    const PointEntry entry{"calculateArea", 1, 1, 1, 2, "lua_kiln_physics_PhysicsShapePolygon_calculateArea",
                           __LINE__};
    return withPoints(
        L, entry, [](BindError&, int) { return true; },
        [&](BindError&, const Vec2* points, int count) {
            return pushNumber(L, kiln::PhysicsShapePolygon::calculateArea(points, count));
        });
}

int polygonCalculateMoment(lua_State* L) {
    // Exactly 2 arguments: the mass at position 2 and the points at position 3. The offset passed
    // to the engine is always Vec2::ZERO.
    const PointEntry entry{"calculateMoment", 2, 2, 2, 3, "lua_kiln_physics_PhysicsShapePolygon_calculateMoment",
                           __LINE__};
    // Stays 0 when readNumber fails, but in that case ok is false and make never runs.
    float mass = 0;
    return withPoints(
        L, entry, [&](BindError&, int) { return readNumber(L, 2, &mass); },
        [&](BindError&, const Vec2* points, int count) {
            return pushNumber(L, kiln::PhysicsShapePolygon::calculateMoment(mass, points, count, Vec2::ZERO));
        });
}

int edgePolygonCreate(lua_State* L) {
    const PointEntry entry{"create", 1, 3, 2, 2, "lua_kiln_physics_PhysicsShapeEdgePolygon_create", __LINE__};
    CreatorTail tail{kiln::PHYSICSSHAPE_MATERIAL_DEFAULT, Vec2::ZERO, 1};
    return withPoints(
        L, entry, [&](BindError& err, int argc) { return tail.readBorder(L, err, argc); },
        [&](BindError& err, const Vec2* points, int count) {
            return pushCreated(L, err, "cc.PhysicsShapeEdgePolygon",
                               kiln::PhysicsShapeEdgePolygon::create(points, count, tail.material, tail.border));
        });
}

int edgeChainCreate(lua_State* L) {
    const PointEntry entry{"create", 1, 3, 2, 2, "lua_kiln_physics_PhysicsShapeEdgeChain_create", __LINE__};
    CreatorTail tail{kiln::PHYSICSSHAPE_MATERIAL_DEFAULT, Vec2::ZERO, 1};
    return withPoints(
        L, entry, [&](BindError& err, int argc) { return tail.readBorder(L, err, argc); },
        [&](BindError& err, const Vec2* points, int count) {
            return pushCreated(L, err, "cc.PhysicsShapeEdgeChain",
                               kiln::PhysicsShapeEdgeChain::create(points, count, tail.material, tail.border));
        });
}

// --- point getters ---------------------------------------------------------------------

// getPoints of a shape kind: its getPointsCount points from its getPoints.
template <class T>
int getPoints(lua_State* L, const char* type, const char* function) {
    return kiln::bind::withSelf<T>(L, type, function, [&](T* shape, int argc, BindError& err) {
        if (argc != 0) {
            return err.count("getPoints", argc, 0, kCountInstance);
        }
        // A negative count is clamped to 0. Zero points skip getPoints and push an empty list,
        // with a possibly null data() pointer and a count of 0.
        std::vector<Vec2> points(static_cast<size_t>(std::max(shape->getPointsCount(), 0)));
        if (!points.empty()) {
            shape->getPoints(points.data());
        }
        return pushPointList(L, err, points.data(), static_cast<int>(points.size()));
    });
}

int boxGetPoints(lua_State* L) {
    return getPoints<kiln::PhysicsShapeBox>(L, "cc.PhysicsShapeBox", "lua_kiln_physics_PhysicsShapeBox_getPoints");
}

int polygonGetPoints(lua_State* L) {
    return getPoints<kiln::PhysicsShapePolygon>(L, "cc.PhysicsShapePolygon",
                                                "lua_kiln_physics_PhysicsShapePolygon_getPoints");
}

int edgeBoxGetPoints(lua_State* L) {
    return getPoints<kiln::PhysicsShapeEdgeBox>(L, "cc.PhysicsShapeEdgeBox",
                                                "lua_kiln_physics_PhysicsShapeEdgeBox_getPoints");
}

int edgePolygonGetPoints(lua_State* L) {
    return getPoints<kiln::PhysicsShapeEdgePolygon>(L, "cc.PhysicsShapeEdgePolygon",
                                                    "lua_kiln_physics_PhysicsShapeEdgePolygon_getPoints");
}

int edgeChainGetPoints(lua_State* L) {
    return getPoints<kiln::PhysicsShapeEdgeChain>(L, "cc.PhysicsShapeEdgeChain",
                                                  "lua_kiln_physics_PhysicsShapeEdgeChain_getPoints");
}

// Each array ends with a {nullptr, nullptr} entry, the terminator that luaL_Reg lists use.
const luaL_Reg kBodyAdditions[] = {
    {"getJoints", bodyGetJoints},
    {"createPolygon", bodyCreatePolygon},
    {"createEdgePolygon", bodyCreateEdgePolygon},
    {"createEdgeChain", bodyCreateEdgeChain},
    {nullptr, nullptr},
};
// recenterPoints and getPolyonCenter are registered on the base shape class.
const luaL_Reg kShapeAdditions[] = {
    {"recenterPoints", shapeRecenterPoints},
    {"getPolyonCenter", shapeGetPolyonCenter},
    {nullptr, nullptr},
};
const luaL_Reg kBoxAdditions[] = {{"getPoints", boxGetPoints}, {nullptr, nullptr}};
const luaL_Reg kEdgeBoxAdditions[] = {{"getPoints", edgeBoxGetPoints}, {nullptr, nullptr}};
// The polygon class gets its point getter together with its static creator and its area and moment
// helpers.
const luaL_Reg kPolygonAdditions[] = {
    {"getPoints", polygonGetPoints},
    {"create", polygonCreate},
    {"calculateArea", polygonCalculateArea},
    {"calculateMoment", polygonCalculateMoment},
    {nullptr, nullptr},
};
const luaL_Reg kEdgePolygonAdditions[] = {
    {"getPoints", edgePolygonGetPoints},
    {"create", edgePolygonCreate},
    {nullptr, nullptr},
};
const luaL_Reg kEdgeChainAdditions[] = {
    {"getPoints", edgeChainGetPoints},
    {"create", edgeChainCreate},
    {nullptr, nullptr},
};

} // namespace

namespace kiln::manual {

// Called from register_all_kiln_physics_manual. Each addFunctions call installs one of the tables
// above under its class name.
void registerPhysicsPointAdditions(lua_State* L) {
    bind::addFunctions(L, "cc.PhysicsBody", kBodyAdditions);
    bind::addFunctions(L, "cc.PhysicsShape", kShapeAdditions);
    bind::addFunctions(L, "cc.PhysicsShapeBox", kBoxAdditions);
    bind::addFunctions(L, "cc.PhysicsShapeEdgeBox", kEdgeBoxAdditions);
    bind::addFunctions(L, "cc.PhysicsShapePolygon", kPolygonAdditions);
    bind::addFunctions(L, "cc.PhysicsShapeEdgePolygon", kEdgePolygonAdditions);
    bind::addFunctions(L, "cc.PhysicsShapeEdgeChain", kEdgeChainAdditions);
}

} // namespace kiln::manual
