#pragma once

extern "C" {
#include <lua.h>
}

#include "scripting/lua-bindings/manual/host/LuaBasicConversions.h"
#include "scripting/lua-bindings/manual/host/LuaBindingFrame.h"

// What the "db" script module shares between its class bindings: pushing
// runtime objects so that their userdata can be cut when the object is
// deleted or pooled, and who owns an object a script holds.
namespace dragonBones {

class Object;

namespace luabind {

inline constexpr const char* kSlot = "db.Slot";
inline constexpr const char* kBaseFactory = "db.BaseFactory";
inline constexpr const char* kAnimatable = "db.IAnimatable";
inline constexpr const char* kAnimationState = "db.AnimationState";
inline constexpr const char* kFactory = "db.DBCCFactory";
inline constexpr const char* kAnimation = "db.Animation";
inline constexpr const char* kCCSlot = "db.DBCCSlot";
inline constexpr const char* kArmature = "db.Armature";
inline constexpr const char* kCCArmature = "db.DBCCArmature";
inline constexpr const char* kArmatureNode = "db.DBCCArmatureNode";
inline constexpr const char* kWorldClock = "db.WorldClock";
inline constexpr const char* kBone = "db.Bone";
inline constexpr const char* kObject = "db.Object";
inline constexpr const char* kAnimationData = "db.AnimationData";
inline constexpr const char* kArmatureData = "db.ArmatureData";
inline constexpr const char* kSlotData = "db.SlotData";
inline constexpr const char* kDragonBonesData = "db.DragonBonesData";
inline constexpr const char* kTextureAtlas = "db.ITextureAtlas";
inline constexpr const char* kEventDispatcher = "db.IEventDispatcher";
inline constexpr const char* kDisplayData = "db.DisplayData";
inline constexpr const char* kNode = "cc.Node";
inline constexpr const char* kCCEventDispatcher = "cc.EventDispatcher";

// Starts cutting the userdata of runtime objects that go (once per process).
void install();

// Remembers that a userdata holds the object.
void track(const void* object);

// Pushes an object (nil for null or for a type scripts do not know), typed
// by the Lua type registered for its run-time class, `type` otherwise.
template <class T>
void push(lua_State* L, const char* type, T* object) {
    object_to_luaval<T>(L, type, object);
    if (object && lua_isuserdata(L, -1)) {
        track(object);
    }
}

// Pushes the object, which Lua owns from now on: it is deleted when its
// userdata is collected.
template <class T>
void pushOwnedByScript(lua_State* L, T* object, const char* type) {
    push<T>(L, type, object);
    if (object && lua_isuserdata(L, -1)) {
        tolua_register_gc(L, lua_gettop(L));
    }
}

// The same without leaving the userdata on the stack.
template <class T>
void giveToScript(lua_State* L, T* object, const char* type) {
    if (object) {
        pushOwnedByScript<T>(L, object, type);
        lua_pop(L, 1);
    }
}

bool scriptOwns(lua_State* L, const void* object);

// A native owner takes the object: Lua no longer deletes it.
void takeFromScript(lua_State* L, const void* object);

// For a collector: the object of the userdata at 1 when Lua owns it (no
// longer Lua's from now on), null when a native owner holds it. Scripts reach
// the collectors through the class tables, and must not free what the engine
// still holds.
template <class T>
T* collectedObject(lua_State* L) {
    auto* object = static_cast<T*>(tolua_tousertype(L, 1, nullptr));
    if (!object || !scriptOwns(L, object)) {
        return nullptr;
    }
    takeFromScript(L, object);
    return object;
}

// After a change of the bone tree: an object inside an armature is the
// armature's (with everything below it), one outside is Lua's.
void settleOwnership(lua_State* L, Object* object);

// Registration of one class of the module.
void registerClass(lua_State* L, const char* name, const char* luaType, const char* base,
                   const luaL_Reg* functions, const char* typeidName, lua_CFunction collector = nullptr);

// The common shape of a method: `self` checked, argc in [minArgs, maxArgs]
// (the count error names minArgs), then the body.
template <class T, class Body>
int method(lua_State* L, const char* type, const char* function, const char* label, int minArgs, int maxArgs,
           Body body) {
    return kiln::bind::withSelf<T>(L, type, function, [&](T* self, int argc, kiln::bind::BindError& err) -> int {
        if (argc < minArgs || argc > maxArgs) {
            return err.count(label, argc, minArgs, kiln::bind::kCountInstance);
        }
        return body(self, argc, err);
    });
}

// A static function: the class table at position 1 is not counted.
template <class Body>
int staticFunction(lua_State* L, const char* label, int minArgs, int maxArgs, Body body) {
    kiln::bind::BindError err;
    int n = [&]() -> int {
        int argc = lua_gettop(L) - 1;
        if (argc < minArgs || argc > maxArgs) {
            return err.count(label, argc, minArgs, kiln::bind::kCountStatic);
        }
        return body(argc, err);
    }();
    return n >= 0 ? n : kiln::bind::raise(L, err);
}

// "new": counted like a method, with the instance format.
template <class Body>
int constructor(lua_State* L, const char* label, int minArgs, int maxArgs, Body body) {
    kiln::bind::BindError err;
    int n = [&]() -> int {
        int argc = lua_gettop(L) - 1;
        if (argc < minArgs || argc > maxArgs) {
            return err.count(label, argc, minArgs, kiln::bind::kCountInstance);
        }
        return body(argc, err);
    }();
    return n >= 0 ? n : kiln::bind::raise(L, err);
}

} // namespace luabind
} // namespace dragonBones

// One registration per class of the module, in the module's order.
int lua_register_dragonbones_Slot(lua_State* L);
int lua_register_dragonbones_BaseFactory(lua_State* L);
int lua_register_dragonbones_IAnimatable(lua_State* L);
int lua_register_dragonbones_AnimationState(lua_State* L);
int lua_register_dragonbones_DBCCFactory(lua_State* L);
int lua_register_dragonbones_Animation(lua_State* L);
int lua_register_dragonbones_DBCCSlot(lua_State* L);
int lua_register_dragonbones_Armature(lua_State* L);
int lua_register_dragonbones_DBCCArmature(lua_State* L);
int lua_register_dragonbones_DBCCArmatureNode(lua_State* L);
int lua_register_dragonbones_WorldClock(lua_State* L);
int lua_register_dragonbones_Bone(lua_State* L);
