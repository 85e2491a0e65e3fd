#pragma once

#include <string>

namespace kiln {

class Ref;

enum ScriptType { kScriptTypeNone = 0, kScriptTypeLua = 1, kScriptTypeJavascript = 2 };

// Kinds of ScriptEvent; the record that `data` points to depends on the kind.
enum ScriptEventType {
    kNodeEvent = 0,
    kMenuClickedEvent = 1,
    kCallFuncEvent = 2,
    kScheduleEvent = 3,
    kTouchEvent = 4,
    kTouchesEvent = 5,
    kKeypadEvent = 6,
    kAccelerometerEvent = 7,
    kControlEvent = 8,
    kCommonEvent = 9,
    kComponentEvent = 10,
};

struct ScriptEvent {
    int type;
    void* data;
    ScriptEvent(int inType, void* inData) : type(inType), data(inData) {}
};

// Kinds 0, 1, 2, 7, 8 and 10: the native object and a kind-specific value pointer.
struct ObjectScriptData {
    void* nativeObject;
    void* value;
    ObjectScriptData(void* inObject, void* inValue = nullptr)
        : nativeObject(inObject), value(inValue) {}
};

struct ScheduleScriptData {
    int handler;
    float elapse;
    void* node;
    ScheduleScriptData(int inHandler, float inElapse, void* inNode = nullptr)
        : handler(inHandler), elapse(inElapse), node(inNode) {}
};

struct TouchScriptData {
    int actionType;
    void* nativeObject;
    void* touch;
    void* event;
    TouchScriptData(int inAction, void* inObject, void* inTouch, void* inEvent)
        : actionType(inAction), nativeObject(inObject), touch(inTouch), event(inEvent) {}
};

struct TouchesScriptData {
    int actionType;
    void* nativeObject;
    const void* touches;
    void* event;
    TouchesScriptData(int inAction, void* inObject, const void* inTouches, void* inEvent)
        : actionType(inAction), nativeObject(inObject), touches(inTouches), event(inEvent) {}
};

struct KeypadScriptData {
    int actionType;
    void* nativeObject;
    KeypadScriptData(int inAction, void* inObject) : actionType(inAction), nativeObject(inObject) {}
};

struct CommonScriptData {
    int handler;
    char eventName[64];
    void* eventSource;
    char eventSourceClassName[64];
    CommonScriptData(int inHandler, const char* inName, void* inSource = nullptr,
                     const char* inClassName = nullptr);
};

// Node action codes carried by kind-0 events.
enum {
    kNodeOnEnter = 0,
    kNodeOnExit = 1,
    kNodeOnEnterTransitionDidFinish = 2,
    kNodeOnExitTransitionDidStart = 3,
    kNodeOnCleanup = 4,
};

// The interface a script engine implements; the core never calls a script language directly.
class ScriptEngineProtocol {
public:
    enum class ConfigType { NONE = 0, STUDIO = 1 };

    ScriptEngineProtocol() = default;
    virtual ~ScriptEngineProtocol() = default;

    virtual int getScriptType() { return kScriptTypeNone; }
    // An object scripts were given (its _luaID or _scriptObject set) is being
    // deleted. Objects no script saw never call this: they may die on any
    // thread.
    virtual void removeScriptObjectByObject(Ref* obj) = 0;
    // The object's deletion has begun: scripts' handles to it go dead now
    // (its destructor may still call scripts); removeScriptObjectByObject
    // follows from ~Ref.
    virtual void objectDying(Ref*) {}
    // An object that is not reference counted (a singleton such as the file
    // utilities) is about to be deleted: scripts' handles to it go dead now,
    // so that a call through one raises instead of reaching freed memory.
    virtual void plainObjectDying(const void*) {}
    // The engine is about to be removed: its scripts end now, while it is
    // still the engine, so that what their finalizers free reaches it (and
    // the handles later finalizers hold to those objects go dead).
    virtual void endScripts() {}
    virtual void removeScriptHandler(int handler) {}
    virtual int reallocateScriptHandler(int handler) { return 0; }
    virtual int executeString(const char* codes) = 0;
    virtual int executeScriptFile(const char* filename) = 0;
    virtual int executeGlobalFunction(const char* functionName) = 0;
    virtual int sendEvent(ScriptEvent* evt) = 0;
    virtual bool handleAssert(const char* msg) = 0;
    virtual void setCalledFromScript(bool) {}
    virtual bool isCalledFromScript() { return false; }
    virtual bool parseConfig(ConfigType type, const std::string& str) = 0;
};

// Holder of the one active script engine (owned).
class ScriptEngineManager {
public:
    static ScriptEngineManager* getInstance();
    static void destroyInstance();

    ScriptEngineProtocol* getScriptEngine() { return _scriptEngine; }
    void setScriptEngine(ScriptEngineProtocol* engine);
    void removeScriptEngine();

    // Tells the script engine, when one is set, that `object` (not reference
    // counted) is about to be deleted; see ScriptEngineProtocol. Makes no
    // manager.
    static void plainObjectDying(const void* object);

    static int sendNodeEventToLua(void* node, int action);
    static bool sendNodeEventToJS(void* node, int action);
    static bool sendNodeEventToJSExtended(void* node, int action);

private:
    ScriptEngineManager() = default;
    ~ScriptEngineManager();

    ScriptEngineProtocol* _scriptEngine = nullptr;
};

} // namespace kiln
