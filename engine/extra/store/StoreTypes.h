/*
 * Declares the store's shared vocabulary and records: receipt check modes, check statuses and
 * transaction states as plain enums, a read-only product record, a transaction record that the
 * store fills once and scripts only read, and the two callback interfaces through which the store
 * reports transactions and product lookups. A StorePaymentTransaction owns its
 * StorePaymentTransactionWrapper, which keeps the platform transaction reachable for a later
 * finish, and it may point at a retained original transaction.
 */
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "core/Ref.h"
#include "core/Vector.h"

namespace kiln::extra {

struct PlatformTransaction;

enum CCStoreReceiptVerifyMode {
    CCStoreReceiptVerifyModeNone = 0,
    CCStoreReceiptVerifyModeDevice = 1,
    CCStoreReceiptVerifyModeServer = 2,
};

// Left unnamed so the statuses are plain ints; negative values name outcomes of the check itself,
// None (-1) is a record's default and OK (0) is a pass.
enum {
    CCStoreReceiptVerifyStatusUnknownError = -5,
    CCStoreReceiptVerifyStatusInvalidReceipt = -4,
    CCStoreReceiptVerifyStatusRequestFailed = -3,
    CCStoreReceiptVerifyStatusInvalidResult = -2,
    CCStoreReceiptVerifyStatusNone = -1,
    CCStoreReceiptVerifyStatusOK = 0,
};

// Null (0) is the state of a record not yet filled; transactionStateText turns each named state
// into its script text.
enum CCStorePaymentTransactionState {
    CCStorePaymentTransactionStateNull = 0,
    CCStorePaymentTransactionStatePurchasing = 1,
    CCStorePaymentTransactionStatePurchased = 2,
    CCStorePaymentTransactionStateFailed = 3,
    CCStorePaymentTransactionStateRestored = 4,
    CCStorePaymentTransactionStateCancelled = 5,
};

// The text scripts see for a state: "unknown", "purchasing", "purchased",
// "failed", "restored" or "cancelled".
const char* transactionStateText(int state);

// Immutable after productWithId: every field is set there and only getters are public.
class StoreProduct : public Ref {
public:
    static StoreProduct* productWithId(const char* productIdentifier, const char* localizedTitle,
                                       const char* localizedDescription, float price, const char* priceLocale);
    const std::string& getProductIdentifier() const { return _productIdentifier; }
    const std::string& getLocalizedTitle() const { return _localizedTitle; }
    const std::string& getLocalizedDescription() const { return _localizedDescription; }
    float getPrice() const { return _price; }
    const std::string& getPriceLocale() const { return _priceLocale; }

private:
    StoreProduct() = default;
    std::string _productIdentifier;
    std::string _localizedTitle;
    std::string _localizedDescription;
    float _price = 0;
    std::string _priceLocale;
};

// Holds the platform transaction for finishing it later.
class StorePaymentTransactionWrapper {
public:
    // Returns a raw owning pointer, or nullptr if allocation fails.
    static StorePaymentTransactionWrapper* createWithTransaction(const std::shared_ptr<PlatformTransaction>& transaction);
    const std::shared_ptr<PlatformTransaction>& getTransaction() const { return _transaction; }

private:
    std::shared_ptr<PlatformTransaction> _transaction;
};

// A one-time snapshot of a transaction for observers; transactionWithState fixes all of its
// fields.
class StorePaymentTransaction : public Ref {
public:
    // Takes the wrapper; copies the receipt (all its bytes); retains the original.
    static StorePaymentTransaction* transactionWithState(
        StorePaymentTransactionWrapper* wrapper, CCStorePaymentTransactionState state,
        const std::string& transactionIdentifier, const std::string& productIdentifier, int quantity, double date,
        const std::string& receipt, int errorCode, const std::string& errorDescription,
        StorePaymentTransaction* originalTransaction, CCStoreReceiptVerifyMode receiptVerifyMode,
        int receiptVerifyStatus);
    ~StorePaymentTransaction() override;

    StorePaymentTransactionWrapper* getTransactionWrapper() const { return _wrapper; }
    CCStorePaymentTransactionState getTransactionState() const { return _state; }
    const std::string& getTransactionIdentifier() const { return _transactionIdentifier; }
    const std::string& getProductIdentifier() const { return _productIdentifier; }
    int getQuantity() const { return _quantity; }
    double getDateTime() const { return _date; }
    // Length in bytes of the receipt string, narrowed to int for callers.
    int getReceiptDataLength() const { return static_cast<int>(_receipt.size()); }
    const std::string& getReceiptData() const { return _receipt; }
    int getErrorCode() const { return _errorCode; }
    const std::string& getErrorDescription() const { return _errorDescription; }
    // Not retained for the caller; it stays valid while this record lives, since the record holds
    // its own retain.
    StorePaymentTransaction* getOriginalTransaction() const { return _originalTransaction; }
    CCStoreReceiptVerifyMode getReceiptVerifyMode() const { return _receiptVerifyMode; }
    int getReceiptVerifyStatus() const { return _receiptVerifyStatus; }

private:
    StorePaymentTransaction() = default;
    // Owned: deleted in the destructor.
    StorePaymentTransactionWrapper* _wrapper = nullptr;
    CCStorePaymentTransactionState _state = CCStorePaymentTransactionStateNull;
    std::string _transactionIdentifier;
    std::string _productIdentifier;
    int _quantity = 0;
    double _date = 0;
    std::string _receipt;
    int _errorCode = 0;
    std::string _errorDescription;
    StorePaymentTransaction* _originalTransaction = nullptr;
    CCStoreReceiptVerifyMode _receiptVerifyMode = CCStoreReceiptVerifyModeNone;
    // Defaults to None (-1), so a record made without a check reads as unchecked.
    int _receiptVerifyStatus = CCStoreReceiptVerifyStatusNone;
};

// One callback per outcome: completed, failed or restored.
class StoreTransactionObserver {
public:
    virtual ~StoreTransactionObserver() = default;
    virtual void transactionCompleted(StorePaymentTransaction* transaction) = 0;
    virtual void transactionFailed(StorePaymentTransaction* transaction) = 0;
    virtual void transactionRestored(StorePaymentTransaction* transaction) = 0;
};

class StoreProductsRequestDelegate {
public:
    virtual ~StoreProductsRequestDelegate() = default;
    // Products arrive as reference-counted records in a Vector; identifiers the platform did not
    // recognise come as plain strings.
    virtual void requestProductsCompleted(Vector<StoreProduct*>& products,
                                          std::vector<std::string>& invalidProductsId) = 0;
    virtual void requestProductsFailed(int errorCode, const char* errorString) = 0;
};

} // namespace kiln::extra
