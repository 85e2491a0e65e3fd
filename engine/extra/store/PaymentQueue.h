#pragma once

#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace kiln::extra {

// A product as the platform's store describes it.
struct PlatformProduct {
    std::string identifier;
    std::string localizedTitle;
    std::string localizedDescription;
    float price = 0;
    std::string priceLocale;
};

enum class PlatformTransactionState { Purchasing, Purchased, Failed, Restored, Deferred };

// A transaction as the payment queue reports it.
struct PlatformTransaction {
    PlatformTransactionState state = PlatformTransactionState::Purchasing;
    std::string identifier;
    std::string productIdentifier;
    int quantity = 1;
    double date = 0;  // seconds since 1970
    std::string receipt;  // bytes, purchased transactions only
    int errorCode = 0;
    std::string errorDescription;
    std::shared_ptr<PlatformTransaction> original;
    bool finished = false;
    // Made by a sandbox catalogue rather than a store.
    bool sandbox = false;
};

using PlatformTransactionList = std::vector<std::shared_ptr<PlatformTransaction>>;

class PaymentQueueObserver {
public:
    virtual ~PaymentQueueObserver() = default;
    virtual void updatedTransactions(const PlatformTransactionList& transactions) = 0;
};

class ProductsRequestDelegate {
public:
    virtual ~ProductsRequestDelegate() = default;
    virtual void productsRequestReceived(const std::vector<PlatformProduct>& products,
                                         const std::vector<std::string>& invalidIdentifiers) = 0;
    virtual void productsRequestFailed(int errorCode, const std::string& description) = 0;
};

// The platform's payment queue and product catalogue as an in-house layer.
// What the platform store would decide (the catalogue, whether payments are
// allowed, each payment's outcome, product-request failures) is set by the
// embedder or a test. Answers and transaction updates arrive on the main
// thread in a later frame, as the platform delivers them. Unfinished
// transactions stay in the queue and are reported again to every observer
// that is added.
class PaymentQueue {
public:
    struct PaymentOutcome {
        PlatformTransactionState state = PlatformTransactionState::Failed;
        std::string receipt;
        int errorCode = 0;
        std::string errorDescription;
        bool sandbox = false;
    };
    // Decides a payment; `transactionIdentifier` is the one a purchase gets.
    using PaymentHandler = std::function<PaymentOutcome(const std::string& productIdentifier, int quantity,
                                                        const std::string& transactionIdentifier)>;

    static PaymentQueue* defaultQueue();
    static void purgeDefaultQueue();

    void setCanMakePayments(bool allowed) { _canMakePayments = allowed; }
    bool canMakePayments() const { return _canMakePayments; }
    void setCatalog(const std::vector<PlatformProduct>& products) { _catalog = products; }
    // Without a handler every payment fails: there is no store to take it.
    void setPaymentHandler(const PaymentHandler& handler) { _paymentHandler = handler; }
    // Asks the player to confirm a payment, as the platform's purchase sheet
    // does; `answer` takes true to buy, false when the player cancels (the
    // payment then fails as cancelled). Later answers than the first are
    // dropped. Without one every payment goes straight to the handler.
    using PaymentConfirmer = std::function<void(const PlatformProduct& product, int quantity,
                                                std::function<void(bool buy)> answer)>;
    void setPaymentConfirmer(const PaymentConfirmer& confirmer) { _confirmer = confirmer; }
    // Product requests fail with this error while it is set (code 0 clears it).
    void setProductsRequestError(int code, const std::string& description);
    // Products bought before this session: a restore brings them back too.
    void setRestorableProducts(const std::vector<std::string>& productIdentifiers) {
        _restorable = productIdentifiers;
    }
    // The clock transactions are dated with (seconds since 1970).
    void setClock(const std::function<double()>& clock) { _clock = clock; }

    void addObserver(PaymentQueueObserver* observer);
    void removeObserver(PaymentQueueObserver* observer);

    // Answers in a later frame; the id serves to cancel.
    int requestProducts(const std::set<std::string>& identifiers, ProductsRequestDelegate* delegate);
    void cancelProductsRequest(int requestId);

    void addPayment(const std::string& productIdentifier, int quantity);
    void restoreCompletedTransactions();
    void finishTransaction(const std::shared_ptr<PlatformTransaction>& transaction);
    PlatformTransactionList unfinishedTransactions() const;

private:
    PaymentQueue() = default;
    void settlePayment(const std::string& productIdentifier, int quantity, bool confirmed);
    void deliver(const PlatformTransactionList& transactions);
    void post(std::function<void()> work);
    std::string nextIdentifier();
    double now() const;

    bool _canMakePayments = true;
    std::vector<PlatformProduct> _catalog;
    std::vector<std::string> _restorable;
    PaymentHandler _paymentHandler;
    PaymentConfirmer _confirmer;
    int _productsErrorCode = 0;
    std::string _productsErrorDescription;
    std::function<double()> _clock;
    std::vector<PaymentQueueObserver*> _observers;
    PlatformTransactionList _transactions;
    std::set<int> _openRequests;
    int _nextRequestId = 1;
    long long _nextTransaction = 1000000001;
    std::shared_ptr<int> _alive = std::make_shared<int>(0);
};

} // namespace kiln::extra
