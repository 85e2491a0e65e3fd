/*
 * Runs one receipt check as an object that holds itself: create sets up the POST, retains itself
 * and the store, and starts the HTTP request, and the request later calls requestFinished or
 * requestFailed, each of which reports to the store and then drops that hold. On any setup failure
 * the store is told through verifyReceiptRequestFailed before create returns nullptr, so a caller
 * never has to report a null result itself.
 */
#include "extra/store/StoreReceiptVerifyRequest.h"

#include <new>

#include "extra/network/HTTPRequest.h"
#include "extra/store/StorePlatform.h"

namespace kiln::extra {

StoreReceiptVerifyRequest* StoreReceiptVerifyRequest::create(StorePlatform* store,
                                                             const std::shared_ptr<PlatformTransaction>& transaction,
                                                             const std::string& url, const std::string& body,
                                                             bool onProductionEndpoint) {
    auto* check = new (std::nothrow) StoreReceiptVerifyRequest();
    if (!check) {
        return nullptr;
    }
    // The autorelease balances the creation reference, so the retain below is the only lasting
    // hold and done() ends it.
    check->autorelease();
    check->retain();  // until the request reports back
    check->_store = store;
    // Retained so the store outlives the pending request; the destructor releases it.
    store->retain();
    check->_transaction = transaction;
    check->_onProductionEndpoint = onProductionEndpoint;
    check->_request = HTTPRequest::createWithUrl(check, url.c_str(), kCCHTTPRequestMethodPOST);
    if (!check->_request) {
        check->requestFailed(nullptr);
        return nullptr;
    }
    check->_request->retain();
    check->_request->addRequestHeader("Content-Type: application/json");
    check->_request->setPOSTData(body.c_str(), body.size());
    if (!check->_request->start()) {
        check->_request->cancel();  // lets go of this check
        check->requestFailed(check->_request);
        return nullptr;
    }
    return check;
}

StoreReceiptVerifyRequest::~StoreReceiptVerifyRequest() {
    if (_request) {
        _request->release();
    }
    if (_store) {
        _store->release();
    }
}

void StoreReceiptVerifyRequest::requestFinished(HTTPRequest* request) {
    _store->verifyReceiptRequestFinished(_transaction, request->getResponseData(), request->getResponseStatusCode(),
                                         _onProductionEndpoint);
    done();
}

void StoreReceiptVerifyRequest::requestFailed(HTTPRequest*) {
    _store->verifyReceiptRequestFailed(_transaction);
    done();
}

void StoreReceiptVerifyRequest::done() {
    release();  // the hold of create
}

} // namespace kiln::extra
