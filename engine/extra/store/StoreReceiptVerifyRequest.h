#pragma once

#include <memory>
#include <string>

#include "core/Ref.h"
#include "extra/network/HTTPRequestDelegate.h"

namespace kiln::extra {

class HTTPRequest;
class StorePlatform;
struct PlatformTransaction;

// One receipt check: POSTs the JSON body to the verification URL and hands
// the answer back to the store. Keeps itself alive until the request reports.
class StoreReceiptVerifyRequest : public Ref, public HTTPRequestDelegate {
public:
    static StoreReceiptVerifyRequest* create(StorePlatform* store, const std::shared_ptr<PlatformTransaction>& transaction,
                                             const std::string& url, const std::string& body,
                                             bool onProductionEndpoint);
    ~StoreReceiptVerifyRequest() override;

    void requestFinished(HTTPRequest* request) override;
    void requestFailed(HTTPRequest* request) override;

private:
    StoreReceiptVerifyRequest() = default;
    void done();

    StorePlatform* _store = nullptr;
    HTTPRequest* _request = nullptr;
    std::shared_ptr<PlatformTransaction> _transaction;
    bool _onProductionEndpoint = false;
};

} // namespace kiln::extra
