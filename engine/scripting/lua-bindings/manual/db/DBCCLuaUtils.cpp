/*
 * Turns armature events into Lua tables and hands them to script handlers. The state-taking
 * pushEventData builds the table; the state-free overload and callHandler first find the running
 * engine's Lua stack and do nothing when there is none. callHandler pushes the table and calls the
 * handler inside the stack's enter, so the table is the handler's one argument.
 */
#include "scripting/lua-bindings/manual/db/DBCCLuaUtils.h"

#include "editor-support/dragonbones/animation/Animation.h"
#include "editor-support/dragonbones/animation/AnimationState.h"
#include "editor-support/dragonbones/core/Bone.h"
#include "editor-support/dragonbones/events/EventData.h"
#include "editor-support/dragonbones/renderer/DBCCArmatureNode.h"
#include "scripting/lua-bindings/manual/host/LuaEngine.h"
#include "scripting/lua-bindings/manual/host/LuaScriptOwnership.h"
#include "scripting/lua-bindings/manual/host/LuaStack.h"

namespace dragonBones {

namespace {
// No engine or no stack gives null, and the callers then push and call nothing.
kiln::LuaStack* dbScriptStack() {
    kiln::LuaEngine* engine = kiln::LuaEngine::peekInstance();
    return engine ? engine->getLuaStack() : nullptr;
}

// Stores the value just pushed into the table below it, so each push must be followed by exactly
// this call.
void setDBEventField(lua_State* L, const char* key) { lua_setfield(L, -2, key); }
} // namespace

void DBCCLuaUtils::pushEventData(lua_State* L, EventData* eventData, DBCCArmatureNode* armatureNode) {
    // The table is pushed before the null check: a null event still yields one value, an empty
    // table.
    lua_newtable(L);
    if (!eventData) {
        return;
    }
    if (armatureNode) {
        kiln::bind::pushObject<DBCCArmatureNode>(L, "db.DBCCArmatureNode", armatureNode);
        setDBEventField(L, "armatureNode");
    }
    kiln::bind::pushReported<Armature>(L, "db.DBCCArmature", eventData->armature);
    setDBEventField(L, "armature");
    lua_pushstring(L, eventData->frameLabel.c_str());
    setDBEventField(L, "frameLabel");
    lua_pushinteger(L, static_cast<lua_Integer>(eventData->getType()));
    setDBEventField(L, "type");
    AnimationState* state = eventData->animationState;
    // An event without an animation state gets the empty string, not nil.
    lua_pushstring(L, state ? state->getName().c_str() : "");
    setDBEventField(L, "animationName");
    Animation* animation = eventData->armature ? eventData->armature->getAnimation() : nullptr;
    // True only when the state, the armature's animation and the match all hold; any missing piece
    // gives false.
    lua_pushboolean(L, state && animation && animation->getLastAnimationState() == state);
    setDBEventField(L, "isLastAnimation");
    if (eventData->bone) {
        lua_pushstring(L, eventData->bone->name.c_str());
        setDBEventField(L, "boneName");
    }
}

// With no script stack nothing is pushed, so a caller cannot count on a new value on top.
void DBCCLuaUtils::pushEventData(EventData* eventData, DBCCArmatureNode* armatureNode) {
    if (kiln::LuaStack* stack = dbScriptStack()) {
        pushEventData(stack->getLuaState(), eventData, armatureNode);
    }
}

void DBCCLuaUtils::callHandler(int handler, EventData* eventData, DBCCArmatureNode* armatureNode) {
    kiln::LuaStack* stack = dbScriptStack();
    if (!stack || handler == 0) {
        return;
    }
    stack->enter([&] {
        pushEventData(stack->getLuaState(), eventData, armatureNode);
        return stack->executeFunctionByHandler(handler, 1);
    });
}

} // namespace dragonBones
