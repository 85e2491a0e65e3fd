#pragma once

#include <map>
#include <utility>
#include <vector>

struct lua_State;

namespace kiln {

// For each native object, the script handler ids it holds, by handler kind.
class ScriptHandlerMgr {
public:
    enum class HandlerType : int {
        NODE_EVENT = 0,
        MENU_ITEM_TAP = 1,
        CALL_FUNC_ACTION = 2,
        LAYER_TOUCHES = 4,
        LAYER_KEYPAD = 5,
        LAYER_ACCELEROMETER = 6,
        CONTROL_EVENT_BIT0 = 7,
        CONTROL_EVENT_BIT1,
        CONTROL_EVENT_BIT2,
        CONTROL_EVENT_BIT3,
        CONTROL_EVENT_BIT4,
        CONTROL_EVENT_BIT5,
        CONTROL_EVENT_BIT6,
        CONTROL_EVENT_BIT7,
        CONTROL_EVENT_BIT8 = 15,
        WEBSOCKET_OPEN = 16,
        WEBSOCKET_MESSAGE = 17,
        WEBSOCKET_CLOSE = 18,
        GL_NODE_DRAW = 20,
        SCROLL_VIEW_SCROLL = 21,
        SCROLL_VIEW_ZOOM = 22,
        TABLE_CELL_TOUCHED = 23,
        TABLE_CELL_HIGHLIGHT = 24,
        TABLE_CELL_UNHIGHLIGHT = 25,
        TABLE_CELL_WILL_RECYCLE = 26,
        TABLE_CELL_SIZE_FOR_INDEX = 27,
        TABLE_CELL_AT_INDEX = 28,
        TABLE_NUMBER_OF_CELLS = 29,
        XML_HTTP_REQUEST_STATE = 30,
        ASSETS_MANAGER_PROGRESS = 31,
        ASSETS_MANAGER_SUCCESS = 32,
        ASSETS_MANAGER_ERROR = 33,
        ARMATURE_EVENT = 35,
        LISTENER_ACCELERATION = 36,
        LISTENER_CUSTOM = 37,
        LISTENER_KEY_PRESSED = 38,
        LISTENER_KEY_RELEASED = 39,
        LISTENER_TOUCH_BEGAN = 40,
        LISTENER_TOUCH_MOVED = 41,
        LISTENER_TOUCH_ENDED = 42,
        LISTENER_TOUCH_CANCELLED = 43,
        LISTENER_TOUCHES_BEGAN = 44,
        LISTENER_TOUCHES_MOVED = 45,
        LISTENER_TOUCHES_ENDED = 46,
        LISTENER_TOUCHES_CANCELLED = 47,
        LISTENER_MOUSE_TYPE1 = 48,
        LISTENER_MOUSE_TYPE2 = 49,
        LISTENER_MOUSE_TYPE3 = 50,
        LISTENER_MOUSE_TYPE4 = 51,
        PHYSICS_CONTACT_BEGIN = 53,
        PHYSICS_CONTACT_PRE_SOLVE = 54,
        PHYSICS_CONTACT_POST_SOLVE = 55,
        PHYSICS_CONTACT_SEPARATE = 56,
        LISTENER_FOCUS = 57,
        SPINE_START = 64,
        SPINE_END = 65,
        SPINE_COMPLETE = 66,
        SPINE_EVENT = 67,
        CUSTOM_FIRST = 10000,
    };

    using HandlerPair = std::pair<HandlerType, int>;
    using VecHandlerPairs = std::vector<HandlerPair>;

    static ScriptHandlerMgr* getInstance();
    static void destroyInstance();

    int getObjectHandler(void* object, HandlerType type) const;
    void addObjectHandler(void* object, int handler, HandlerType type);
    void removeObjectHandler(void* object, HandlerType type);
    void removeObjectAllHandlers(void* object);
    // Stores the handler under a custom kind of its own and answers that kind:
    // one above the highest kind the object holds, or, when a script took
    // INT_MAX, the lowest free kind from CUSTOM_FIRST on.
    HandlerType addCustomHandler(void* object, int handler);

    // The kind `base` + number for a number a script gave (cut to a whole
    // number, as a cast does), when it lies in [0, limit); false for any
    // other number, NaN and the infinities included. Bindings that take a
    // kind relative to a base use CUSTOM_FIRST as the limit, so no script
    // number reaches past the fixed kinds.
    static bool kindFromScript(double number, int base, int limit, HandlerType* out);
    // The kind for a number a script gave to the registry itself (cut to a
    // whole number): any int, negative ones included; false for numbers an
    // int cannot hold, NaN and the infinities.
    static bool anyKindFromScript(double number, HandlerType* out);

    static ScriptHandlerMgr* _scriptHandlerMgr;

private:
    ScriptHandlerMgr() = default;

    std::map<void*, VecHandlerPairs> _mapObjectHandlers;
};

} // namespace kiln

// Registers the script class "ScriptHandlerMgr".
int tolua_script_handler_mgr_open(lua_State* L);
