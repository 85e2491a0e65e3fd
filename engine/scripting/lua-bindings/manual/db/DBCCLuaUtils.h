#pragma once

extern "C" {
#include <lua.h>
}

namespace dragonBones {

class DBCCArmatureNode;
class EventData;

// Armature events as script tables.
class DBCCLuaUtils {
public:
    // Pushes the event's table: "armatureNode" (when there is one),
    // "armature", "frameLabel", "type", "animationName", "isLastAnimation"
    // and, for bone events, "boneName".
    static void pushEventData(lua_State* L, EventData* eventData, DBCCArmatureNode* armatureNode);
    // The same on the script engine's stack.
    static void pushEventData(EventData* eventData, DBCCArmatureNode* armatureNode);
    // Calls a script handler with the event's table (nothing without a
    // script engine); the stack is left empty. Armatures call their
    // handlers through it (DBCCArmature::setScriptHandlerCall).
    static void callHandler(int handler, EventData* eventData, DBCCArmatureNode* armatureNode);
};

} // namespace dragonBones
