#pragma once

#include <functional>
#include <memory>
#include <string>
#include <type_traits>

extern "C" {
#include <lauxlib.h>
#include <lua.h>
}

#include "core/Ref.h"
#include "scripting/lua-bindings/manual/host/LuaValue.h"

namespace kiln {

class Data;
class LegacyArray;
class LuaAllocator;

// Owns the one Lua state and is the only door through which native code runs
// script code: every call is protected and its errors go to the script's
// "__G__TRACKBACK__".
class LuaStack : public Ref {
public:
    static LuaStack* create();
    ~LuaStack() override;

    bool init();
    // Closes the state now (its finalizers run) rather than with this object;
    // the state is null from then on. The destructor does it otherwise.
    void close();
    lua_State* getLuaState() const { return _state; }
    lua_State* getState() const { return _state; }

    virtual void addSearchPath(const char* path);
    virtual void addLuaLoader(lua_CFunction func);
    virtual int reload(const char* moduleFileName);
    virtual void removeScriptObjectByObject(Ref* object);
    virtual void removeScriptHandler(int handler);
    virtual int reallocateScriptHandler(int handler);
    virtual int executeString(const char* codes);
    virtual int executeScriptFile(const char* filename);
    // Runs the program's entry script as executeScriptFile does, with one
    // difference: a script that cannot load, or raises an error that no
    // "__G__TRACKBACK__" takes (the one the script defines while it runs
    // counts), is logged with its traceback and answers false (the launch
    // fails). A missing file answers true, as executeScriptFile answers it.
    bool executeEntryScript(const char* filename);
    virtual int executeGlobalFunction(const char* functionName);
    virtual void clean();
    virtual void pushInt(int intValue);
    virtual void pushFloat(float floatValue);
    virtual void pushLong(long longValue);
    virtual void pushBoolean(bool boolValue);
    virtual void pushString(const char* stringValue);
    virtual void pushString(const char* stringValue, int length);
    virtual void pushNil();
    virtual void pushObject(Ref* objectValue, const char* typeName);
    virtual void pushLuaValue(const LuaValue& value);
    virtual void pushLuaValueDict(const LuaValueDict& dict);
    virtual void pushLuaValueArray(const LuaValueArray& array);
    virtual bool pushFunctionByHandler(int handler);
    virtual int executeFunction(int numArgs);
    virtual int executeFunctionByHandler(int handler, int numArgs);
    virtual int executeFunctionReturnArray(int handler, int numArgs, int numResults, LegacyArray& resultArray);
    virtual int executeFunction(int handler, int numArgs, int numResults,
                                const std::function<void(lua_State*, int)>& func);
    virtual bool handleAssert(const char* msg);
    virtual void setXXTEAKeyAndSign(const char* key, int keyLen, const char* sign, int signLen);
    virtual void cleanupXXTEAKeyAndSign();
    virtual const char* getXXTEAKey(int* len);
    virtual const char* getXXTEASign(int* len);

    // Loads one chunk (deciphering it when it carries the sign); answers the load status.
    int luaLoadBuffer(lua_State* L, const char* chunk, int chunkSize, const char* chunkName);
    // Script function "LuaLoadChunksFromZIP": every archive entry into package.preload.
    int luaLoadChunksFromZIP(lua_State* L);

    bool isDecipherEnabled() const { return _decipherEnabled; }
    int getCallDepth() const { return _callDepth; }

    // Runs body() (which answers an int) as one entry of engine code into the
    // state: everything it does there (the pushes of a call's arguments, a
    // handler's lookup, the call itself) runs inside one protected call.
    // Anything that allocates in the state lets the collector step, and a
    // step may run a script finalizer that raises: outside a protected call
    // that error would end the program. Here it ends the entry instead: it
    // is reported as a script error is (through "__G__TRACKBACK__", else the
    // log) and 0 is answered. The top `numArgs` values go into the entry
    // with it (values pushed before it are out of its reach otherwise).
    // Inside a body, entries run directly in the one already open; a script
    // call closes it for its duration (code it calls opens its own).
    // The body must not keep C++ objects with destructors alive across
    // calls into the state: an error jumps past its frames.
    template <class Body>
    int enter(Body&& body, int numArgs = 0) {
        if (_entryOpen) {
            return body();
        }
        return enterProtected(&runEntryBody<std::remove_reference_t<Body>>, &body, numArgs);
    }
    // Whether an entry's body is running now (and no script call inside it).
    bool entryOpen() const { return _entryOpen; }

protected:
    LuaStack() = default;

    template <class Body>
    static int runEntryBody(void* body) {
        return (*static_cast<Body*>(body))();
    }
    int enterProtected(int (*run)(void*), void* body, int numArgs);
    // The public calls' work, inside their entry.
    void addSearchPathHere(const char* path);
    void addLuaLoaderHere(lua_CFunction func);
    void reloadHere(const char* moduleFileName);
    int executeStringHere(const char* codes);
    int executeScriptFileHere(const std::string& fullPath, const Data& data);
    bool executeEntryScriptHere(const std::string& fullPath, const Data& data);
    int executeGlobalFunctionHere(const char* functionName);
    int executeFunctionHere(int numArgs);
    int executeFunctionByHandlerHere(int handler, int numArgs);
    int executeFunctionHere(int handler, int numArgs, int numResults,
                            const std::function<void(lua_State*, int)>& func);
    int executeFunctionReturnArrayHere(int handler, int numArgs, int numResults, LegacyArray& resultArray);
    // Registry references of the C function entries run in and of their
    // message handler: pushing them allocates nothing.
    int _entryFunctionRef = LUA_NOREF;
    int _entryHandlerRef = LUA_NOREF;
    bool _entryOpen = false;
    friend struct LuaStackEntry;

    // Inserts "__G__TRACKBACK__" below the function at -(numArgs+1) when it is a
    // function; answers the handler's index or 0.
    int insertTraceback(int numArgs);

    lua_State* _state = nullptr;
    // Outlives the state: declared after it, destroyed after lua_close.
    std::unique_ptr<LuaAllocator> _allocator;
    int _callDepth = 0;

    // lua_pcall within the call depth; an engine assert kept during the call
    // makes it fail (see handleAssert).
    int callProtected(int numArgs, int numResults, int traceback);
    bool _decipherEnabled = false;
    char* _scriptKey = nullptr;
    int _scriptKeyLength = 0;
    char* _sign = nullptr;
    int _signLength = 0;
};

} // namespace kiln
