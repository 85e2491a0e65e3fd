/*
 * Sits between Store and the PaymentQueue. It forwards purchases, restores, finishes and product
 * requests to the queue, and caches loaded products so a purchase can find them. Each transaction
 * update is sorted by state. Purchased transactions whose receipts must be checked go through
 * local sandbox verification or an HTTPS verification request, whose answer comes back through
 * verifyReceiptRequestFinished or verifyReceiptRequestFailed. Only then is the observer told.
 */
#include "extra/store/StorePlatform.h"

#include <algorithm>
#include <cctype>
#include <mutex>
#include <vector>

#include <rapidjson/document.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include "core/JsonParsing.h"
#include "core/Log.h"
#include "extra/crypto/Base64Codec.h"
#include "extra/store/SandboxCatalogue.h"
#include "extra/store/StoreReceiptVerifyRequest.h"

namespace kiln::extra {
namespace {

StorePlatform* s_platform = nullptr;

// Guards the two hosts, which setVerificationHosts may change while a URL is being built.
std::mutex s_hostsMutex;
std::string s_productionHost = "buy.itunes.apple.com";
std::string s_sandboxHost = "sandbox.itunes.apple.com";

// The platform answers this status for a sandbox receipt sent to production.
constexpr int kSandboxReceiptOnProduction = 21007;

bool isHttps(const std::string& url) {
    std::string scheme = url.substr(0, 8);
    std::transform(scheme.begin(), scheme.end(), scheme.begin(), [](unsigned char c) { return std::tolower(c); });
    return scheme == "https://" && url.size() > 8;
}

std::string base64(const std::string& bytes) {
    std::vector<char> text(static_cast<size_t>(Base64encode_len(static_cast<int>(bytes.size()))));
    int n = Base64encode(text.data(), bytes.data(), static_cast<int>(bytes.size()));
    // Keeps n - 1 characters of the encoded buffer. A count of 0 or less gives an empty string,
    // which verifyTransactionReceipt treats as a failed check.
    return std::string(text.data(), static_cast<size_t>(n > 0 ? n - 1 : 0));
}

std::string receiptBody(const std::string& receiptBase64) {
    rapidjson::StringBuffer buffer;
    rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
    writer.StartObject();
    writer.Key("receipt-data");
    // Passes the length explicitly, so the body holds the whole encoded receipt.
    writer.String(receiptBase64.c_str(), static_cast<rapidjson::SizeType>(receiptBase64.size()));
    writer.EndObject();
    return buffer.GetString();
}

} // namespace

StorePlatform* StorePlatform::sharedStore() {
    if (!s_platform) {
        s_platform = new StorePlatform();
    }
    return s_platform;
}

void StorePlatform::purgeSharedStore() {
    if (s_platform) {
        // The global pointer is cleared first, so a later sharedStore call builds a fresh
        // platform. The observer and delegate are cleared so that checks still running report to
        // nobody.
        StorePlatform* store = s_platform;
        s_platform = nullptr;
        PaymentQueue::defaultQueue()->removeObserver(store);
        store->_transactionObserver = nullptr;
        store->_productRequestDelegate = nullptr;
        store->release();  // checks still running keep it until they report
    }
}

StorePlatform::StorePlatform() {
    // A game without a store here may name a sandbox catalogue to buy from.
    SandboxCatalogue::installFromSetting();
    PaymentQueue::defaultQueue()->addObserver(this);
}

// A product request still pending is cancelled, so the queue does not answer a destroyed platform.
StorePlatform::~StorePlatform() {
    if (PaymentQueue* queue = PaymentQueue::defaultQueue()) {
        queue->removeObserver(this);
        if (_productRequest) {
            queue->cancelProductsRequest(_productRequest);
        }
    }
}

void StorePlatform::setVerificationHosts(const std::string& production, const std::string& sandbox) {
    std::lock_guard<std::mutex> lock(s_hostsMutex);
    s_productionHost = production;
    s_sandboxHost = sandbox;
}

std::string StorePlatform::productionVerificationUrl() {
    std::lock_guard<std::mutex> lock(s_hostsMutex);
    return "https://" + s_productionHost + "/verifyReceipt";
}

std::string StorePlatform::sandboxVerificationUrl() {
    std::lock_guard<std::mutex> lock(s_hostsMutex);
    return "https://" + s_sandboxHost + "/verifyReceipt";
}

void StorePlatform::postInitWithTransactionObserver(StoreTransactionObserver* observer) {
    _transactionObserver = observer;
}

bool StorePlatform::canMakePurchases() const {
    return PaymentQueue::defaultQueue()->canMakePayments();
}

bool StorePlatform::purchase(const char* productId) {
    const PlatformProduct* product = getProduct(productId);
    if (!product) {
        return false;
    }
    PaymentQueue::defaultQueue()->addPayment(product->identifier, 1);
    return true;
}

void StorePlatform::restore() {
    PaymentQueue::defaultQueue()->restoreCompletedTransactions();
}

void StorePlatform::finishTransaction(const std::shared_ptr<PlatformTransaction>& transaction) {
    PaymentQueue::defaultQueue()->finishTransaction(transaction);
}

void StorePlatform::requestProductData(const std::set<std::string>& productIds, StoreProductsRequestDelegate* delegate) {
    // Only one request runs at a time. A second request is refused at once to its own delegate,
    // and the pending one is left alone.
    if (_productRequest) {
        delegate->requestProductsFailed(-2, "CCStoreProductsRequestErrorPreviousRequestNotCompleted");
        return;
    }
    _productRequestDelegate = delegate;
    _productRequest = PaymentQueue::defaultQueue()->requestProducts(productIds, this);
}

void StorePlatform::cancelRequestProductData() {
    if (!_productRequest) {
        return;
    }
    PaymentQueue::defaultQueue()->cancelProductsRequest(_productRequest);
    // The request and delegate are cleared before the delegate hears of the cancel, so the
    // delegate may start a new request from inside the call.
    _productRequest = 0;
    StoreProductsRequestDelegate* delegate = _productRequestDelegate;
    _productRequestDelegate = nullptr;
    if (delegate) {
        delegate->requestProductsFailed(-1, "CCStoreProductsRequestErrorCancelled");
    }
}

bool StorePlatform::isProductLoaded(const char* productId) const {
    return getProduct(productId) != nullptr;
}

const PlatformProduct* StorePlatform::getProduct(const char* productId) const {
    if (!productId) {
        return nullptr;
    }
    auto it = _loadedProducts.find(productId);
    return it == _loadedProducts.end() ? nullptr : &it->second;
}

void StorePlatform::productsRequestReceived(const std::vector<PlatformProduct>& products,
                                            const std::vector<std::string>& invalidIdentifiers) {
    Vector<StoreProduct*> loaded;
    for (const PlatformProduct& p : products) {
        // Loaded products accumulate across requests and are never removed here. A product loaded
        // once stays purchasable for the life of this platform.
        _loadedProducts[p.identifier] = p;
        loaded.pushBack(StoreProduct::productWithId(p.identifier.c_str(), p.localizedTitle.c_str(),
                                                    p.localizedDescription.c_str(), p.price, p.priceLocale.c_str()));
    }
    // Copied because the delegate takes a non-const reference.
    std::vector<std::string> invalid = invalidIdentifiers;
    _productRequest = 0;
    StoreProductsRequestDelegate* delegate = _productRequestDelegate;
    _productRequestDelegate = nullptr;
    if (delegate) {
        delegate->requestProductsCompleted(loaded, invalid);
    }
}

void StorePlatform::productsRequestFailed(int errorCode, const std::string& description) {
    _productRequest = 0;
    StoreProductsRequestDelegate* delegate = _productRequestDelegate;
    _productRequestDelegate = nullptr;
    if (delegate) {
        delegate->requestProductsFailed(errorCode, description.c_str());
    }
}

// Purchasing and Deferred updates fall to the default case and are not reported. Only their later
// update reaches the observer.
void StorePlatform::updatedTransactions(const PlatformTransactionList& transactions) {
    for (const auto& t : transactions) {
        switch (t->state) {
        case PlatformTransactionState::Restored:
            transactionRestored(t, CCStoreReceiptVerifyStatusNone);
            break;
        case PlatformTransactionState::Failed:
            transactionFailed(t, CCStoreReceiptVerifyStatusNone, false);
            break;
        case PlatformTransactionState::Purchased:
            if (_receiptVerifyMode != CCStoreReceiptVerifyModeNone) {
                verifyTransactionReceipt(t);
            } else {
                transactionCompleted(t, CCStoreReceiptVerifyStatusNone);
            }
            break;
        default:
            break;
        }
    }
}

StorePaymentTransaction* StorePlatform::createStorePaymentTransaction(
    const std::shared_ptr<PlatformTransaction>& transaction, int status, bool checkFailed) {
    CCStorePaymentTransactionState state = CCStorePaymentTransactionStateNull;
    std::string receipt;
    int errorCode = 0;
    std::string errorDescription;
    switch (transaction->state) {
    case PlatformTransactionState::Purchasing:
        state = CCStorePaymentTransactionStatePurchasing;
        break;
    case PlatformTransactionState::Purchased:
        // A receipt that did not pass its check is no purchase.
        state = checkFailed ? CCStorePaymentTransactionStateFailed : CCStorePaymentTransactionStatePurchased;
        receipt = transaction->receipt;
        break;
    case PlatformTransactionState::Failed:
        // Code 2: the user cancelled the payment.
        state = transaction->errorCode == 2 ? CCStorePaymentTransactionStateCancelled
                                            : CCStorePaymentTransactionStateFailed;
        errorCode = transaction->errorCode;
        errorDescription = transaction->errorDescription;
        break;
    case PlatformTransactionState::Restored:
        state = CCStorePaymentTransactionStateRestored;
        break;
    default:
        break;
    }
    // The original transaction carries no verification status of its own.
    StorePaymentTransaction* original = nullptr;
    if (transaction->original) {
        original = createStorePaymentTransaction(transaction->original, CCStoreReceiptVerifyStatusNone);
    }
    return StorePaymentTransaction::transactionWithState(
        StorePaymentTransactionWrapper::createWithTransaction(transaction), state, transaction->identifier,
        transaction->productIdentifier, transaction->quantity, transaction->date, receipt, errorCode,
        errorDescription, original, _receiptVerifyMode, status);
}

void StorePlatform::transactionCompleted(const std::shared_ptr<PlatformTransaction>& transaction, int status) {
    if (_transactionObserver) {
        _transactionObserver->transactionCompleted(createStorePaymentTransaction(transaction, status));
    }
}

void StorePlatform::transactionFailed(const std::shared_ptr<PlatformTransaction>& transaction, int status,
                                      bool checkFailed) {
    if (_transactionObserver) {
        _transactionObserver->transactionFailed(createStorePaymentTransaction(transaction, status, checkFailed));
    }
}

void StorePlatform::transactionRestored(const std::shared_ptr<PlatformTransaction>& transaction, int status) {
    if (_transactionObserver) {
        _transactionObserver->transactionRestored(createStorePaymentTransaction(transaction, status));
    }
}

// Three cases lead to different checks. A sandbox receipt in a production game fails locally with
// the sandbox-on-production status. A sandbox receipt in a sandbox game is checked locally unless
// a game server is set. Every other receipt is base64-encoded and posted to the game server or to
// the production or sandbox host.
void StorePlatform::verifyTransactionReceipt(const std::shared_ptr<PlatformTransaction>& transaction) {
    if (SandboxCatalogue::isSandboxReceipt(transaction->receipt)) {
        // A sandbox receipt proves nothing to a game that wants real ones.
        if (!_isSandbox) {
            log("Store: a sandbox receipt is refused: the game did not ask for sandbox verification");
            transactionFailed(transaction, kSandboxReceiptOnProduction, true);
            return;
        }
        // The sandbox verifies its own receipts; a game's server still gets them.
        if (_receiptVerifyMode != CCStoreReceiptVerifyModeServer || _receiptVerifyServerUrl.empty()) {
            int status = SandboxCatalogue::verifySandboxReceipt(transaction->receipt, transaction->identifier,
                                                                transaction->productIdentifier);
            if (status == CCStoreReceiptVerifyStatusOK) {
                transactionCompleted(transaction, CCStoreReceiptVerifyStatusOK);
            } else {
                transactionFailed(transaction, status, true);
            }
            return;
        }
    }
    std::string encoded = base64(transaction->receipt);
    if (encoded.empty()) {
        transactionFailed(transaction, CCStoreReceiptVerifyStatusUnknownError, true);
        return;
    }
    std::string url;
    bool production = false;
    // Server mode without a URL falls back to the platform hosts, chosen by _isSandbox.
    if (_receiptVerifyMode == CCStoreReceiptVerifyModeServer && !_receiptVerifyServerUrl.empty()) {
        // The game's own server decides the environment; it is reached over https only.
        if (!isHttps(_receiptVerifyServerUrl)) {
            log("Store: the receipt verification server must be an https URL; the check fails");
            transactionFailed(transaction, CCStoreReceiptVerifyStatusRequestFailed, true);
            return;
        }
        url = _receiptVerifyServerUrl;
    } else {
        production = !_isSandbox;
        url = production ? productionVerificationUrl() : sandboxVerificationUrl();
    }
    // Per the note in verifyReceiptRequestFinished, a request that fails to start reports the
    // check as failed itself. Here only a log line is added.
    if (!StoreReceiptVerifyRequest::create(this, transaction, url, receiptBody(encoded), production)) {
        log("Store: the receipt check could not be started");
    }
}

void StorePlatform::verifyReceiptRequestFinished(const std::shared_ptr<PlatformTransaction>& transaction,
                                                 const std::string& response, int httpStatus,
                                                 bool onProductionEndpoint) {
    // Any HTTP status outside 200–299, such as 404 or 500, counts as a failed request, whatever
    // the body says.
    if (httpStatus < 200 || httpStatus > 299) {
        transactionFailed(transaction, CCStoreReceiptVerifyStatusRequestFailed, true);
        return;
    }
    rapidjson::Document answer;
    if (!kiln::parseJson(answer, response, "Store") || !answer.IsObject() || answer.MemberCount() == 0) {
        transactionFailed(transaction, CCStoreReceiptVerifyStatusInvalidResult, true);
        return;
    }
    auto status = answer.FindMember("status");
    if (status == answer.MemberEnd() || !status->value.IsInt()) {
        transactionFailed(transaction, CCStoreReceiptVerifyStatusInvalidResult, true);
        return;
    }
    int code = status->value.GetInt();
    // Status 0 is not enough on its own. The answered receipt must name this transaction id and
    // product id, or the check fails as an invalid receipt.
    if (code == 0) {
        auto receipt = answer.FindMember("receipt");
        bool matches = false;
        if (receipt != answer.MemberEnd() && receipt->value.IsObject()) {
            auto tid = receipt->value.FindMember("transaction_id");
            auto pid = receipt->value.FindMember("product_id");
            matches = tid != receipt->value.MemberEnd() && tid->value.IsString() &&
                      pid != receipt->value.MemberEnd() && pid->value.IsString() &&
                      transaction->identifier == tid->value.GetString() &&
                      transaction->productIdentifier == pid->value.GetString();
        }
        if (matches) {
            transactionCompleted(transaction, CCStoreReceiptVerifyStatusOK);
        } else {
            transactionFailed(transaction, CCStoreReceiptVerifyStatusInvalidReceipt, true);
        }
        return;
    }
    // Retried once: the retry is sent with production false. If the sandbox host also answers
    // 21007, the flag no longer matches, and the check fails with 21007.
    if (code == kSandboxReceiptOnProduction && onProductionEndpoint) {
        // A failed start reports the check as failed itself.
        StoreReceiptVerifyRequest::create(this, transaction, sandboxVerificationUrl(),
                                          receiptBody(base64(transaction->receipt)), false);
        return;
    }
    // Any other nonzero status from the verifier is passed to the script unchanged as the verify
    // status.
    transactionFailed(transaction, code, true);
}

void StorePlatform::verifyReceiptRequestFailed(const std::shared_ptr<PlatformTransaction>& transaction) {
    transactionFailed(transaction, CCStoreReceiptVerifyStatusRequestFailed, true);
}

} // namespace kiln::extra
