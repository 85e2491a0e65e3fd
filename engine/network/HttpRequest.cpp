/*
 * Owns the copied body and the retained response target. Setting a target retains the new one
 * before releasing the old, so setting the same target again keeps it alive, and destruction
 * releases it.
 */
#include "network/HttpRequest.h"

namespace kiln::network {

HttpRequest::~HttpRequest() {
    KILN_SAFE_RELEASE(_target);
}

void HttpRequest::setRequestData(const char* buffer, size_t length) {
    _requestData.assign(buffer, buffer + length);
}

void HttpRequest::setResponseCallback(Ref* target, SEL_HttpResponse selector) {
    KILN_SAFE_RETAIN(target);
    KILN_SAFE_RELEASE(_target);
    _target = target;
    _selector = selector;
}

} // namespace kiln::network
