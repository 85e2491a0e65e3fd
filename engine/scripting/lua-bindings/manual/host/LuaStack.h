#pragma once

#include <functional>
#include <memory>
#include <string>

extern "C" {
#include <lua.h>
}

#include "core/Ref.h"
#include "scripting/lua-bindings/manual/host/LuaValue.h"

namespace kiln {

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

protected:
    LuaStack() = default;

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
