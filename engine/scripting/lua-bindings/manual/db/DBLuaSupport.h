#pragma once

#include <string>

#include "scripting/lua-bindings/manual/host/LuaBindingFrame.h"
#include "scripting/lua-bindings/manual/host/LuaScriptOwnership.h"

// The hand-written part of the "db" script module (its classes are described
// in lua-bindings/generated/db.module): what an entry checks or hands over
// beyond its member, named by the descriptions' check= and via= keys. A
// check answers whether the converted arguments may reach the member (false
// raises the entry's invalid-arguments error); a via helper calls the member
// and settles who owns what.
namespace kiln {
class Node;
}

namespace dragonBones {

class Armature;
class BaseFactory;
class Bone;
class DBCCArmature;
class DBCCArmatureNode;
class DisplayData;
class Object;
class Slot;
class WorldClock;
class ArmatureData;
class Animation;
class IEventDispatcher;

namespace luabind {

// After a change of the bone tree: an object inside an armature is the
// armature's (with everything below it), one outside is Lua's.
void settleOwnership(lua_State* L, Object* object);

// ---- factories ----

// Remembers that `factory` handed the skeleton or atlas to scripts.
void recordHandedOut(const void* data, const BaseFactory* factory);

// A skeleton or atlas handed out by a factory, recorded as that factory's.
template <auto Member, class Self, class... A>
auto handOut(lua_State*, Self* self, const A&... args) {
    auto* data = (self->*Member)(args...);
    if (data) {
        recordHandedOut(data, self);
    }
    return data;
}

// A factory lists again only what it handed out itself (or nothing did): a
// second factory would delete it too.
bool ownData(lua_State* L, BaseFactory* self, const void* data, const std::string& name);

// What a script removes or disposes is released (the flag is read, not
// used): without disposal it would only leak.
void removeDragonBonesData(lua_State* L, BaseFactory* self, const std::string& name, bool disposeData);
void removeTextureAtlas(lua_State* L, BaseFactory* self, const std::string& name, bool disposeData);
void disposeFactory(lua_State* L, BaseFactory* self, bool disposeData);

// The untyped display has no script form; the reference the factory took
// for a display list is not wanted here.
void textureDisplay(lua_State* L, BaseFactory* self, const std::string& texture, const std::string& atlas,
                    const DisplayData* display);

// ---- the armature tree ----

bool canShowArmature(lua_State* L, Slot* self, Armature* armature, bool disposeExisting);
void showArmature(lua_State* L, Slot* self, Armature* armature, bool disposeExisting);
kiln::Node* displayNode(lua_State* L, Slot* self);

void addBone(lua_State* L, Armature* self, Bone* bone);
void addBone(lua_State* L, Armature* self, Bone* bone, const std::string& parent);
void addSlot(lua_State* L, Armature* self, Slot* slot, const std::string& bone);
void replaceSlot(lua_State* L, Armature* self, const std::string& bone, const std::string& oldSlot, Slot* slot);
void addChild(lua_State* L, Bone* self, Object* object);
void removeChild(lua_State* L, Bone* self, Object* object);

// An object taken out of the tree by name: pushed, then settled (on the
// stack before Lua may own, and collect, it).
template <class T>
struct Detached {
    T* object;
};

Detached<Slot> removeSlot(lua_State* L, Armature* self, const std::string& name);
void removeSlot(lua_State* L, Armature* self, Slot* slot);
Detached<Bone> removeBone(lua_State* L, Armature* self, const std::string& name);
void removeBone(lua_State* L, Armature* self, Bone* bone);

// The armature owns its animation: only a script's own, unused one. It
// deletes its event dispatcher too, and every dispatcher a script can hold
// belongs to an armature already: only nil is taken.
bool canBuildArmature(lua_State* L, ArmatureData* data, Animation* animation, IEventDispatcher* dispatcher,
                      kiln::Node* display);
DBCCArmature* newArmature(lua_State* L, ArmatureData* data, Animation* animation, IEventDispatcher* dispatcher,
                          kiln::Node* display);

// The armature does not hold its node: only the node that shows it, or none.
bool showsSelf(lua_State* L, DBCCArmature* self, DBCCArmatureNode* node);

// ---- armature nodes ----

// A node takes the armature over: only one the script owns and no node shows
// yet. Its clock (the third value) is nil, the shared one, or a live clock.
bool freeArmature(lua_State* L, DBCCArmature* armature);
bool freeArmature(lua_State* L, DBCCArmature* armature, WorldClock* clock);
bool freeArmature(lua_State* L, DBCCArmatureNode* self, DBCCArmature* armature, WorldClock* clock);
bool showIn(lua_State* L, DBCCArmatureNode* self, DBCCArmature* armature, WorldClock* clock);
DBCCArmatureNode* createNode(lua_State* L, DBCCArmature* armature);
DBCCArmatureNode* createNode(lua_State* L, DBCCArmature* armature, WorldClock* clock);

} // namespace luabind
} // namespace dragonBones

namespace kiln::bind {
void push(lua_State* L, const dragonBones::luabind::Detached<dragonBones::Slot>& slot);
void push(lua_State* L, const dragonBones::luabind::Detached<dragonBones::Bone>& bone);
} // namespace kiln::bind

// The generated classes of the module (lua-bindings/generated/db.module).
int register_all_kiln_dragonbones(lua_State* L);
