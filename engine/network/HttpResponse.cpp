/*
 * Ties each response to its request: the request is retained on construction and released on
 * destruction.
 */
#include "network/HttpResponse.h"

#include "network/HttpRequest.h"

namespace kiln::network {

HttpResponse::HttpResponse(HttpRequest* request) : _request(request) {
    KILN_SAFE_RETAIN(_request);
}

HttpResponse::~HttpResponse() {
    KILN_SAFE_RELEASE(_request);
}

} // namespace kiln::network
