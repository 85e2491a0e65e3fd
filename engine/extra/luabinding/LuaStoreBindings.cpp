// cc.Store and the receipt constants. sharedStore and purgeSharedStore are
// called on the class table, the rest on the store object; nothing raises.
#include <typeinfo>

#include <tolua++.h>

#include "core/Log.h"
#include "extra/luabinding/LuaExtraArgs.h"
#include "extra/luabinding/LuaExtraBindings.h"
#include "extra/store/Store.h"
#include "scripting/lua-bindings/manual/host/LuaBindingFrame.h"
#include "scripting/lua-bindings/manual/host/tolua_fix.h"

namespace kiln::extra {
namespace {

namespace args = luaargs;

// One type name is used to check argument 1, to push the store and to find its metatable in
// forgetStoreObject, so all three stay in step.
constexpr const char* kStoreType = "Store";

// Nulls the userdata tolua++ keeps for the store, so that calls through an
// old value after a purge reach nothing.
void forgetStoreObject(lua_State* L, Store* store) {
    // The top is saved so that every branch can end with a single settop, whatever it left on the
    // stack.
    const int top = lua_gettop(L);
    lua_pushstring(L, "tolua_ubox");
    // The global tolua_ubox table, keyed by object address, is fetched first as the fallback.
    lua_rawget(L, LUA_REGISTRYINDEX);
    // A type may carry its own tolua_ubox in its metatable. When it does, lua_replace moves that
    // table into the fallback's slot, so exactly one ubox stays below the metatable.
    luaL_getmetatable(L, kStoreType);
    if (lua_istable(L, -1)) {
        lua_pushstring(L, "tolua_ubox");
        lua_rawget(L, -2);
        if (lua_istable(L, -1)) {
            lua_replace(L, -3);
        } else {
            lua_pop(L, 1);
        }
    }
    // Drops the metatable (or nil), leaving only the chosen ubox, or nil when neither table
    // exists.
    lua_pop(L, 1);
    if (lua_istable(L, -1)) {
        lua_pushlightuserdata(L, store);
        lua_rawget(L, -2);
        // The userdata block holds the object pointer. Zeroing it makes tolua_tousertype give null
        // for every Lua value still holding that userdata.
        if (lua_isuserdata(L, -1)) {
            *static_cast<void**>(lua_touserdata(L, -1)) = nullptr;
        }
        lua_pop(L, 1);
        // Removing the entry makes the next push of the same address create a fresh userdata
        // instead of returning the nulled one.
        lua_pushlightuserdata(L, store);
        lua_pushnil(L);
        lua_rawset(L, -3);
    }
    lua_settop(L, top);
}

// Argument 1 is checked with tolua_isusertype before it is read. A value nulled by
// forgetStoreObject still passes the type check but reads as null here, so it takes the logged,
// do-nothing path.
Store* storeSelf(lua_State* L, const char* function) {
    tolua_Error err;
    Store* store = nullptr;
    if (tolua_isusertype(L, 1, kStoreType, 0, &err)) {
        store = static_cast<Store*>(tolua_tousertype(L, 1, nullptr));
    }
    if (!store) {
        log("cc.Store:%s: not the live store; nothing done", function);
    }
    return store;
}

template <class F>
int withStore(lua_State* L, const char* function, F body) {
    Store* store = storeSelf(L, function);
    return store ? body(store) : 0;
}

// Pushes through the same ubox, so repeated calls give the same Lua value until a purge removes
// its entry.
int sharedStore(lua_State* L) {
    tolua_pushusertype(L, Store::sharedStore(), kStoreType);
    return 1;
}

int purgeSharedStore(lua_State* L) {
    // The ubox entry is forgotten first, keyed by the address sharedStore returns at this point,
    // and only then is purgeSharedStore run.
    forgetStoreObject(L, Store::sharedStore());
    Store::purgeSharedStore();
    return 0;
}

int postInitWithTransactionListener(lua_State* L) {
    return withStore(L, "postInitWithTransactionListener", [&](Store* s) {
        // Argument 2 is the listener, held as the reference toluafix_ref_function returns.
        s->postInitWithTransactionListenerLua(toluafix_ref_function(L, 2, 0));
        return 0;
    });
}

int canMakePurchases(lua_State* L) {
    return withStore(L, "canMakePurchases", [&](Store* s) {
        bind::push(L, s->canMakePurchases());
        return 1;
    });
}

int loadProducts(lua_State* L) {
    return withStore(L, "loadProducts", [&](Store* s) {
        // Forces exactly three stack slots, padding missing arguments with nil or dropping extras.
        // This puts the listener at 3 and gives loadProductsLua, which reads the stack itself, a
        // fixed layout.
        lua_settop(L, 3);
        s->loadProductsLua(L, toluafix_ref_function(L, 3, 0));
        return 0;
    });
}

int cancelLoadProducts(lua_State* L) {
    return withStore(L, "cancelLoadProducts", [&](Store* s) {
        s->cancelLoadProducts();
        return 0;
    });
}

int isProductLoaded(lua_State* L) {
    return withStore(L, "isProductLoaded", [&](Store* s) {
        bind::push(L, s->isProductLoaded(args::text(L, 2)));
        return 1;
    });
}

int purchase(lua_State* L) {
    return withStore(L, "purchase", [&](Store* s) {
        bind::push(L, s->purchase(args::text(L, 2)));
        return 1;
    });
}

int restore(lua_State* L) {
    return withStore(L, "restore", [&](Store* s) {
        s->restore();
        return 0;
    });
}

int finishTransaction(lua_State* L) {
    return withStore(L, "finishTransaction", [&](Store* s) {
        s->finishTransactionLua(args::text(L, 2));
        return 0;
    });
}

int getReceiptVerifyMode(lua_State* L) {
    return withStore(L, "getReceiptVerifyMode", [&](Store* s) {
        // The enum goes out as a plain integer, matching the CCStoreReceiptVerifyMode constants
        // registered below.
        bind::push(L, static_cast<int>(s->getReceiptVerifyMode()));
        return 1;
    });
}

int setReceiptVerifyMode(lua_State* L) {
    return withStore(L, "setReceiptVerifyMode", [&](Store* s) {
        // Argument 2 is cast straight to the enum, so scripts pass one of the registered
        // CCStoreReceiptVerifyMode values; argument 3 is read as a boolean.
        s->setReceiptVerifyMode(static_cast<CCStoreReceiptVerifyMode>(args::integer(L, 2)), args::boolean(L, 3));
        return 0;
    });
}

int getReceiptVerifyServerUrl(lua_State* L) {
    return withStore(L, "getReceiptVerifyServerUrl", [&](Store* s) {
        bind::pushCString(L, s->getReceiptVerifyServerUrl());
        return 1;
    });
}

int setReceiptVerifyServerUrl(lua_State* L) {
    return withStore(L, "setReceiptVerifyServerUrl", [&](Store* s) {
        s->setReceiptVerifyServerUrl(args::text(L, 2));
        return 0;
    });
}

// Class-level and object-level functions share one table: sharedStore and purgeSharedStore are for
// the class, and the rest expect the store as argument 1.
const luaL_Reg kStoreFunctions[] = {
    {"sharedStore", sharedStore},
    {"purgeSharedStore", purgeSharedStore},
    {"postInitWithTransactionListener", postInitWithTransactionListener},
    {"canMakePurchases", canMakePurchases},
    {"loadProducts", loadProducts},
    {"cancelLoadProducts", cancelLoadProducts},
    {"isProductLoaded", isProductLoaded},
    {"purchase", purchase},
    {"restore", restore},
    {"finishTransaction", finishTransaction},
    {"getReceiptVerifyMode", getReceiptVerifyMode},
    {"setReceiptVerifyMode", setReceiptVerifyMode},
    {"getReceiptVerifyServerUrl", getReceiptVerifyServerUrl},
    {"setReceiptVerifyServerUrl", setReceiptVerifyServerUrl},
    {nullptr, nullptr},
};

struct StoreConstant {
    const char* name;
    int value;
};

// Receipt verify modes and verify statuses, exported as integers under their C++ names.
const StoreConstant kReceiptConstants[] = {
    {"CCStoreReceiptVerifyModeNone", CCStoreReceiptVerifyModeNone},
    {"CCStoreReceiptVerifyModeDevice", CCStoreReceiptVerifyModeDevice},
    {"CCStoreReceiptVerifyModeServer", CCStoreReceiptVerifyModeServer},
    {"CCStoreReceiptVerifyStatusUnknownError", CCStoreReceiptVerifyStatusUnknownError},
    {"CCStoreReceiptVerifyStatusInvalidReceipt", CCStoreReceiptVerifyStatusInvalidReceipt},
    {"CCStoreReceiptVerifyStatusRequestFailed", CCStoreReceiptVerifyStatusRequestFailed},
    {"CCStoreReceiptVerifyStatusInvalidResult", CCStoreReceiptVerifyStatusInvalidResult},
    {"CCStoreReceiptVerifyStatusNone", CCStoreReceiptVerifyStatusNone},
    {"CCStoreReceiptVerifyStatusOK", CCStoreReceiptVerifyStatusOK},
};

} // namespace

// Like the network constants, these are written into the table on top of the stack.
void registerStoreConstants(lua_State* L) {
    for (const StoreConstant& c : kReceiptConstants) {
        tolua_constant(L, c.name, c.value);
    }
}

// Registered with no base type, under the same kStoreType used for pushing and checking.
void registerStoreClass(lua_State* L) {
    bind::registerClass(L, "Store", kStoreType, "", kStoreFunctions, typeid(Store).name());
}

} // namespace kiln::extra
