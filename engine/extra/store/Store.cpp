/*
 * Connects the engine's store to Lua scripts. StorePlatform reports products and transactions to
 * Store, and Store turns each one into a Lua table for a script handler. Every reported
 * transaction is retained in a map keyed by its identifier until the script finishes it. At most
 * one product load runs at a time, and its callback handler is released after its single call.
 * Handler ids of 0 mean that no handler is set.
 */
#include "extra/store/Store.h"

#include <set>

extern "C" {
#include <lua.h>
}

#include "core/ScriptEngineManager.h"
#include "extra/store/PaymentQueue.h"
#include "extra/store/StorePlatform.h"
#include "scripting/lua-bindings/manual/host/LuaEngine.h"
#include "scripting/lua-bindings/manual/host/LuaStack.h"

namespace kiln::extra {
namespace {

Store* s_store = nullptr;

// Handler 0 is the "none set" value, so it is skipped. With no script engine there is nothing to
// release.
void removeHandler(int handler) {
    if (handler == 0) {
        return;
    }
    if (ScriptEngineProtocol* engine = ScriptEngineManager::getInstance()->getScriptEngine()) {
        engine->removeScriptHandler(handler);
    }
}

// Null when no Lua engine exists. Listeners and callbacks are then not called, though their
// bookkeeping still runs.
LuaStack* luaStack() {
    LuaEngine* engine = LuaEngine::peekInstance();
    return engine ? engine->getLuaStack() : nullptr;
}

// Pushes with an explicit length, so a receipt containing zero bytes arrives whole. Both setters
// store into the table just below the pushed value, so a table must be on top.
void setString(lua_State* L, const char* key, const std::string& value) {
    lua_pushlstring(L, value.data(), value.size());
    lua_setfield(L, -2, key);
}

void setNumber(lua_State* L, const char* key, double value) {
    lua_pushnumber(L, value);
    lua_setfield(L, -2, key);
}

// The transaction table scripts receive; the date keeps its full precision
// and the receipt all its bytes.
void pushTransaction(lua_State* L, StorePaymentTransaction* t) {
    lua_newtable(L);
    lua_pushstring(L, transactionStateText(t->getTransactionState()));
    lua_setfield(L, -2, "state");
    setString(L, "transactionIdentifier", t->getTransactionIdentifier());
    setString(L, "productIdentifier", t->getProductIdentifier());
    setNumber(L, "quantity", t->getQuantity());
    setNumber(L, "date", t->getDateTime());
    setNumber(L, "errorCode", t->getErrorCode());
    setString(L, "errorString", t->getErrorDescription());
    setNumber(L, "receiptVerifyMode", t->getReceiptVerifyMode());
    setNumber(L, "receiptVerifyStatus", t->getReceiptVerifyStatus());
    if (t->getReceiptDataLength() > 0) {
        setString(L, "receipt", t->getReceiptData());
    }
    if (StorePaymentTransaction* original = t->getOriginalTransaction()) {
        // The original's table is built on top of the stack and then stored as a field of the
        // table under it. Nesting goes as deep as the chain of originals does.
        pushTransaction(L, original);
        lua_setfield(L, -2, "originalTransaction");
    }
}

} // namespace

// Created on first use and kept until purgeSharedStore.
Store* Store::sharedStore() {
    if (!s_store) {
        s_store = new Store();
    }
    return s_store;
}

void Store::purgeSharedStore() {
    // The platform is purged first, which clears its observer pointer. No later transaction or
    // products answer can then reach the Store being deleted.
    StorePlatform::purgeSharedStore();
    delete s_store;
    s_store = nullptr;
}

Store::~Store() {
    removeHandler(_listener);
    removeHandler(_callback);
    // Gives back the retain taken in report for every transaction that was never finished.
    for (auto& held : _transactions) {
        held.second->release();
    }
}

void Store::postInitWithTransactionListenerLua(int listener) {
    // A second call releases the earlier listener handler, so only the latest listener is called.
    removeHandler(_listener);
    _listener = listener;
    StorePlatform::sharedStore()->postInitWithTransactionObserver(this);
}

bool Store::canMakePurchases() const {
    return StorePlatform::sharedStore()->canMakePurchases();
}

void Store::loadProductsLua(lua_State* L, int callback) {
    // Each early return releases the handler it was given, so a refused load does not leak the
    // script function.
    if (_isLoadingProducts) {
        removeHandler(callback);
        return;
    }
    if (lua_gettop(L) < 2 || !lua_istable(L, -2) || !lua_isfunction(L, -1)) {
        removeHandler(callback);
        return;
    }
    std::set<std::string> ids;
    // After the nil key is pushed, the ids table sits at -3 under the callback function. For that
    // reason lua_next walks index -3, not -2.
    lua_pushnil(L);
    while (lua_next(L, -3) != 0) {
        if (lua_type(L, -1) == LUA_TSTRING || lua_type(L, -1) == LUA_TNUMBER) {
            // Converts a copy so that the value slot lua_next left on the stack stays as it was. A
            // numeric id such as 100 enters the set as the string "100".
            lua_pushvalue(L, -1);
            ids.insert(lua_tostring(L, -1));
            lua_pop(L, 1);
        }
        lua_pop(L, 1);
    }
    // The flag and the callback are set before the request. If StorePlatform fails it at once, the
    // failure already finds the callback to run.
    _isLoadingProducts = true;
    _callback = callback;
    StorePlatform::sharedStore()->requestProductData(ids, this);
}

void Store::cancelLoadProducts() {
    StorePlatform::sharedStore()->cancelRequestProductData();
}

bool Store::isProductLoaded(const char* productId) const {
    return StorePlatform::sharedStore()->isProductLoaded(productId);
}

bool Store::purchase(const char* productId) {
    return StorePlatform::sharedStore()->purchase(productId);
}

void Store::restore() {
    StorePlatform::sharedStore()->restore();
}

void Store::finishTransaction(StorePaymentTransaction* transaction) {
    if (!transaction) {
        return;
    }
    // The platform transaction is finished in the queue first. The retained record is then
    // dropped, whether or not a wrapper was there.
    if (StorePaymentTransactionWrapper* wrapper = transaction->getTransactionWrapper()) {
        StorePlatform::sharedStore()->finishTransaction(wrapper->getTransaction());
    }
    auto it = _transactions.find(transaction->getTransactionIdentifier());
    if (it != _transactions.end()) {
        StorePaymentTransaction* held = it->second;
        // The record is erased before the release, so the map never holds a pointer to an object
        // that was freed.
        _transactions.erase(it);
        held->release();
    }
}

void Store::finishTransactionLua(const char* transactionIdentifier) {
    if (!transactionIdentifier) {
        return;
    }
    auto it = _transactions.find(transactionIdentifier);
    if (it != _transactions.end()) {
        // Finishes through the retained record. An identifier that is not held, including one
        // already finished, does nothing.
        finishTransaction(it->second);
    }
}

CCStoreReceiptVerifyMode Store::getReceiptVerifyMode() const {
    return StorePlatform::sharedStore()->getReceiptVerifyMode();
}

void Store::setReceiptVerifyMode(CCStoreReceiptVerifyMode mode, bool isSandbox) {
    StorePlatform::sharedStore()->setReceiptVerifyMode(mode);
    StorePlatform::sharedStore()->setIsSandbox(isSandbox);
}

const char* Store::getReceiptVerifyServerUrl() const {
    const std::string& url = StorePlatform::sharedStore()->getReceiptVerifyServerUrl();
    return url.empty() ? nullptr : url.c_str();
}

void Store::setReceiptVerifyServerUrl(const char* url) {
    StorePlatform::sharedStore()->setReceiptVerifyServerUrl(url ? url : "");
}

void Store::report(StorePaymentTransaction* transaction) {
    if (!transaction) {
        return;
    }
    // Held until the script finishes it; a record under the same id is replaced.
    transaction->retain();
    auto it = _transactions.find(transaction->getTransactionIdentifier());
    if (it != _transactions.end()) {
        it->second->release();
        it->second = transaction;
    } else {
        _transactions[transaction->getTransactionIdentifier()] = transaction;
    }
    LuaStack* stack = luaStack();
    if (_listener == 0 || !stack) {
        return;
    }
    lua_State* L = stack->getLuaState();
    // The listener receives one argument: a table whose "transaction" field holds the transaction
    // table.
    stack->enter([&] {
        stack->clean();
        lua_newtable(L);
        pushTransaction(L, transaction);
        lua_setfield(L, -2, "transaction");
        return stack->executeFunctionByHandler(_listener, 1);
    });
}

void Store::transactionCompleted(StorePaymentTransaction* transaction) {
    report(transaction);
}

void Store::transactionFailed(StorePaymentTransaction* transaction) {
    report(transaction);
}

void Store::transactionRestored(StorePaymentTransaction* transaction) {
    report(transaction);
}

void Store::requestProductsCompleted(Vector<StoreProduct*>& products, std::vector<std::string>& invalidProductsId) {
    runCallback([&](lua_State* L) {
        // The outer result table is made first and the products array after it. Each product table
        // is placed into the array just under it at indexes 1, 2 and so on.
        lua_newtable(L);
        lua_newtable(L);
        int index = 1;
        for (StoreProduct* p : products) {
            lua_newtable(L);
            setString(L, "productIdentifier", p->getProductIdentifier());
            setString(L, "localizedTitle", p->getLocalizedTitle());
            setString(L, "localizedDescription", p->getLocalizedDescription());
            setString(L, "priceLocale", p->getPriceLocale());
            setNumber(L, "price", p->getPrice());
            lua_rawseti(L, -2, index++);
        }
        lua_setfield(L, -2, "products");
        // "invalidProductsId" appears only when some ids were rejected. Scripts see no field at
        // all, rather than an empty table, when every id was valid.
        if (!invalidProductsId.empty()) {
            lua_newtable(L);
            for (size_t i = 0; i < invalidProductsId.size(); ++i) {
                lua_pushstring(L, invalidProductsId[i].c_str());
                lua_rawseti(L, -2, static_cast<int>(i + 1));
            }
            lua_setfield(L, -2, "invalidProductsId");
        }
    });
}

void Store::requestProductsFailed(int errorCode, const char* errorString) {
    runCallback([&](lua_State* L) {
        lua_newtable(L);
        setNumber(L, "errorCode", errorCode);
        lua_pushstring(L, errorString ? errorString : "");
        lua_setfield(L, -2, "errorString");
    });
}

// Runs the product callback with the table pushTable makes, then forgets it:
// one callback per load. The table is made inside the call's entry: its
// pushes may let the collector run a finalizer that raises.
void Store::runCallback(const std::function<void(lua_State*)>& pushTable) {
    // The callback is cleared before it runs, so the script may start a new load inside it. Only
    // the old handler is released afterwards.
    int callback = _callback;
    _callback = 0;
    _isLoadingProducts = false;
    LuaStack* stack = luaStack();
    if (stack && callback != 0) {
        lua_State* L = stack->getLuaState();
        stack->enter([&] {
            stack->clean();
            pushTable(L);
            return stack->executeFunctionByHandler(callback, 1);
        });
    }
    removeHandler(callback);
}

} // namespace kiln::extra
