#include <cstdio>
#include <cstring>
#include <deque>
#include <new>
#include <string>

#include "scripting/lua-bindings/manual/host/LuaStack.h"

extern "C" {
#include <lauxlib.h>
#include <lualib.h>
}

#include "core/CreateAutoreleased.h"
#include "core/Data.h"
#include "core/Log.h"
#include "core/ScriptCallScope.h"
#include "platform/FileUtils.h"
#include "platform/LegacyArray.h"
#include "platform/LegacyBool.h"
#include "platform/LegacyDouble.h"
#include "platform/LegacyString.h"
#include "platform/ZipFile.h"
#include "scripting/lua-bindings/manual/host/LuaAllocator.h"
#include "scripting/lua-bindings/manual/host/LuaBridge.h"
#include "scripting/lua-bindings/manual/host/LuaChunkFormat.h"
#include "scripting/lua-bindings/manual/host/LuaLoader.h"
#include "scripting/lua-bindings/manual/host/LuaMetamethodGuards.h"
#include "scripting/lua-bindings/manual/host/LuaModules.h"
#include "scripting/lua-bindings/manual/host/LuaTypeRegistry.h"
#include "scripting/lua-bindings/manual/host/LuaBindingFrame.h"
#include "scripting/lua-bindings/manual/host/LuaProtectedCalls.h"
#include "scripting/lua-bindings/manual/host/tolua_fix.h"
#include "scripting/lua-bindings/manual/host/xxtea.h"

namespace kiln {

namespace {

int lua_print(lua_State*) { return 0; }

// The error object that says the script's own "__G__TRACKBACK__" took an error.
char kHandledByScript;

// With the error at 1 and what "__G__TRACKBACK__" names on top: hands the
// error to it when it is a function and answers true, the marker on top;
// answers false with the top popped otherwise.
bool handToScriptTraceback(lua_State* L) {
    if (!lua_isfunction(L, -1)) {
        lua_pop(L, 1);
        return false;
    }
    lua_pushvalue(L, 1);
    bind::protectedCall(L, 1, 0, 0);
    lua_pushlightuserdata(L, &kHandledByScript);
    return true;
}

// Message handler of the entry script. The script usually defines its
// "__G__TRACKBACK__" while it runs, so the handler is looked up when the
// error comes: it takes the message when it is there; otherwise the answer
// is the message followed by the stack traceback.
int entryScriptMessageHandler(lua_State* L) {
    lua_settop(L, 1);
    lua_getglobal(L, "__G__TRACKBACK__");
    if (handToScriptTraceback(L)) {
        return 1;
    }
    const char* message = lua_tostring(L, 1);
    if (!message) {
        message = lua_isnoneornil(L, 1) ? "nil" : luaL_typename(L, 1);
    }
    lua_getglobal(L, "debug");
    if (lua_istable(L, -1)) {
        lua_getfield(L, -1, "traceback");
        if (lua_isfunction(L, -1)) {
            lua_pushstring(L, message);
            lua_pushinteger(L, 2);
            lua_call(L, 2, 1);
            return 1;
        }
    }
    lua_pushstring(L, message);
    return 1;
}

int lua_release_print(lua_State* L) {
    int nargs = lua_gettop(L);
    std::string t;
    for (int i = 1; i <= nargs; ++i) {
        switch (lua_type(L, i)) {
        case LUA_TNONE: t += "none"; break;
        case LUA_TNIL: t += "nil"; break;
        case LUA_TBOOLEAN: t += lua_toboolean(L, i) ? "true" : "false"; break;
        case LUA_TLIGHTUSERDATA: t += "lightuserdata"; break;
        case LUA_TNUMBER:
        case LUA_TSTRING: {
            size_t len = 0;
            // lua_tolstring on a copy so that numbers in the stack are not turned into strings.
            lua_pushvalue(L, i);
            const char* s = lua_tolstring(L, -1, &len);
            t.append(s, len);
            lua_pop(L, 1);
            break;
        }
        case LUA_TTABLE: t += "table"; break;
        case LUA_TFUNCTION: t += "function"; break;
        case LUA_TTHREAD: t += "thread"; break;
        default: t += lua_typename(L, lua_type(L, i)); break;
        }
        if (i != nargs) {
            t += "\t";
        }
    }
    log("[LUA-print] %s", t.c_str());
    return 0;
}

const luaL_Reg kGlobalFunctions[] = {
    {"print", lua_print},
    {"release_print", lua_release_print},
    {nullptr, nullptr},
};

// Integer answer of a script function: numbers truncate, booleans are 0 or 1.
int resultAsInt(lua_State* L, int index) {
    if (lua_isnumber(L, index)) {
        return static_cast<int>(lua_tointeger(L, index));
    }
    if (lua_isboolean(L, index)) {
        return lua_toboolean(L, index) ? 1 : 0;
    }
    return 0;
}

// Whether any function, script or native, is running in the stack's state:
// then a free waits like one inside a script call. It covers the script code
// that no call of the engine's starts: finalizers, which the collector runs
// whenever engine code allocates in the state (pushing a handler's arguments,
// looking a handler up, building GLNode's draw table).
int scriptRunning(void* host) {
    lua_State* L = static_cast<LuaStack*>(host)->getLuaState();
    lua_Debug frame;
    int levels = 0;
    while (L && lua_getstack(L, levels, &frame)) {
        ++levels;
    }
    return levels;
}

// Message handler of an entry (see LuaStack::enter): the script's
// "__G__TRACKBACK__" takes the error when it is there (looked up raw: the
// error may be the global table's own lookup failing); otherwise the
// message is answered for the log.
int entryMessageHandler(lua_State* L) {
    lua_settop(L, 1);
    lua_pushstring(L, "__G__TRACKBACK__");
    lua_rawget(L, LUA_GLOBALSINDEX);
    if (handToScriptTraceback(L)) {
        return 1;
    }
    if (!lua_isstring(L, 1)) {
        lua_pushstring(L, lua_isnoneornil(L, 1) ? "nil" : luaL_typename(L, 1));
    }
    return 1;
}

// What an entry's protected call carries into the state.
struct EntryJob {
    int (*run)(void*);
    void* body;
    int result;
};

} // namespace

// The C function every entry runs in (see LuaStack::enter): its first
// argument is the job, the rest are the values the entry took along.
struct LuaStackEntry {
    static int run(lua_State* L) {
        auto* job = static_cast<EntryJob*>(lua_touserdata(L, 1));
        lua_remove(L, 1);
        job->result = job->run(job->body);
        return 0;
    }
};

namespace {

// As the stand-alone state's: an error outside any protected call.
int panic(lua_State* L) {
    const char* message = lua_tostring(L, -1);
    std::fprintf(stderr, "PANIC: unprotected error in call to Lua API (%s)\n", message ? message : "?");
    return 0;
}

} // namespace

int LuaStack::enterProtected(int (*run)(void*), void* body, int numArgs) {
    lua_State* L = _state;
    EntryJob job{run, body, 0};
    // Nothing here allocates (registry slots and a light userdata), so the
    // collector cannot step before the protected call begins.
    lua_rawgeti(L, LUA_REGISTRYINDEX, _entryHandlerRef);
    lua_rawgeti(L, LUA_REGISTRYINDEX, _entryFunctionRef);
    lua_pushlightuserdata(L, &job);
    if (numArgs > 0) {
        lua_insert(L, -(numArgs + 3));
        lua_insert(L, -(numArgs + 3));
        lua_insert(L, -(numArgs + 3));
    }
    const int handler = lua_gettop(L) - numArgs - 2;
    int status;
    {
        // Frees wait here as in a script call: the collector may run a
        // finalizer at any point of the entry, also where no function of the
        // state is running (as the protected call ends), which the running
        // probe does not see.
        ScriptCallScope scope;
        _entryOpen = true;
        status = bind::protectedCall(L, numArgs + 1, 0, handler);
        _entryOpen = false;
    }
    if (status != 0) {
        // A finalizer's error, or one in a lookup the entry made: reported as
        // a script call's error is. The script's own handler took it already
        // when it answered the marker.
        if (lua_touserdata(L, -1) != &kHandledByScript) {
            log("[LUA ERROR] %s", lua_tostring(L, -1) ? lua_tostring(L, -1) : "error without a message");
        }
        lua_pop(L, 1);
    }
    lua_remove(L, handler);
    return status == 0 ? job.result : 0;
}

LuaStack* LuaStack::create() {
    return createAutoreleased(new (std::nothrow) LuaStack(),
                              [](LuaStack* stack) { return stack->init(); });
}

LuaStack::~LuaStack() {
    cleanupXXTEAKeyAndSign();
    close();
}

void LuaStack::close() {
    if (_state) {
        // Platform callbacks must not reach a closed state.
        if (LuaBridge::s_luaState == _state) {
            LuaBridge::s_luaState = nullptr;
        }
        // What the finalizers lua_close runs free goes at once: no engine
        // method is walking the state as it closes.
        if (ScriptCallScope::runningProbeHost() == this) {
            ScriptCallScope::setRunningProbe(nullptr, nullptr);
        }
        lua_close(_state);
        _state = nullptr;
        // Nothing a binding kept outlives its state.
        kiln::bind::forgetKept();
    }
}

bool LuaStack::init() {
    _allocator = std::make_unique<LuaAllocator>();
    _state = lua_newstate(&LuaAllocator::allocate, _allocator.get());
    if (!_state) {
        log("LuaStack: no memory for a Lua state");
        return false;
    }
    lua_atpanic(_state, &panic);
    // A state made where a closed one was starts with nothing kept for it.
    kiln::bind::forgetKept();
    ScriptCallScope::setRunningProbe(&scriptRunning, this);
    lua_pushcfunction(_state, &LuaStackEntry::run);
    _entryFunctionRef = luaL_ref(_state, LUA_REGISTRYINDEX);
    lua_pushcfunction(_state, entryMessageHandler);
    _entryHandlerRef = luaL_ref(_state, LUA_REGISTRYINDEX);
    luaL_openlibs(_state);
    bind::installProtectedCalls(_state);
    LuaChunkFormat::install(_state);
    toluafix_open(_state);
    // The global table stays on the stack: module registrations open their
    // tables inside the table on top.
    luaL_register(_state, "_G", kGlobalFunctions);
    g_luaType.clear();
    luaTypesChanged();

    register_all_kiln(_state);
    tolua_opengl_open(_state);
    register_all_kiln_manual(_state);
    register_all_kiln_module_manual(_state);
    register_all_kiln_math_manual(_state);
    register_all_kiln_experimental(_state);
    register_all_kiln_experimental_manual(_state);
    register_glnode_manual(_state);
    register_all_kiln_physics(_state);
    register_all_kiln_physics_manual(_state);
    luaopen_luaoc(_state);
    register_all_kiln_deprecated(_state);
    register_all_kiln_manual_deprecated(_state);
    tolua_script_handler_mgr_open(_state);
    lua_settop(_state, 0);
    bind::guardClassTables(_state);

    addLuaLoader(kiln_lua_loader);
    return true;
}

void LuaStack::addSearchPath(const char* path) {
    enter([&] {
        addSearchPathHere(path);
        return 0;
    });
}

void LuaStack::addSearchPathHere(const char* path) {
    lua_getglobal(_state, "package");
    lua_getfield(_state, -1, "path");
    const char* current = lua_tostring(_state, -1);
    lua_pushfstring(_state, "%s;%s/?.lua", current ? current : "", path);
    lua_setfield(_state, -3, "path");
    lua_pop(_state, 2);
}

void LuaStack::addLuaLoader(lua_CFunction func) {
    if (!func) {
        return;
    }
    enter([&] {
        addLuaLoaderHere(func);
        return 0;
    });
}

void LuaStack::addLuaLoaderHere(lua_CFunction func) {
    lua_getglobal(_state, "package");
    lua_getfield(_state, -1, "loaders");
    int n = static_cast<int>(lua_objlen(_state, -1));
    for (int i = n; i >= 2; --i) {
        lua_rawgeti(_state, -1, i);
        lua_rawseti(_state, -2, i + 1);
    }
    lua_pushcfunction(_state, func);
    lua_rawseti(_state, -2, 2);
    lua_pop(_state, 2);
}

int LuaStack::reload(const char* moduleFileName) {
    if (!moduleFileName || !*moduleFileName) {
        return 1;
    }
    const std::string require = std::string("require '") + moduleFileName + "'";
    enter([&] {
        reloadHere(moduleFileName);
        return 0;
    });
    return executeString(require.c_str());
}

void LuaStack::reloadHere(const char* moduleFileName) {
    int top = lua_gettop(_state);
    lua_getglobal(_state, "package");
    lua_getfield(_state, -1, "loaded");
    lua_getfield(_state, -1, moduleFileName);
    if (!lua_isnil(_state, -1)) {
        lua_pushnil(_state);
        lua_setfield(_state, -3, moduleFileName);
    }
    lua_settop(_state, top);
}

void LuaStack::removeScriptObjectByObject(Ref* object) {
    if (!_state) {
        return;
    }
    const int refid = object->_luaID;
    // Every removed object comes here: without a protected call when the
    // removal cannot step the collector (then no finalizer can run, nor
    // raise), in an entry when it would need to.
    if (toluafix_remove_ccobject_without_collector(_state, refid) != TOLUAFIX_REMOVE_NEEDS_ENTRY) {
        return;
    }
    enter([&] { return toluafix_remove_ccobject_by_refid(_state, refid); });
}

void LuaStack::removeScriptHandler(int handler) {
    if (!_state) {
        return;
    }
    enter([&] {
        toluafix_remove_function_by_refid(_state, handler);
        return 0;
    });
}

int LuaStack::reallocateScriptHandler(int handler) {
    const int answer = enter([&] {
        if (!pushFunctionByHandler(handler)) {
            return -1;
        }
        return toluafix_ref_function(_state, lua_gettop(_state), 0);
    });
    // An entry that failed answers 0, which is no handler either.
    return answer == 0 ? -1 : answer;
}

int LuaStack::executeString(const char* codes) {
    return enter([&] { return executeStringHere(codes); });
}

int LuaStack::executeStringHere(const char* codes) {
    bind::guardClassTables(_state);
    if (luaL_loadstring(_state, codes) != 0) {
        // A compile error must not pass silently: it is logged, then dropped as before.
        log("[LUA ERROR] %s", lua_tostring(_state, -1) ? lua_tostring(_state, -1) : "compile error");
    }
    return executeFunctionHere(0);
}

int LuaStack::executeScriptFile(const char* filename) {
    // Read before the entry: an error inside it jumps past the body's frames.
    FileUtils* utils = FileUtils::getInstance();
    const std::string fullPath = utils->fullPathForFilename(filename);
    const Data data = utils->getDataFromFile(fullPath);
    return enter([&] { return executeScriptFileHere(fullPath, data); });
}

int LuaStack::executeScriptFileHere(const std::string& fullPath, const Data& data) {
    bind::guardClassTables(_state);
    if (data.isNull()) {
        return 0;
    }
    int status = luaLoadBuffer(_state, reinterpret_cast<const char*>(data.getBytes()),
                               static_cast<int>(data.getSize()), fullPath.c_str());
    if (status != 0) {
        log("[LUA ERROR] %s", lua_tostring(_state, -1) ? lua_tostring(_state, -1) : "cannot load script");
        return 0;
    }
    return executeFunctionHere(0);
}

bool LuaStack::executeEntryScript(const char* filename) {
    FileUtils* utils = FileUtils::getInstance();
    const std::string fullPath = utils->fullPathForFilename(filename ? filename : "");
    const Data data = utils->getDataFromFile(fullPath);
    return enter([&] { return executeEntryScriptHere(fullPath, data) ? 1 : 0; }) == 1;
}

bool LuaStack::executeEntryScriptHere(const std::string& fullPath, const Data& data) {
    bind::guardClassTables(_state);
    if (data.isNull()) {
        return true;
    }
    const int top = lua_gettop(_state);
    if (luaLoadBuffer(_state, reinterpret_cast<const char*>(data.getBytes()), static_cast<int>(data.getSize()),
                      fullPath.c_str()) != 0) {
        log("[LUA ERROR] %s", lua_tostring(_state, -1) ? lua_tostring(_state, -1) : "cannot load the entry script");
        lua_settop(_state, top);
        return false;
    }
    lua_pushcfunction(_state, entryScriptMessageHandler);
    lua_insert(_state, -2);
    const int error = callProtected(0, 0, top + 1);
    bool ok = error == 0;
    if (!ok && lua_touserdata(_state, -1) == &kHandledByScript) {
        ok = true;  // the script's handler reported it; the launch goes on
    } else if (!ok) {
        log("[LUA ERROR] %s", lua_tostring(_state, -1) ? lua_tostring(_state, -1) : "error without a message");
    }
    lua_settop(_state, top);
    return ok;
}

int LuaStack::executeGlobalFunction(const char* functionName) {
    return enter([&] { return executeGlobalFunctionHere(functionName); });
}

int LuaStack::executeGlobalFunctionHere(const char* functionName) {
    lua_getglobal(_state, functionName);
    if (!lua_isfunction(_state, -1)) {
        lua_pop(_state, 1);
        return 0;
    }
    return executeFunctionHere(0);
}

void LuaStack::clean() { lua_settop(_state, 0); }

void LuaStack::pushInt(int intValue) { lua_pushinteger(_state, intValue); }
void LuaStack::pushFloat(float floatValue) { lua_pushnumber(_state, floatValue); }
void LuaStack::pushLong(long longValue) { lua_pushnumber(_state, static_cast<lua_Number>(longValue)); }
void LuaStack::pushBoolean(bool boolValue) { lua_pushboolean(_state, boolValue ? 1 : 0); }
void LuaStack::pushString(const char* stringValue) { lua_pushstring(_state, stringValue); }
void LuaStack::pushString(const char* stringValue, int length) {
    lua_pushlstring(_state, stringValue, static_cast<size_t>(length));
}
void LuaStack::pushNil() { lua_pushnil(_state); }

void LuaStack::pushObject(Ref* objectValue, const char* typeName) {
    if (!objectValue) {
        lua_pushnil(_state);
        return;
    }
    toluafix_pushusertype_ccobject(_state, static_cast<int>(objectValue->_ID), &objectValue->_luaID,
                                   objectValue, typeName);
}

void LuaStack::pushLuaValue(const LuaValue& value) {
    switch (value.getType()) {
    case LuaValueType::INT: pushInt(value.intValue()); break;
    case LuaValueType::FLOAT: pushFloat(value.floatValue()); break;
    case LuaValueType::BOOLEAN: pushBoolean(value.booleanValue()); break;
    case LuaValueType::STRING: pushString(value.stringValue().c_str()); break;
    case LuaValueType::DICT: pushLuaValueDict(value.dictValue()); break;
    case LuaValueType::ARRAY: pushLuaValueArray(value.arrayValue()); break;
    case LuaValueType::OBJECT:
        pushObject(value.ccobjectValue(), value.getObjectTypename().c_str());
        break;
    }
}

void LuaStack::pushLuaValueDict(const LuaValueDict& dict) {
    lua_newtable(_state);
    for (const auto& entry : dict) {
        lua_pushstring(_state, entry.first.c_str());
        pushLuaValue(entry.second);
        lua_rawset(_state, -3);
    }
}

void LuaStack::pushLuaValueArray(const LuaValueArray& array) {
    lua_newtable(_state);
    int index = 1;
    for (const LuaValue& value : array) {
        pushLuaValue(value);
        lua_rawseti(_state, -2, index++);
    }
}

bool LuaStack::pushFunctionByHandler(int handler) {
    toluafix_get_function_by_refid(_state, handler);
    if (!lua_isfunction(_state, -1)) {
        lua_pop(_state, 1);
        return false;
    }
    return true;
}

int LuaStack::insertTraceback(int numArgs) {
    lua_getglobal(_state, "__G__TRACKBACK__");
    if (!lua_isfunction(_state, -1)) {
        lua_pop(_state, 1);
        return 0;
    }
    lua_insert(_state, -(numArgs + 2));
    return lua_gettop(_state) - numArgs - 1;
}

int LuaStack::callProtected(int numArgs, int numResults, int traceback) {
    int error;
    // A protected boundary like those of kiln::bind::protectedCall: errors
    // the bindings inside the call keep are the call's, settled below (its
    // assert taken first); those of a binding this call runs in the middle
    // of (a finalizer's event) stay its own.
    const uint64_t mark = kiln::bind::g_keptCount;
    {
        ScriptCallScope scope;
        // The script's own calls into the engine open entries of their own:
        // an error there must not jump back over the engine's frames.
        const bool entry = _entryOpen;
        _entryOpen = false;
        ++_callDepth;
        error = lua_pcall(_state, numArgs, numResults, traceback);
        --_callDepth;
        _entryOpen = entry;
    }
    if (!kiln::bind::errorPending()) {
        return error;
    }
    // The report below allocates in the state, and an error there (a
    // finalizer's) would jump past a local's destructor: the text lives in a
    // slot of this call's own, in storage that is never freed. The traceback
    // function and the finalizers it runs are script code (the host's running
    // probe covers them like the call above) and may make calls of their
    // own, which take the slots after it. A jump past the slot's release
    // leaves that slot unused, never shared.
    static auto* texts = new std::deque<std::string>;
    static size_t reporting = 0;
    const size_t slot = reporting++;
    if (texts->size() <= slot) {
        texts->resize(slot + 1);
    }
    std::string& assertion = (*texts)[slot];
    const bool asserted = kiln::bind::settleScriptCall(mark, &assertion);
    if (asserted) {
        // An engine assert no binding frame raised (the script went on and
        // returned): the call failed all the same, reported like an error.
        if (!error) {
            lua_pop(_state, numResults);
        } else {
            lua_pop(_state, 1);
        }
        if (traceback) {
            lua_pushvalue(_state, traceback);
            lua_pushstring(_state, assertion.c_str());
            bind::protectedCall(_state, 1, 0, 0);
        }
        log("[LUA ERROR] %s", assertion.c_str());
        lua_pushstring(_state, assertion.c_str());
    }
    --reporting;
    return asserted ? LUA_ERRRUN : error;
}

int LuaStack::executeFunction(int numArgs) {
    return enter([&] { return executeFunctionHere(numArgs); }, numArgs + 1);
}

int LuaStack::executeFunctionHere(int numArgs) {
    int functionIndex = -(numArgs + 1);
    if (!lua_isfunction(_state, functionIndex)) {
        lua_pop(_state, numArgs + 1);
        return 0;
    }
    int traceback = insertTraceback(numArgs);
    int error = callProtected(numArgs, 1, traceback);
    if (error) {
        lua_pop(_state, traceback ? 2 : 1);
        return 0;
    }
    int ret = resultAsInt(_state, -1);
    lua_pop(_state, traceback ? 2 : 1);
    return ret;
}

int LuaStack::executeFunctionByHandler(int handler, int numArgs) {
    const int ret = enter([&] { return executeFunctionByHandlerHere(handler, numArgs); }, numArgs);
    // As before: the stack the call was made on is left empty.
    lua_settop(_state, 0);
    return ret;
}

int LuaStack::executeFunctionByHandlerHere(int handler, int numArgs) {
    int ret = 0;
    if (pushFunctionByHandler(handler)) {
        if (numArgs > 0) {
            lua_insert(_state, -(numArgs + 1));
        }
        ret = executeFunctionHere(numArgs);
    }
    lua_settop(_state, 0);
    return ret;
}

int LuaStack::executeFunction(int handler, int numArgs, int numResults,
                              const std::function<void(lua_State*, int)>& func) {
    // An entry that failed answers 0, as a failed call does.
    return enter([&] { return executeFunctionHere(handler, numArgs, numResults, func); }, numArgs);
}

int LuaStack::executeFunctionHere(int handler, int numArgs, int numResults,
                                  const std::function<void(lua_State*, int)>& func) {
    if (!pushFunctionByHandler(handler)) {
        return 1;
    }
    if (numArgs > 0) {
        lua_insert(_state, -(numArgs + 1));
    }
    if (!lua_isfunction(_state, -(numArgs + 1))) {
        lua_pop(_state, numArgs + 1);
        return 0;
    }
    int traceback = insertTraceback(numArgs);
    int error = callProtected(numArgs, numResults, traceback);
    if (error) {
        lua_pop(_state, traceback ? 2 : 1);
        return 0;
    }
    if (numResults > 0 && func) {
        func(_state, numResults);
    }
    if (traceback) {
        lua_pop(_state, 1);
    }
    return 1;
}

int LuaStack::executeFunctionReturnArray(int handler, int numArgs, int numResults, LegacyArray& resultArray) {
    return enter([&] { return executeFunctionReturnArrayHere(handler, numArgs, numResults, resultArray); },
                 numArgs);
}

int LuaStack::executeFunctionReturnArrayHere(int handler, int numArgs, int numResults, LegacyArray& resultArray) {
    int top = lua_gettop(_state);
    if (!pushFunctionByHandler(handler)) {
        lua_settop(_state, top);
        return 1;
    }
    if (numArgs > 0) {
        lua_insert(_state, -(numArgs + 1));
    }
    if (!lua_isfunction(_state, -(numArgs + 1))) {
        lua_settop(_state, top);
        return 0;
    }
    int traceback = insertTraceback(numArgs);
    int error = callProtected(numArgs, numResults, traceback);
    if (error || numResults < 1) {
        lua_settop(_state, top);
        return 0;
    }
    for (int i = 0; i < numResults; ++i) {
        if (lua_type(_state, -1) == LUA_TBOOLEAN) {
            resultArray.addObject(LegacyBool::create(lua_toboolean(_state, -1) != 0));
        } else if (lua_type(_state, -1) == LUA_TNUMBER) {
            resultArray.addObject(LegacyDouble::create(lua_tonumber(_state, -1)));
        } else if (lua_type(_state, -1) == LUA_TSTRING) {
            resultArray.addObject(LegacyString::create(lua_tostring(_state, -1)));
        } else if (lua_type(_state, -1) == LUA_TUSERDATA) {
            if (auto* object = static_cast<Ref*>(tolua_tousertype(_state, -1, nullptr))) {
                resultArray.addObject(object);
            }
        }
        lua_pop(_state, 1);
    }
    lua_settop(_state, top);
    return 1;
}

bool LuaStack::handleAssert(const char* msg) {
    if (_callDepth == 0) {
        return false;
    }
    // Raised by the binding frame the engine returns to, or reported when the
    // script call ends: a Lua error here would jump past the engine's C++
    // frames between the binding and the assert.
    std::string message = std::string("ASSERT FAILED ON LUA EXECUTE: ") + (msg ? msg : "unknown");
    kiln::bind::deferAssert(_state, message.c_str());
    return true;
}

void LuaStack::setXXTEAKeyAndSign(const char* key, int keyLen, const char* sign, int signLen) {
    cleanupXXTEAKeyAndSign();
    if (key && sign && keyLen > 0 && signLen > 0) {
        _scriptKey = new char[static_cast<size_t>(keyLen)];
        std::memcpy(_scriptKey, key, static_cast<size_t>(keyLen));
        _scriptKeyLength = keyLen;
        _sign = new char[static_cast<size_t>(signLen)];
        std::memcpy(_sign, sign, static_cast<size_t>(signLen));
        _signLength = signLen;
        _decipherEnabled = true;
    } else {
        _decipherEnabled = false;
    }
}

void LuaStack::cleanupXXTEAKeyAndSign() {
    if (_scriptKey) {
        // The key never outlives its use in memory we free.
        std::memset(_scriptKey, 0, static_cast<size_t>(_scriptKeyLength));
    }
    delete[] _scriptKey;
    _scriptKey = nullptr;
    _scriptKeyLength = 0;
    delete[] _sign;
    _sign = nullptr;
    _signLength = 0;
    _decipherEnabled = false;
}

const char* LuaStack::getXXTEAKey(int* len) {
    if (!_decipherEnabled) {
        return nullptr;
    }
    if (_scriptKey && len) {
        *len = _scriptKeyLength;
    }
    return _scriptKey;
}

const char* LuaStack::getXXTEASign(int* len) {
    if (!_decipherEnabled || !_sign) {
        return nullptr;
    }
    if (len) {
        *len = _signLength;
    }
    return _sign;
}

} // namespace kiln
