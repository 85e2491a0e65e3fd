/*
 * Builds the store's script-facing records: state names, product records and transaction records.
 * A transaction record owns a heap wrapper around the shared platform transaction and holds a
 * retain on any original transaction, and its destructor gives up both.
 */
#include "extra/store/StoreTypes.h"

#include <new>

#include "core/CreateAutoreleased.h"
#include "extra/store/PaymentQueue.h"

namespace kiln::extra {

const char* transactionStateText(int state) {
    switch (state) {
    case CCStorePaymentTransactionStatePurchasing: return "purchasing";
    case CCStorePaymentTransactionStatePurchased: return "purchased";
    case CCStorePaymentTransactionStateFailed: return "failed";
    case CCStorePaymentTransactionStateRestored: return "restored";
    case CCStorePaymentTransactionStateCancelled: return "cancelled";
    // Null (0) and any value outside the five named states fall here.
    default: return "unknown";
    }
}

StoreProduct* StoreProduct::productWithId(const char* productIdentifier, const char* localizedTitle,
                                          const char* localizedDescription, float price, const char* priceLocale) {
    return createAutoreleased(new (std::nothrow) StoreProduct(), [&](StoreProduct* product) {
        // Null strings become empty strings, so no std::string is ever built from a null pointer.
        product->_productIdentifier = productIdentifier ? productIdentifier : "";
        product->_localizedTitle = localizedTitle ? localizedTitle : "";
        product->_localizedDescription = localizedDescription ? localizedDescription : "";
        product->_price = price;
        product->_priceLocale = priceLocale ? priceLocale : "";
        return true;
    });
}

StorePaymentTransactionWrapper* StorePaymentTransactionWrapper::createWithTransaction(
    const std::shared_ptr<PlatformTransaction>& transaction) {
    // Plain heap object, not reference counted: whoever gets it must delete it or pass it to
    // transactionWithState, which takes it over.
    auto* wrapper = new (std::nothrow) StorePaymentTransactionWrapper();
    if (wrapper) {
        wrapper->_transaction = transaction;
    }
    return wrapper;
}

StorePaymentTransaction* StorePaymentTransaction::transactionWithState(
    StorePaymentTransactionWrapper* wrapper, CCStorePaymentTransactionState state,
    const std::string& transactionIdentifier, const std::string& productIdentifier, int quantity, double date,
    const std::string& receipt, int errorCode, const std::string& errorDescription,
    StorePaymentTransaction* originalTransaction, CCStoreReceiptVerifyMode receiptVerifyMode,
    int receiptVerifyStatus) {
    auto* t = new (std::nothrow) StorePaymentTransaction();
    if (!t) {
        // The wrapper was handed over, so it is deleted here even though no record was made.
        delete wrapper;
        return nullptr;
    }
    t->_wrapper = wrapper;
    t->_state = state;
    t->_transactionIdentifier = transactionIdentifier;
    t->_productIdentifier = productIdentifier;
    t->_quantity = quantity;
    t->_date = date;
    t->_receipt = receipt;
    t->_errorCode = errorCode;
    t->_errorDescription = errorDescription;
    t->_originalTransaction = originalTransaction;
    // The original is optional; a null one stays null and the destructor skips it too.
    if (originalTransaction) {
        originalTransaction->retain();
    }
    t->_receiptVerifyMode = receiptVerifyMode;
    t->_receiptVerifyStatus = receiptVerifyStatus;
    // Returned autoreleased; a caller that keeps the record must retain it.
    t->autorelease();
    return t;
}

StorePaymentTransaction::~StorePaymentTransaction() {
    if (_originalTransaction) {
        _originalTransaction->release();
    }
    delete _wrapper;
}

} // namespace kiln::extra
