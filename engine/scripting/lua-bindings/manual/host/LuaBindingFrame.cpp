#include "scripting/lua-bindings/manual/host/LuaBindingFrame.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <set>
#include <string>

#include "core/Log.h"
#include "core/Ref.h"
#include "director/Director.h"
#include "platform/FileUtils.h"
#include "platform/UserDefault.h"
#include "scene/Node.h"
#include "scripting/lua-bindings/manual/host/LuaClassTables.h"
#include "scripting/lua-bindings/manual/host/LuaTypeRegistry.h"

namespace kiln::bind {

unsigned g_bindingCall = 0;
unsigned g_bindingCalls = 0;

int BindError::printed(const char* fmt, ...) {
    static char buffer[256];
    va_list args;
    va_start(args, fmt);
    std::vsnprintf(buffer, sizeof(buffer), fmt, args);
    va_end(args);
    kind = Message;
    text = buffer;
    return -1;
}

namespace {
// The engine's kept assert (main thread only, like every binding).
bool s_assertPending = false;
std::string s_assertMessage;
// The first gone object argument of the running binding (position 0: none)
// and the number of the call that read it.
int s_gonePosition = 0;
const char* s_goneType = nullptr;
unsigned s_goneCall = 0;
// Either of the two waits: the one flag every binding's exit reads.
bool s_errorPending = false;

void updatePending() { s_errorPending = s_assertPending || s_gonePosition != 0; }

// The name Lua gives the running function (a global's or a field's name).
const char* runningFunctionName(lua_State* L) {
    lua_Debug frame;
    if (lua_getstack(L, 0, &frame) && lua_getinfo(L, "n", &frame) && frame.name) {
        return frame.name;
    }
    return "?";
}

int raiseGone(lua_State* L, const char* function) {
    char message[256];
    std::snprintf(message, sizeof(message), "invalid argument #%d (%s) in function '%s': the object is gone",
                  s_gonePosition, s_goneType ? s_goneType : "object", function ? function : runningFunctionName(L));
    forgetGoneArgument();
    return luaL_error(L, "%s", message);
}

// The registry slot a guarded push leaves its value in.
char kGuardedSlot;

int runGuardedPush(lua_State* L) {
    auto* job = static_cast<const GuardedPush*>(lua_touserdata(L, 1));
    lua_pushlightuserdata(L, &kGuardedSlot);
    job->push(L, job->value);
    lua_rawset(L, LUA_REGISTRYINDEX);
    return 0;
}

int runGuardedRead(lua_State* L) {
    auto* job = static_cast<GuardedRead*>(lua_touserdata(L, 1));
    lua_pushlightuserdata(L, &kGuardedSlot);
    lua_rawget(L, LUA_REGISTRYINDEX);
    job->result = job->read(L, 2, job->reader);
    return 0;
}

// The slot keeps a value at all times: setting an existing key allocates
// nothing, so filling and emptying it cannot fail.
void emptySlot(lua_State* L) {
    lua_pushlightuserdata(L, &kGuardedSlot);
    lua_pushboolean(L, 0);
    lua_rawset(L, LUA_REGISTRYINDEX);
}
} // namespace

void prepareGuards(lua_State* L) {
    lua_pushlightuserdata(L, &kGuardedSlot);
    lua_rawget(L, LUA_REGISTRYINDEX);
    bool ready = !lua_isnil(L, -1);
    lua_pop(L, 1);
    if (!ready) {
        emptySlot(L);
    }
}

bool readGuarded(lua_State* L, BindError& err, int index, GuardedRead& job) {
    if (err.kind == BindError::Rethrow) {
        return false;
    }
    if (index > lua_gettop(L)) {
        // Nothing there to read: the readers answer from the count alone.
        return job.read(L, index, job.reader);
    }
    lua_pushlightuserdata(L, &kGuardedSlot);
    lua_pushvalue(L, index);
    lua_rawset(L, LUA_REGISTRYINDEX);
    const bool goneBefore = s_gonePosition != 0;
    int status = lua_cpcall(L, runGuardedRead, &job);
    if (!goneBefore && s_gonePosition != 0) {
        // The reader saw the value at its own position in the protected call.
        s_gonePosition = index;
    }
    if (status != 0) {
        // The error object stays on top until it is raised.
        err.rethrow();
        emptySlot(L);
        return false;
    }
    emptySlot(L);
    return job.result;
}

bool pushGuarded(lua_State* L, BindError& err, const GuardedPush& job) {
    if (lua_cpcall(L, runGuardedPush, const_cast<GuardedPush*>(&job)) != 0) {
        // The error object is on top; it is raised once the caller's C++
        // objects are gone.
        err.rethrow();
        return false;
    }
    lua_pushlightuserdata(L, &kGuardedSlot);
    lua_rawget(L, LUA_REGISTRYINDEX);
    emptySlot(L);
    return true;
}

void deferAssert(const char* message) {
    s_assertMessage = message ? message : "";
    s_assertPending = true;
    updatePending();
}

bool assertPending() { return s_assertPending; }

bool goneArgumentNoted() { return s_gonePosition != 0; }

bool goneArgumentNotedHere() { return s_gonePosition != 0 && s_goneCall == g_bindingCall; }

bool errorPending() { return s_errorPending; }

bool goneArgument(int position, const char* type) {
    if (s_gonePosition == 0 || s_goneCall != g_bindingCall) {
        s_gonePosition = position > 0 ? position : 1;
        s_goneType = type;
        s_goneCall = g_bindingCall;
        updatePending();
    }
    return false;
}

void forgetGoneArgument() {
    s_gonePosition = 0;
    s_goneType = nullptr;
    updatePending();
}

int settlePending(lua_State* L, const char* function, const CallMark& mark, int results) {
    if (s_assertPending) {
        return raiseAssert(L);
    }
    if (s_gonePosition != 0 && s_goneCall == mark.call) {
        return raiseGone(L, function);
    }
    forgetGoneArgument();
    return results;
}

const char* goneHandleType(lua_State* L, int index) {
    if (lua_type(L, index) != LUA_TUSERDATA || *static_cast<void**>(lua_touserdata(L, index)) != nullptr ||
        !lua_getmetatable(L, index)) {
        return nullptr;
    }
    // tolua++ keeps every registered type's name under its metatable.
    lua_rawget(L, LUA_REGISTRYINDEX);
    const char* type = lua_type(L, -1) == LUA_TSTRING ? lua_tostring(L, -1) : nullptr;
    lua_pop(L, 1);
    return type;
}

void* storedArgument(lua_State* L, int index, const char* type) {
    void* stored = tolua_tousertype(L, index, nullptr);
    if (!stored) {
        if (const char* own = goneHandleType(L, index)) {
            goneArgument(index, type ? type : own);
        }
    }
    return stored;
}

int raiseAssert(lua_State* L) {
    lua_pushlstring(L, s_assertMessage.data(), s_assertMessage.size());
    s_assertPending = false;
    s_assertMessage.clear();
    updatePending();
    return lua_error(L);
}

bool takeAssert(std::string* out) {
    if (!s_assertPending) {
        return false;
    }
    s_assertPending = false;
    updatePending();
    if (out) {
        *out = s_assertMessage;
    }
    s_assertMessage.clear();
    return true;
}

#ifndef NDEBUG
namespace {
int checkedCall(lua_State* L) {
    auto fn = reinterpret_cast<lua_CFunction>(lua_touserdata(L, lua_upvalueindex(1)));
    const char* name = lua_tostring(L, lua_upvalueindex(2));
    const int before = lua_gettop(L);
    const int n = fn(L);
    if (!stackHeightFits(L, before, n)) {
        stackMismatch(L, name, before, n);
    }
    return n;
}
} // namespace
#endif

void pushFunction(lua_State* L, const char* name, lua_CFunction fn) {
#ifndef NDEBUG
    lua_pushlightuserdata(L, reinterpret_cast<void*>(fn));
    lua_pushstring(L, name ? name : "?");
    lua_pushcclosure(L, checkedCall, 2);
#else
    (void)name;
    lua_pushcfunction(L, fn);
#endif
}

void function(lua_State* L, const char* name, lua_CFunction fn) {
    lua_pushstring(L, name);
    pushFunction(L, name, fn);
    lua_rawset(L, -3);
}

void stackMismatch(lua_State* L, const char* function, int before, int results) {
    std::fprintf(stderr, "%s: the Lua stack held %d values on entry and %d on return with %d results\n",
                 function ? function : "binding", before, lua_gettop(L), results);
    std::abort();
}

int raise(lua_State* L, const BindError& err, const char* function, const CallMark* mark) {
    char message[256];
    if (mark) {
        endCall(*mark);
    }
    if (s_gonePosition != 0 && (!mark || s_goneCall != mark->call)) {
        forgetGoneArgument();  // another call's note
    }
    if (s_errorPending) {
        // The engine's assert wins: it is what went wrong first. A gone
        // argument comes next: it is why the conversion failed.
        if (err.kind == BindError::Rethrow) {
            lua_pop(L, 1);
        }
        if (!function && (err.kind == BindError::Invalid || err.kind == BindError::BadSelf)) {
            function = err.text;
        }
        return s_assertPending ? raiseAssert(L) : raiseGone(L, function);
    }
    switch (err.kind) {
    case BindError::Format:
        return luaL_error(L, err.format, err.text);
    case BindError::Tolua: {
        tolua_Error record = err.tolua;
        tolua_error(L, err.text, &record);
        return 0;
    }
    case BindError::Rethrow:
        return lua_error(L);
    case BindError::Count:
        return luaL_error(L, err.format, err.text, err.argc, err.expected);
    case BindError::Invalid:
        std::snprintf(message, sizeof(message), "invalid arguments in function '%s'", err.text);
        return luaL_error(L, "%s", message);
    case BindError::BadSelf:
        // The object is nil, of another class or already destroyed.
        std::snprintf(message, sizeof(message), "invalid 'self' in function '%s'", err.text);
        return luaL_error(L, "%s", message);
    case BindError::Message:
        return luaL_error(L, "%s", err.text);
    case BindError::Argument:
        return luaL_argerror(L, err.argc, err.detail);
    case BindError::None:
        break;
    }
    return luaL_error(L, "binding error");
}

void* selfPointer(lua_State* L, const char* type) {
    if (lua_gettop(L) < 1) {
        return nullptr;
    }
    if (lua_istable(L, 1)) {
        // A script object that carries its native object in ".c_instance".
        lua_pushstring(L, ".c_instance");
        lua_rawget(L, 1);
        if (!lua_isuserdata(L, -1)) {
            lua_pop(L, 1);
            return nullptr;
        }
        lua_replace(L, 1);
    }
    if (!lua_isuserdata(L, 1)) {
        return nullptr;
    }
    tolua_Error err;
    if (!tolua_isusertype(L, 1, type, 0, &err)) {
        return nullptr;
    }
    return tolua_tousertype(L, 1, nullptr);
}

void* selfPointerChecked(lua_State* L, const ClassKey& key) {
    if (lua_type(L, 1) == LUA_TUSERDATA) {
        if (const ClassInfo* info = classInfoOf(L, 1)) {
            return info->isA(key.id) ? *static_cast<void**>(lua_touserdata(L, 1)) : nullptr;
        }
    }
    return selfPointer(L, key.name);
}

bool argInt(lua_State* L, int index, int* out) { return luaval_to_int32(L, index, out); }
bool arg(lua_State* L, int index, unsigned int* out) { return luaval_to_uint32(L, index, out); }
bool arg(lua_State* L, int index, unsigned short* out) { return luaval_to_ushort(L, index, out); }

bool arg(lua_State* L, int index, uint8_t* out) {
    unsigned short wide = 0;
    if (!luaval_to_ushort(L, index, &wide)) {
        return false;
    }
    *out = static_cast<uint8_t>(wide & 0xFFu);
    return true;
}

bool arg(lua_State* L, int index, long* out) { return luaval_to_long(L, index, out); }

bool argNumber(lua_State* L, int index, double* out) { return luaval_to_number(L, index, out); }
bool arg(lua_State* L, int index, std::string* out) { return luaval_to_std_string(L, index, out); }
bool arg(lua_State* L, int index, Vec2* out) { return luaval_to_vec2(L, index, out); }
bool arg(lua_State* L, int index, Vec3* out) { return luaval_to_vec3(L, index, out); }
bool arg(lua_State* L, int index, Vec4* out) { return luaval_to_vec4(L, index, out); }
bool arg(lua_State* L, int index, Size* out) { return luaval_to_size(L, index, out); }
bool arg(lua_State* L, int index, Rect* out) { return luaval_to_rect(L, index, out); }
bool arg(lua_State* L, int index, Color3B* out) { return luaval_to_color3b(L, index, out); }
bool arg(lua_State* L, int index, Color4B* out) { return luaval_to_color4b(L, index, out); }
bool arg(lua_State* L, int index, Color4F* out) { return luaval_to_color4f(L, index, out); }
bool arg(lua_State* L, int index, AffineTransform* out) { return luaval_to_affinetransform(L, index, out); }
bool arg(lua_State* L, int index, Mat4* out) { return luaval_to_mat4(L, index, out); }
bool arg(lua_State* L, int index, FontDefinition* out) { return luaval_to_fontdefinition(L, index, out); }
bool arg(lua_State* L, int index, TTFConfig* out) { return luaval_to_ttfconfig(L, index, out); }
bool arg(lua_State* L, int index, ValueMap* out) { return luaval_to_ccvaluemap(L, index, out); }
bool arg(lua_State* L, int index, ValueMapIntKey* out) { return luaval_to_ccvaluemapintkey(L, index, out); }
bool arg(lua_State* L, int index, ValueVector* out) { return luaval_to_ccvaluevector(L, index, out); }
bool arg(lua_State* L, int index, Value* out) { return luaval_to_ccvalue(L, index, out); }
bool arg(lua_State* L, int index, std::vector<std::string>* out) { return luaval_to_std_vector_string(L, index, out); }
bool arg(lua_State* L, int index, std::vector<int>* out) { return luaval_to_std_vector_int(L, index, out); }
bool arg(lua_State* L, int index, std::vector<float>* out) { return luaval_to_std_vector_float(L, index, out); }
bool arg(lua_State* L, int index, Quaternion* out) { return luaval_to_quaternion(L, index, out); }

bool argHandler(lua_State* L, int index, int* out) {
    *out = toluafix_ref_function(L, index, 0);
    return true;
}

bool argNil(lua_State* L, int index) { return lua_isnoneornil(L, index); }

void push(lua_State* L, bool value) { lua_pushboolean(L, value ? 1 : 0); }
void push(lua_State* L, const std::string& value) { lua_pushstring(L, value.c_str()); }

void pushCString(lua_State* L, const char* value) {
    if (value) {
        lua_pushstring(L, value);
    } else {
        lua_pushnil(L);
    }
}

void push(lua_State* L, const Vec2& value) { vec2_to_luaval(L, value); }
void push(lua_State* L, const Vec3& value) { vec3_to_luaval(L, value); }
void push(lua_State* L, const Vec4& value) { vec4_to_luaval(L, value); }
void push(lua_State* L, const Size& value) { size_to_luaval(L, value); }
void push(lua_State* L, const Rect& value) { rect_to_luaval(L, value); }
void push(lua_State* L, const Color3B& value) { color3b_to_luaval(L, value); }
void push(lua_State* L, const Color4B& value) { color4b_to_luaval(L, value); }
void push(lua_State* L, const Color4F& value) { color4f_to_luaval(L, value); }
void push(lua_State* L, const AffineTransform& value) { affinetransform_to_luaval(L, value); }
void push(lua_State* L, const Mat4& value) { mat4_to_luaval(L, value); }
void push(lua_State* L, const FontDefinition& value) { fontdefinition_to_luaval(L, value); }
void push(lua_State* L, const TTFConfig& value) { ttfconfig_to_luaval(L, value); }
void push(lua_State* L, const ValueMap& value) { ccvaluemap_to_luaval(L, value); }
void push(lua_State* L, const ValueMapIntKey& value) { ccvaluemapintkey_to_luaval(L, value); }
void push(lua_State* L, const ValueVector& value) { ccvaluevector_to_luaval(L, value); }
void push(lua_State* L, const Value& value) { ccvalue_to_luaval(L, value); }
void push(lua_State* L, const std::vector<std::string>& value) { ccvector_std_string_to_luaval(L, value); }

namespace {
template <class N>
void pushNumbers(lua_State* L, const std::vector<N>& value) {
    lua_createtable(L, static_cast<int>(value.size()), 0);
    int i = 1;
    for (N n : value) {
        lua_pushnumber(L, static_cast<lua_Number>(n));
        lua_rawseti(L, -2, i++);
    }
}
} // namespace

void push(lua_State* L, const std::vector<int>& value) { pushNumbers(L, value); }
void push(lua_State* L, const std::vector<float>& value) { pushNumbers(L, value); }
void push(lua_State* L, const Quaternion& value) { quaternion_to_luaval(L, value); }
void push(lua_State* L, const BlendFunc& value) { blendfunc_to_luaval(L, value); }

const char* const* bindingManifest(const char* module) {
    for (const BindingModule* m = bindingModules(); module && m->name; ++m) {
        if (std::strcmp(m->name, module) == 0) {
            return m->manifest();
        }
    }
    return nullptr;
}

int moduleMissing(lua_State*, const char* registration) {
    // Once per process and module: the launch registers every module of
    // every Lua state it makes.
    static std::mutex lock;
    static std::set<std::string> told;
    std::lock_guard<std::mutex> hold(lock);
    if (told.insert(registration ? registration : "").second) {
        log("[LUA] %s: this module is not built yet; it registers nothing", registration ? registration : "?");
    }
    return 0;
}

void recordConstructedType(const char* typeidName, const char* baseTypeidName) {
    if (g_luaType.count(typeidName)) {
        return;
    }
    auto it = g_luaType.find(baseTypeidName);
    if (it != g_luaType.end()) {
        g_luaType[typeidName] = it->second;
        luaTypesChanged();
    }
}

namespace {
Renderer* rendererOr(Renderer* renderer) {
    if (renderer) {
        return renderer;
    }
    Director* director = Director::peekInstance();
    return director ? director->getRenderer() : nullptr;
}
} // namespace

void visitNode(lua_State*, Node* node) { node->visit(); }

void visitNode(lua_State*, Node* node, Renderer* renderer, const Mat4& transform, uint32_t flags) {
    if (Renderer* r = rendererOr(renderer)) {
        node->visit(r, transform, flags);
    }
}

void drawNode(lua_State*, Node* node) { node->draw(); }

void drawNode(lua_State*, Node* node, Renderer* renderer, const Mat4& transform, uint32_t flags) {
    if (Renderer* r = rendererOr(renderer)) {
        node->draw(r, transform, flags);
    }
}

namespace {

struct PlainObject {
    void* object;
    const char* type;
};

int forgetPlainObjectHere(lua_State* L) {
    const auto* plain = static_cast<const PlainObject*>(lua_touserdata(L, 1));
    void* object = plain->object;
    const char* type = plain->type;
    int top = lua_gettop(L);
    luaL_getmetatable(L, type);
    if (lua_istable(L, -1)) {
        lua_pushstring(L, "tolua_ubox");
        lua_rawget(L, -2);
        if (!lua_istable(L, -1)) {
            lua_pop(L, 1);
            lua_pushstring(L, "tolua_ubox");
            lua_rawget(L, LUA_REGISTRYINDEX);
        }
        if (lua_istable(L, -1)) {
            lua_pushlightuserdata(L, object);
            lua_rawget(L, -2);
            if (lua_isuserdata(L, -1)) {
                *static_cast<void**>(lua_touserdata(L, -1)) = nullptr;
            }
            lua_pop(L, 1);
            lua_pushlightuserdata(L, object);
            lua_pushnil(L);
            lua_rawset(L, -3);
        }
    }
    lua_settop(L, top);
    return 0;
}

}  // namespace

void forgetPlainObject(lua_State* L, void* object, const char* type) {
    if (!L || !object) {
        return;
    }
    // Reached from engine teardown, outside any script call: its pushes may
    // let the collector run a finalizer that raises, which must not end the
    // program.
    PlainObject plain{object, type};
    if (lua_cpcall(L, &forgetPlainObjectHere, &plain) != 0) {
        log("[LUA ERROR] %s", lua_tostring(L, -1) ? lua_tostring(L, -1) : "error without a message");
        lua_pop(L, 1);
    }
}

void destroyFileUtils(lua_State* L) {
    forgetPlainObject(L, FileUtils::getInstance(), "cc.FileUtils");
    FileUtils::destroyInstance();
}

void destroyUserDefault(lua_State* L) {
    forgetPlainObject(L, UserDefault::getInstance(), "cc.UserDefault");
    UserDefault::destroyInstance();
}

int pushNew(lua_State* L, Ref* object, const char* type) {
    if (!object) {
        lua_pushnil(L);
        return 1;
    }
    object->autorelease();
    toluafix_pushusertype_ccobject(L, static_cast<int>(object->_ID), &object->_luaID, object, type);
    return 1;
}

int pushOwned(lua_State* L, void* object, const char* type) {
    if (!object) {
        lua_pushnil(L);
        return 1;
    }
    tolua_pushusertype(L, object, type);
    tolua_register_gc(L, lua_gettop(L));
    return 1;
}

void registerClass(lua_State* L, const char* name, const char* luaType, const char* base,
                   const luaL_Reg* functions, const char* typeidName, lua_CFunction collector) {
    tolua_usertype(L, luaType);
    tolua_cclass(L, name, luaType, base, collector);
    tolua_beginmodule(L, name);
    for (const luaL_Reg* f = functions; f && f->name; ++f) {
        function(L, f->name, f->func);
    }
    tolua_endmodule(L);
    prepareGuards(L);
    makeFastClassTable(L, luaType);
    registerLuaType(typeidName, name, luaType);
}

bool pushClassTable(lua_State* L, const char* luaType) {
    lua_pushstring(L, luaType);
    lua_rawget(L, LUA_REGISTRYINDEX);
    if (lua_istable(L, -1)) {
        return true;
    }
    lua_pop(L, 1);
    return false;
}

void addFunctions(lua_State* L, const char* luaType, const luaL_Reg* functions) {
    if (!pushClassTable(L, luaType)) {
        return;
    }
    for (const luaL_Reg* f = functions; f && f->name; ++f) {
        function(L, f->name, f->func);
    }
    lua_pop(L, 1);
}

} // namespace kiln::bind
