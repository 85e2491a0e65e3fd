#include "scripting/lua-bindings/manual/host/LuaBindingFrame.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <algorithm>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "core/Log.h"
#include "core/Ref.h"
#include "director/Director.h"
#include "platform/FileUtils.h"
#include "platform/UserDefault.h"
#include "scene/Node.h"
#include "scripting/lua-bindings/manual/host/LuaClassTables.h"
#include "scripting/lua-bindings/manual/host/LuaScriptOwnership.h"
#include "scripting/lua-bindings/manual/host/LuaTypeRegistry.h"

namespace kiln::bind {

bool g_errorsKept = false;
uint64_t g_keptCount = 0;

int BindError::printed(const char* fmt, ...) {
    va_list args;
    va_start(args, fmt);
    std::vsnprintf(detail, sizeof(detail), fmt, args);
    va_end(args);
    kind = Message;
    text = detail;
    return -1;
}

namespace {

// The binding a kept error belongs to: the thread and the level (Lua's
// index of the running call) of the function running when it was made. A
// binding runs at its own level; what the collector runs in the middle of it
// runs deeper. Level 0: no function ran, so no binding owns it.
struct Frame {
    lua_State* thread = nullptr;
    int level = 0;
};

Frame runningFrame(lua_State* L) {
    lua_Debug running;
    return Frame{L, lua_getstack(L, 0, &running) ? running.i_ci : 0};
}

// One kept error (main thread only, like every binding).
struct Kept {
    Frame frame;
    uint64_t serial = 0;           // g_keptCount once it was kept
    bool isAssert = false;
    std::string message;           // an assert's text
    int position = 0;              // a gone argument's place
    int element = 0;               // and its place in a list argument (0: none)
    const char* type = nullptr;
};

std::vector<Kept>& kept() {
    static std::vector<Kept> errors;
    return errors;
}

void updatePending() { g_errorsKept = !kept().empty(); }

void keep(Kept error) {
    error.serial = g_keptCount++;
    kept().push_back(std::move(error));
    updatePending();
}

// Drops the kept errors `drop` says so of.
template <class Pred>
void dropWhere(Pred drop) {
    auto& errors = kept();
    errors.erase(std::remove_if(errors.begin(), errors.end(), drop), errors.end());
    updatePending();
}

bool anyKept(bool isAssert) {
    return std::any_of(kept().begin(), kept().end(), [&](const Kept& e) { return e.isAssert == isAssert; });
}

bool sameFrame(const Frame& a, const Frame& b) { return a.thread == b.thread && a.level == b.level; }

// Kept by a call that has ended without raising it: made at level 0, or
// deeper in the same thread than the binding now ending.
bool ended(const Kept& error, const Frame& now) {
    return error.frame.level == 0 || (error.frame.thread == now.thread && error.frame.level > now.level);
}

// Whether the binding at `frame` has noted a gone argument.
bool goneNotedAt(const Frame& frame) {
    return std::any_of(kept().begin(), kept().end(),
                       [&](const Kept& e) { return !e.isAssert && sameFrame(e.frame, frame); });
}

// The boundaries' rule (see acrossBoundary): what was kept since `mark`
// goes, but for what a binding still running at `owner` has taken over
// (a guarded read's note).
void dropKeptSince(uint64_t mark, const Frame* owner) {
    dropWhere([&](const Kept& e) { return e.serial >= mark && !(owner && sameFrame(e.frame, *owner)); });
}

// The name Lua gives the running function (a global's or a field's name).
const char* runningFunctionName(lua_State* L) {
    lua_Debug frame;
    if (lua_getstack(L, 0, &frame) && lua_getinfo(L, "n", &frame) && frame.name) {
        return frame.name;
    }
    return "?";
}

// A kept error on its way out, with nothing to destroy: a Lua error jumps
// past the frame that raises it.
struct Raised {
    bool isAssert;
    int position;
    int element;
    const char* type;
    char text[1024];
};

// Takes the running binding's own kept error out of the list (an assert
// before a gone argument, each the first kept), dropping those of calls that
// ended. False when it has none.
bool takeOwn(lua_State* L, Raised* out) {
    const Frame now = runningFrame(L);
    auto& errors = kept();
    const Kept* own = nullptr;
    for (const Kept& e : errors) {
        if (now.level != 0 && sameFrame(e.frame, now) && (!own || (e.isAssert && !own->isAssert))) {
            own = &e;
        }
    }
    if (own) {
        out->isAssert = own->isAssert;
        out->position = own->position;
        out->element = own->element;
        out->type = own->type;
        std::snprintf(out->text, sizeof(out->text), "%s", own->message.c_str());
    }
    const bool found = own != nullptr;
    // Whatever else this binding or its ended callees kept goes with it.
    dropWhere([&](const Kept& e) { return ended(e, now) || (now.level != 0 && sameFrame(e.frame, now)); });
    return found;
}

// Raises a kept error taken by takeOwn; does not return.
int raiseKept(lua_State* L, const Raised& error, const char* function) {
    if (error.isAssert) {
        lua_pushstring(L, error.text);
        return lua_error(L);
    }
    char message[320];
    const char* type = error.type ? error.type : "object";
    const char* name = function ? function : runningFunctionName(L);
    if (error.element > 0) {
        std::snprintf(message, sizeof(message),
                      "invalid argument #%d (element %d, %s) in function '%s': the object is gone", error.position,
                      error.element, type, name);
    } else {
        std::snprintf(message, sizeof(message), "invalid argument #%d (%s) in function '%s': the object is gone",
                      error.position, type, name);
    }
    return luaL_error(L, "%s", message);
}

// The keys of the registry entries holding the two guarded runners.
char kGuardedPushKey;
char kGuardedReadKey;

// Runs in a protected call: (job) -> the value pushed.
int runGuardedPush(lua_State* L) {
    auto* job = static_cast<const GuardedPush*>(lua_touserdata(L, 1));
    job->push(L, job->value);
    return 1;
}

// Runs in a protected call: (job, value).
int runGuardedRead(lua_State* L) {
    auto* job = static_cast<GuardedRead*>(lua_touserdata(L, 1));
    job->result = job->read(L, 2, job->reader);
    return 0;
}

int storeGuards(lua_State* L) {
    lua_pushlightuserdata(L, &kGuardedPushKey);
    lua_pushcfunction(L, runGuardedPush);
    lua_rawset(L, LUA_REGISTRYINDEX);
    lua_pushlightuserdata(L, &kGuardedReadKey);
    lua_pushcfunction(L, runGuardedRead);
    lua_rawset(L, LUA_REGISTRYINDEX);
    return 0;
}

// Pushes the runner kept under `key`, making both first when the state has
// none (inside a protected call). False, the error object on top, when that
// failed.
bool pushRunner(lua_State* L, char* key) {
    lua_pushlightuserdata(L, key);
    lua_rawget(L, LUA_REGISTRYINDEX);
    if (lua_type(L, -1) == LUA_TFUNCTION) {
        return true;
    }
    lua_pop(L, 1);
    if (protectedCCall(L, storeGuards, nullptr) != 0) {
        return false;
    }
    lua_pushlightuserdata(L, key);
    lua_rawget(L, LUA_REGISTRYINDEX);
    return true;
}
} // namespace

void prepareGuards(lua_State* L) {
    // Pops the runner, or the error object: the first guarded call tries again.
    pushRunner(L, &kGuardedPushKey);
    lua_pop(L, 1);
}

bool readGuarded(lua_State* L, BindError& err, int index, GuardedRead& job) {
    if (err.kind == BindError::Rethrow) {
        return false;
    }
    index = kiln::luaconv::absIndex(L, index);
    if (index > lua_gettop(L)) {
        // Nothing there to read: the readers answer from the count alone.
        return job.read(L, index, job.reader);
    }
    if (!pushRunner(L, &kGuardedReadKey)) {
        err.rethrow();
        return false;
    }
    // The runner takes the job first, the value second: the value is read
    // at position 2 of the protected call.
    lua_pushlightuserdata(L, &job);
    lua_pushvalue(L, index);
    const uint64_t mark = g_keptCount;
    const int status = lua_pcall(L, 2, 0, 0);
    if (g_errorsKept) {
        // A gone value was noted one level down, where only the runner ran,
        // and at the runner's position: it is this binding's argument at its
        // own position. What else was kept inside ended with the read.
        const Frame here = runningFrame(L);
        for (Kept& e : kept()) {
            if (e.serial >= mark && !e.isAssert && e.frame.thread == L && e.frame.level == here.level + 1) {
                e.frame = here;
                e.position = index;
            }
        }
        dropKeptSince(mark, &here);
    }
    if (status != 0) {
        // The error object stays on top until it is raised.
        err.rethrow();
        return false;
    }
    return job.result;
}

bool pushGuarded(lua_State* L, BindError& err, const GuardedPush& job) {
    // The value comes back on the stack: whatever the collector runs in the
    // middle (a finalizer making its own guarded pushes) cannot touch it.
    if (!pushRunner(L, &kGuardedPushKey)) {
        err.rethrow();
        return false;
    }
    lua_pushlightuserdata(L, const_cast<GuardedPush*>(&job));
    if (protectedCall(L, 1, 1, 0) != 0) {
        // The error object is on top; it is raised once the caller's C++
        // objects are gone.
        err.rethrow();
        return false;
    }
    return true;
}

void deferAssert(lua_State* L, const char* message) {
    Kept error;
    error.frame = L ? runningFrame(L) : Frame{};
    error.isAssert = true;
    error.message = message ? message : "";
    keep(std::move(error));
}

bool assertPending() { return anyKept(true); }

bool goneArgumentNoted() { return anyKept(false); }

bool goneArgumentNotedHere(lua_State* L) {
    if (!g_errorsKept) {
        return false;
    }
    const Frame now = runningFrame(L);
    return now.level != 0 && goneNotedAt(now);
}

bool goneArgument(lua_State* L, int position, const char* type, int element) {
    const Frame now = runningFrame(L);
    if (g_errorsKept && goneNotedAt(now)) {
        return false;  // the first gone argument of a call is the one told
    }
    Kept error;
    error.frame = now;
    error.position = position > 0 ? position : 1;
    error.element = element;
    error.type = type;
    keep(std::move(error));
    return false;
}

void forgetGoneArgument() {
    dropWhere([](const Kept& e) { return !e.isAssert; });
}

void forgetKept() {
    kept().clear();
    updatePending();
}

int settlePending(lua_State* L, const char* function, int results) {
    Raised own;
    if (takeOwn(L, &own)) {
        return raiseKept(L, own, function);
    }
    return results;
}

void dropKeptSince(uint64_t mark) { dropKeptSince(mark, nullptr); }

bool settleScriptCall(uint64_t mark, std::string* out) {
    if (!g_errorsKept) {
        return false;
    }
    auto& errors = kept();
    auto taken =
        std::find_if(errors.begin(), errors.end(), [&](const Kept& e) { return e.isAssert && e.serial >= mark; });
    const bool found = taken != errors.end();
    if (found && out) {
        *out = taken->message;
    }
    dropKeptSince(mark);
    return found;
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
            goneArgument(L, index, type ? type : own);
        }
    }
    return stored;
}

bool takeAssert(std::string* out) {
    auto& errors = kept();
    for (auto it = errors.begin(); it != errors.end(); ++it) {
        if (it->isAssert) {
            if (out) {
                *out = it->message;
            }
            errors.erase(it);
            updatePending();
            return true;
        }
    }
    return false;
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

int raise(lua_State* L, const BindError& err, const char* function) {
    char message[256];
    if (g_errorsKept) {
        // The engine's assert wins: it is what went wrong first. A gone
        // argument comes next: it is why the conversion failed.
        Raised own;
        if (takeOwn(L, &own)) {
            if (err.kind == BindError::Rethrow) {
                lua_pop(L, 1);
            }
            if (!function && (err.kind == BindError::Invalid || err.kind == BindError::BadSelf)) {
                function = err.text;
            }
            return raiseKept(L, own, function);
        }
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
    const char* type;  // null: whatever type it was pushed as
};

// With a box table on top: the userdata holding `object` is emptied (calls
// through it raise) and dropped from the box (a later object at the same
// address gets a userdata of its own).
void forgetInBox(lua_State* L, void* object) {
    lua_pushlightuserdata(L, object);
    lua_rawget(L, -2);
    if (lua_type(L, -1) == LUA_TUSERDATA) {
        *static_cast<void**>(lua_touserdata(L, -1)) = nullptr;
    }
    lua_pop(L, 1);
    lua_pushlightuserdata(L, object);
    lua_pushnil(L);
    lua_rawset(L, -3);
}

// The same in tolua++'s shared box and in every class hierarchy's, found
// through its classes' metatables, and `object` leaves "tolua_gc". Nothing in
// the walk allocates (the name is pushed once, before it), so no finalizer
// can change the registry while lua_next goes through it.
void forgetInEveryBox(lua_State* L, void* object) {
    lua_pushstring(L, "tolua_ubox");
    const int name = lua_gettop(L);
    lua_pushvalue(L, name);
    lua_rawget(L, LUA_REGISTRYINDEX);
    if (lua_istable(L, -1)) {
        forgetInBox(L, object);
    }
    lua_pop(L, 1);
    lua_pushnil(L);
    while (lua_next(L, LUA_REGISTRYINDEX) != 0) {
        if (lua_type(L, -2) == LUA_TSTRING && lua_istable(L, -1)) {
            lua_pushvalue(L, name);
            lua_rawget(L, -2);
            if (lua_istable(L, -1)) {
                forgetInBox(L, object);
            }
            lua_pop(L, 1);
        }
        lua_pop(L, 1);
    }
    takeFromScript(L, object);
}

int forgetPlainObjectHere(lua_State* L) {
    const auto* plain = static_cast<const PlainObject*>(lua_touserdata(L, 1));
    if (!plain->type) {
        forgetInEveryBox(L, plain->object);
        return 0;
    }
    luaL_getmetatable(L, plain->type);
    if (lua_istable(L, -1)) {
        lua_pushstring(L, "tolua_ubox");
        lua_rawget(L, -2);
        if (!lua_istable(L, -1)) {
            lua_pop(L, 1);
            lua_pushstring(L, "tolua_ubox");
            lua_rawget(L, LUA_REGISTRYINDEX);
        }
        if (lua_istable(L, -1)) {
            forgetInBox(L, plain->object);
        }
    }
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
    if (protectedCCall(L, &forgetPlainObjectHere, &plain) != 0) {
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
