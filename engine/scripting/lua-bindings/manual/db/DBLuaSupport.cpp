/*
 * Moves DragonBones objects between Lua ownership and their native owners. The bool-returning
 * functions check whether a script call may go ahead: who owns an armature or animation, which
 * factory handed out some data, whether an armature would show itself. The other functions make
 * the engine call, then move ownership with takeFromScript or settleOwnership, which decides by
 * whether the object now sits in an armature. Removals by name return Detached, whose push
 * overloads settle ownership after pushing. register_all_dragonbones installs the deletion and
 * handler hooks once, then registers the module.
 */
#include "scripting/lua-bindings/manual/db/DBLuaSupport.h"

#include <typeinfo>
#include <unordered_map>

#include "editor-support/dragonbones/animation/Animation.h"
#include "editor-support/dragonbones/core/Armature.h"
#include "editor-support/dragonbones/core/Bone.h"
#include "editor-support/dragonbones/core/ObjectLifetime.h"
#include "editor-support/dragonbones/core/SkeletonData.h"
#include "editor-support/dragonbones/core/Slot.h"
#include "editor-support/dragonbones/core/AnimationData.h"
#include "editor-support/dragonbones/core/TextureAtlasData.h"
#include "editor-support/dragonbones/events/IEventDispatcher.h"
#include "editor-support/dragonbones/factories/BaseFactory.h"
#include "editor-support/dragonbones/renderer/DBCCArmature.h"
#include "editor-support/dragonbones/renderer/DBCCArmatureNode.h"
#include "editor-support/dragonbones/renderer/DBCCSlot.h"
#include "scene/Node.h"
#include "scripting/lua-bindings/manual/host/LuaEngine.h"
#include "scripting/lua-bindings/manual/host/LuaModules.h"
#include "scripting/lua-bindings/manual/host/LuaStack.h"
#include "scripting/lua-bindings/manual/db/DBCCLuaUtils.h"

namespace dragonBones::luabind {

namespace {
// The factory that handed each skeleton or atlas to scripts. A script may
// list it again in that factory (under another name), never in a second
// one: both would delete it.
std::unordered_map<const void*, const BaseFactory*>& dataOwners() {
    // Keyed by the data's address; a second record for the same address overwrites the factory.
    static std::unordered_map<const void*, const BaseFactory*> owners;
    return owners;
}

// Null when there is no engine, stack or state.
lua_State* dbCurrentState() {
    kiln::LuaEngine* engine = kiln::LuaEngine::peekInstance();
    kiln::LuaStack* stack = engine ? engine->getLuaStack() : nullptr;
    return stack ? stack->getLuaState() : nullptr;
}

// Installed as the deletion listener; the state is looked up at deletion time, not kept from
// registration.
void dbObjectGone(const void* object) { kiln::bind::reportedGone(dbCurrentState(), object); }

// A bone also passes on its child bones and its slots, recursively, so its whole subtree leaves
// script ownership; other objects stop at themselves.
void markOwnedByArmature(lua_State* L, Object* object) {
    kiln::bind::takeFromScript(L, object);
    if (auto* bone = dynamic_cast<Bone*>(object)) {
        for (Bone* child : bone->getBones()) {
            markOwnedByArmature(L, child);
        }
        for (Slot* slot : bone->getSlots()) {
            markOwnedByArmature(L, slot);
        }
    }
}

// The data types have no functions of their own: scripts hold them to hand
// them back to a factory or an armature.
void registerDataTypes(lua_State* L) {
    // The empty list gives each class a table with no functions; the last argument ties it to the
    // C++ type's RTTI name.
    static const luaL_Reg none[] = {{nullptr, nullptr}};
    kiln::bind::registerClass(L, "AnimationData", "db.AnimationData", "", none, typeid(AnimationData).name());
    kiln::bind::registerClass(L, "ArmatureData", "db.ArmatureData", "", none, typeid(ArmatureData).name());
    kiln::bind::registerClass(L, "SlotData", "db.SlotData", "", none, typeid(SlotData).name());
    kiln::bind::registerClass(L, "DragonBonesData", "db.DragonBonesData", "", none, typeid(DragonBonesData).name());
    kiln::bind::registerClass(L, "ITextureAtlas", "db.ITextureAtlas", "", none, typeid(ITextureAtlas).name());
    kiln::bind::registerClass(L, "IEventDispatcher", "db.IEventDispatcher", "", none,
                              typeid(IEventDispatcher).name());
}
} // namespace

// Null is ignored. An object inside an armature hands its subtree to the armature; a free object
// Lua does not yet own gets a script-owned userdata ("db.Bone" for bones, "db.Slot" otherwise),
// popped at once so the stack is unchanged.
void settleOwnership(lua_State* L, Object* object) {
    if (!object) {
        return;
    }
    if (object->getArmature()) {
        markOwnedByArmature(L, object);
    } else if (!kiln::bind::scriptOwns(L, object)) {
        kiln::bind::pushScriptOwned<Object>(L, dynamic_cast<Bone*>(object) ? "db.Bone" : "db.Slot", object, true);
        lua_pop(L, 1);
    }
}

// ---- factories ----

void recordHandedOut(const void* data, const BaseFactory* factory) { dataOwners()[data] = factory; }

// True when the data was never recorded or was recorded for this same factory. Example: data
// recorded for factory A passes for A and fails for factory B.
bool ownData(lua_State*, BaseFactory* self, const void* data, const std::string&) {
    auto it = dataOwners().find(data);
    return it == dataOwners().end() || it->second == self;
}

void removeDragonBonesData(lua_State*, BaseFactory* self, const std::string& name, bool) {
    // The script's bool is ignored; true is always passed.
    self->removeDragonBonesData(name, true);
}

void removeTextureAtlas(lua_State*, BaseFactory* self, const std::string& name, bool) {
    self->removeTextureAtlas(name, true);
}

// The script's bool is ignored here as well.
void disposeFactory(lua_State*, BaseFactory* self, bool) { self->dispose(true); }

void textureDisplay(lua_State*, BaseFactory* self, const std::string& texture, const std::string& atlas,
                    const DisplayData* display) {
    // The display is cast to a Node and released once, and nothing is returned to the script.
    if (auto* node = static_cast<kiln::Node*>(self->getTextureDisplay(texture, atlas, display))) {
        node->release();
    }
}

// ---- the armature tree ----

bool canShowArmature(lua_State* L, Slot* self, Armature* armature, bool) {
    // An armature a script may hand to a new owner: its own (Lua owns it),
    // and not one that shows the slot's armature (it would show itself).
    const Armature* into = self->getArmature();
    // A null armature always passes. Example: for a slot in armature A, a script-owned armature B
    // that shows A is refused.
    return !armature ||
           (kiln::bind::scriptOwns(L, armature) && (!into || !armature->shows(into)));
}

void showArmature(lua_State* L, Slot* self, Armature* armature, bool disposeExisting) {
    // The slot may refuse the armature, so the result is checked afterwards.
    self->setChildArmature(armature, disposeExisting);
    // A refused armature (its node tree holds the slot's) stays the script's.
    if (armature && self->getChildArmature() == armature) {
        kiln::bind::takeFromScript(L, armature);
    }
}

kiln::Node* displayNode(lua_State*, Slot* self) {
    // A slot that is not a DBCCSlot has no display node and gives null.
    auto* ccSlot = dynamic_cast<DBCCSlot*>(self);
    return ccSlot ? ccSlot->getCCDisplay() : nullptr;
}

void addBone(lua_State* L, Armature* self, Bone* bone) {
    self->addBone(bone);
    // The bone now has an armature, so settleOwnership hands its subtree to the armature.
    settleOwnership(L, bone);
}

void addBone(lua_State* L, Armature* self, Bone* bone, const std::string& parent) {
    self->addBone(bone, parent);
    settleOwnership(L, bone);
}

void addSlot(lua_State* L, Armature* self, Slot* slot, const std::string& bone) {
    self->addSlot(slot, bone);
    settleOwnership(L, slot);
}

void replaceSlot(lua_State* L, Armature* self, const std::string& bone, const std::string& oldSlot, Slot* slot) {
    // The slot being replaced is found before replaceSlot detaches it. The new slot is skipped, so
    // replacing a slot with itself hands nothing back to the script.
    Bone* parent = self->getBone(bone);
    Slot* replaced = nullptr;
    if (parent) {
        for (Slot* candidate : parent->getSlots()) {
            if (candidate->name == oldSlot && candidate != slot) {
                replaced = candidate;
                break;
            }
        }
    }
    self->replaceSlot(bone, oldSlot, slot);
    settleOwnership(L, slot);
    // Detached, not destroyed: the script's now.
    settleOwnership(L, replaced);
}

void addChild(lua_State* L, Bone* self, Object* object) {
    self->addChild(object);
    settleOwnership(L, object);
}

void removeChild(lua_State* L, Bone* self, Object* object) {
    // settleOwnership picks the owner by whether the object still has an armature after removal.
    self->removeChild(object);
    settleOwnership(L, object);
}

// Wrapping the result in Detached sends it through the push overload below, which settles
// ownership after pushing.
Detached<Slot> removeSlot(lua_State*, Armature* self, const std::string& name) { return {self->removeSlot(name)}; }

void removeSlot(lua_State* L, Armature* self, Slot* slot) {
    self->removeSlot(slot);
    settleOwnership(L, slot);
}

Detached<Bone> removeBone(lua_State*, Armature* self, const std::string& name) { return {self->removeBone(name)}; }

void removeBone(lua_State* L, Armature* self, Bone* bone) {
    self->removeBone(bone);
    settleOwnership(L, bone);
}

bool canBuildArmature(lua_State* L, ArmatureData*, Animation* animation, IEventDispatcher* dispatcher,
                      kiln::Node*) {
    // Needs a Lua-owned animation not yet tied to an armature, and no dispatcher; the data and
    // display are not checked.
    return animation && kiln::bind::scriptOwns(L, animation) && !animation->_armature && !dispatcher;
}

DBCCArmature* newArmature(lua_State* L, ArmatureData* data, Animation* animation, IEventDispatcher* dispatcher,
                          kiln::Node* display) {
    // The animation passes from the script to the new armature.
    kiln::bind::takeFromScript(L, animation);
    if (display) {
        // Released by the armature when it is disposed.
        display->retain();
    }
    return new DBCCArmature(data, animation, dispatcher, display);
}

// True for a null node or a node that already shows this armature.
bool showsSelf(lua_State*, DBCCArmature* self, DBCCArmatureNode* node) { return !node || node->getArmature() == self; }

// ---- armature nodes ----

bool freeArmature(lua_State* L, DBCCArmature* armature) {
    // Only a Lua-owned armature that is not yet inside a node counts as free.
    return kiln::bind::scriptOwns(L, armature) && !armature->getArmatureNode();
}

bool freeArmature(lua_State* L, DBCCArmature* armature, WorldClock* clock) {
    // Nil is the shared clock; a clock that is gone is refused.
    return freeArmature(L, armature) && (clock || lua_isnil(L, 3));
}

// Only the armature and clock are checked; the node itself is not.
bool freeArmature(lua_State* L, DBCCArmatureNode*, DBCCArmature* armature, WorldClock* clock) {
    return freeArmature(L, armature, clock);
}

bool showIn(lua_State* L, DBCCArmatureNode* self, DBCCArmature* armature, WorldClock* clock) {
    // Ownership moves only on success; a failed init leaves the armature with the script.
    bool done = self->initWithDBCCArmature(armature, clock);
    if (done) {
        kiln::bind::takeFromScript(L, armature);
    }
    return done;
}

DBCCArmatureNode* createNode(lua_State* L, DBCCArmature* armature) {
    // A null node leaves the armature with the script.
    DBCCArmatureNode* node = DBCCArmatureNode::create(armature);
    if (node) {
        kiln::bind::takeFromScript(L, armature);
    }
    return node;
}

DBCCArmatureNode* createNode(lua_State* L, DBCCArmature* armature, WorldClock* clock) {
    DBCCArmatureNode* node = DBCCArmatureNode::createWithWorldClock(armature, clock);
    if (node) {
        kiln::bind::takeFromScript(L, armature);
    }
    return node;
}

} // namespace dragonBones::luabind

namespace kiln::bind {

void push(lua_State* L, const dragonBones::luabind::Detached<dragonBones::Slot>& slot) {
    // The slot is pushed before it is settled; with no armature it becomes script-owned.
    pushReported<dragonBones::Slot>(L, "db.Slot", slot.object);
    dragonBones::luabind::settleOwnership(L, slot.object);
}

void push(lua_State* L, const dragonBones::luabind::Detached<dragonBones::Bone>& bone) {
    pushReported<dragonBones::Bone>(L, "db.Bone", bone.object);
    dragonBones::luabind::settleOwnership(L, bone.object);
}

} // namespace kiln::bind

// The "db" module as the game's launch registers it: the generated classes,
// then the data types' tables; runtime objects report their deletion and
// armatures call their script handlers from then on.
int register_all_dragonbones(lua_State* L) {
    if (!L) {
        return 0;
    }
    // Runs once per process: a later call with another state does not reinstall the hooks, and
    // dbObjectGone finds the current state itself.
    static bool hooked = false;
    if (!hooked) {
        hooked = true;
        dragonBones::setObjectGoneListener(&dragonBones::luabind::dbObjectGone);
        dragonBones::DBCCArmature::setScriptHandlerCall(&dragonBones::DBCCLuaUtils::callHandler);
    }
    // The globals table stays on the stack while the generated classes and the "db" module are
    // registered, and is popped once they are done.
    lua_pushvalue(L, LUA_GLOBALSINDEX);
    register_all_kiln_dragonbones(L);
    // The module is declared, then entered, so the data types' tables go inside "db".
    tolua_module(L, "db", 0);
    tolua_beginmodule(L, "db");
    dragonBones::luabind::registerDataTypes(L);
    tolua_endmodule(L);
    lua_pop(L, 1);
    return 1;
}
