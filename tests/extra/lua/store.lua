-- cc.Store over the in-house payment queue; receipts are checked by the
-- verification server the test runs (TLS, test authority).

local function waitFor(done, seconds)
    local limit = kiln_test.now() + (seconds or 10)
    while not done() and kiln_test.now() < limit do
        kiln_test.step()
        kiln_test.sleep(2)
    end
    return done()
end

kiln_test.store_setup({
    products = {
        { "gems.10", "Ten gems", "A few gems", 0.99, "en_US@currency=USD" },
        { "gems.100", "Hundred gems", "Many gems", 9.99, "en_US@currency=USD" },
        { "coins", "Coins", "Coins", 1.99, "en_GB@currency=GBP" },
        { "odd", "Odd", "Receipt for another product", 1, "en_US" },
        { "refused", "Refused", "A receipt the server refuses", 1, "en_US" },
        { "html", "Html", "The server answers a page", 1, "en_US" },
        { "empty", "Empty", "The server answers {}", 1, "en_US" },
        { "sandboxed", "Sandboxed", "A sandbox receipt", 1, "en_US" },
        { "plain", "No receipt", "Purchased without receipt bytes", 1, "en_US" },
        { "declined", "Declined", "The card is declined", 1, "en_US" },
        { "changed.mind", "Cancelled", "The user cancels", 1, "en_US" },
    },
    payments = {
        ["gems.10"] = { state = "purchased", receipt = "valid" },
        ["gems.100"] = { state = "purchased", receipt = "valid" },
        coins = { state = "purchased", receipt = "valid" },
        odd = { state = "purchased", receipt = "otherproduct" },
        refused = { state = "purchased", receipt = "refused" },
        html = { state = "purchased", receipt = "html" },
        empty = { state = "purchased", receipt = "empty" },
        sandboxed = { state = "purchased", receipt = "sandbox" },
        plain = { state = "purchased" },
        declined = { state = "failed", code = 0, text = "Card declined" },
        ["changed.mind"] = { state = "failed", code = 2, text = "Cancelled by the user" },
    },
})

T.eq(cc.CCStoreReceiptVerifyModeServer, 2, "mode constant")
T.eq(cc.CCStoreReceiptVerifyStatusUnknownError, -5, "status constant")
T.eq(cc.CCStoreReceiptVerifyStatusOK, 0, "OK constant")

local store = cc.Store:sharedStore()
T.eq(cc.Store:sharedStore(), store, "one store")
local events = {}
store:postInitWithTransactionListener(function(event)
    events[#events + 1] = event.transaction
end)
T.eq(store:canMakePurchases(), true, "payments allowed")
T.eq(store:purchase("gems.10"), false, "not loaded yet")
T.eq(store:purchase(nil), false, "nil product")

-- Loading products: one answer per load; a second load while one runs is ignored.
local answers = {}
store:loadProducts({ "gems.10", "gems.100", "coins", "odd", "refused", "html", "empty", "sandboxed", "plain",
    "declined", "changed.mind", "nope", 42 }, function(result)
    answers[#answers + 1] = result
end)
local ignored = 0
store:loadProducts({ "coins" }, function() ignored = ignored + 1 end)
T.truthy(waitFor(function() return #answers == 1 end), "products answered")
T.eq(ignored, 0, "the second load's callback never runs")
local result = answers[1]
T.eq(#result.products, 11, "known products")
local byId = {}
for _, p in ipairs(result.products) do
    byId[p.productIdentifier] = p
end
T.eq(byId["gems.100"].localizedTitle, "Hundred gems", "title")
T.eq(byId["coins"].priceLocale, "en_GB@currency=GBP", "locale")
T.near(byId["gems.10"].price, 0.99, "price", 1e-6)
table.sort(result.invalidProductsId)
T.eq(table.concat(result.invalidProductsId, ","), "42,nope", "invalid ids")
T.eq(store:isProductLoaded("coins"), true, "loaded")
T.eq(store:isProductLoaded("nope"), false, "unknown")

-- Cancelling a load answers with the cancel error.
store:loadProducts({ "coins" }, function(r) answers[#answers + 1] = r end)
store:cancelLoadProducts()
T.eq(answers[2].errorCode, -1, "cancel code")
T.eq(answers[2].errorString, "CCStoreProductsRequestErrorCancelled", "cancel text")

local function buy(product)
    local before = #events
    T.eq(store:purchase(product), true, "purchase " .. product)
    T.truthy(waitFor(function() return #events > before end), "transaction for " .. product)
    return events[#events]
end

-- Mode none: reported as purchased without a check, with every receipt byte and a precise date.
T.eq(store:getReceiptVerifyMode(), cc.CCStoreReceiptVerifyModeNone, "no checks at first")
local t = buy("gems.10")
T.eq(t.state, "purchased", "state")
T.eq(t.receiptVerifyStatus, cc.CCStoreReceiptVerifyStatusNone, "not checked")
T.eq(t.productIdentifier, "gems.10", "product")
T.eq(t.quantity, 1, "quantity")
T.eq(t.date, 1700000000.25, "date keeps its precision")
T.eq(t.receipt, "valid|" .. t.transactionIdentifier .. "|gems.10\0", "receipt with its zero byte")
T.eq(t.errorCode, 0, "no error")

-- Server mode: the game's server decides; no sandbox flag is sent.
store:setReceiptVerifyServerUrl(kiln_test.https_url("/verifyReceipt"))
store:setReceiptVerifyMode(cc.CCStoreReceiptVerifyModeServer, true)
T.eq(store:getReceiptVerifyServerUrl(), kiln_test.https_url("/verifyReceipt"), "server URL")
local checks = {
    { "gems.100", "purchased", cc.CCStoreReceiptVerifyStatusOK },
    { "odd", "failed", cc.CCStoreReceiptVerifyStatusInvalidReceipt },
    { "refused", "failed", 21002 },
    { "html", "failed", cc.CCStoreReceiptVerifyStatusInvalidResult },
    { "empty", "failed", cc.CCStoreReceiptVerifyStatusInvalidResult },
    { "plain", "failed", cc.CCStoreReceiptVerifyStatusUnknownError },
}
for _, c in ipairs(checks) do
    local r = buy(c[1])
    T.eq(r.state, c[2], c[1] .. " state")
    T.eq(r.receiptVerifyStatus, c[3], c[1] .. " status")
    T.eq(r.receiptVerifyMode, cc.CCStoreReceiptVerifyModeServer, c[1] .. " mode")
end
local bodies = {}
for _, seen in ipairs(kiln_test.server_requests()) do
    if seen.target == "/verifyReceipt" then
        bodies[#bodies + 1] = seen
    end
end
T.eq(#bodies, 5, "five checks reached the server (no receipt, no request)")
T.eq(bodies[1].contentType, "application/json", "JSON body")
T.truthy(bodies[1].body:find('^{"receipt%-data":"'), "receipt-data member")
T.eq(bodies[1].body:find("issandbox"), nil, "the client does not choose the environment")

-- A verification server over plain http is refused without sending the receipt.
store:setReceiptVerifyServerUrl(kiln_test.http_url("/verifyReceipt"))
local before = #kiln_test.server_requests()
local r = buy("coins")
T.eq(r.state, "failed", "http server refused")
T.eq(r.receiptVerifyStatus, cc.CCStoreReceiptVerifyStatusRequestFailed, "request failed status")
T.eq(#kiln_test.server_requests(), before, "nothing sent over http")

-- Device mode: production by default; a sandbox receipt is retried on the sandbox.
store:setReceiptVerifyServerUrl(nil)
T.eq(store:getReceiptVerifyServerUrl(), nil, "no server URL")
store:setReceiptVerifyMode(cc.CCStoreReceiptVerifyModeDevice)
r = buy("gems.100")
T.eq(r.receiptVerifyStatus, cc.CCStoreReceiptVerifyStatusOK, "production endpoint")
r = buy("sandboxed")
T.eq(r.state, "purchased", "sandbox receipt after the retry")
T.eq(r.receiptVerifyStatus, cc.CCStoreReceiptVerifyStatusOK, "sandbox checked")
-- Server mode without a URL behaves as device mode.
store:setReceiptVerifyMode(cc.CCStoreReceiptVerifyModeServer)
r = buy("coins")
T.eq(r.receiptVerifyStatus, cc.CCStoreReceiptVerifyStatusOK, "server mode without a URL")

-- Failed payments: cancelled by the user, or failed with the platform's error.
store:setReceiptVerifyMode(cc.CCStoreReceiptVerifyModeNone)
r = buy("changed.mind")
T.eq(r.state, "cancelled", "user cancelled")
T.eq(r.receipt, nil, "no receipt")
r = buy("declined")
T.eq(r.state, "failed", "declined")
T.eq(r.errorString, "Card declined", "error text")

-- Restore: restored transactions carry their original and no receipt.
local restoredBefore = #events
store:restore()
T.truthy(waitFor(function() return #events > restoredBefore end), "restored")
local restored = events[#events]
T.eq(restored.state, "restored", "restored state")
T.eq(restored.receipt, nil, "restored without receipt")
T.eq(restored.originalTransaction.state, "purchased", "original")
T.truthy(restored.originalTransaction.transactionIdentifier ~= restored.transactionIdentifier, "own id")

-- Finishing: unfinished transactions come back to a new store, finished ones do not.
for i = 1, #events do
    if events[i].transactionIdentifier ~= events[1].transactionIdentifier then
        store:finishTransaction(events[i].transactionIdentifier)
    end
end
store:finishTransaction(nil)
cc.Store:purgeSharedStore()
T.eq(store:canMakePurchases(), nil, "the old store object reaches nothing")
local again = {}
cc.Store:sharedStore():postInitWithTransactionListener(function(event) again[#again + 1] = event.transaction end)
T.truthy(waitFor(function() return #again > 0 end), "unfinished transaction reported again")
T.eq(#again, 1, "only the unfinished one")
T.eq(again[1].transactionIdentifier, events[1].transactionIdentifier, "the first purchase")
