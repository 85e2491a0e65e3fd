/*
 * Drives HttpClient against a local TestHttpServer and checks both what each request's handler
 * receives and what the server actually got. Each test registers routes, sends requests through
 * the client singleton with sendImmediate, and then pumps frames until a handler has filled a Seen
 * record, since responses reach handlers only while frames are pumped. SetUp and TearDown reset
 * the static CA and cookie file settings, and TearDown destroys the client instance, so one test's
 * configuration or client never carries into the next. The last tests end the engine while
 * transfers are still open and check that no handler runs afterwards.
 */
#include <sys/stat.h>

#include <string>
#include <thread>
#include <vector>

#include "network/HttpClient.h"
#include "network/HttpRequest.h"
#include "network/HttpResponse.h"
#include "NetworkTestSupport.h"
#include "support/TestHttpServer.h"

namespace kiln::test {
namespace {

using network::HttpClient;
using network::HttpRequest;
using network::HttpResponse;

// What a handler saw, copied on the main thread.
struct Seen {
    // Set before any other field, so pumpUntil can wait on it alone.
    bool called = false;
    // True only when the handler ran on the thread that ran SetUp and was given the singleton
    // client.
    bool onMainThread = false;
    bool succeed = false;
    long code = 0;
    std::string body;
    // Raw response header bytes. After a followed redirect, this holds the status line of every
    // hop.
    std::string headers;
    std::string error;
};

class HttpClientTest : public NetworkTest {
protected:
    // gtest runs SetUp on the thread that later pumps frames, so the id recorded here is the one
    // handlers must match.
    void SetUp() override {
        NetworkTest::SetUp();
        _main = std::this_thread::get_id();
        // The server must be listening before any test builds URLs from its port.
        ASSERT_TRUE(_server.start());
        // These settings are static on HttpClient, so empty values are set here to drop anything
        // an earlier test configured.
        HttpClient::setSslCaFilename("");
        HttpClient::setCookieFilename("");
    }
    void TearDown() override {
        NetworkTest::TearDown();
        _server.stop();
        HttpClient::setSslCaFilename("");
        HttpClient::setCookieFilename("");
        // Destroying the instance makes the next test's getInstance start with a fresh client.
        HttpClient::destroyInstance();
    }

    // Sends a request whose callback fills `seen`.
    HttpRequest* request(HttpRequest::Type type, const std::string& url, Seen* seen) {
        auto* r = new HttpRequest();
        // The request goes to the autorelease pool, so callers never release it themselves.
        r->autorelease();
        r->setRequestType(type);
        r->setUrl(url);
        // The thread id is copied so the lambda holds no pointer to the fixture. `seen` is a raw
        // pointer, so the caller must keep it alive until the handler runs or the transfer is
        // abandoned.
        std::thread::id main = _main;
        r->setResponseCallback([seen, main](HttpClient* client, HttpResponse* response) {
            seen->called = true;
            seen->onMainThread = std::this_thread::get_id() == main && client == HttpClient::getInstance();
            seen->succeed = response->isSucceed();
            seen->code = response->getResponseCode();
            // The response data and header come as byte containers and are copied into strings for
            // comparison.
            seen->body.assign(response->getResponseData()->begin(), response->getResponseData()->end());
            seen->headers.assign(response->getResponseHeader()->begin(), response->getResponseHeader()->end());
            seen->error = response->getErrorBuffer();
        });
        return r;
    }

    // Builds, sends and waits for one request, then returns what its handler saw. An empty body
    // sets no request data; the empty-bodied POST case checks that such a request still sends a
    // Content-Length of 0.
    Seen send(HttpRequest::Type type, const std::string& url, const std::string& body = "",
              std::vector<std::string> headers = {}) {
        Seen seen;
        HttpRequest* r = request(type, url, &seen);
        if (!body.empty()) {
            r->setRequestData(body.data(), body.size());
        }
        // Always called, so an empty list sends only the client's own headers.
        r->setHeaders(headers);
        HttpClient::getInstance()->sendImmediate(r);
        // If the wait times out, this records a failure naming the URL and still returns the
        // partly filled record, so the caller's checks report too.
        EXPECT_TRUE(pumpUntil([&] { return seen.called; })) << url;
        return seen;
    }

    std::thread::id _main;
    TestHttpServer _server;
};

// The /echo route answers with the method and the body joined by a colon. For example, a POST of
// "a=1&b=2" must come back as "POST:a=1&b=2".
TEST_F(HttpClientTest, MethodsSendTheirBodiesAndHeaderLines) {
    _server.route("/echo", [](const TestHttpRequest& r) {
        return TestHttpReply::text(200, "OK", r.method + ":" + r.body);
    });
    struct Case {
        HttpRequest::Type type;
        std::string body;
        std::string method;
        std::string sentBody;
    };
    const Case cases[] = {
        {HttpRequest::Type::GET, "", "GET", ""},
        {HttpRequest::Type::POST, "a=1&b=2", "POST", "a=1&b=2"},
        {HttpRequest::Type::POST, "", "POST", ""},
        {HttpRequest::Type::PUT, "put body", "PUT", "put body"},
        {HttpRequest::Type::DELETE, "", "DELETE", ""},
    };
    for (const Case& c : cases) {
        // Clears the server's log so that requestsFor sees only this iteration's request.
        _server.clearRequests();
        Seen seen = send(c.type, _server.url("/echo?x=1"), c.body, {"X-One: 1", "X-Two: two", "X-Three: 3"});
        SCOPED_TRACE(c.method);
        EXPECT_TRUE(seen.onMainThread);
        EXPECT_TRUE(seen.succeed);
        EXPECT_EQ(seen.code, 200);
        EXPECT_EQ(seen.body, c.method + ":" + c.sentBody);
        // An rfind at position 0 tests for a prefix: the header text must begin with the status
        // line.
        EXPECT_EQ(seen.headers.rfind("HTTP/1.1 200 OK\r\n", 0), 0u) << seen.headers;
        EXPECT_EQ(seen.error, "");
        auto requests = _server.requestsFor("/echo");
        ASSERT_EQ(requests.size(), 1u);
        EXPECT_EQ(requests[0].target, "/echo?x=1");
        std::vector<std::string> mine;
        // Keeps only the custom X- headers, in the order the server received them. This checks
        // that each header line arrived intact and in order.
        for (const auto& h : requests[0].headers) {
            if (h.first.rfind("X-", 0) == 0) {
                mine.push_back(h.first + ": " + h.second);
            }
        }
        EXPECT_EQ(mine, (std::vector<std::string>{"X-One: 1", "X-Two: two", "X-Three: 3"}));
        if (c.type == HttpRequest::Type::POST && c.body.empty()) {
            EXPECT_EQ(requests[0].header("Content-Length"), "0");
        }
    }
}

// Each case sends the body "data". A 404 is reported as a failure but keeps its code and body. GET
// and DELETE follow the 301 to /here, while POST and PUT stop at it and deliver the redirect reply
// itself.
TEST_F(HttpClientTest, FailuresAndRedirectsAsTheClientReportsThem) {
    _server.route("/missing", [](const TestHttpRequest&) { return TestHttpReply::text(404, "Not Found", "gone"); });
    _server.route("/moved", [this](const TestHttpRequest&) { return TestHttpReply::redirect(301, _server.url("/here")); });
    _server.route("/here", [](const TestHttpRequest& r) { return TestHttpReply::text(200, "OK", "here " + r.method); });
    _server.route("/created", [](const TestHttpRequest&) { return TestHttpReply::text(201, "Created", "new"); });

    struct Case {
        const char* name;
        HttpRequest::Type type;
        std::string path;
        bool succeed;
        long code;
        std::string body;
    };
    const Case cases[] = {
        {"404 keeps its body", HttpRequest::Type::GET, "/missing", false, 404, "gone"},
        {"GET follows a 301", HttpRequest::Type::GET, "/moved", true, 200, "here GET"},
        {"DELETE follows a 301", HttpRequest::Type::DELETE, "/moved", true, 200, "here DELETE"},
        {"POST stops at a 301", HttpRequest::Type::POST, "/moved", false, 301, "moved"},
        {"PUT stops at a 301", HttpRequest::Type::PUT, "/moved", false, 301, "moved"},
        {"any 2xx succeeds", HttpRequest::Type::GET, "/created", true, 201, "new"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Seen seen = send(c.type, _server.url(c.path), "data");
        EXPECT_EQ(seen.succeed, c.succeed);
        EXPECT_EQ(seen.code, c.code);
        EXPECT_EQ(seen.body, c.body);
        // A completed transfer with a status outside 2xx has no library error text.
        EXPECT_EQ(seen.error, "");
    }
    // A followed redirect reports both responses' status lines in one header buffer: first the
    // 301, then the 200.
    Seen followed = send(HttpRequest::Type::GET, _server.url("/moved"));
    EXPECT_NE(followed.headers.find("HTTP/1.1 301 Moved\r\n"), std::string::npos);
    EXPECT_NE(followed.headers.find("HTTP/1.1 200 OK\r\n"), std::string::npos);
}

// Each case is refused before any connection is made: the handler still runs, with code -1, no
// body and non-empty error text.
TEST_F(HttpClientTest, RequestsThatMustNotGoOutReachNoServer) {
    struct Case {
        const char* name;
        HttpRequest::Type type;
        std::string url;
        std::vector<std::string> headers;
    };
    const Case cases[] = {
        {"no method", HttpRequest::Type::UNKNOWN, _server.url("/x"), {}},
        {"CR LF in a header value", HttpRequest::Type::GET, _server.url("/x"), {"X-A: 1\r\nX-Injected: 2"}},
        {"LF in a header line", HttpRequest::Type::GET, _server.url("/x"), {"X-A: 1\nGET /other HTTP/1.1"}},
        {"file URL", HttpRequest::Type::GET, "file:///etc/hostname", {}},
        {"ftp URL", HttpRequest::Type::GET, "ftp://127.0.0.1:" + std::to_string(_server.port()) + "/x", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Seen seen = send(c.type, c.url, "", c.headers);
        EXPECT_TRUE(seen.called);
        EXPECT_FALSE(seen.succeed);
        EXPECT_EQ(seen.code, -1);
        EXPECT_EQ(seen.body, "");
        EXPECT_NE(seen.error, "");
    }
    // Checked after all five cases, so none of them reached the server.
    EXPECT_TRUE(_server.requests().empty());

    // A null request starts nothing.
    HttpClient::getInstance()->sendImmediate(nullptr);
    // No worker thread is counted at this point.
    EXPECT_EQ(network::WorkerThreads::threadCount(), 0u);
}

// /slow answers after 400 ms and /fast at once. Although /slow is sent first, its handler must run
// second.
TEST_F(HttpClientTest, HandlersRunOnTheMainThreadInTheOrderTransfersEnd) {
    _server.route("/slow", [](const TestHttpRequest&) {
        TestHttpReply reply = TestHttpReply::text(200, "OK", "slow");
        reply.delayMs = 400;
        return reply;
    });
    _server.route("/fast", [](const TestHttpRequest&) { return TestHttpReply::text(200, "OK", "fast"); });
    std::vector<std::string> order;
    auto make = [&](const std::string& path) {
        auto* r = new HttpRequest();
        r->autorelease();
        r->setRequestType(HttpRequest::Type::GET);
        r->setUrl(_server.url(path));
        // The path is stored as the request's tag so each handler can record which request it
        // belongs to.
        r->setTag(path);
        r->setResponseCallback([&order, this](HttpClient*, HttpResponse* response) {
            EXPECT_EQ(std::this_thread::get_id(), _main);
            order.push_back(response->getHttpRequest()->getTag());
        });
        return r;
    };
    HttpClient::getInstance()->sendImmediate(make("/slow"));
    HttpClient::getInstance()->sendImmediate(make("/fast"));
    // Nothing is delivered outside a frame.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_TRUE(order.empty());
    ASSERT_TRUE(pumpUntil([&] { return order.size() == 2; }));
    EXPECT_EQ(order, (std::vector<std::string>{"/fast", "/slow"}));
}

// A target whose selector receives the response.
class SelectorTarget : public Ref {
public:
    // Records each response code the selector receives.
    void onResponse(HttpClient*, HttpResponse* response) { codes.push_back(response->getResponseCode()); }
    std::vector<long> codes;
};

// The first pass sets both a target-and-selector pair and a callback; only the callback may fire.
// The second pass sets only the selector. The pump condition expects one delivery in total after
// the first pass and two after the second.
TEST_F(HttpClientTest, CallbackTakesPrecedenceOverTargetAndSelector) {
    _server.route("/ok", [](const TestHttpRequest&) { return TestHttpReply::text(200, "OK", "x"); });
    auto* target = new SelectorTarget();
    int callbacks = 0;
    for (bool withCallback : {true, false}) {
        auto* r = new HttpRequest();
        r->setRequestType(HttpRequest::Type::GET);
        r->setUrl(_server.url("/ok"));
        r->setResponseCallback(target, kiln_httpresponse_selector(SelectorTarget::onResponse));
        if (withCallback) {
            r->setResponseCallback([&callbacks](HttpClient*, HttpResponse*) { ++callbacks; });
        }
        HttpClient::getInstance()->sendImmediate(r);
        // The test drops its own reference right after sending, yet the handler still runs, so the
        // client keeps the request alive until delivery.
        r->release();
        ASSERT_TRUE(pumpUntil([&] { return callbacks + target->codes.size() == (withCallback ? 1u : 2u); }));
    }
    EXPECT_EQ(callbacks, 1);
    EXPECT_EQ(target->codes, std::vector<long>{200});
    // The requests are gone: only this test still holds the target.
    EXPECT_EQ(target->getReferenceCount(), 1u);
    target->release();
}

// The secure server presents a certificate from authority(). The CA file is set after the servers
// start and applies to each later send: trusted with caFile, refused with strangerCaFile.
TEST_F(HttpClientTest, TlsPeersAreVerifiedAgainstTheConfiguredAuthority) {
    TestHttpServer secure;
    ASSERT_TRUE(secure.start(&authority()));
    secure.route("/s", [](const TestHttpRequest&) { return TestHttpReply::text(200, "OK", "secret"); });
    secure.route("/down", [this](const TestHttpRequest&) { return TestHttpReply::redirect(302, _server.url("/plain")); });
    _server.route("/plain", [](const TestHttpRequest&) { return TestHttpReply::text(200, "OK", "plain"); });

    HttpClient::setSslCaFilename(authority().caFile());
    Seen trusted = send(HttpRequest::Type::GET, secure.url("/s"));
    EXPECT_TRUE(trusted.succeed);
    EXPECT_EQ(trusted.body, "secret");

    // https never redirects down to http.
    Seen downgraded = send(HttpRequest::Type::GET, secure.url("/down"));
    EXPECT_FALSE(downgraded.succeed);
    EXPECT_NE(downgraded.error, "");
    // The plain server never sees the redirected request.
    EXPECT_TRUE(_server.requestsFor("/plain").empty());

    HttpClient::setSslCaFilename(authority().strangerCaFile());
    Seen stranger = send(HttpRequest::Type::GET, secure.url("/s"));
    EXPECT_FALSE(stranger.succeed);
    EXPECT_EQ(stranger.body, "");
    EXPECT_NE(stranger.error, "");
}

TEST_F(HttpClientTest, ConnectionFailuresAndTimeoutsReachTheHandler) {
    _server.route("/stall", [](const TestHttpRequest&) {
        TestHttpReply reply = TestHttpReply::text(200, "OK", "late");
        reply.delayMs = 5000;
        return reply;
    });
    // Starting and then stopping a server yields a port that refuses connections. The failure has
    // code 0, unlike the -1 given to requests refused before sending.
    TestHttpServer closed;
    ASSERT_TRUE(closed.start());
    std::string deadUrl = closed.url("/x");
    closed.stop();
    Seen refused = send(HttpRequest::Type::GET, deadUrl);
    EXPECT_FALSE(refused.succeed);
    EXPECT_EQ(refused.code, 0);
    EXPECT_NE(refused.error, "");

    Seen seen;
    HttpRequest* r = request(HttpRequest::Type::GET, _server.url("/stall"), &seen);
    r->setTimeout(200);
    auto began = std::chrono::steady_clock::now();
    HttpClient::getInstance()->sendImmediate(r);
    ASSERT_TRUE(pumpUntil([&] { return seen.called; }));
    // The bound sits well below the route's 5 s delay, so passing shows the timeout ended the
    // transfer, not the reply.
    EXPECT_LT(std::chrono::steady_clock::now() - began, std::chrono::seconds(3));
    EXPECT_FALSE(seen.succeed);
    EXPECT_NE(seen.error, "");
}

// The jar file must hold the cookie set by /login, be readable and writable by its owner only, and
// supply the Cookie header that /me echoes back.
TEST_F(HttpClientTest, CookiesAreKeptInAFileOnlyItsOwnerReads) {
    _server.route("/login", [](const TestHttpRequest&) {
        TestHttpReply reply = TestHttpReply::text(200, "OK", "in");
        reply.headers.push_back({"Set-Cookie", "session=s3cret; Path=/"});
        return reply;
    });
    _server.route("/me", [](const TestHttpRequest& r) { return TestHttpReply::text(200, "OK", r.header("Cookie")); });
    std::string jar = _tmp.path + "/cookies.txt";
    HttpClient::setCookieFilename(jar);
    EXPECT_TRUE(send(HttpRequest::Type::GET, _server.url("/login")).succeed);
    struct stat info {};
    ASSERT_EQ(::stat(jar.c_str(), &info), 0);
    // Masking with 0777 drops the file-type bits, leaving only the permission bits.
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    EXPECT_NE(readWholeFile(jar).find("s3cret"), std::string::npos);
    EXPECT_EQ(send(HttpRequest::Type::GET, _server.url("/me")).body, "session=s3cret");
}

// At 1 byte per 100 ms, the 1000-byte /forever body would take about 100 s, and /never stays
// silent for 30 s. Both transfers must be stopped within 3 s, and neither handler may run.
TEST_F(HttpClientTest, EndingTheEngineStopsTransfersInFlight) {
    _server.route("/forever", [](const TestHttpRequest&) {
        TestHttpReply reply = TestHttpReply::text(200, "OK", std::string(1000, 'x'));
        reply.trickleBytes = 1;
        reply.trickleDelayMs = 100;
        return reply;
    });
    _server.route("/never", [](const TestHttpRequest&) {
        TestHttpReply reply = TestHttpReply::text(200, "OK", "x");
        reply.delayMs = 30000;
        return reply;
    });
    Seen a;
    Seen b;
    HttpClient::getInstance()->sendImmediate(request(HttpRequest::Type::GET, _server.url("/forever"), &a));
    HttpClient::getInstance()->sendImmediate(request(HttpRequest::Type::GET, _server.url("/never"), &b));
    // Waits until the server has received both requests, then pumps 0.3 s more so both transfers
    // are mid-flight when the engine ends.
    ASSERT_TRUE(pumpUntil([&] { return _server.requests().size() == 2; }));
    pumpFor(0.3);
    auto began = std::chrono::steady_clock::now();
    endEngine();
    EXPECT_LT(std::chrono::steady_clock::now() - began, std::chrono::seconds(3));
    EXPECT_FALSE(a.called);
    EXPECT_FALSE(b.called);
}

TEST_F(HttpClientTest, EndingTheEngineWakesTransfersWaitingOnASilentServer) {
    _server.route("/never", [](const TestHttpRequest&) {
        TestHttpReply reply = TestHttpReply::text(200, "OK", "x");
        reply.delayMs = 30000;
        return reply;
    });
    // A waiting transfer looks at its progress about once a second; started
    // a quarter second apart, one of them is always at least 750 ms from its
    // next look. The end must not wait for it: woken, it takes a few
    // milliseconds, so the bound leaves a loaded machine a wide margin while
    // staying below what waiting for that look costs.
    std::vector<Seen> seen(4);
    for (size_t i = 0; i < seen.size(); ++i) {
        HttpClient::getInstance()->sendImmediate(request(HttpRequest::Type::GET, _server.url("/never"), &seen[i]));
        // Each request must reach the server before the next is sent, so that the four transfers'
        // starts are staggered by the pump that follows.
        ASSERT_TRUE(pumpUntil([&] { return _server.requests().size() == i + 1; }));
        pumpFor(0.25);
    }
    auto began = std::chrono::steady_clock::now();
    endEngine();
    auto took = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - began);
    EXPECT_LT(took.count(), 700);
    for (const Seen& s : seen) {
        EXPECT_FALSE(s.called);
    }
}

} // namespace
} // namespace kiln::test
