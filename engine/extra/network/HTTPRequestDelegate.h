#pragma once

namespace kiln::extra {

class HTTPRequest;

// Native receiver of a request's outcome, called on the main thread. A
// delegate that is also a Ref is retained while the request holds it.
class HTTPRequestDelegate {
public:
    virtual ~HTTPRequestDelegate() = default;
    virtual void requestFinished(HTTPRequest* request) = 0;
    virtual void requestFailed(HTTPRequest* request) = 0;
};

} // namespace kiln::extra
