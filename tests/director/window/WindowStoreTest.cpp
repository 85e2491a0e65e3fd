/*
 * Checks the store's sandbox purchase flow in the window: a purchase puts an alert sheet on the
 * director's overlays, nothing is reported until the player answers, and the answer decides the
 * transaction state. The fixture points the sandbox catalogue setting at a one-product JSON file,
 * starts the shared store with a `Reports` observer, and requests that product before each test.
 * `Reports` turns each transaction callback into a "state product status code" line and counts
 * product-request answers, whether they succeed or fail.
 */
#include <string>
#include <vector>

#include "WindowTestEnv.h"
#include "core/Configuration.h"
#include "director/Director.h"
#include "extra/platform/AlertOverlay.h"
#include "extra/store/PaymentQueue.h"
#include "extra/store/SandboxCatalogue.h"
#include "extra/store/StorePlatform.h"
#include "support/SpriteFixtures.h"

namespace kiln::test {
namespace {

using extra::AlertOverlay;
using extra::PaymentQueue;
using extra::SandboxCatalogue;
using extra::StorePaymentTransaction;
using extra::StorePlatform;

// The store's reports: "state product status code".
class Reports : public extra::StoreTransactionObserver, public extra::StoreProductsRequestDelegate {
public:
    void transactionCompleted(StorePaymentTransaction* t) override { record(t); }
    void transactionFailed(StorePaymentTransaction* t) override { record(t); }
    void transactionRestored(StorePaymentTransaction* t) override { record(t); }
    // Success and failure both count as an answer; the test asserts that SetUp's frames brought
    // exactly one.
    void requestProductsCompleted(Vector<extra::StoreProduct*>&, std::vector<std::string>&) override { ++answers; }
    void requestProductsFailed(int, const char*) override { ++answers; }
    void record(StorePaymentTransaction* t) {
        got.push_back(std::string(extra::transactionStateText(t->getTransactionState())) + " " +
                      t->getProductIdentifier() + " " + std::to_string(t->getReceiptVerifyStatus()) + " " +
                      std::to_string(t->getErrorCode()));
    }
    std::vector<std::string> got;
    int answers = 0;
};

// Pixel predicate for countPixels: true only for the alert panel's RGB, with alpha ignored.
bool panel(uint8_t r, uint8_t g, uint8_t b) {
    return r == AlertOverlay::kPanelColor.r && g == AlertOverlay::kPanelColor.g && b == AlertOverlay::kPanelColor.b;
}

class WindowStoreTest : public WindowTest {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        // Purged first too, so a store or queue left behind by an earlier test cannot answer for
        // this one.
        reset();
        writeText(folder.file("catalogue.json"),
                  R"({"products": [{"id": "coins.100", "title": "100 coins", "price": 0.99,
                                    "locale": "en_US@currency=USD"}]})");
        // The catalogue path is put in the Configuration setting before sharedStore() creates the
        // store.
        Configuration::getInstance()->setValue(SandboxCatalogue::SETTING, Value(folder.file("catalogue.json")));
        store = StorePlatform::sharedStore();
        store->postInitWithTransactionObserver(&reports);
        store->setReceiptVerifyMode(extra::CCStoreReceiptVerifyModeDevice);
        store->setIsSandbox(true);
        store->requestProductData({"coins.100"}, &reports);
        // Three frames give the product request time to be answered before the test body runs.
        for (int i = 0; i < 3; ++i) {
            frame();
        }
    }
    void TearDown() override {
        reset();
        WindowTest::TearDown();
    }
    static void reset() {
        // Purges both singletons and resets the catalogue setting, in both SetUp and TearDown.
        StorePlatform::purgeSharedStore();
        PaymentQueue::purgeDefaultQueue();
        Configuration::getInstance()->setValue(SandboxCatalogue::SETTING, Value(""));
    }
    AlertOverlay* sheet() {
        const auto& overlays = director->getOverlays();
        // Only the topmost overlay is looked at, and it counts as the sheet only if it is an
        // AlertOverlay.
        return overlays.empty() ? nullptr : dynamic_cast<AlertOverlay*>(overlays.back());
    }

    TempFolder folder;
    Reports reports;
    StorePlatform* store = nullptr;
};

TEST_F(WindowStoreTest, APurchaseAsksThePlayerWhoBuysOrCancels) {
    ASSERT_EQ(reports.answers, 1);
    struct Case {
        const char* name;
        SDL_Keycode key;  // 0: a click on "Buy"
        std::string reported;
    };
    // Both ways of buying report verify status 0 and error code 0, while Escape reports a
    // cancelled transaction with status -1 and code 2.
    const Case cases[] = {
        {"Return buys", SDLK_RETURN, "purchased coins.100 0 0"},
        {"a click on Buy", 0, "purchased coins.100 0 0"},
        {"Escape cancels", SDLK_ESCAPE, "cancelled coins.100 -1 2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        reports.got.clear();
        ASSERT_TRUE(store->purchase("coins.100"));
        // The sheet is given two frames to appear before it is looked for.
        frame();
        frame();
        ASSERT_NE(sheet(), nullptr) << "the purchase sheet";
        EXPECT_TRUE(reports.got.empty()) << "nothing is decided before the player answers";
        // The panel colour has to be drawn on screen, not merely the overlay sitting in the list.
        EXPECT_GT(countPixels(sheet()->getPanelRect(), panel), 0);
        ASSERT_EQ(sheet()->getButtonRects().size(), 2u);
        if (c.key != 0) {
            press(c.key);
        } else {
            // Button rect 1 is the one clicked as "Buy"; rects are bottom-up, so the middle's y is
            // turned into a window row by subtracting it from kHeight.
            const Rect buy = sheet()->getButtonRects()[1];
            click(static_cast<int>(buy.getMidX()), kHeight - static_cast<int>(buy.getMidY()));
        }
        // Four frames for the answer to close the sheet and reach the observer.
        for (int i = 0; i < 4; ++i) {
            frame();
        }
        EXPECT_EQ(sheet(), nullptr);
        EXPECT_EQ(reports.got, std::vector<std::string>{c.reported});
    }
}

} // namespace
} // namespace kiln::test
