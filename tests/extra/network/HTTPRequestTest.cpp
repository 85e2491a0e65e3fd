/*
 * Drives HTTPRequest against local plain and TLS servers that share one route table. SetUp points
 * the writable path at a fresh temp folder and the CA bundle at a test authority; TearDown stops
 * every request, then restores both settings. run() creates a request with a RecordingDelegate,
 * applies an optional set-up callback, starts it, steps the director through runUntilDone until an
 * outcome arrives, and copies state, status, error code and body into an Outcome, keeping the
 * error message and text in last and lastText. The tests cover GET results and reference counts,
 * POST encodings, multipart forms, transfer outcomes and redirects, CA trust, binary bodies, empty
 * text after failures, where saved files may go, cancelling, and stopAll freeing requests still in
 * flight.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "core/AutoreleasePool.h"
#include "core/Ref.h"
#include "extra/network/HTTPRequest.h"
#include "extra/network/HTTPRequestDelegate.h"
#include "extra/support/ExtrasCertificateAuthority.h"
#include "extra/support/ExtrasHttpServer.h"
#include "extra/support/TestRoutes.h"
#include "platform/FileUtils.h"
#include "scripting/lua-bindings/manual/host/LuaScriptReferences.h"
#include "support/DirectorTestEnv.h"
#include "support/NullBufferProbe.h"

namespace kiln::extra {
namespace {

using test::HttpReply;
using test::HttpRequestRecord;
using test::ExtrasHttpServer;

// Owns a unique folder for one test; if mkdtemp fails the path stays empty, and SetUp asserts
// against that.
struct TempDir {
    std::string path;
    TempDir() {
        // A writable array, because mkdtemp rewrites the XXXXXX in place with the chosen name.
        char pattern[] = "/tmp/kiln-http-XXXXXX";
        if (mkdtemp(pattern)) {
            path = pattern;
        }
    }
    ~TempDir() {
        // The error_code overload reports failure instead of throwing, so the destructor cannot
        // throw.
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
    }
};

// Records the outcome a native delegate receives; an engine object, so the
// request keeps it alive.
class RecordingDelegate : public Ref, public HTTPRequestDelegate {
public:
    // runUntilDone and the tests read the sum of these counters to tell whether an outcome was
    // reported and which one.
    void requestFinished(HTTPRequest*) override { ++finished; }
    void requestFailed(HTTPRequest*) override { ++failed; }
    int finished = 0;
    int failed = 0;
};

class HTTPRequestTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(tmp.path.empty());
        ASSERT_TRUE(authority.ok());
        oldWritable = FileUtils::getInstance()->getWritablePath();
        // With the trailing slash, a relative name such as "saved.bin" is saved as
        // tmp.path/saved.bin.
        FileUtils::getInstance()->setWritablePath((tmp.path + "/").c_str());
        // The save test writes an absolute path into this subfolder and expects it to be accepted.
        std::filesystem::create_directories(tmp.path + "/elsewhere");
        // Set globally, so every https request, the secure server's included, is checked against
        // the test authority.
        HTTPRequest::setCABundlePath(authority.caFile());
    }
    void TearDown() override {
        // Stopping first means no worker is still running when the writable path and CA bundle are
        // restored.
        HTTPRequest::stopAll();
        HTTPRequest::setCABundlePath("");
        FileUtils::getInstance()->setWritablePath(oldWritable.c_str());
    }

    // Steps frames (with a little real time for the worker) until the request
    // left in-progress and its outcome was reported, or 10 s passed.
    void runUntilDone(HTTPRequest* request, RecordingDelegate* delegate) {
        auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (std::chrono::steady_clock::now() < end) {
            env.step();
            // Done once an outcome is counted, or the state is neither in progress nor 0.
            if (delegate->finished + delegate->failed > 0 ||
                (request->getState() != kCCHTTPRequestStateInProgress && request->getState() != 0)) {
                // One more step after the state changes gives the main thread a frame to report
                // the outcome before the caller reads the counters.
                env.step();
                return;
            }
            // A short real sleep lets the worker thread make progress between frames.
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        ADD_FAILURE() << "the request did not finish";
    }

    struct Outcome {
        int finished;
        int failed;
        int state;
        int status;
        int error;
        std::string body;
    };

    // Creates, sets up, starts and runs one request.
    Outcome run(const std::string& url, int method, const std::function<void(HTTPRequest*)>& setUp = nullptr) {
        // The test keeps its own hold: the request lets go of its delegate
        // once the outcome is reported.
        auto* delegate = new RecordingDelegate();
        HTTPRequest* request = HTTPRequest::createWithUrl(delegate, url.c_str(), method);
        // The test's own hold keeps the request alive while env.step() drains the autorelease
        // pool.
        request->retain();
        if (setUp) {
            setUp(request);
        }
        // A refused start is recorded as a failure, but the run goes on, so the case still
        // produces an Outcome.
        EXPECT_TRUE(request->start());
        runUntilDone(request, delegate);
        Outcome o{delegate->finished, delegate->failed, request->getState(), request->getResponseStatusCode(),
                  request->getErrorCode(), request->getResponseData()};
        last = request->getErrorMessage();
        lastText = request->getResponseString();
        request->release();
        delegate->release();
        return o;
    }

    TempDir tmp;
    // Members are built in declaration order, so tmp must come first: this path and SetUp's checks
    // depend on it.
    test::ExtrasCertificateAuthority authority{tmp.path + "/ca.pem"};
    test::DirectorTestEnv env{false};
    ExtrasHttpServer plain{test::testRoute};
    // Same routes as plain, but served over TLS with the certificate from authority.
    ExtrasHttpServer secure{test::testRoute, authority.serverContext()};
    std::string oldWritable;
    std::string last;
    std::string lastText;
};

TEST_F(HTTPRequestTest, GetCompletesWithBodyHeadersCookiesAndOneOutcome) {
    auto* delegate = new RecordingDelegate();
    HTTPRequest* request = HTTPRequest::createWithUrl(delegate, plain.url("/hello").c_str());
    request->retain();
    // Two holds: the test's new and the one the request takes on its delegate.
    EXPECT_EQ(2u, delegate->getReferenceCount()) << "the request holds its delegate";
    EXPECT_EQ("", request->getRequestUrl()) << "the creation URL is not stored";
    EXPECT_EQ(kCCHTTPRequestStateIdle, request->getState());
    ASSERT_TRUE(request->start());
    // The second start is refused, and the first one's run goes on unaffected.
    EXPECT_FALSE(request->start()) << "a second start would put two workers on one handle";
    runUntilDone(request, delegate);
    // Extra frames after the outcome show that it is reported once and never repeated.
    for (int i = 0; i < 5; ++i) {
        env.step();
    }
    EXPECT_EQ(1, delegate->finished);
    EXPECT_EQ(0, delegate->failed);
    EXPECT_EQ(kCCHTTPRequestStateCompleted, request->getState());
    EXPECT_EQ(200, request->getResponseStatusCode());
    EXPECT_EQ("hello", request->getResponseString());
    EXPECT_EQ(0, request->getErrorCode());
    EXPECT_EQ("", request->getErrorMessage());
    EXPECT_NE(std::string::npos, request->getResponseHeadersString().find("HTTP/1.1 200 OK\r\n"));
    EXPECT_NE(std::string::npos, request->getResponseHeadersString().find("Content-Length: 5\r\n"));
    EXPECT_NE(std::string::npos, request->getCookieString().find("session\tabc"));
    // Only the test's retain is left once the outcome is out.
    EXPECT_EQ(1u, request->getReferenceCount()) << "the worker's hold is released after the outcome";
    EXPECT_EQ(1u, delegate->getReferenceCount()) << "the delegate is let go after its outcome";
    request->addRequestHeader("X-Late: 1");
    request->setRequestUrl("http://127.0.0.1:1/");
    // The URL and header given after start are ignored.
    EXPECT_EQ("", request->getRequestUrl()) << "set-up after start changes nothing";
    request->release();
    delegate->release();
}

TEST_F(HTTPRequestTest, PostBodiesFollowTheirEncoding) {
    struct Case {
        const char* name;
        std::function<void(HTTPRequest*)> setUp;
        std::string expected;
    };
    // As these strings show, /echo replies with method|Content-Type|X-Kiln header|cookie|body.
    const Case cases[] = {
        {"empty body", nullptr, "POST|application/x-www-form-urlencoded|||"},
        {"values, escaped, trailing ampersand",
         [](HTTPRequest* r) {
             // The values come out sorted by key (a, b, c), with the space as %20, the null value
             // as an empty value, and an & after each pair.
             r->addPOSTValue("b", "x y");
             r->addPOSTValue("a", "1");
             r->addPOSTValue("c", nullptr);
         },
         "POST|application/x-www-form-urlencoded|||a=1&b=x%20y&c=&"},
        {"data replaces values", [](HTTPRequest* r) {
             r->addPOSTValue("a", "1");
             // Length 8 keeps the zero byte and "tail"; the expected string is 41 bytes of prefix
             // plus those 8, which makes 49.
             r->setPOSTData("raw\0tail", 8);
         },
         std::string("POST|application/x-www-form-urlencoded|||raw\0tail", 49)},
        {"values replace data", [](HTTPRequest* r) {
             r->setPOSTData("raw", 3);
             // "!" is escaped as %21, while ~ . - _ pass through unchanged.
             r->addPOSTValue("k", "v~.-_!");
         },
         "POST|application/x-www-form-urlencoded|||k=v~.-_%21&"},
        {"length 0 stops at the zero byte", [](HTTPRequest* r) { r->setPOSTData("up\0to", 0); },
         "POST|application/x-www-form-urlencoded|||up"},
        {"empty data changes nothing", [](HTTPRequest* r) {
             r->setPOSTData("kept", 4);
             // Setting empty data after "kept" leaves "kept" as the body.
             r->setPOSTData("", 0);
         },
         "POST|application/x-www-form-urlencoded|||kept"},
        {"headers and cookie", [](HTTPRequest* r) {
             r->addRequestHeader("X-Kiln: yes");
             // A Content-Type header given here replaces the default form type in the echo.
             r->addRequestHeader("Content-Type: application/json");
             r->setCookieString("c=1");
             r->setPOSTData("{}", 2);
         },
         "POST|application/json|yes|c=1|{}"},
    };
    for (const Case& c : cases) {
        Outcome o = run(plain.url("/echo"), kCCHTTPRequestMethodPOST, c.setUp);
        EXPECT_EQ(1, o.finished) << c.name;
        EXPECT_EQ(c.expected, o.body) << c.name;
    }
}

TEST_F(HTTPRequestTest, MultipartFormsCarryContentsAndFiles) {
    std::ofstream(tmp.path + "/upload.bin") << "FILEBYTES";
    Outcome o = run(plain.url("/echo"), kCCHTTPRequestMethodPOST, [&](HTTPRequest* r) {
        r->addFormContents("field", "value");
        // The file part carries the given content type ahead of the file's bytes, as the find
        // below checks.
        r->addFormFile("file", (tmp.path + "/upload.bin").c_str(), "application/x-test");
    });
    EXPECT_EQ(1, o.finished);
    EXPECT_NE(std::string::npos, o.body.find("multipart/form-data"));
    EXPECT_NE(std::string::npos, o.body.find("name=\"field\"\r\n\r\nvalue"));
    EXPECT_NE(std::string::npos, o.body.find("Content-Type: application/x-test\r\n\r\nFILEBYTES"));
}

TEST_F(HTTPRequestTest, OutcomesOfTransfersAndStatuses) {
    struct Case {
        const char* name;
        std::string url;
        std::function<void(HTTPRequest*)> setUp;
        int state;
        int status;
        int error;
    };
    const Case cases[] = {
        {"TLS through the test authority", secure.url("/hello"), nullptr, kCCHTTPRequestStateCompleted, 200, 0},
        {"HTTP error statuses complete", plain.url("/missing"), nullptr, kCCHTTPRequestStateCompleted, 404, 0},
        {"gzip decoded", plain.url("/gzip"),
         [](HTTPRequest* r) { r->setAcceptEncoding(kCCHTTPRequestAcceptEncodingGzip); },
         kCCHTTPRequestStateCompleted, 200, 0},
        {"redirect within https", secure.url("/redirect?to=" + secure.url("/hello")), nullptr,
         kCCHTTPRequestStateCompleted, 200, 0},
        {"redirect from http up to https", plain.url("/redirect?to=" + secure.url("/hello")), nullptr,
         kCCHTTPRequestStateCompleted, 200, 0},
        {"redirect from https down to http refused", secure.url("/redirect?to=" + plain.url("/echo")), nullptr,
         kCCHTTPRequestStateFailed, 307, 1},
        {"redirect to another scheme refused", plain.url("/redirect?to=file:///etc/passwd"), nullptr,
         kCCHTTPRequestStateFailed, 307, 1},
        {"time-out", plain.url("/hang"), [](HTTPRequest* r) { r->setTimeout(1); }, kCCHTTPRequestStateFailed, 0, 28},
        {"body over the cap", plain.url("/big"), [](HTTPRequest* r) { r->setMaxResponseSize(50000); },
         kCCHTTPRequestStateFailed, 200, 23},
        {"nobody listening", "http://127.0.0.1:1/", nullptr, kCCHTTPRequestStateFailed, 0, 7},
    };
    for (const Case& c : cases) {
        Outcome o = run(c.url, kCCHTTPRequestMethodGET, c.setUp);
        EXPECT_EQ(c.state, o.state) << c.name;
        EXPECT_EQ(c.status, o.status) << c.name;
        EXPECT_EQ(c.error, o.error) << c.name << ": " << last;
        // A completed state, HTTP error statuses included, reports finished; every other state
        // reports failed, exactly once.
        EXPECT_EQ(c.state == kCCHTTPRequestStateCompleted ? 1 : 0, o.finished) << c.name;
        EXPECT_EQ(c.state == kCCHTTPRequestStateCompleted ? 0 : 1, o.failed) << c.name;
    }
    // Decoding is checked by content: the gzip route's body arrives as 3000 'g' bytes.
    EXPECT_EQ(std::string(3000, 'g'), run(plain.url("/gzip"), 0, [](HTTPRequest* r) {
                  r->setAcceptEncoding(kCCHTTPRequestAcceptEncodingGzip);
              }).body);
    run(plain.url("/big"), 0, [](HTTPRequest* r) { r->setMaxResponseSize(50000); });
    // The size cap's error message names the limit that was set.
    EXPECT_EQ("Response body larger than 50000 bytes", last);
    // The https redirect's target never saw the body.
    for (const auto& seen : plain.requests()) {
        EXPECT_NE("/echo", seen.target);
    }
}

TEST_F(HTTPRequestTest, PeersOutsideTheTrustedAuthoritiesAreRefused) {
    HTTPRequest::setCABundlePath(tmp.path + "/missing-ca.pem");
    Outcome o = run(secure.url("/hello"), kCCHTTPRequestMethodGET);
    EXPECT_EQ(kCCHTTPRequestStateFailed, o.state);
    EXPECT_EQ(77, o.error) << last;  // the CA file cannot be read
    std::ofstream(tmp.path + "/other-ca.pem") << "";
    // A second, unrelated authority whose CA file did not sign the secure server's certificate.
    test::ExtrasCertificateAuthority stranger(tmp.path + "/stranger.pem");
    HTTPRequest::setCABundlePath(stranger.caFile());
    o = run(secure.url("/hello"), kCCHTTPRequestMethodGET);
    EXPECT_EQ(kCCHTTPRequestStateFailed, o.state);
    EXPECT_EQ(60, o.error) << last;
}

TEST_F(HTTPRequestTest, BodiesKeepEveryByte) {
    auto* delegate = new RecordingDelegate();
    HTTPRequest* request = HTTPRequest::createWithUrl(delegate, plain.url("/zero").c_str());
    request->retain();
    request->start();
    runUntilDone(request, delegate);
    // The text stops at the zero byte after "ab", while the length and the data keep all 5 bytes.
    EXPECT_EQ("ab", request->getResponseString());
    EXPECT_EQ(5, request->getResponseDataLength());
    EXPECT_EQ(std::string("ab\0cd", 5), request->getResponseData());
    request->release();
    delegate->release();
    // Without a cap, all 100000 bytes of /big arrive.
    EXPECT_EQ(100000u, run(plain.url("/big"), 0).body.size());
}

// What a "failed" handler typically reads: a request that received nothing
// has no body storage at all, and its text is empty.
TEST_F(HTTPRequestTest, RequestsThatReceivedNothingReadAsEmptyText) {
    // The text read empty either way: what the mend changed is the search
    // through the missing body's null storage.
    const int nullSearches = test::nullBufferCalls();
    auto* delegate = new RecordingDelegate();
    // Never started and not retained by the test; only its text is read.
    HTTPRequest* idle = HTTPRequest::createWithUrl(delegate, plain.url("/hello").c_str());
    EXPECT_EQ("", idle->getResponseString()) << "never started";
    idle->cancel();
    EXPECT_EQ("", idle->getResponseString()) << "cancelled before it started";
    delegate->release();

    struct Case {
        const char* name;
        std::string url;
        std::function<void(HTTPRequest*)> setUp;
    };
    const Case cases[] = {
        {"refused", "http://127.0.0.1:1/", nullptr},
        {"timed out", plain.url("/hang"), [](HTTPRequest* r) { r->setTimeout(1); }},
    };
    for (const Case& c : cases) {
        // A sentinel, so a run that never overwrote lastText would fail the check below.
        lastText = "unread";
        Outcome o = run(c.url, kCCHTTPRequestMethodGET, c.setUp);
        EXPECT_EQ(kCCHTTPRequestStateFailed, o.state) << c.name;
        EXPECT_EQ("", lastText) << c.name;
    }
    // The counter must not move while any of these empty texts is read.
    EXPECT_EQ(test::nullBufferCalls(), nullSearches) << "an empty body was searched through a null buffer";
}

TEST_F(HTTPRequestTest, SavedFilesStayInsideTheWritableFolder) {
    auto* delegate = new RecordingDelegate();
    HTTPRequest* request = HTTPRequest::createWithUrl(delegate, plain.url("/zero").c_str());
    request->retain();
    request->start();
    runUntilDone(request, delegate);
    // A relative name is saved under the writable folder and returns the byte count.
    EXPECT_EQ(5, request->saveResponseData("saved.bin"));
    std::ifstream in(tmp.path + "/saved.bin", std::ios::binary);
    EXPECT_EQ(std::string("ab\0cd", 5), std::string(std::istreambuf_iterator<char>(in), {}));
    // An absolute path is accepted when it lies inside the writable folder.
    EXPECT_EQ(5, request->saveResponseData((tmp.path + "/elsewhere/abs.bin").c_str()));
    // Each path here resolves outside the writable folder, is empty, names a missing folder or is
    // the folder itself, and returns -1.
    for (const std::string& path : {std::string("../escape.bin"), std::string("elsewhere/../../escape.bin"),
                                    std::string("/tmp/kiln-escape.bin"), std::string(""),
                                    std::string("missing-folder/x.bin"), tmp.path}) {
        EXPECT_EQ(-1, request->saveResponseData(path.c_str())) << path;
    }
    EXPECT_EQ(-1, request->saveResponseData(nullptr));
    EXPECT_FALSE(std::filesystem::exists("/tmp/kiln-escape.bin"));
    // A link inside the folder that points out of it is refused too.
    std::filesystem::create_directory_symlink("/tmp", tmp.path + "/link");
    // The link sits inside the folder but resolves to /tmp, so the save is refused.
    EXPECT_EQ(-1, request->saveResponseData("link/kiln-escape.bin"));
    request->release();
    delegate->release();
}

TEST_F(HTTPRequestTest, CancelReportsCancelledOnceAndAbortsTheTransfer) {
    auto* delegate = new RecordingDelegate();
    HTTPRequest* request = HTTPRequest::createWithUrl(delegate, plain.url("/slow").c_str());
    request->retain();
    request->start();
    // Waits up to 20 frames for the first bytes, so the cancel lands mid-transfer.
    for (int i = 0; i < 20 && request->getDownloaded() == 0; ++i) {
        env.step();
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    EXPECT_GT(request->getDownloadTotal(), 0);
    request->cancel();
    // The state changes at once, before the worker notices.
    EXPECT_EQ(kCCHTTPRequestStateCancelled, request->getState());
    env.step();
    EXPECT_EQ(0, delegate->finished + delegate->failed) << "cancel forgets the delegate";
    // The worker sees the cancel and ends the transfer before the exit's
    // stop, which must not rewrite how it ended.
    for (int i = 0; i < 1000 && request->getState() != kCCHTTPRequestStateFailed; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    HTTPRequest::stopAll();  // waits for the worker
    EXPECT_EQ(kCCHTTPRequestStateFailed, request->getState());
    // The abort's code and message are what stopAll must leave unchanged.
    EXPECT_EQ(42, request->getErrorCode());
    EXPECT_EQ("Operation was aborted by an application callback", request->getErrorMessage());
    request->release();
    delegate->release();

    // Cancelled before it started: a later start runs normally.
    Outcome o = run(plain.url("/hello"), 0, [](HTTPRequest* r) { r->cancel(); });
    EXPECT_EQ(kCCHTTPRequestStateCompleted, o.state);
}

// A request a script retained and left in flight is freed by the exit's
// stop: the script never gets to release it (it leaked before).
TEST_F(HTTPRequestTest, RequestsInFlightAtTheStopAreFreedWithWhatScriptsHeld) {
    auto* delegate = new RecordingDelegate();
    HTTPRequest* request = HTTPRequest::createWithUrl(delegate, plain.url("/hang").c_str());
    // The script's reference stands in for a Lua retain that is never released.
    bind::scriptRetain(nullptr, request);  // as cc.HTTPRequest:retain() does
    request->setTimeout(60);
    ASSERT_TRUE(request->start());
    env.step();  // the pool lets go of its reference
    ASSERT_EQ(kCCHTTPRequestStateInProgress, request->getState());
    ASSERT_EQ(2u, delegate->getReferenceCount()) << "the request holds its delegate";
    // stopAll has to free the request itself, since nothing else will release the script's hold.
    HTTPRequest::stopAll();
    // Freed: it let go of its delegate and of the script's entry.
    EXPECT_EQ(1u, delegate->getReferenceCount());
    // No script entry remains, and no outcome was reported to the delegate.
    EXPECT_EQ(0, bind::scriptReferenceCount(request));
    EXPECT_EQ(0, delegate->finished + delegate->failed);
    delegate->release();
}

} // namespace
} // namespace kiln::extra
