/*
 * Reads a JSON sandbox catalogue, checks every product in it, and keeps the products as entries.
 * install then hands those entries to a PaymentQueue as its catalogue, its payment rule, its
 * restorable products and its purchase confirmer. Each purchase the catalogue approves gets a
 * small JSON receipt naming the sandbox environment, the transaction and the product.
 * StorePlatform later recognises such a receipt and checks it locally against the same three
 * fields. No store has to be reached at any point.
 */
#include "extra/store/SandboxCatalogue.h"

#include <cmath>
#include <cstdio>
#include <memory>

#include <rapidjson/document.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include "core/Configuration.h"
#include "core/JsonParsing.h"
#include "core/Log.h"
#include "core/Scheduler.h"
#include "director/Director.h"
#include "extra/platform/AlertOverlay.h"
#include "platform/FileUtils.h"

namespace kiln::extra {

namespace {

// Written into every sandbox receipt and compared by isSandboxReceipt and verifySandboxReceipt, so
// the three must agree on it.
constexpr const char* kSandboxEnvironment = "Sandbox";
// The platform's codes: an unknown failure, and a payment the user cancelled.
constexpr int kErrorUnknown = 0;
// Kept equal to the code that StorePlatform maps to a cancelled transaction, so a cancelled
// purchase from the catalogue reaches scripts as cancelled rather than failed.
constexpr int kErrorPaymentCancelled = 2;
// The verification answer for a receipt that does not read.
constexpr int kMalformedReceipt = 21002;

// Returns the fallback when the key is absent or holds a non-string, so a number under "id" reads
// as empty and parse rejects the product.
std::string stringMember(const rapidjson::Value& object, const char* key, const std::string& fallback = "") {
    auto it = object.FindMember(key);
    return it != object.MemberEnd() && it->value.IsString() ? it->value.GetString() : fallback;
}

// "0.99 USD" from the price and a locale such as "en_US@currency=USD".
std::string priceText(const PlatformProduct& product) {
    char number[32];
    std::snprintf(number, sizeof(number), "%.2f", static_cast<double>(product.price));
    const std::string key = "currency=";
    // Everything after "currency=" is kept, up to the end of the locale. A locale without the key
    // gives the bare number, for example price 2.5 and locale "en_US" give "2.50".
    const size_t at = product.priceLocale.find(key);
    if (at == std::string::npos) {
        return number;
    }
    return std::string(number) + " " + product.priceLocale.substr(at + key.size());
}

// The platform's purchase sheet: in a window the player confirms or cancels
// each purchase; headless there is nobody to ask, and the catalogue decides.
void askThePlayer(const PlatformProduct& product, int quantity, const std::function<void(bool)>& answer) {
    const std::string what = product.localizedTitle.empty() ? product.identifier : product.localizedTitle;
    const std::string count = quantity > 1 ? std::to_string(quantity) : "one";
    const std::string message =
        "Do you want to buy " + count + " " + what + " for " + priceText(product) + "?\n\n[Environment: Sandbox]";
    // The overlay pointer is only known once present returns, but the button callback is created
    // before that. The callback therefore captures a shared slot, which is filled in after
    // present.
    auto shown = std::make_shared<Node*>(nullptr);
    Node* overlay = AlertOverlay::present(
        "Confirm Your In-App Purchase", message, {"Cancel", "Buy"}, true, [answer, shown](int button) {
            // In a later frame: the overlay is in the middle of the player's event.
            Director::getInstance()->getScheduler()->performFunctionInKilnThread([answer, shown, button] {
                AlertOverlay::dismiss(*shown);
                // The buttons are listed as Cancel then Buy, so index 1 is Buy. Any other index
                // answers false, and the payment then fails as cancelled.
                answer(button == 1);
            });
        });
    // Present returned no overlay, so there is nobody to ask. The answer is yes at once, and the
    // catalogue's own "purchase" rule decides the outcome.
    if (!overlay) {
        answer(true);
        return;
    }
    *shown = overlay;
}

} // namespace

bool SandboxCatalogue::load(const std::string& path) {
    std::string full = FileUtils::getInstance()->fullPathForFilename(path);
    std::string text = FileUtils::getInstance()->getStringFromFile(full);
    std::string error;
    // An empty file is reported the same way as a missing one, because both read as empty text.
    if (text.empty()) {
        error = "missing or empty";
    } else if (parse(text, &error)) {
        return true;
    }
    log("Store: the sandbox catalogue %s is not used: %s", path.c_str(), error.c_str());
    return false;
}

bool SandboxCatalogue::parse(const std::string& text, std::string* error) {
    // Both fields are reset before anything is read. A file that fails therefore leaves no
    // products behind, and a file without "canMakePayments" allows payments.
    _entries.clear();
    _canMakePayments = true;
    rapidjson::Document doc;
    if (!parseJson(doc, text, "Store: sandbox catalogue") || !doc.IsObject()) {
        *error = "not a JSON object";
        return false;
    }
    auto allowed = doc.FindMember("canMakePayments");
    if (allowed != doc.MemberEnd()) {
        if (!allowed->value.IsBool()) {
            *error = "\"canMakePayments\" is not true or false";
            return false;
        }
        _canMakePayments = allowed->value.GetBool();
    }
    auto products = doc.FindMember("products");
    if (products == doc.MemberEnd() || !products->value.IsArray()) {
        *error = "no \"products\" array";
        return false;
    }
    // Products are collected in a local vector and only assigned to _entries once every product
    // has passed. A fault in the fifth product leaves _entries empty, not holding the first four.
    std::vector<Entry> entries;
    for (const auto& item : products->value.GetArray()) {
        // The index is taken before the push, so it is zero-based. The third product in the array
        // is reported as "product 2".
        const size_t index = entries.size();
        if (!item.IsObject()) {
            *error = "product " + std::to_string(index) + " is not an object";
            return false;
        }
        Entry e;
        e.product.identifier = stringMember(item, "id");
        if (e.product.identifier.empty()) {
            *error = "product " + std::to_string(index) + " has no \"id\"";
            return false;
        }
        e.product.localizedTitle = stringMember(item, "title");
        e.product.localizedDescription = stringMember(item, "description");
        e.product.priceLocale = stringMember(item, "locale");
        auto price = item.FindMember("price");
        if (price != item.MemberEnd()) {
            // A present price must be a finite number; without one the price stays 0. Integers
            // such as 1 count as numbers and become 1.0f.
            if (!price->value.IsNumber() || !std::isfinite(price->value.GetDouble())) {
                *error = "the price of " + e.product.identifier + " is not a number";
                return false;
            }
            e.product.price = static_cast<float>(price->value.GetDouble());
        }
        // A missing or non-string "purchase" reads as "succeeds".
        std::string purchase = stringMember(item, "purchase", "succeeds");
        if (purchase == "succeeds") {
            e.outcome = PlatformTransactionState::Purchased;
        } else if (purchase == "fails") {
            e.outcome = PlatformTransactionState::Failed;
            e.errorCode = kErrorUnknown;
            e.errorString = "The sandbox catalogue declines this purchase";
        } else if (purchase == "is cancelled") {
            e.outcome = PlatformTransactionState::Failed;
            e.errorCode = kErrorPaymentCancelled;
            e.errorString = "The user cancelled the payment";
        } else {
            *error = "the purchase of " + e.product.identifier + " is \"" + purchase +
                     "\", not \"succeeds\", \"fails\" or \"is cancelled\"";
            return false;
        }
        // A custom errorCode is honoured only for "fails". An "is cancelled" product keeps the
        // cancellation code even when it lists another, so it is still reported as cancelled.
        auto code = item.FindMember("errorCode");
        if (code != item.MemberEnd() && code->value.IsInt() && e.outcome == PlatformTransactionState::Failed &&
            purchase == "fails") {
            e.errorCode = code->value.GetInt();
        }
        // An "errorString" in the file replaces the default message for any outcome. It is only
        // used when the purchase fails.
        e.errorString = stringMember(item, "errorString", e.errorString);
        auto owned = item.FindMember("owned");
        // Only a JSON true marks a product as owned. A string "true" or a number leaves it
        // unowned.
        e.owned = owned != item.MemberEnd() && owned->value.IsBool() && owned->value.GetBool();
        // Duplicates are found by comparing each new id with every earlier entry. The whole file
        // is rejected on the first repeat.
        for (const Entry& earlier : entries) {
            if (earlier.product.identifier == e.product.identifier) {
                *error = "the product " + e.product.identifier + " is listed twice";
                return false;
            }
        }
        entries.push_back(e);
    }
    _entries = entries;
    return true;
}

void SandboxCatalogue::install(PaymentQueue* queue) const {
    std::vector<PlatformProduct> products;
    std::vector<std::string> owned;
    for (const Entry& e : _entries) {
        products.push_back(e.product);
        if (e.owned) {
            owned.push_back(e.product.identifier);
        }
    }
    // Setting the catalogue replaces what the queue had, so installing a second catalogue drops
    // the products of the first.
    queue->setCatalog(products);
    queue->setCanMakePayments(_canMakePayments);
    queue->setRestorableProducts(owned);
    queue->setPaymentConfirmer(askThePlayer);
    // The handler holds its own shared copy of the entries, because the catalogue may not outlive
    // the queue. installFromSetting installs a local catalogue that is destroyed right after.
    auto entries = std::make_shared<std::vector<Entry>>(_entries);
    // The quantity is ignored: each product has one fixed outcome, whatever the amount asked for.
    queue->setPaymentHandler([entries](const std::string& productIdentifier, int,
                                       const std::string& transactionIdentifier) {
        PaymentQueue::PaymentOutcome outcome;
        outcome.sandbox = true;
        for (const Entry& e : *entries) {
            if (e.product.identifier != productIdentifier) {
                continue;
            }
            outcome.state = e.outcome;
            outcome.errorCode = e.errorCode;
            outcome.errorDescription = e.errorString;
            if (e.outcome == PlatformTransactionState::Purchased) {
                // Only a purchase gets a receipt, and it names the queue's transaction id.
                // verifySandboxReceipt later requires both ids to match it.
                outcome.receipt = sandboxReceipt(transactionIdentifier, productIdentifier);
            }
            return outcome;
        }
        // An unknown product keeps the default outcome, Failed with error code 0, and it is marked
        // as sandbox like every other answer.
        outcome.errorDescription = "The sandbox catalogue has no such product";
        return outcome;
    });
}

bool SandboxCatalogue::installFromSetting() {
    const Value& setting = Configuration::getInstance()->getValue(SETTING);
    // The setting must be a non-empty string. Any other type, or no setting at all, means no
    // catalogue is used.
    if (setting.getType() != Value::Type::STRING || setting.asString().empty()) {
        return false;
    }
    SandboxCatalogue catalogue;
    if (!catalogue.load(setting.asString())) {
        return false;
    }
    catalogue.install(PaymentQueue::defaultQueue());
    return true;
}

std::string SandboxCatalogue::sandboxReceipt(const std::string& transactionIdentifier,
                                             const std::string& productIdentifier) {
    rapidjson::StringBuffer buffer;
    rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
    writer.StartObject();
    writer.Key("environment");
    writer.String(kSandboxEnvironment);
    writer.Key("transaction_id");
    writer.String(transactionIdentifier.c_str());
    writer.Key("product_id");
    writer.String(productIdentifier.c_str());
    writer.EndObject();
    return buffer.GetString();
}

bool SandboxCatalogue::isSandboxReceipt(const std::string& receipt) {
    rapidjson::Document doc;
    // Only the environment field decides. A JSON object whose "environment" is the sandbox name
    // counts, whatever its ids say.
    return parseJson(doc, receipt, "Store: receipt") && doc.IsObject() &&
           stringMember(doc, "environment") == kSandboxEnvironment;
}

int SandboxCatalogue::verifySandboxReceipt(const std::string& receipt, const std::string& transactionIdentifier,
                                           const std::string& productIdentifier) {
    rapidjson::Document doc;
    // Any one of these faults gives the malformed status: text that is not JSON, JSON that is not
    // an object, a wrong environment, or a transaction or product id that differs.
    if (!parseJson(doc, receipt, "Store: receipt") || !doc.IsObject() ||
        stringMember(doc, "environment") != kSandboxEnvironment ||
        stringMember(doc, "transaction_id") != transactionIdentifier ||
        stringMember(doc, "product_id") != productIdentifier) {
        return kMalformedReceipt;
    }
    return 0;
}

} // namespace kiln::extra
