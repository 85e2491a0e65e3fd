/*
 * Stands in for the platform's payment queue within the process: product requests are answered
 * from the catalog or a set error, and payments go through an optional confirmer and the payment
 * handler before becoming recorded transactions. Restores build Restored copies of purchases,
 * including finished originals for restorable products not bought in this session. Every answer
 * reaches delegates and observers in a later frame through post, guarded by a weak copy of _alive
 * so work queued before purgeDefaultQueue does nothing. Purchases and restores draw identifiers
 * from the same counter.
 */
#include "extra/store/PaymentQueue.h"

#include <algorithm>
#include <chrono>

#include "director/Director.h"
#include "core/Scheduler.h"

namespace kiln::extra {
namespace {

// Created lazily by defaultQueue and deleted by purgeDefaultQueue.
PaymentQueue* s_queue = nullptr;
// The platform's code of a payment the user cancelled.
constexpr int kPaymentCancelledCode = 2;

} // namespace

PaymentQueue* PaymentQueue::defaultQueue() {
    if (!s_queue) {
        s_queue = new PaymentQueue();
    }
    return s_queue;
}

void PaymentQueue::purgeDefaultQueue() {
    delete s_queue;
    s_queue = nullptr;
}

void PaymentQueue::setProductsRequestError(int code, const std::string& description) {
    _productsErrorCode = code;
    _productsErrorDescription = description;
}

double PaymentQueue::now() const {
    // A set clock decides every transaction date; otherwise seconds since the epoch as a double.
    if (_clock) {
        return _clock();
    }
    using namespace std::chrono;
    return duration<double>(system_clock::now().time_since_epoch()).count();
}

// Work for a later frame on the main thread; dropped when the queue is gone.
void PaymentQueue::post(std::function<void()> work) {
    // The work's captured this is only reached while the queue is alive, because expiry is checked
    // first.
    std::weak_ptr<int> alive = _alive;
    Director::getInstance()->getScheduler()->performFunctionInKilnThread([alive, work] {
        if (!alive.expired()) {
            work();
        }
    });
}

std::string PaymentQueue::nextIdentifier() {
    // Identifiers are the decimal counter before incrementing, so each transaction gets a
    // different one.
    return std::to_string(_nextTransaction++);
}

void PaymentQueue::addObserver(PaymentQueueObserver* observer) {
    // Null and already registered observers are ignored, so no observer hears an update twice.
    if (!observer || std::find(_observers.begin(), _observers.end(), observer) != _observers.end()) {
        return;
    }
    _observers.push_back(observer);
    // A new observer is told of the unfinished transactions in a later frame, and only if it is
    // still registered then.
    PlatformTransactionList unfinished = unfinishedTransactions();
    if (!unfinished.empty()) {
        post([this, observer, unfinished] {
            if (std::find(_observers.begin(), _observers.end(), observer) != _observers.end()) {
                observer->updatedTransactions(unfinished);
            }
        });
    }
}

void PaymentQueue::removeObserver(PaymentQueueObserver* observer) {
    _observers.erase(std::remove(_observers.begin(), _observers.end(), observer), _observers.end());
}

int PaymentQueue::requestProducts(const std::set<std::string>& identifiers, ProductsRequestDelegate* delegate) {
    // The request stays in _openRequests until answered, so cancelling before the frame runs
    // silences it.
    int id = _nextRequestId++;
    _openRequests.insert(id);
    post([this, id, identifiers, delegate] {
        // erase answers 0 when the id was cancelled in the meantime.
        if (_openRequests.erase(id) == 0) {
            return;  // cancelled
        }
        // A set error code fails every request until it is set back to 0, whatever the catalog
        // holds.
        if (_productsErrorCode != 0) {
            delegate->productsRequestFailed(_productsErrorCode, _productsErrorDescription);
            return;
        }
        std::vector<PlatformProduct> found;
        std::vector<std::string> invalid;
        // The set iterates in sorted order: asking for {"a","b"} with only "b" in the catalog
        // gives found [b] and invalid [a].
        for (const std::string& wanted : identifiers) {
            auto it = std::find_if(_catalog.begin(), _catalog.end(),
                                   [&](const PlatformProduct& p) { return p.identifier == wanted; });
            if (it != _catalog.end()) {
                found.push_back(*it);
            } else {
                invalid.push_back(wanted);
            }
        }
        delegate->productsRequestReceived(found, invalid);
    });
    return id;
}

void PaymentQueue::cancelProductsRequest(int requestId) {
    _openRequests.erase(requestId);
}

void PaymentQueue::addPayment(const std::string& productIdentifier, int quantity) {
    // Without a confirmer the payment counts as confirmed at once.
    if (!_confirmer) {
        settlePayment(productIdentifier, quantity, true);
        return;
    }
    PlatformProduct product;
    product.identifier = productIdentifier;
    // The last catalog entry with the identifier wins; an unknown product reaches the confirmer
    // with only its identifier.
    for (const PlatformProduct& p : _catalog) {
        if (p.identifier == productIdentifier) {
            product = p;
        }
    }
    std::weak_ptr<int> alive = _alive;
    // Shared by every call of the answer callback so only the first answer settles the payment.
    auto answered = std::make_shared<bool>(false);
    // A copy: the confirmer may be replaced while it asks.
    PaymentConfirmer confirmer = _confirmer;
    confirmer(product, quantity, [this, alive, answered, productIdentifier, quantity](bool buy) {
        // Answers after the queue is deleted, and repeated answers, do nothing.
        if (alive.expired() || *answered) {
            return;
        }
        *answered = true;
        settlePayment(productIdentifier, quantity, buy);
    });
}

void PaymentQueue::settlePayment(const std::string& productIdentifier, int quantity, bool confirmed) {
    auto transaction = std::make_shared<PlatformTransaction>();
    transaction->productIdentifier = productIdentifier;
    transaction->quantity = quantity;
    transaction->date = now();
    PaymentOutcome outcome;
    // The identifier is drawn before the handler runs so the handler sees the id this transaction
    // will carry.
    std::string identifier = nextIdentifier();
    // A refusal always gets the cancelled code; a confirmed payment takes the handler's outcome,
    // and without a handler only an error description is set over PaymentOutcome's defaults.
    if (!confirmed) {
        outcome.errorCode = kPaymentCancelledCode;
        outcome.errorDescription = "The user cancelled the payment";
    } else if (_paymentHandler) {
        outcome = _paymentHandler(productIdentifier, quantity, identifier);
    } else {
        outcome.errorDescription = "No payment service is available";
    }
    transaction->state = outcome.state;
    transaction->errorCode = outcome.errorCode;
    transaction->errorDescription = outcome.errorDescription;
    // Every transaction has its own id, so that each can be finished.
    transaction->identifier = identifier;
    transaction->sandbox = outcome.sandbox;
    // Only a purchased transaction carries the receipt.
    if (outcome.state == PlatformTransactionState::Purchased) {
        transaction->receipt = outcome.receipt;
    }
    _transactions.push_back(transaction);
    // The transaction is recorded at once but reaches observers in a later frame.
    deliver({transaction});
}

void PaymentQueue::restoreCompletedTransactions() {
    // Candidates are this session's transactions plus, for each restorable product not purchased
    // now, a finished earlier purchase that is never added to _transactions: with _restorable
    // {"x"} and "y" bought now, both y and x are restored.
    PlatformTransactionList candidates = _transactions;
    // Purchases of earlier sessions: their originals, already finished.
    for (const std::string& product : _restorable) {
        bool boughtNow = std::any_of(candidates.begin(), candidates.end(), [&](const auto& t) {
            return t->state == PlatformTransactionState::Purchased && t->productIdentifier == product;
        });
        if (!boughtNow) {
            auto earlier = std::make_shared<PlatformTransaction>();
            earlier->state = PlatformTransactionState::Purchased;
            earlier->identifier = nextIdentifier();
            earlier->productIdentifier = product;
            earlier->date = now();
            earlier->finished = true;
            earlier->sandbox = true;
            candidates.push_back(earlier);
        }
    }
    PlatformTransactionList restored;
    for (const auto& past : candidates) {
        // Only purchases are restored; failed, cancelled or already restored transactions are
        // skipped.
        if (past->state != PlatformTransactionState::Purchased) {
            continue;
        }
        auto again = std::make_shared<PlatformTransaction>();
        again->state = PlatformTransactionState::Restored;
        again->identifier = nextIdentifier();
        again->productIdentifier = past->productIdentifier;
        again->quantity = past->quantity;
        again->date = now();
        // Each restore links to the purchase it repeats and copies its quantity and sandbox flag,
        // but gets a new identifier and date.
        again->original = past;
        again->sandbox = past->sandbox;
        restored.push_back(again);
    }
    for (const auto& t : restored) {
        _transactions.push_back(t);
    }
    // Observers hear nothing when there was nothing to restore.
    if (!restored.empty()) {
        deliver(restored);
    }
}

void PaymentQueue::finishTransaction(const std::shared_ptr<PlatformTransaction>& transaction) {
    // Null is ignored; a finished transaction stays in the list but no longer counts as
    // unfinished.
    if (transaction) {
        transaction->finished = true;
    }
}

PlatformTransactionList PaymentQueue::unfinishedTransactions() const {
    PlatformTransactionList list;
    for (const auto& t : _transactions) {
        // Transactions still purchasing are left out along with finished ones.
        if (!t->finished && t->state != PlatformTransactionState::Purchasing) {
            list.push_back(t);
        }
    }
    return list;
}

void PaymentQueue::deliver(const PlatformTransactionList& transactions) {
    post([this, transactions] {
        // An observer may remove itself while it handles the update.
        std::vector<PaymentQueueObserver*> observers = _observers;
        for (PaymentQueueObserver* observer : observers) {
            if (std::find(_observers.begin(), _observers.end(), observer) != _observers.end()) {
                observer->updatedTransactions(transactions);
            }
        }
    });
}

} // namespace kiln::extra
