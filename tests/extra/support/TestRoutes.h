#pragma once

#include "extra/support/TestHttpServer.h"

namespace kiln::test {

// The routes the HTTP tests talk to: "/hello" (a cookie), "/echo" (method,
// content type, X-Kiln and Cookie headers, then the body), "/zero" (a body
// with a zero byte), "/big" (100,000 bytes), "/slow" (4,000 bytes dripped
// over two seconds), "/hang" (no answer), "/missing" (404), "/gzip" (3,000
// bytes gzip-encoded), and "/redirect?to=URL" (307 to URL).
HttpReply testRoute(const HttpRequestRecord& request);

} // namespace kiln::test
