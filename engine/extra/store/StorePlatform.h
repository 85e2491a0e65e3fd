#pragma once

#include <map>
#include <memory>
#include <set>
#include <string>

#include "core/Ref.h"
#include "extra/store/PaymentQueue.h"
#include "extra/store/StoreTypes.h"

namespace kiln::extra {

// The store's platform side: talks to the payment queue, keeps the loaded
// products, turns platform transactions into StorePaymentTransaction
// records and, for purchases, has their receipts checked first.
//
// Receipts are checked where the game says, never trusted on the device
// alone: in server mode by the game's server (https only), which decides the
// environment itself; in device mode by the platform's verification endpoint
// (production unless the sandbox was asked for; a sandbox receipt sent to
// production is retried once on the sandbox, as the platform answers).
// A check that does not pass reports the transaction as failed.
class StorePlatform : public Ref, public PaymentQueueObserver, public ProductsRequestDelegate {
public:
    static StorePlatform* sharedStore();
    static void purgeSharedStore();

    void postInitWithTransactionObserver(StoreTransactionObserver* observer);
    bool canMakePurchases() const;
    bool purchase(const char* productId);
    void restore();
    void finishTransaction(const std::shared_ptr<PlatformTransaction>& transaction);
    void requestProductData(const std::set<std::string>& productIds, StoreProductsRequestDelegate* delegate);
    void cancelRequestProductData();
    bool isProductLoaded(const char* productId) const;
    const PlatformProduct* getProduct(const char* productId) const;
    void cleanCachedProducts() { _loadedProducts.clear(); }

    bool isSandbox() const { return _isSandbox; }
    void setIsSandbox(bool isSandbox) { _isSandbox = isSandbox; }
    CCStoreReceiptVerifyMode getReceiptVerifyMode() const { return _receiptVerifyMode; }
    void setReceiptVerifyMode(CCStoreReceiptVerifyMode mode) { _receiptVerifyMode = mode; }
    const std::string& getReceiptVerifyServerUrl() const { return _receiptVerifyServerUrl; }
    void setReceiptVerifyServerUrl(const std::string& url) { _receiptVerifyServerUrl = url; }

    // Settings: the hosts (with an optional port) of the platform's
    // production and sandbox verification endpoints, "https://HOST/verifyReceipt".
    static void setVerificationHosts(const std::string& production, const std::string& sandbox);
    static std::string productionVerificationUrl();
    static std::string sandboxVerificationUrl();

    // PaymentQueueObserver, ProductsRequestDelegate
    void updatedTransactions(const PlatformTransactionList& transactions) override;
    void productsRequestReceived(const std::vector<PlatformProduct>& products,
                                 const std::vector<std::string>& invalidIdentifiers) override;
    void productsRequestFailed(int errorCode, const std::string& description) override;

    // The end of a receipt check (the check object calls these).
    void verifyReceiptRequestFinished(const std::shared_ptr<PlatformTransaction>& transaction,
                                      const std::string& response, int httpStatus, bool onProductionEndpoint);
    void verifyReceiptRequestFailed(const std::shared_ptr<PlatformTransaction>& transaction);

    ~StorePlatform() override;

private:
    StorePlatform();
    void transactionCompleted(const std::shared_ptr<PlatformTransaction>& transaction, int status);
    void transactionFailed(const std::shared_ptr<PlatformTransaction>& transaction, int status, bool checkFailed);
    void transactionRestored(const std::shared_ptr<PlatformTransaction>& transaction, int status);
    void verifyTransactionReceipt(const std::shared_ptr<PlatformTransaction>& transaction);
    StorePaymentTransaction* createStorePaymentTransaction(const std::shared_ptr<PlatformTransaction>& transaction,
                                                           int status, bool checkFailed = false);

    bool _isSandbox = false;
    CCStoreReceiptVerifyMode _receiptVerifyMode = CCStoreReceiptVerifyModeNone;
    std::string _receiptVerifyServerUrl;
    StoreTransactionObserver* _transactionObserver = nullptr;
    StoreProductsRequestDelegate* _productRequestDelegate = nullptr;
    std::map<std::string, PlatformProduct> _loadedProducts;
    int _productRequest = 0;
};

} // namespace kiln::extra
