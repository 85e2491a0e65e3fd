/*
 * Keeps Lua's view of dragonBones runtime objects in step with their native lifetime and
 * ownership. track records each address pushed as userdata, and install hooks
 * objectGoneFromScripts into the object-gone listener. For a tracked address only, that listener
 * nulls the userdata found in the shared tolua_ubox table and in each listed type's own box,
 * removes those box entries and drops the address from tolua_gc. scriptOwns and takeFromScript
 * read and clear tolua_gc, the table that makes Lua delete an object when its userdata is
 * collected. settleOwnership uses them to hand a bone or slot, with its subtree, to its armature
 * or to Lua.
 */
#include "editor-support/dragonbones/DBLuaSupport.h"

#include <unordered_set>

#include "editor-support/dragonbones/core/Armature.h"
#include "editor-support/dragonbones/core/Bone.h"
#include "editor-support/dragonbones/core/ObjectLifetime.h"
#include "editor-support/dragonbones/core/Slot.h"
#include "scripting/lua-bindings/manual/host/LuaEngine.h"
#include "scripting/lua-bindings/manual/host/LuaStack.h"

namespace dragonBones::luabind {

namespace {
// Objects some userdata may hold. Runtime objects die far more often than
// scripts see them; only these need the Lua side touched.
std::unordered_set<const void*>& tracked() {
    // Function-local static: one set per process, built on first use and shared by track and
    // objectGoneFromScripts.
    static std::unordered_set<const void*> objects;
    return objects;
}

lua_State* currentState() {
    // Null when no engine or stack exists yet, so callers skip all Lua work then.
    kiln::LuaEngine* engine = kiln::LuaEngine::peekInstance();
    kiln::LuaStack* stack = engine ? engine->getLuaStack() : nullptr;
    return stack ? stack->getLuaState() : nullptr;
}

// Empties the userdata of `object` found in the box table at the top and
// drops it from the box, so a later object at that address gets its own.
void cutFromBox(lua_State* L, const void* object) {
    // The box table must be at -1; after this push, rawget at -2 reads box[object] without
    // metamethods.
    lua_pushlightuserdata(L, const_cast<void*>(object));
    lua_rawget(L, -2);
    if (lua_isuserdata(L, -1)) {
        *static_cast<void**>(lua_touserdata(L, -1)) = nullptr;
    }
    // Popping the looked-up value puts the box back at -1, so the rawset at -3 targets it with key
    // and nil above.
    lua_pop(L, 1);
    lua_pushlightuserdata(L, const_cast<void*>(object));
    lua_pushnil(L);
    // Removing the entry means a new object at the same address is not handed the emptied
    // userdata.
    lua_rawset(L, -3);
}

void objectGoneFromScripts(const void* object) {
    // erase returns 0 for addresses never pushed as userdata, so most deaths cost one hash lookup
    // and no Lua work.
    if (tracked().erase(object) == 0) {
        return;
    }
    lua_State* L = currentState();
    if (!L) {
        return;
    }
    // Every push below is undone by the lua_settop(top) at the end.
    int top = lua_gettop(L);
    static const char* const kTypes[] = {kSlot,          kBaseFactory,  kAnimatable,      kAnimationState,
                                         kFactory,       kAnimation,    kCCSlot,          kArmature,
                                         kCCArmature,    kWorldClock,   kBone,            kAnimationData,
                                         kArmatureData,  kSlotData,     kDragonBonesData, kTextureAtlas,
                                         kEventDispatcher};
    // Each class hierarchy keeps its own box (or the shared one).
    std::unordered_set<const void*> boxes;
    // The registry's shared box is cut first and its pointer recorded, so a type whose metatable
    // refers to the same table is not cut twice.
    lua_pushstring(L, "tolua_ubox");
    lua_rawget(L, LUA_REGISTRYINDEX);
    if (lua_istable(L, -1)) {
        boxes.insert(lua_topointer(L, -1));
        cutFromBox(L, object);
    }
    lua_pop(L, 1);
    for (const char* type : kTypes) {
        luaL_getmetatable(L, type);
        if (lua_istable(L, -1)) {
            lua_pushstring(L, "tolua_ubox");
            lua_rawget(L, -2);
            // insert(...).second is false for a box already cut.
            if (lua_istable(L, -1) && boxes.insert(lua_topointer(L, -1)).second) {
                cutFromBox(L, object);
            }
            lua_pop(L, 1);
        }
        lua_pop(L, 1);
    }
    // Dropping the gc entry keeps collection of the emptied userdata from deleting the gone
    // address.
    takeFromScript(L, object);
    lua_settop(L, top);
}

void markOwnedByArmature(lua_State* L, Object* object) {
    takeFromScript(L, object);
    // Only Bones recurse, so the bone's child bones and slots, and everything below them, become
    // the armature's.
    if (auto* bone = dynamic_cast<Bone*>(object)) {
        for (Bone* child : bone->getBones()) {
            markOwnedByArmature(L, child);
        }
        for (Slot* slot : bone->getSlots()) {
            markOwnedByArmature(L, slot);
        }
    }
}
} // namespace

void install() {
    // Later calls find the flag set and register no second listener.
    static bool installed = false;
    if (!installed) {
        installed = true;
        setObjectGoneListener(&objectGoneFromScripts);
    }
}

void track(const void* object) { tracked().insert(object); }

// True when tolua_gc has a non-nil entry for the address; false when that table is absent.
bool scriptOwns(lua_State* L, const void* object) {
    lua_pushstring(L, "tolua_gc");
    lua_rawget(L, LUA_REGISTRYINDEX);
    bool owned = false;
    if (lua_istable(L, -1)) {
        lua_pushlightuserdata(L, const_cast<void*>(object));
        lua_rawget(L, -2);
        owned = !lua_isnil(L, -1);
        lua_pop(L, 1);
    }
    lua_pop(L, 1);
    return owned;
}

void takeFromScript(lua_State* L, const void* object) {
    lua_pushstring(L, "tolua_gc");
    lua_rawget(L, LUA_REGISTRYINDEX);
    if (lua_istable(L, -1)) {
        lua_pushlightuserdata(L, const_cast<void*>(object));
        lua_pushnil(L);
        lua_rawset(L, -3);
    }
    lua_pop(L, 1);
}

void settleOwnership(lua_State* L, Object* object) {
    if (!object) {
        return;
    }
    // Inside an armature the armature owns it and its subtree; outside, Lua takes it unless it
    // already owns it, so it is never registered twice.
    if (object->getArmature()) {
        markOwnedByArmature(L, object);
    } else if (!scriptOwns(L, object)) {
        // Typed kBone when the object is a Bone, kSlot otherwise.
        giveToScript<Object>(L, object, dynamic_cast<Bone*>(object) ? kBone : kSlot);
    }
}

void registerClass(lua_State* L, const char* name, const char* luaType, const char* base,
                   const luaL_Reg* functions, const char* typeidName, lua_CFunction collector) {
    kiln::bind::registerClass(L, name, luaType, base, functions, typeidName, collector);
}

} // namespace dragonBones::luabind
