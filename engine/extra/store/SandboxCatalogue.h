#pragma once

#include <string>
#include <vector>

#include "extra/store/PaymentQueue.h"

namespace kiln::extra {

// A sandbox catalogue: the products a game can walk its purchase flow with
// where there is no platform store. A JSON file:
//   {"canMakePayments": true,
//    "products": [{"id": "coins.100", "title": "100 coins", "description": "...",
//                  "price": 0.99, "locale": "en_US@currency=USD",
//                  "purchase": "succeeds" | "fails" | "is cancelled",
//                  "errorCode": 0, "errorString": "...", "owned": false}, ...]}
// "id" is required, the rest optional ("purchase" defaults to "succeeds").
// Owned products come back from a restore. Installed into the payment queue,
// it answers product requests, purchases and restores; its receipts are
// sandbox receipts (see isSandboxReceipt). In a window each purchase first
// asks the player, as the platform's purchase sheet does: "Buy" lets the
// catalogue decide, "Cancel" (or Escape) cancels the payment.
class SandboxCatalogue {
public:
    // The setting that names the file (a path through the search paths).
    static constexpr const char* SETTING = "kiln.store.sandbox_catalogue";

    struct Entry {
        PlatformProduct product;
        PlatformTransactionState outcome = PlatformTransactionState::Purchased;
        int errorCode = 0;
        std::string errorString;
        bool owned = false;
    };

    // False, with a log line naming the file and the fault, when the file is
    // missing or is no catalogue; nothing is kept then.
    bool load(const std::string& path);
    bool parse(const std::string& text, std::string* error);

    const std::vector<Entry>& getEntries() const { return _entries; }
    bool canMakePayments() const { return _canMakePayments; }

    // Makes the queue answer from this catalogue.
    void install(PaymentQueue* queue) const;
    // Loads the catalogue the setting names, when it names one, into the
    // default queue; false when none is named or it does not load.
    static bool installFromSetting();

    // The receipt of a sandbox purchase, and whether a receipt is one.
    static std::string sandboxReceipt(const std::string& transactionIdentifier, const std::string& productIdentifier);
    static bool isSandboxReceipt(const std::string& receipt);
    // Checks a sandbox receipt as the sandbox's verification would: status
    // 0 when it names this transaction and product, 21002 (malformed) otherwise.
    static int verifySandboxReceipt(const std::string& receipt, const std::string& transactionIdentifier,
                                    const std::string& productIdentifier);

private:
    std::vector<Entry> _entries;
    bool _canMakePayments = true;
};

} // namespace kiln::extra
