#pragma once

#include "extra/support/ExtrasHttpServer.h"

namespace kiln::test {

// The routes the HTTP tests talk to: "/hello" (a cookie), "/echo" (method,
// content type, X-Kiln and Cookie headers, then the body), "/zero" (a body
// with a zero byte), "/big" (100,000 bytes), "/slow" (4,000 bytes dripped
// over two seconds), "/hang" (no answer), "/missing" (404), "/gzip" (3,000
// bytes gzip-encoded), "/redirect?to=URL" (307 to URL) and "/verifyReceipt", a receipt
// verifier. Its answer follows the decoded receipt "KIND|TRANSACTION|PRODUCT":
// valid (status 0, matching), otherproduct (status 0, another product),
// refused (status 21002), html (no JSON), empty ("{}"), sandbox (21007 when
// the Host is 127.0.0.1, valid on any other host name).
HttpReply testRoute(const HttpRequestRecord& request);

} // namespace kiln::test
