// Hand-written 3D script classes: the value types "cc.AABB", "cc.OBB" and
// "cc.Ray" (owned by Lua, deleted by their collectors), and the two
// additions to "cc.Sprite3D".
#include <new>
#include <vector>

#include <tolua++.h>

#include "3d/AABB.h"
#include "3d/OBB.h"
#include "3d/Ray.h"
#include "3d/Sprite3D.h"
#include "scripting/lua-bindings/manual/host/LuaBindingFrame.h"
#include "scripting/lua-bindings/manual/host/LuaModules.h"
#include "scripting/lua-bindings/manual/host/LuaTypeRegistry.h"

int register_all_kiln3d_manual_class(lua_State* L);

namespace kiln {
namespace {

// Lua type names the three value classes are registered under, checked against self on each call
// and given to every pushed copy.
constexpr const char* kAABB = "cc.AABB";
constexpr const char* kOBB = "cc.OBB";
constexpr const char* kRay = "cc.Ray";

// The value object at the position when it is a live userdata of the type.
template <class T>
T* valueAt(lua_State* L, int index, const char* type) {
    tolua_Error err;
    // Nil is turned away first; a value of any other type also yields null, so callers test the
    // pointer instead of trusting a cast.
    if (lua_isnil(L, index) || !tolua_isusertype(L, index, type, 0, &err)) {
        return nullptr;
    }
    // Position 1 is `self`, whose own error says what went wrong.
    return static_cast<T*>(index == 1 ? tolua_tousertype(L, index, nullptr) : bind::storedArgument(L, index, type));
}

// Runs body(self, argc, err) on the value at position 1 and raises what it
// records once its locals are gone.
template <class T, class Body>
int onValue(lua_State* L, const char* type, const char* function, Body body) {
    return bind::framed(L, [&](bind::BindError& err) -> int {
        T* object = valueAt<T>(L, 1, type);
        if (!object) {
            // A missing or wrong-typed self is reported under the internal function name passed
            // in, not the script-facing one.
            return err.badSelf(function);
        }
        // argc excludes self, so box:reset() gives argc 0 although the stack holds one value.
        return body(object, lua_gettop(L) - 1, err);
    });
}

// The object passed may be null when new (std::nothrow) fails in the callers below.
int pushOwned(lua_State* L, void* object, const char* type) {
    return bind::pushOwned(L, object, type);
}

template <class T>
int finalize(lua_State* L) {
    // Collector installed by registerValueClass for each value type: it deletes the C++ object
    // behind the userdata when Lua collects it, which is what gives Lua ownership of objects
    // pushed through pushOwned.
    if (T* object = static_cast<T*>(tolua_tousertype(L, 1, nullptr))) {
        delete object;
    }
    return 0;
}

// Properties: a read gives a new vector table; a write takes a table.
template <class T, Vec3 T::*field>
int getField(lua_State* L) {
    T* object = static_cast<T*>(tolua_tousertype(L, 1, nullptr));
    // Without a valid self the getter pushes nothing and returns 0 results.
    if (!object) {
        return 0;
    }
    bind::push(L, object->*field);
    return 1;
}

template <class T, Vec3 T::*field>
int setField(lua_State* L) {
    T* object = static_cast<T*>(tolua_tousertype(L, 1, nullptr));
    Vec3 value;
    // The write is skipped silently unless exactly one value follows self, it is a table, and it
    // converts to a Vec3; box._min = 5 leaves _min unchanged.
    if (object && lua_gettop(L) == 2 && lua_istable(L, 2) && bind::arg(L, 2, &value)) {
        object->*field = value;
    }
    return 0;
}

// cc.AABB

int aabbNew(lua_State* L) {
    return bind::framed(L, [&](bind::BindError& err) -> int {
        // Position 1 holds the class table in a call such as cc.AABB:new(min, max), so argc
        // discounts it and min and max sit at positions 2 and 3.
        const int argc = lua_gettop(L) - 1;
        if (argc == 0) {
            return pushOwned(L, new (std::nothrow) AABB(), kAABB);
        }
        Vec3 min;
        Vec3 max;
        if (argc == 2 && bind::arg(L, 2, &min) && bind::arg(L, 3, &max)) {
            return pushOwned(L, new (std::nothrow) AABB(min, max), kAABB);
        }
        // Any other count, or two arguments that fail to convert, ends in a count error that names
        // 0 as the expected count.
        return err.count("cc.AABB:AABB", argc, 0, bind::kCountInstance);
    });
}

int aabbReset(lua_State* L) {
    return onValue<AABB>(L, kAABB, "lua_kiln_3d_AABB_reset", [&](AABB* box, int argc, bind::BindError& err) {
        if (argc != 0) return err.count("cc.AABB:reset", argc, 0, bind::kCountInstance);
        box->reset();
        return 0;
    });
}

int aabbSet(lua_State* L) {
    return onValue<AABB>(L, kAABB, "lua_kiln_3d_AABB_set", [&](AABB* box, int argc, bind::BindError& err) {
        // With the right count but vectors that fail to convert, the box is left unchanged and no
        // result is returned.
        if (argc != 2) return err.count("cc.AABB:set", argc, 2, bind::kCountInstance);
        Vec3 min;
        Vec3 max;
        if (bind::arg(L, 2, &min) && bind::arg(L, 3, &max)) {
            box->set(min, max);
        }
        return 0;
    });
}

int aabbTransform(lua_State* L) {
    return onValue<AABB>(L, kAABB, "lua_kiln_3d_AABB_transform", [&](AABB* box, int argc, bind::BindError& err) {
        if (argc != 1) return err.count("cc.AABB:transform", argc, 1, bind::kCountInstance);
        Mat4 m;
        if (bind::arg(L, 2, &m)) {
            box->transform(m);
        }
        return 0;
    });
}

int aabbGetCenter(lua_State* L) {
    return onValue<AABB>(L, kAABB, "lua_kiln_3d_AABB_getCenter", [&](AABB* box, int argc, bind::BindError& err) {
        if (argc != 0) return err.count("cc.AABB:getCenter", argc, 0, bind::kCountInstance);
        // The center is pushed as a new vector table, so changing it in Lua does not move the box.
        bind::push(L, box->getCenter());
        return 1;
    });
}

int aabbIsEmpty(lua_State* L) {
    return onValue<AABB>(L, kAABB, "lua_kiln_3d_AABB_isEmpty", [&](AABB* box, int argc, bind::BindError& err) {
        if (argc != 0) return err.count("cc.AABB:isEmpty", argc, 0, bind::kCountInstance);
        bind::push(L, box->isEmpty());
        return 1;
    });
}

// No class of this host is "cc.Vec3": these two find no points and do nothing.
int aabbGetCorners(lua_State* L) {
    return onValue<AABB>(L, kAABB, "lua_kiln_3d_AABB_getCorners", [&](AABB* box, int argc, bind::BindError& err) {
        if (argc != 1) return err.count("cc.AABB:getCorners", argc, 1, bind::kCountInstance);
        if (Vec3* points = valueAt<Vec3>(L, 2, "cc.Vec3")) {
            box->getCorners(points);
        }
        return 0;
    });
}

int aabbUpdateMinMax(lua_State* L) {
    return onValue<AABB>(L, kAABB, "lua_kiln_3d_AABB_updateMinMax", [&](AABB* box, int argc, bind::BindError& err) {
        if (argc != 2) return err.count("cc.AABB:updateMinMax", argc, 2, bind::kCountInstance);
        Vec3* points = valueAt<Vec3>(L, 2, "cc.Vec3");
        int count = 0;
        if (points && bind::arg(L, 3, &count)) {
            box->updateMinMax(points, count);
        }
        return 0;
    });
}

int aabbContainPoint(lua_State* L) {
    return onValue<AABB>(L, kAABB, "lua_kiln_3d_AABB_containPoint", [&](AABB* box, int argc, bind::BindError& err) {
        if (argc != 1) return err.count("cc.AABB:containPoint", argc, 1, bind::kCountInstance);
        Vec3 point;
        // A point that does not convert returns no result, so the script receives nil rather than
        // false.
        if (!bind::arg(L, 2, &point)) return 0;
        bind::push(L, box->containPoint(point));
        return 1;
    });
}

// cc.OBB

int obbNew(lua_State* L) {
    return bind::framed(L, [&](bind::BindError& err) -> int {
        // Constructors are chosen by argument count: none for the default box, one cc.AABB to
        // build from, or a point list with its count.
        const int argc = lua_gettop(L) - 1;
        if (argc == 0) {
            return pushOwned(L, new (std::nothrow) OBB(), kOBB);
        }
        if (argc == 1) {
            if (AABB* box = valueAt<AABB>(L, 2, kAABB)) {
                // The new OBB is a separate Lua-owned object; the source AABB stays owned by its
                // own userdata.
                return pushOwned(L, new (std::nothrow) OBB(*box), kOBB);
            }
        }
        if (argc == 2) {
            Vec3* points = valueAt<Vec3>(L, 2, "cc.Vec3");
            int count = 0;
            if (points && bind::arg(L, 3, &count)) {
                return pushOwned(L, new (std::nothrow) OBB(points, count), kOBB);
            }
        }
        // Failure at any count, including a single argument that is not a live cc.AABB, ends here
        // with 2 given as the expected count.
        return err.count("cc.OBB:OBB", argc, 2, bind::kCountInstance);
    });
}

int obbReset(lua_State* L) {
    return onValue<OBB>(L, kOBB, "lua_kiln_3d_OBB_reset", [&](OBB* box, int argc, bind::BindError& err) {
        if (argc != 0) return err.count("cc.OBB:reset", argc, 0, bind::kCountInstance);
        box->reset();
        return 0;
    });
}

int obbSet(lua_State* L) {
    return onValue<OBB>(L, kOBB, "lua_kiln_3d_OBB_set", [&](OBB* box, int argc, bind::BindError& err) {
        // OBB::set takes five vectors, read from positions 2 to 6 into v[0] to v[4].
        if (argc != 5) return err.count("cc.OBB:set", argc, 5, bind::kCountInstance);
        Vec3 v[5];
        for (int i = 0; i < 5; ++i) {
            // The first vector that fails to convert ends the call with no result, so set never
            // runs on a partly filled array.
            if (!bind::arg(L, 2 + i, &v[i])) return 0;
        }
        box->set(v[0], v[1], v[2], v[3], v[4]);
        return 0;
    });
}

int obbTransform(lua_State* L) {
    return onValue<OBB>(L, kOBB, "lua_kiln_3d_OBB_transform", [&](OBB* box, int argc, bind::BindError& err) {
        if (argc != 1) return err.count("cc.OBB:transform", argc, 1, bind::kCountInstance);
        Mat4 m;
        if (bind::arg(L, 2, &m)) {
            box->transform(m);
        }
        return 0;
    });
}

int obbContainPoint(lua_State* L) {
    return onValue<OBB>(L, kOBB, "lua_kiln_3d_OBB_containPoint", [&](OBB* box, int argc, bind::BindError& err) {
        if (argc != 1) return err.count("cc.OBB:containPoint", argc, 1, bind::kCountInstance);
        Vec3 point;
        if (!bind::arg(L, 2, &point)) return 0;
        bind::push(L, box->containPoint(point));
        return 1;
    });
}

int obbIntersects(lua_State* L) {
    return onValue<OBB>(L, kOBB, "lua_kiln_3d_OBB_intersects", [&](OBB* box, int argc, bind::BindError& err) {
        if (argc != 1) return err.count("cc.OBB:intersects", argc, 1, bind::kCountInstance);
        OBB* other = valueAt<OBB>(L, 2, kOBB);
        // A second argument that is not a live cc.OBB returns no result instead of raising.
        if (!other) return 0;
        bind::push(L, box->intersects(*other));
        return 1;
    });
}

int obbGetCorners(lua_State* L) {
    return onValue<OBB>(L, kOBB, "lua_kiln_3d_OBB_getCorners", [&](OBB* box, int argc, bind::BindError& err) {
        if (argc != 1) return err.count("cc.OBB:getCorners", argc, 1, bind::kCountInstance);
        // A non-table argument returns nothing; an empty table is an error, because n sizes both
        // the read and the returned list.
        if (!lua_istable(L, 2)) return 0;
        const int n = static_cast<int>(lua_objlen(L, 2));
        if (n == 0) return err.message("Table's len equal 0");
        // The buffer holds at least eight vectors whatever the table's length; with n = 3 it has 8
        // slots but only the first 3 go back to the script, and with n = 10 it has 10 slots and
        // all 10 are returned.
        std::vector<Vec3> points(static_cast<size_t>(n < 8 ? 8 : n));
        // The points' field lookups may raise while the list is alive: the
        // table is read, and the result pushed, guarded.
        bind::argGuarded(L, err, 2, [&points, n](lua_State* s, int at) {
            for (int i = 1; i <= n; ++i) {
                lua_rawgeti(s, at, i);
                // Nil entries, and entries that fail to convert, leave their slot
                // default-constructed before getCorners runs.
                if (!lua_isnil(s, -1)) {
                    Vec3 v;
                    if (bind::arg(s, lua_gettop(s), &v)) points[static_cast<size_t>(i - 1)] = v;
                }
                lua_pop(s, 1);
            }
            return true;
        });
        // A raise caught while reading the table stops the call here, before getCorners, and is
        // handed back to the frame as -1.
        if (err.kind == bind::BindError::Rethrow) return -1;
        box->getCorners(points.data());
        // The returned table is indexed 1 to n, matching the input table's length rather than a
        // fixed corner count.
        return bind::resultBy<true>(L, err, [&points, n](lua_State* s) {
            lua_newtable(s);
            for (int i = 1; i <= n; ++i) {
                bind::push(s, points[static_cast<size_t>(i - 1)]);
                lua_rawseti(s, -2, i);
            }
        });
    });
}

// cc.Ray

int rayNew(lua_State* L) {
    return bind::framed(L, [&](bind::BindError& err) -> int {
        // Same shape as cc.AABB.new: no arguments, or an origin and a direction; a failed
        // conversion falls through to the count error.
        const int argc = lua_gettop(L) - 1;
        if (argc == 0) {
            return pushOwned(L, new (std::nothrow) Ray(), kRay);
        }
        Vec3 origin;
        Vec3 direction;
        if (argc == 2 && bind::arg(L, 2, &origin) && bind::arg(L, 3, &direction)) {
            return pushOwned(L, new (std::nothrow) Ray(origin, direction), kRay);
        }
        return err.count("cc.Ray:Ray", argc, 0, bind::kCountInstance);
    });
}

int raySet(lua_State* L) {
    return onValue<Ray>(L, kRay, "lua_kiln_3d_Ray_set", [&](Ray* ray, int argc, bind::BindError& err) {
        if (argc != 2) return err.count("cc.Ray:set", argc, 2, bind::kCountInstance);
        Vec3 origin;
        Vec3 direction;
        if (bind::arg(L, 2, &origin) && bind::arg(L, 3, &direction)) {
            ray->set(origin, direction);
        }
        return 0;
    });
}

int rayTransform(lua_State* L) {
    return onValue<Ray>(L, kRay, "lua_kiln_3d_Ray_transform", [&](Ray* ray, int argc, bind::BindError& err) {
        if (argc != 1) return err.count("cc.Ray:transform", argc, 1, bind::kCountInstance);
        Mat4 m;
        if (bind::arg(L, 2, &m)) {
            ray->transform(m);
        }
        return 0;
    });
}

int rayIntersects(lua_State* L) {
    return onValue<Ray>(L, kRay, "lua_kiln_3d_Ray_intersects", [&](Ray* ray, int argc, bind::BindError& err) {
        if (argc != 1) return err.count("cc.Ray:intersects", argc, 1, bind::kCountInstance);
        OBB* box = valueAt<OBB>(L, 2, kOBB);
        // Only a live cc.OBB is accepted; anything else, a cc.AABB included, returns no result.
        if (!box) return 0;
        bind::push(L, ray->intersects(*box));
        return 1;
    });
}

// cc.Sprite3D additions.

int spriteSetBlendFunc(lua_State* L) {
    // withSelf resolves self as a cc.Sprite3D the way onValue does for the value types here.
    return bind::withSelf<Sprite3D>(L, "cc.Sprite3D", "lua_kiln_Sprite3D_setBlendFunc",
                                    [&](Sprite3D* sprite, int argc, bind::BindError& err) {
        if (argc != 2) return err.count("cc.Sprite3D:setBlendFunc", argc, 2, bind::kCountInstance);
        unsigned int src = 0;
        unsigned int dst = 0;
        // The two unsigned numbers become the source and destination factors of BlendFunc, in that
        // order; if either fails to convert the blend is left as it was.
        if (bind::arg(L, 2, &src) && bind::arg(L, 3, &dst)) {
            sprite->setBlendFunc(BlendFunc{src, dst});
        }
        return 0;
    });
}

// A copy owned by Lua: a box that pointed into the sprite would outlive it.
int spriteGetAABB(lua_State* L) {
    return bind::withSelf<Sprite3D>(L, "cc.Sprite3D", "lua_kiln_Sprite3D_getAABB",
                                    [&](Sprite3D* sprite, int argc, bind::BindError& err) {
        if (argc != 0) return err.count("cc.Sprite3D:getAABB", argc, 0, bind::kCountInstance);
        return pushOwned(L, new (std::nothrow) AABB(sprite->getAABB()), kAABB);
    });
}

// Registers one value class inside the module that is currently open: its usertype, a class with
// no base whose collector is finalize<T>, its Vec3 properties and its functions, then records the
// type mapping for T.
template <class T>
void registerValueClass(lua_State* L, const char* name, const char* luaType,
                        void (*properties)(lua_State*), const luaL_Reg* functions) {
    tolua_usertype(L, luaType);
    tolua_cclass(L, name, luaType, "", finalize<T>);
    tolua_beginmodule(L, name);
    properties(L);
    // The function array must end in an entry with a null name, as every array passed from
    // register_all_kiln3d_manual_class does, or the loop runs past its end.
    for (const luaL_Reg* f = functions; f->name; ++f) {
        tolua_function(L, f->name, f->func);
    }
    tolua_endmodule(L);
    // The mapping is recorded only after the class table is closed, under the short name and the
    // full Lua type name.
    registerLuaType<T>(name, luaType);
}

// Each property pairs the getField and setField instantiated for its own Vec3 member, so each
// field reads and writes only that member.
void aabbProperties(lua_State* L) {
    tolua_variable(L, "_min", getField<AABB, &AABB::_min>, setField<AABB, &AABB::_min>);
    tolua_variable(L, "_max", getField<AABB, &AABB::_max>, setField<AABB, &AABB::_max>);
}

void obbProperties(lua_State* L) {
    tolua_variable(L, "_center", getField<OBB, &OBB::_center>, setField<OBB, &OBB::_center>);
    tolua_variable(L, "_xAxis", getField<OBB, &OBB::_xAxis>, setField<OBB, &OBB::_xAxis>);
    tolua_variable(L, "_yAxis", getField<OBB, &OBB::_yAxis>, setField<OBB, &OBB::_yAxis>);
    tolua_variable(L, "_zAxis", getField<OBB, &OBB::_zAxis>, setField<OBB, &OBB::_zAxis>);
    tolua_variable(L, "_extents", getField<OBB, &OBB::_extents>, setField<OBB, &OBB::_extents>);
}

void rayProperties(lua_State* L) {
    tolua_variable(L, "_origin", getField<Ray, &Ray::_origin>, setField<Ray, &Ray::_origin>);
    tolua_variable(L, "_direction", getField<Ray, &Ray::_direction>, setField<Ray, &Ray::_direction>);
}

} // namespace
} // namespace kiln

// Registers cc.AABB, cc.OBB and cc.Ray into the cc module and pushes no results; the function
// arrays are static, so registering again reuses the same tables.
int register_all_kiln3d_manual_class(lua_State* L) {
    using namespace kiln;
    static const luaL_Reg aabb[] = {
        {"new", aabbNew},           {"reset", aabbReset},
        {"set", aabbSet},           {"transform", aabbTransform},
        {"getCenter", aabbGetCenter}, {"isEmpty", aabbIsEmpty},
        {"getCorners", aabbGetCorners}, {"updateMinMax", aabbUpdateMinMax},
        {"containPoint", aabbContainPoint}, {nullptr, nullptr},
    };
    static const luaL_Reg obb[] = {
        {"new", obbNew},         {"reset", obbReset},
        {"set", obbSet},         {"transform", obbTransform},
        {"containPoint", obbContainPoint}, {"intersects", obbIntersects},
        {"getCorners", obbGetCorners}, {nullptr, nullptr},
    };
    static const luaL_Reg ray[] = {
        {"new", rayNew}, {"set", raySet}, {"transform", rayTransform},
        {"intersects", rayIntersects}, {nullptr, nullptr},
    };
    // Opening cc before the three registrations places each class under cc; the matching
    // tolua_endmodule must follow them.
    tolua_module(L, "cc", 0);
    tolua_beginmodule(L, "cc");
    registerValueClass<AABB>(L, "AABB", kAABB, aabbProperties, aabb);
    registerValueClass<OBB>(L, "OBB", kOBB, obbProperties, obb);
    registerValueClass<Ray>(L, "Ray", kRay, rayProperties, ray);
    tolua_endmodule(L);
    return 0;
}

int register_kiln3d_module(lua_State* L) {
    // The module registers only when the global _G is a table; it stays on top of the stack during
    // registration as the table the classes go into.
    lua_getglobal(L, "_G");
    if (lua_istable(L, -1)) {
        // The generated classes first: the additions go into their
        // "cc.Sprite3D" table, and the value classes come last.
        register_all_kiln_3d(L);
        static const luaL_Reg spriteAdditions[] = {
            {"setBlendFunc", kiln::spriteSetBlendFunc},
            {"getAABB", kiln::spriteGetAABB},
            {nullptr, nullptr},
        };
        kiln::bind::addFunctions(L, "cc.Sprite3D", spriteAdditions);
        register_all_kiln3d_manual_class(L);
    }
    // Pops _G whether or not it was a table, so the stack is left as it was on entry.
    lua_pop(L, 1);
    return 1;
}
