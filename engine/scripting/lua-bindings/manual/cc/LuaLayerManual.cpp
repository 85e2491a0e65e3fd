// Script input of layers: touches, keypad and accelerometer handlers. A
// layer's settings live in a dictionary kept as its user object; the
// listeners built from them turn each event into a script event for the
// layer's handler.
#include <vector>

#include "core/Acceleration.h"
#include "core/Event.h"
#include "core/EventKeyboard.h"
#include "core/EventListenerAcceleration.h"
#include "core/EventListenerKeyboard.h"
#include "core/EventListenerTouchAllAtOnce.h"
#include "core/EventListenerTouchOneByOne.h"
#include "core/ScriptEngineManager.h"
#include "core/Touch.h"
#include "platform/Device.h"
#include "platform/LegacyBool.h"
#include "platform/LegacyDictionary.h"
#include "platform/LegacyInteger.h"
#include "scene/EventDispatcher.h"
#include "scene/Layer.h"
#include "scene/LayerMultiplex.h"
#include "scripting/lua-bindings/manual/cc/LuaCoreManual.h"
#include "scripting/lua-bindings/manual/host/LuaBindingFrame.h"
#include "scripting/lua-bindings/manual/host/ScriptHandlerMgr.h"

namespace {

using kiln::EventListener;
using kiln::Layer;
using kiln::ScriptHandlerMgr;
using kiln::LegacyBool;
using kiln::LegacyDictionary;
using kiln::LegacyInteger;
using kiln::bind::BindError;
using kiln::bind::kCountManual;
using kiln::bind::withSelf;

// Keys of the per-layer settings dictionary. touchMode, swallowTouches and priority hold
// LegacyInteger values, the three enabled keys hold LegacyBool values, and the four listener keys
// hold the listener currently built for that input.
constexpr const char* kLayer = "cc.Layer";
constexpr const char* kTouchEnabled = "touchEnabled";
constexpr const char* kTouchMode = "touchMode";
constexpr const char* kSwallow = "swallowTouches";
constexpr const char* kPriority = "priority";
constexpr const char* kAllAtOnce = "touchListenerAllAtOnce";
constexpr const char* kOneByOne = "touchListenerOneByOne";
constexpr const char* kKeyboardEnabled = "keyboardEnabled";
constexpr const char* kKeyboardListener = "keyboardListener";
constexpr const char* kAccEnabled = "accelerometerEnabled";
constexpr const char* kAccListener = "accListener";

// The settings dictionary of one layer. Listeners added with a fixed
// priority outlive the layer in the dispatcher, and their callbacks name the
// layer: when the settings go (with the layer, or replaced as its user
// object), so do the listeners they installed.
class LayerScriptSettings : public LegacyDictionary {
public:
    // The dispatcher is retained here and released at the end of the destructor, so it is still
    // alive while the destructor removes listeners.
    explicit LayerScriptSettings(kiln::EventDispatcher* dispatcher) : _dispatcher(dispatcher) {
        KILN_SAFE_RETAIN(_dispatcher);
    }
    ~LayerScriptSettings() override {
        if (_dispatcher) {
            // Each of the four listener keys that holds an EventListener has that listener removed
            // from the dispatcher; keys that are absent or hold something else are skipped.
            for (const char* key : {kAllAtOnce, kOneByOne, kKeyboardListener, kAccListener}) {
                if (auto* listener = dynamic_cast<EventListener*>(objectForKey(key))) {
                    _dispatcher->removeEventListener(listener);
                }
            }
        }
        KILN_SAFE_RELEASE(_dispatcher);
    }

private:
    kiln::EventDispatcher* _dispatcher = nullptr;
};

// The layer's settings; a user object of another kind is replaced when asked
// to create (the settings then start afresh), and reads as none otherwise.
LegacyDictionary* settingsOf(Layer* layer, bool create) {
    // Any LegacyDictionary user object is taken as the settings, not only a LayerScriptSettings.
    auto* dict = dynamic_cast<LegacyDictionary*>(layer->getUserObject());
    if (!dict && create) {
        // The new settings take the layer's dispatcher as it is at this moment; a null dispatcher
        // means their destructor removes nothing.
        dict = new LayerScriptSettings(layer->getEventDispatcher());
        dict->autorelease();
        layer->setUserObject(dict);
    }
    return dict;
}

// A missing key, or a value of another type, reads as false.
bool boolAt(LegacyDictionary* dict, const char* key) {
    auto* value = dynamic_cast<LegacyBool*>(dict->objectForKey(key));
    return value && value->getValue();
}

// A missing key, or a non-integer value, reads as 0. For fresh settings that gives touch mode 0
// (all at once), swallow off and priority 0.
int intAt(LegacyDictionary* dict, const char* key) {
    auto* value = dynamic_cast<LegacyInteger*>(dict->objectForKey(key));
    return value ? value->getValue() : 0;
}

// The event is dropped without error when no script engine is installed.
void sendScriptEvent(int kind, void* data) {
    auto* engine = kiln::ScriptEngineManager::getInstance()->getScriptEngine();
    if (!engine) {
        return;
    }
    kiln::ScriptEvent event(kind, data);
    engine->sendEvent(&event);
}

// Accepts a null listener, which is what a missing or non-listener key yields.
void removeListener(Layer* layer, EventListener* listener) {
    if (listener && layer->getEventDispatcher()) {
        layer->getEventDispatcher()->removeEventListener(listener);
    }
}

// A nonzero priority registers the listener with a fixed priority; 0 ties it to the layer's
// scene-graph priority. Without a dispatcher nothing is added.
void addForLayer(Layer* layer, EventListener* listener, int priority) {
    auto* dispatcher = layer->getEventDispatcher();
    if (!dispatcher) {
        return;
    }
    if (priority != 0) {
        dispatcher->addEventListenerWithFixedPriority(listener, priority);
    } else {
        dispatcher->addEventListenerWithSceneGraphPriority(listener, layer);
    }
}

// Rebuilds the touch listener after a setting changed while touches are on.
void rebuildTouches(Layer* layer, LegacyDictionary* dict) {
    // Acts only while touches are enabled: the off call removes the current listeners and the on
    // call builds new ones from the settings just stored. With touches off, the new setting is
    // used by the next enable.
    if (boolAt(dict, kTouchEnabled)) {
        kiln::manual::setTouchEnabledForLayer(layer, false);
        kiln::manual::setTouchEnabledForLayer(layer, true);
    }
}

void storeMode(Layer* layer, LegacyDictionary* dict, int mode) {
    // Writes and rebuilds only on a change. Because a missing key reads as 0, storing mode 0 on
    // fresh settings writes nothing.
    if (mode != intAt(dict, kTouchMode)) {
        dict->setObject(LegacyInteger::create(mode), kTouchMode);
        rebuildTouches(layer, dict);
    }
}

void storeSwallow(Layer* layer, LegacyDictionary* dict, bool swallow) {
    // Swallow is stored as the integer 1 or 0 rather than as a LegacyBool, matching how
    // setTouchEnabledForLayer reads it.
    if (swallow != (intAt(dict, kSwallow) != 0)) {
        dict->setObject(LegacyInteger::create(swallow ? 1 : 0), kSwallow);
        rebuildTouches(layer, dict);
    }
}

// Records only settings and the handler. No listener is built here unless touches are already
// enabled, so scripts still need setTouchEnabled(true).
int registerScriptTouchHandler(lua_State* L) {
    return withSelf<Layer>(L, kLayer, "tolua_kiln_Layer_registerScriptTouchHandler", [&](Layer* layer, int argc, BindError& err) {
        if (argc < 1 || argc > 4) {
            return err.count("cc.Layer:registerScriptTouchHandler", argc, 1, kCountManual);
        }
        // Stack slots: 1 is the layer, 2 the function, 3 multi-touch, 4 priority, 5 swallow. With
        // only the function given, the result is one-by-one mode, priority 0 and swallow on.
        bool multiTouches = argc >= 2 && tolua_toboolean(L, 3, 0) != 0;
        int priority = argc >= 3 ? static_cast<int>(tolua_tonumber(L, 4, 0)) : 0;
        bool swallow = argc >= 4 ? tolua_toboolean(L, 5, 1) != 0 : true;
        int handler = toluafix_ref_function(L, 2, 0);

        LegacyDictionary* dict = settingsOf(layer, true);
        // Each of the three stores may rebuild the listener on its own, so with touches enabled a
        // call that changes all three rebuilds up to three times.
        storeMode(layer, dict, multiTouches ? 0 : 1);
        if (priority != intAt(dict, kPriority)) {
            dict->setObject(LegacyInteger::create(priority), kPriority);
            rebuildTouches(layer, dict);
        }
        storeSwallow(layer, dict, swallow);
        ScriptHandlerMgr::getInstance()->addObjectHandler(layer, handler, ScriptHandlerMgr::HandlerType::LAYER_TOUCHES);
        return 0;
    });
}

int unregisterScriptTouchHandler(lua_State* L) {
    return withSelf<Layer>(L, kLayer, "tolua_kiln_Layer_unregisterScriptTouchHandler", [&](Layer* layer, int argc, BindError& err) {
        if (argc != 0) {
            return err.count("cc.Layer:unregisterScriptTouchHandler", argc, 0, kCountManual);
        }
        // Listeners are taken off the dispatcher but stay recorded in the settings, and the
        // touchEnabled flag keeps its value.
        if (auto* dict = settingsOf(layer, false)) {
            removeListener(layer, dynamic_cast<EventListener*>(dict->objectForKey(kAllAtOnce)));
            removeListener(layer, dynamic_cast<EventListener*>(dict->objectForKey(kOneByOne)));
        }
        ScriptHandlerMgr::getInstance()->removeObjectHandler(layer, ScriptHandlerMgr::HandlerType::LAYER_TOUCHES);
        return 0;
    });
}

// Stores only the handler. The keyboard or accelerometer listener that raises its events is built
// by setKeyboardEnabled or setAccelerometerEnabled.
template <ScriptHandlerMgr::HandlerType Kind>
int registerHandler(lua_State* L, const char* function, const char* label) {
    return withSelf<Layer>(L, kLayer, function, [&](Layer* layer, int argc, BindError& err) {
        if (argc != 1) {
            return err.count(label, argc, 1, kCountManual);
        }
        ScriptHandlerMgr::getInstance()->addObjectHandler(layer, toluafix_ref_function(L, 2, 0), Kind);
        return 0;
    });
}

template <ScriptHandlerMgr::HandlerType Kind>
int unregisterHandler(lua_State* L, const char* function, const char* label, const char* listenerKey) {
    return withSelf<Layer>(L, kLayer, function, [&](Layer* layer, int argc, BindError& err) {
        if (argc != 0) {
            return err.count(label, argc, 0, kCountManual);
        }
        // Takes the listener off the dispatcher but leaves both it and the enabled flag in the
        // settings.
        if (auto* dict = settingsOf(layer, false)) {
            removeListener(layer, dynamic_cast<EventListener*>(dict->objectForKey(listenerKey)));
        }
        ScriptHandlerMgr::getInstance()->removeObjectHandler(layer, Kind);
        return 0;
    });
}

int registerScriptKeypadHandler(lua_State* L) {
    return registerHandler<ScriptHandlerMgr::HandlerType::LAYER_KEYPAD>(
        L, "tolua_kiln_Layer_registerScriptKeypadHandler", "cc.Layer:registerScriptKeypadHandler");
}

int unregisterScriptKeypadHandler(lua_State* L) {
    // Passes the keyboard listener key so that this listener is the one taken off the dispatcher.
    return unregisterHandler<ScriptHandlerMgr::HandlerType::LAYER_KEYPAD>(
        L, "tolua_kiln_Layer_unregisterScriptKeypadHandler", "cc.Layer:unregisterScriptKeypadHandler",
        kKeyboardListener);
}

int registerScriptAccelerateHandler(lua_State* L) {
    return registerHandler<ScriptHandlerMgr::HandlerType::LAYER_ACCELEROMETER>(
        L, "tolua_kiln_Layer_registerScriptAccelerateHandler", "cc.Layer:registerScriptAccelerateHandler");
}

int unregisterScriptAccelerateHandler(lua_State* L) {
    return unregisterHandler<ScriptHandlerMgr::HandlerType::LAYER_ACCELEROMETER>(
        L, "tolua_kiln_Layer_unregisterScriptAccelerateHandler", "cc.Layer:unregisterScriptAccelerateHandler",
        kAccListener);
}

// Setters taking one value: the count test, then the body.
template <class Body>
int setter(lua_State* L, const char* function, const char* label, Body body) {
    return withSelf<Layer>(L, kLayer, function, [&](Layer* layer, int argc, BindError& err) {
        if (argc != 1) {
            return err.count(label, argc, 1, kCountManual);
        }
        body(layer);
        return 0;
    });
}

// Getters: nothing when the layer has no settings.
template <class Body>
int getter(lua_State* L, const char* function, const char* label, Body body) {
    // Pushing nothing when there are no settings means the script sees nil, not false or 0.
    return withSelf<Layer>(L, kLayer, function, [&](Layer* layer, int argc, BindError& err) {
        if (argc != 0) {
            return err.count(label, argc, 0, kCountManual);
        }
        LegacyDictionary* dict = settingsOf(layer, false);
        if (!dict) {
            return 0;
        }
        body(dict);
        return 1;
    });
}

int setTouchEnabled(lua_State* L) {
    return setter(L, "lua_kiln_Layer_setTouchEnabled", "cc.Layer:setTouchEnabled", [&](Layer* layer) {
        kiln::manual::setTouchEnabledForLayer(layer, tolua_toboolean(L, 2, 0) != 0);
    });
}

int isTouchEnabled(lua_State* L) {
    return getter(L, "lua_kiln_Layer_isTouchEnabled", "cc.Layer:isTouchEnabled",
                  [&](LegacyDictionary* dict) { lua_pushboolean(L, boolAt(dict, kTouchEnabled)); });
}

int setTouchMode(lua_State* L) {
    return setter(L, "lua_kiln_Layer_setTouchMode", "cc.Layer:setTouchMode", [&](Layer* layer) {
        // Any integer is kept as given. setTouchEnabledForLayer treats every nonzero value as
        // one-by-one, so 2 behaves like 1, yet getTouchMode returns 2.
        storeMode(layer, settingsOf(layer, true), static_cast<int>(tolua_tonumber(L, 2, 0)));
    });
}

int getTouchMode(lua_State* L) {
    return getter(L, "lua_kiln_Layer_getTouchMode", "cc.Layer:getTouchMode",
                  [&](LegacyDictionary* dict) { lua_pushnumber(L, intAt(dict, kTouchMode)); });
}

int setSwallowsTouches(lua_State* L) {
    return setter(L, "lua_kiln_Layer_setSwallowsTouches", "cc.Layer:setSwallowsTouches", [&](Layer* layer) {
        storeSwallow(layer, settingsOf(layer, true), tolua_toboolean(L, 2, 0) != 0);
    });
}

int isSwallowsTouches(lua_State* L) {
    return getter(L, "lua_kiln_Layer_isSwallowsTouches", "cc.Layer:isSwallowsTouches",
                  [&](LegacyDictionary* dict) { lua_pushboolean(L, intAt(dict, kSwallow) != 0); });
}

int setKeyboardEnabled(lua_State* L) {
    return setter(L, "lua_kiln_Layer_setKeyboardEnabled", "cc.Layer:setKeyboardEnabled", [&](Layer* layer) {
        bool enabled = tolua_toboolean(L, 2, 0) != 0;
        LegacyDictionary* dict = settingsOf(layer, true);
        dict->setObject(LegacyBool::create(enabled), kKeyboardEnabled);
        // The old listener is removed before a new one is made, so repeated enables never stack
        // listeners; on disable the removed listener stays recorded under its key.
        removeListener(layer, dynamic_cast<EventListener*>(dict->objectForKey(kKeyboardListener)));
        if (!enabled) {
            return;
        }
        auto* listener = kiln::EventListenerKeyboard::create();
        // Presses get an empty callback; only releases reach the script.
        listener->onKeyPressed = [](kiln::EventKeyboard::KeyCode, kiln::Event*) {};
        // Every released key reaches the handler; only the back and menu keys
        // have script names (the others come without arguments).
        listener->onKeyReleased = [layer](kiln::EventKeyboard::KeyCode code, kiln::Event*) {
            kiln::KeypadScriptData data(static_cast<int>(code), layer);
            sendScriptEvent(kiln::kKeypadEvent, &data);
        };
        // Priority 0 ties the listener to the layer's scene-graph priority.
        addForLayer(layer, listener, 0);
        // Recorded so that the next enable or disable, unregister, or the settings destructor can
        // remove it.
        dict->setObject(listener, kKeyboardListener);
    });
}

int isKeyboardEnabled(lua_State* L) {
    return getter(L, "lua_kiln_Layer_isKeyboardEnabled", "cc.Layer:isKeyboardEnabled",
                  [&](LegacyDictionary* dict) { lua_pushboolean(L, boolAt(dict, kKeyboardEnabled)); });
}

int setAccelerometerEnabled(lua_State* L) {
    return setter(L, "lua_kiln_Layer_setAccelerometerEnabled", "cc.Layer:setAccelerometerEnabled", [&](Layer* layer) {
        bool enabled = tolua_toboolean(L, 2, 0) != 0;
        LegacyDictionary* dict = settingsOf(layer, true);
        dict->setObject(LegacyBool::create(enabled), kAccEnabled);
        removeListener(layer, dynamic_cast<EventListener*>(dict->objectForKey(kAccListener)));
        // A device-wide switch, called with this layer's value whatever other layers have set.
        kiln::Device::setAccelerometerEnabled(enabled);
        if (!enabled) {
            return;
        }
        // The callback wraps the layer and the acceleration into one script event.
        auto* listener = kiln::EventListenerAcceleration::create([layer](kiln::Acceleration* acc, kiln::Event*) {
            kiln::ObjectScriptData data(layer, acc);
            sendScriptEvent(kiln::kAccelerometerEvent, &data);
        });
        addForLayer(layer, listener, 0);
        dict->setObject(listener, kAccListener);
    });
}

int isAccelerometerEnabled(lua_State* L) {
    return getter(L, "lua_kiln_Layer_isAccelerometerEnabled", "cc.Layer:isAccelerometerEnabled",
                  [&](LegacyDictionary* dict) { lua_pushboolean(L, boolAt(dict, kAccEnabled)); });
}

// The layer is not used; the interval is set on the device as a whole.
int setAccelerometerInterval(lua_State* L) {
    return setter(L, "lua_kiln_Layer_setAccelerometerInterval", "cc.Layer:setAccelerometerInterval",
                  [&](Layer*) { kiln::Device::setAccelerometerInterval(static_cast<float>(tolua_tonumber(L, 2, 0))); });
}

// create(layer, ...): a multiplex of the given layers.
int layerMultiplexCreate(lua_State* L) {
    // argc counts every value after the first stack slot, and all of them are read as layers.
    return kiln::bind::framed(L, "lua_kiln_LayerMultiplex_create", [&](BindError& err) -> int {
        int argc = lua_gettop(L) - 1;
        if (argc < 1) {
            return err.count("cc.LayerMultiplex:create", argc, 1, kCountManual);
        }
        kiln::LayerMultiplex* made = nullptr;
        {
            // The list is gone before the result is pushed.
            kiln::Vector<Layer*> layers;
            // A false result from the conversion ends the call with an error message, and no
            // multiplex is made.
            if (!luavals_variadic_to_ccvector(L, argc, &layers)) {
                return err.message("error in tolua_kiln_LayerMultiplex_create \n");
            }
            made = kiln::LayerMultiplex::createWithArray(layers);
        }
        kiln::bind::pushObject<kiln::LayerMultiplex>(L, "cc.LayerMultiplex", made);
        return 1;
    });
}

// Each table ends with a null entry that marks its end for addFunctions.
const luaL_Reg kLayerMultiplexAdditions[] = {{"create", layerMultiplexCreate}, {nullptr, nullptr}};

const luaL_Reg kLayerAdditions[] = {
    {"registerScriptTouchHandler", registerScriptTouchHandler},
    {"unregisterScriptTouchHandler", unregisterScriptTouchHandler},
    {"registerScriptKeypadHandler", registerScriptKeypadHandler},
    {"unregisterScriptKeypadHandler", unregisterScriptKeypadHandler},
    {"registerScriptAccelerateHandler", registerScriptAccelerateHandler},
    {"unregisterScriptAccelerateHandler", unregisterScriptAccelerateHandler},
    {"setTouchEnabled", setTouchEnabled},
    {"isTouchEnabled", isTouchEnabled},
    {"setTouchMode", setTouchMode},
    {"getTouchMode", getTouchMode},
    {"setSwallowsTouches", setSwallowsTouches},
    {"isSwallowsTouches", isSwallowsTouches},
    {"setKeyboardEnabled", setKeyboardEnabled},
    {"isKeyboardEnabled", isKeyboardEnabled},
    {"setAccelerometerEnabled", setAccelerometerEnabled},
    {"isAccelerometerEnabled", isAccelerometerEnabled},
    {"setAccelerometerInterval", setAccelerometerInterval},
    {nullptr, nullptr},
};

} // namespace

namespace kiln::manual {

// Applies the stored touch settings. It drops whatever touch listeners are recorded, then, if
// enabled, builds one listener of the stored mode with the stored swallow and priority. A null
// layer is ignored, and rebuildTouches calls this twice in a row to restart.
void setTouchEnabledForLayer(Layer* layer, bool enabled) {
    if (!layer) {
        return;
    }
    LegacyDictionary* dict = settingsOf(layer, true);
    dict->setObject(LegacyBool::create(enabled), kTouchEnabled);
    auto* allAtOnce = dynamic_cast<EventListener*>(dict->objectForKey(kAllAtOnce));
    auto* oneByOne = dynamic_cast<EventListener*>(dict->objectForKey(kOneByOne));
    // All three read 0 when absent, so a layer whose only setting is touchEnabled gets an
    // all-at-once listener at scene-graph priority.
    int mode = intAt(dict, kTouchMode);
    bool swallow = intAt(dict, kSwallow) != 0;
    int priority = intAt(dict, kPriority);

    // Without a dispatcher the old entries stay in the settings, and a new listener then replaces
    // them under its key.
    if (layer->getEventDispatcher() && (allAtOnce || oneByOne)) {
        removeListener(layer, allAtOnce);
        removeListener(layer, oneByOne);
        dict->removeObjectForKey(kAllAtOnce);
        dict->removeObjectForKey(kOneByOne);
    }
    if (!enabled) {
        return;
    }

    // Any nonzero mode picks one-by-one.
    if (mode != 0) {
        auto* listener = EventListenerTouchOneByOne::create();
        listener->setSwallowTouches(swallow);
        // Returns the engine's answer, or 0 when there is no engine. Actions are 0 began, 1 moved,
        // 2 ended and 3 cancelled.
        auto send = [layer](int action, kiln::Touch* touch, kiln::Event* event) {
            auto* engine = ScriptEngineManager::getInstance()->getScriptEngine();
            if (!engine) {
                return 0;
            }
            TouchScriptData data(action, layer, touch, event);
            ScriptEvent scriptEvent(kTouchEvent, &data);
            return engine->sendEvent(&scriptEvent);
        };
        // Only began turns the answer into its result; the other callbacks discard it.
        listener->onTouchBegan = [send](kiln::Touch* t, kiln::Event* e) { return send(0, t, e) != 0; };
        listener->onTouchMoved = [send](kiln::Touch* t, kiln::Event* e) { send(1, t, e); };
        listener->onTouchEnded = [send](kiln::Touch* t, kiln::Event* e) { send(2, t, e); };
        listener->onTouchCancelled = [send](kiln::Touch* t, kiln::Event* e) { send(3, t, e); };
        addForLayer(layer, listener, priority);
        dict->setObject(listener, kOneByOne);
    } else {
        // The all-at-once listener gets no swallow setting, and its script replies are ignored.
        auto* listener = EventListenerTouchAllAtOnce::create();
        auto send = [layer](int action, const std::vector<kiln::Touch*>& touches, kiln::Event* event) {
            TouchesScriptData data(action, layer, &touches, event);
            sendScriptEvent(kTouchesEvent, &data);
        };
        listener->onTouchesBegan = [send](const std::vector<kiln::Touch*>& t, kiln::Event* e) { send(0, t, e); };
        listener->onTouchesMoved = [send](const std::vector<kiln::Touch*>& t, kiln::Event* e) { send(1, t, e); };
        listener->onTouchesEnded = [send](const std::vector<kiln::Touch*>& t, kiln::Event* e) { send(2, t, e); };
        listener->onTouchesCancelled = [send](const std::vector<kiln::Touch*>& t, kiln::Event* e) { send(3, t, e); };
        addForLayer(layer, listener, priority);
        dict->setObject(listener, kAllAtOnce);
    }
}

// Adds the layer functions to cc.Layer and the create function to cc.LayerMultiplex.
void registerLayerAdditions(lua_State* L) {
    bind::addFunctions(L, "cc.Layer", kLayerAdditions);
    bind::addFunctions(L, "cc.LayerMultiplex", kLayerMultiplexAdditions);
}

} // namespace kiln::manual
