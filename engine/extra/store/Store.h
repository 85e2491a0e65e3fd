#pragma once

#include <functional>
#include <map>
#include <string>

#include "extra/store/StoreTypes.h"

struct lua_State;

namespace kiln::extra {

// The in-app store for scripts: loads products, buys, restores and finishes
// transactions through StorePlatform, and hands products and transactions to
// Lua functions as tables. Main thread only.
class Store : public StoreTransactionObserver, public StoreProductsRequestDelegate {
public:
    static Store* sharedStore();
    static void purgeSharedStore();

    void postInitWithTransactionListenerLua(int listener);
    bool canMakePurchases() const;
    // Expects the table of product ids below the callback function on top of
    // the stack of L; ignored while a load runs or when they are not there.
    void loadProductsLua(lua_State* L, int callback);
    void cancelLoadProducts();
    bool isProductLoaded(const char* productId) const;
    bool purchase(const char* productId);
    void restore();
    void finishTransaction(StorePaymentTransaction* transaction);
    void finishTransactionLua(const char* transactionIdentifier);

    CCStoreReceiptVerifyMode getReceiptVerifyMode() const;
    // The sandbox is used only when asked for: production is the default.
    void setReceiptVerifyMode(CCStoreReceiptVerifyMode mode, bool isSandbox = false);
    // Null when none is set.
    const char* getReceiptVerifyServerUrl() const;
    void setReceiptVerifyServerUrl(const char* url);

    // StoreTransactionObserver
    void transactionCompleted(StorePaymentTransaction* transaction) override;
    void transactionFailed(StorePaymentTransaction* transaction) override;
    void transactionRestored(StorePaymentTransaction* transaction) override;
    // StoreProductsRequestDelegate
    void requestProductsCompleted(Vector<StoreProduct*>& products, std::vector<std::string>& invalidProductsId) override;
    void requestProductsFailed(int errorCode, const char* errorString) override;

    ~Store() override;

private:
    Store() = default;
    void report(StorePaymentTransaction* transaction);
    void runCallback(const std::function<void(lua_State*)>& pushTable);

    int _listener = 0;
    int _callback = 0;
    bool _isLoadingProducts = false;
    std::map<std::string, StorePaymentTransaction*> _transactions;
};

} // namespace kiln::extra
