/*
 * Drives the store platform from a sandbox catalogue: a JSON file whose path is stored under
 * SandboxCatalogue::SETTING and read when the shared store is created. A Recorder serves as both
 * transaction observer and product delegate, and turns each answer into one comparable text line.
 * The store answers only in later frames, so each request or purchase is followed by frames(). The
 * fixture purges the shared store and the default payment queue and clears the setting around
 * every test. Looping cases call reset() themselves, so each one loads its own catalogue into a
 * fresh store.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "core/Configuration.h"
#include "extra/store/PaymentQueue.h"
#include "extra/store/SandboxCatalogue.h"
#include "extra/store/StorePlatform.h"
#include "support/DirectorTestEnv.h"
#include "support/LogCapture.h"
#include "support/SpriteFixtures.h"

namespace kiln::extra {
namespace {

// What the store reported, one line a transaction:
// "state product status code" ("+original" when it has one, "+receipt" with a receipt).
class Recorder : public StoreTransactionObserver, public StoreProductsRequestDelegate {
public:
    void transactionCompleted(StorePaymentTransaction* t) override { record("completed", t); }
    void transactionFailed(StorePaymentTransaction* t) override { record("failed", t); }
    void transactionRestored(StorePaymentTransaction* t) override { record("restored", t); }
    // Products are joined with "|". The price goes through std::to_string, so 0.99 prints as
    // "0.990000". Missing fields come out empty, as in "coins.500|500 coins||3.990000|".
    void requestProductsCompleted(Vector<StoreProduct*>& products, std::vector<std::string>& invalid) override {
        for (StoreProduct* p : products) {
            this->products.push_back(p->getProductIdentifier() + "|" + p->getLocalizedTitle() + "|" +
                                     p->getLocalizedDescription() + "|" + std::to_string(p->getPrice()) + "|" +
                                     p->getPriceLocale());
        }
        // Invalid ids replace the previous list rather than add to it. answers counts successes
        // and failures alike.
        this->invalid = invalid;
        ++answers;
    }
    void requestProductsFailed(int, const char*) override { ++answers; }

    // A line is made of how the observer was called, the state text, the product id, the receipt
    // verify status and the error code. For example, "completed purchased coins.100 -1 0
    // +receipt".
    void record(const char* how, StorePaymentTransaction* t) {
        std::string line = std::string(how) + " " + transactionStateText(t->getTransactionState()) + " " +
                           t->getProductIdentifier() + " " + std::to_string(t->getReceiptVerifyStatus()) + " " +
                           std::to_string(t->getErrorCode());
        if (t->getOriginalTransaction()) {
            line += " +original";
        }
        // A receipt is kept only when its length is above zero, so receipts lines up with the
        // lines marked +receipt.
        if (t->getReceiptDataLength() > 0) {
            line += " +receipt";
            receipts.push_back(t->getReceiptData());
        }
        transactions.push_back(line);
    }

    std::vector<std::string> products;
    std::vector<std::string> invalid;
    std::vector<std::string> transactions;
    std::vector<std::string> receipts;
    int answers = 0;
};

// Three purchase outcomes: coins.100 buys normally, coins.500 "fails", and no.ads "is cancelled".
// no.ads is also "owned", which brings it back on restore.
const char* kCatalogue = R"({
  "canMakePayments": true,
  "products": [
    {"id": "coins.100", "title": "100 coins", "description": "A bag of coins", "price": 0.99,
     "locale": "en_US@currency=USD"},
    {"id": "coins.500", "title": "500 coins", "price": 3.99, "purchase": "fails", "errorString": "Card declined"},
    {"id": "no.ads", "title": "No ads", "price": 1.99, "purchase": "is cancelled", "owned": true}
  ]
})";

class SandboxCatalogueTest : public ::testing::Test {
protected:
    SandboxCatalogueTest() { reset(); }
    ~SandboxCatalogueTest() override {
        reset();
    }
    void reset() {
        StorePlatform::purgeSharedStore();
        PaymentQueue::purgeDefaultQueue();
        // An empty value stands for no catalogue, and installFromSetting returns false for it
        // further down.
        Configuration::getInstance()->setValue(SandboxCatalogue::SETTING, Value(""));
    }
    // The store, answering from a catalogue file the setting names.
    StorePlatform* storeWith(const std::string& text) {
        std::string path = folder.file("catalogue.json");
        test::writeText(path, text);
        Configuration::getInstance()->setValue(SandboxCatalogue::SETTING, Value(path));
        // The setting is written before sharedStore is called because the catalogue is read when
        // the store is created. Calling sharedStore first would leave the new path unread.
        StorePlatform* store = StorePlatform::sharedStore();
        store->postInitWithTransactionObserver(&recorder);
        return store;
    }
    // Runs a few frames, because the store's answers arrive in later frames rather than during the
    // call.
    void frames(int n = 3) {
        for (int i = 0; i < n; ++i) {
            env.step();
        }
    }
    void load(StorePlatform* store, const std::set<std::string>& ids) {
        store->requestProductData(ids, &recorder);
        frames();
    }

    test::DirectorTestEnv env{false};
    test::TempFolder folder;
    Recorder recorder;
};

TEST_F(SandboxCatalogueTest, TheStoreAnswersProductsPurchasesAndRestoresFromTheCatalogue) {
    StorePlatform* store = storeWith(kCatalogue);
    EXPECT_TRUE(store->canMakePurchases());
    // "gems" is not in the catalogue, so it comes back as invalid while the other three are
    // reported as products.
    load(store, {"coins.100", "coins.500", "no.ads", "gems"});
    EXPECT_EQ(recorder.products, (std::vector<std::string>{"coins.100|100 coins|A bag of coins|0.990000|en_US@currency=USD",
                                                          "coins.500|500 coins||3.990000|",
                                                          "no.ads|No ads||1.990000|"}));
    EXPECT_EQ(recorder.invalid, std::vector<std::string>{"gems"});

    for (const char* id : {"coins.100", "coins.500", "no.ads"}) {
        EXPECT_TRUE(store->purchase(id));
    }
    // purchase returns false at once for an id the catalogue lacks, and no transaction line is
    // recorded for it.
    EXPECT_FALSE(store->purchase("gems"));
    frames();
    // The cancelled no.ads is reported through transactionFailed with state cancelled and error
    // code 2, while coins.500 fails with code 0. Only the completed purchase carries a receipt.
    EXPECT_EQ(recorder.transactions, (std::vector<std::string>{"completed purchased coins.100 -1 0 +receipt",
                                                              "failed failed coins.500 -1 0",
                                                              "failed cancelled no.ads -1 2"}));
    ASSERT_EQ(recorder.receipts.size(), 1u);
    EXPECT_TRUE(SandboxCatalogue::isSandboxReceipt(recorder.receipts[0]));

    // A restore brings back this session's purchase and the owned product.
    recorder.transactions.clear();
    // Restore returns coins.100, bought this session, and no.ads, marked owned. coins.500 never
    // completed, so it is not restored. Both restored lines carry +original.
    store->restore();
    frames();
    EXPECT_EQ(recorder.transactions, (std::vector<std::string>{"restored restored coins.100 -1 0 +original",
                                                              "restored restored no.ads -1 0 +original"}));
}

TEST_F(SandboxCatalogueTest, SandboxReceiptsPassOnlyASandboxCheck) {
    struct Case {
        const char* name;
        CCStoreReceiptVerifyMode mode;
        bool sandbox;
        std::string expected;
        bool refusedInLog;
    };
    // A sandbox receipt passes with status 0 only when the store is flagged as sandbox. Otherwise
    // the purchase fails with 21007 and the refusal is logged. This holds in device mode and in
    // server mode with no URL.
    const Case cases[] = {
        {"device check, production", CCStoreReceiptVerifyModeDevice, false, "failed failed coins.100 21007 0 +receipt",
         true},
        {"device check, sandbox", CCStoreReceiptVerifyModeDevice, true, "completed purchased coins.100 0 0 +receipt",
         false},
        {"server without URL, sandbox", CCStoreReceiptVerifyModeServer, true,
         "completed purchased coins.100 0 0 +receipt", false},
        {"server without URL, production", CCStoreReceiptVerifyModeServer, false,
         "failed failed coins.100 21007 0 +receipt", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        reset();
        // A fresh Recorder per case keeps earlier transaction lines out of this case's single-line
        // comparison.
        recorder = Recorder();
        StorePlatform* store = storeWith(kCatalogue);
        store->setReceiptVerifyMode(c.mode);
        store->setIsSandbox(c.sandbox);
        load(store, {"coins.100"});
        test::LogCapture logs;
        ASSERT_TRUE(store->purchase("coins.100"));
        frames();
        EXPECT_EQ(recorder.transactions, std::vector<std::string>{c.expected});
        EXPECT_EQ(logs.contains("sandbox receipt is refused"), c.refusedInLog);
    }

    // Receipts that do not match their transaction fail the sandbox's check.
    std::string receipt = SandboxCatalogue::sandboxReceipt("7", "coins.100");
    EXPECT_EQ(SandboxCatalogue::verifySandboxReceipt(receipt, "7", "coins.100"), 0);
    EXPECT_NE(SandboxCatalogue::verifySandboxReceipt(receipt, "8", "coins.100"), 0);
    EXPECT_NE(SandboxCatalogue::verifySandboxReceipt(receipt, "7", "coins.500"), 0);
    EXPECT_FALSE(SandboxCatalogue::isSandboxReceipt("{\"environment\":\"Production\"}"));
    // Text naming another environment and raw bytes that are not JSON both fail isSandboxReceipt.
    EXPECT_FALSE(SandboxCatalogue::isSandboxReceipt(std::string("\x01\x02", 2)));
}

TEST_F(SandboxCatalogueTest, ABadCatalogueIsLoggedAndLeavesEveryProductInvalid) {
    struct Case {
        const char* name;
        std::string text;
        std::string logged;
    };
    // Cutting kCatalogue to 80 characters leaves unbalanced JSON, which is logged the same way as
    // text that is no JSON at all.
    const Case cases[] = {
        {"empty", "", "missing or empty"},
        {"not JSON", "<html>oops</html>", "not a JSON object"},
        {"cut short", std::string(kCatalogue).substr(0, 80), "not a JSON object"},
        {"no products", "{\"items\": []}", "no \"products\" array"},
        {"product without id", "{\"products\": [{\"title\": \"x\"}]}", "has no \"id\""},
        {"unknown outcome", "{\"products\": [{\"id\": \"a\", \"purchase\": \"maybe\"}]}", "\"maybe\""},
        {"price as text", "{\"products\": [{\"id\": \"a\", \"price\": \"1.99\"}]}", "not a number"},
        {"twice", "{\"products\": [{\"id\": \"a\"}, {\"id\": \"a\"}]}", "listed twice"},
        {"payments flag", "{\"canMakePayments\": 1, \"products\": []}", "canMakePayments"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        reset();
        recorder = Recorder();
        test::LogCapture logs;
        StorePlatform* store = storeWith(c.text);
        // Every refusal names the sandbox catalogue and gives its specific reason, so both texts
        // are checked.
        EXPECT_TRUE(logs.contains("sandbox catalogue")) << c.name;
        EXPECT_TRUE(logs.contains(c.logged)) << c.name;
        // A rejected catalogue still leaves a store that answers, listing every requested id as
        // invalid and no products.
        load(store, {"a", "coins.100"});
        EXPECT_TRUE(recorder.products.empty());
        EXPECT_EQ(recorder.invalid, (std::vector<std::string>{"a", "coins.100"}));
    }

    // A missing file, and no setting at all.
    reset();
    test::LogCapture logs;
    // The path names a file that is never written, which is logged as not used when the store is
    // created.
    Configuration::getInstance()->setValue(SandboxCatalogue::SETTING, Value(folder.file("none.json")));
    StorePlatform::sharedStore();
    EXPECT_TRUE(logs.contains("is not used"));
    reset();
    EXPECT_FALSE(SandboxCatalogue::installFromSetting());
}

TEST_F(SandboxCatalogueTest, ACatalogueMayForbidPayments) {
    // Products are listed, but canMakePayments false alone makes canMakePurchases false.
    StorePlatform* store = storeWith("{\"canMakePayments\": false, \"products\": [{\"id\": \"a\"}]}");
    EXPECT_FALSE(store->canMakePurchases());
}

// A catalogue or receipt nested 150,000 deep would run a recursive parse out
// of stack: each case runs in a child process, which must end normally with
// the text refused and the refusal logged.
TEST(SandboxCatalogueDeathTest, DeeplyNestedCataloguesAndReceiptsAreRefusedNotACrash) {
    // 150,000 opening brackets followed by as many closing ones, far beyond the 1024-level limit
    // that the expected log line names.
    const std::string deep = std::string(150000, '[') + std::string(150000, ']');
    // The deep value sits under an extra key of an otherwise well-formed sandbox receipt, so only
    // the nesting can make it fail.
    const std::string receipt = R"({"environment": "Sandbox", "transaction_id": "1", "product_id": "a", "x": )" +
                                deep + "}";
    struct Case {
        const char* name;
        std::function<bool()> refused;
    };
    const Case cases[] = {
        {"catalogue",
         [&] {
             // A refused parse must also leave no entries behind, not only return false.
             SandboxCatalogue catalogue;
             std::string error;
             return !catalogue.parse(R"({"products": )" + deep + "}", &error) && catalogue.getEntries().empty();
         }},
        {"receipt kind", [&] { return !SandboxCatalogue::isSandboxReceipt(receipt); }},
        {"receipt check", [&] { return SandboxCatalogue::verifySandboxReceipt(receipt, "1", "a") == 21002; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case runs in a child process. std::_Exit hands back 0 only when the text was
        // refused and the limit was logged, so a stack overflow or a silent refusal both fail.
        EXPECT_EXIT(
            {
                test::LogCapture logs;
                const bool refused = c.refused();
                std::_Exit(refused && logs.contains("JSON nested deeper than 1024 levels is refused") ? 0 : 1);
            },
            ::testing::ExitedWithCode(0), "");
    }
}

} // namespace
} // namespace kiln::extra
