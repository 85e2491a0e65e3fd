/*
 * Exercises the Downloader against a local TestHttpServer: single and batch downloads, their
 * failures, resuming from a partial temp file, HTTPS-only batches, and transfers outliving their
 * owner. The fixture registers error, progress and success callbacks that each append a Report to
 * one vector, in the order they arrive. Each test then uses pumpUntil until the expected reports
 * appear, and checks the files on disk and the requests the server logged. RequestGate lets the
 * batch test park requests on the server's threads, so the number in flight can be read while
 * nothing moves. A batch's end shows up as a success report carrying the batch id and an empty
 * url.
 */
#include <algorithm>
#include <functional>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "NetworkTestSupport.h"
#include "network/CurlSupport.h"
#include "network/Downloader.h"
#include "support/TestHttpServer.h"

namespace kiln::test {
namespace {

using extension::Downloader;

// One callback of any of the three kinds, flattened into a single record. Fields the kind does not
// fill keep their defaults, so code is only meaningful on error reports and path only on success
// reports.
struct Report {
    std::string kind;  // "error", "progress", "success"
    std::string id;
    std::string url;
    std::string path;
    Downloader::ErrorCode code = Downloader::ErrorCode::NETWORK;
    std::string message;
    double total = 0;
    double downloaded = 0;
};

// Holds each request handed to it at the server until the test lets it go,
// counting those held now, those held at once at most and all that came.
class RequestGate {
public:
    // Keeps a reference only, so the server must outlive the gate; the fixture declares _server
    // before _gate, so _gate is destroyed first.
    explicit RequestGate(const TestHttpServer& server) : _server(server) {}

    // On a serving thread: returns once let go, or when the server stops.
    void hold() {
        std::unique_lock<std::mutex> lock(_mutex);
        ++_arrived;
        // _held is raised before the max is taken, so the peak includes this request; most()
        // therefore gives the largest number of requests parked at the same moment.
        _most = std::max(_most, ++_held);
        // Waits in 20 ms slices because stopping the server does not signal _changed, so only a
        // timed wait notices it.
        while (!_open && _passes == 0 && !_server.stopping()) {
            _changed.wait_for(lock, std::chrono::milliseconds(20));
        }
        // A pass is spent only when one is left. A request freed by open() or by the server
        // stopping, with no passes banked, spends none.
        if (_passes > 0) {
            --_passes;
        }
        --_held;
    }
    // Lets `count` held (or later) requests go.
    void release(int count) {
        std::lock_guard<std::mutex> lock(_mutex);
        // Passes accumulate. Releasing before requests arrive lets that many later requests
        // through without waiting.
        _passes += count;
        _changed.notify_all();
    }
    // Lets every request go, now and later.
    void open() {
        std::lock_guard<std::mutex> lock(_mutex);
        _open = true;
        _changed.notify_all();
    }
    int held() const {
        std::lock_guard<std::mutex> lock(_mutex);
        return _held;
    }
    int most() const {
        std::lock_guard<std::mutex> lock(_mutex);
        return _most;
    }
    int arrived() const {
        std::lock_guard<std::mutex> lock(_mutex);
        return _arrived;
    }

private:
    const TestHttpServer& _server;
    mutable std::mutex _mutex;
    std::condition_variable _changed;
    int _held = 0;
    int _most = 0;
    int _arrived = 0;
    int _passes = 0;
    bool _open = false;
};

class DownloaderTest : public NetworkTest {
protected:
    void SetUp() override {
        NetworkTest::SetUp();
        ASSERT_TRUE(_server.start());
        _downloader = std::make_shared<Downloader>();
        _downloader->setErrorCallback([this](const Downloader::Error& e) {
            Report r;
            r.kind = "error";
            r.id = e.customId;
            r.code = e.code;
            r.message = e.message;
            _reports.push_back(r);
        });
        _downloader->setProgressCallback([this](double total, double now, const std::string& url,
                                                const std::string& id) {
            Report r;
            r.kind = "progress";
            r.id = id;
            r.url = url;
            r.total = total;
            r.downloaded = now;
            _reports.push_back(r);
        });
        _downloader->setSuccessCallback([this](const std::string& url, const std::string& path,
                                               const std::string& id) {
            Report r;
            r.kind = "success";
            r.id = id;
            r.url = url;
            r.path = path;
            _reports.push_back(r);
        });
    }
    void TearDown() override {
        // A test that failed midway leaves none of its requests waiting.
        if (_gate) {
            _gate->open();
        }
        NetworkTest::TearDown();
        // The downloader is reset before the server stops.
        _downloader.reset();
        _server.stop();
        // Undoes the CA bundle that the HTTPS test installs, so later tests start without it.
        network::setCaBundle("");
    }

    // Returns copies of the matching reports in arrival order; the result is empty when no report
    // of that kind has come yet.
    std::vector<Report> only(const std::string& kind) const {
        std::vector<Report> found;
        for (const Report& r : _reports) {
            if (r.kind == kind) {
                found.push_back(r);
            }
        }
        return found;
    }
    // A batch's closing success is told apart from its per-file successes by the empty url, since
    // each file's success carries its own url. Returns what pumpUntil returns, so callers assert
    // on it.
    bool waitForBatchEnd(const std::string& batchId) {
        return pumpUntil([&] {
            for (const Report& r : _reports) {
                if (r.kind == "success" && r.id == batchId && r.url.empty()) {
                    return true;
                }
            }
            return false;
        });
    }
    // Builds a repeating 23-character cycle starting at seed. With 'a', index 0 gives 'a', index
    // 22 gives 'w', and index 23 starts again at 'a'. Any shifted or dropped range of bytes
    // therefore breaks an equality check on the whole body.
    std::string content(size_t size, char seed = 'a') const {
        std::string text(size, ' ');
        for (size_t i = 0; i < size; ++i) {
            text[i] = static_cast<char>(seed + static_cast<char>(i % 23));
        }
        return text;
    }

    TestHttpServer _server;
    std::shared_ptr<Downloader> _downloader;
    std::vector<Report> _reports;
    // Null unless a test creates a gate, which is why TearDown checks it first.
    std::shared_ptr<RequestGate> _gate;
};

TEST_F(DownloaderTest, SingleDownloadsWriteATempFileAndRenameIt) {
    std::string body = content(50000);
    _server.file("/f.bin", body);
    std::string target = _tmp.path + "/f.bin";
    _downloader->downloadAsync(_server.url("/f.bin"), target, "file-1");
    // Waits for the first success; the single download reports exactly one success.
    ASSERT_TRUE(pumpUntil([&] { return !only("success").empty(); }));
    Report done = only("success")[0];
    EXPECT_EQ(done.url, _server.url("/f.bin"));
    EXPECT_EQ(done.path, target);
    EXPECT_EQ(done.id, "file-1");
    EXPECT_EQ(readWholeFile(target), body);
    // After the rename, no file is left under the .temp name.
    EXPECT_FALSE(fileExists(target + ".temp"));
    std::vector<Report> progress = only("progress");
    ASSERT_FALSE(progress.empty());
    // Progress must rise strictly with each report; no report repeats an earlier byte count.
    for (size_t i = 1; i < progress.size(); ++i) {
        EXPECT_GT(progress[i].downloaded, progress[i - 1].downloaded);
    }
    // The last progress report covers the whole 50000-byte body, and total matches it, because the
    // server sends a length.
    EXPECT_EQ(progress.back().downloaded, 50000);
    EXPECT_EQ(progress.back().total, 50000);
    EXPECT_TRUE(only("error").empty());
}

TEST_F(DownloaderTest, SingleDownloadFailuresAsTheyAreReported) {
    _server.route("/missing", [](const TestHttpRequest&) { return TestHttpReply::text(404, "Not Found", "no"); });
    _server.route("/moved", [this](const TestHttpRequest&) { return TestHttpReply::redirect(301, _server.url("/f")); });
    _server.file("/f", "file");
    struct Case {
        const char* name;
        std::string url;
        std::string storage;
        Downloader::ErrorCode code;
        std::string messageStart;
        // Tells whether the failure is found on a worker thread after a network attempt, or by the
        // path checks before any thread starts.
        bool startsThread;
    };
    const Case cases[] = {
        {"404", _server.url("/missing"), _tmp.path + "/a", Downloader::ErrorCode::CURL_EASY_ERROR,
         "Unable to download file: [curl error]", true},
        {"redirect not followed", _server.url("/moved"), _tmp.path + "/b", Downloader::ErrorCode::CURL_EASY_ERROR,
         "Unable to download file: [curl error]", true},
        {"no folder in the path", _server.url("/f"), "nofolder", Downloader::ErrorCode::INVALID_URL,
         "Invalid url or filename not exist error: " + _server.url("/f"), false},
        {"temp file cannot be made", _server.url("/f"), _tmp.path + "/absent/c", Downloader::ErrorCode::CREATE_FILE,
         "Can not create file " + _tmp.path + "/absent/c.temp: errno 2", false},
        {"not http", "file:///etc/hostname", _tmp.path + "/d", Downloader::ErrorCode::CURL_EASY_ERROR,
         "Unable to download file", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The last case's worker ends on its own time: a loaded machine can
        // take seconds.
        ASSERT_TRUE(pumpUntil([] { return network::WorkerThreads::threadCount() == 0; }, 60.0));
        // Clears earlier cases' reports so only this case's error is inspected.
        _reports.clear();
        _downloader->downloadAsync(c.url, c.storage, c.name);
        // Read right after the call returns. Failures from the path checks ("nofolder" with no
        // directory part, a temp file in a missing folder) are reported before any worker exists.
        EXPECT_EQ(network::WorkerThreads::threadCount() > 0, c.startsThread);
        ASSERT_TRUE(pumpUntil([&] { return !only("error").empty(); }));
        Report e = only("error")[0];
        EXPECT_EQ(e.code, c.code);
        EXPECT_EQ(e.id, c.name);
        // rfind with start position 0 only matches at the front, so this is a starts-with test on
        // the message.
        EXPECT_EQ(e.message.rfind(c.messageStart, 0), 0u) << e.message;
        // A failed single download leaves nothing behind, under the temp name or the final one.
        EXPECT_FALSE(fileExists(c.storage + ".temp"));
        EXPECT_FALSE(fileExists(c.storage));
        EXPECT_TRUE(only("success").empty());
    }
}

TEST_F(DownloaderTest, ABatchRunsInGroupsOf20AndEndsWithOneBatchSuccess) {
    // Every file request waits at the server until the test lets it go, so
    // what is in flight is counted at rest, not raced against the clock.
    _gate = std::make_shared<RequestGate>(_server);
    Downloader::DownloadUnits units;
    // 45 files split into groups of 20, 20 and 5.
    for (int i = 0; i < 45; ++i) {
        std::string path = "/file" + std::to_string(i);
        std::string body = "content of " + path;
        // Each route holds its own copy of the shared gate, so the gate stays alive while the
        // server keeps the route.
        _server.route(path, [gate = _gate, body](const TestHttpRequest& r) {
            // The resume probe before the first group passes at once.
            if (r.header("Range") != "bytes=0-0") {
                gate->hold();
            }
            return TestHttpReply::file(r, body);
        });
        std::string id = "asset" + std::to_string(i);
        units[id] = Downloader::DownloadUnit{_server.url(path), _tmp.path + "/" + id, id, false};
    }
    _downloader->batchDownloadAsync(units, "@batch");
    size_t finished = 0;
    for (int size : {20, 20, 5}) {
        SCOPED_TRACE("a group of " + std::to_string(size) + " after " + std::to_string(finished));
        // Waits until the whole group is parked at the server. Example: in the second round, 20
        // held.
        ASSERT_TRUE(pumpUntil([&] { return _gate->held() >= size; }, 60.0)) << _gate->held() << " in flight";
        // A group's transfers start together: one more, in a larger group or
        // the next group started early, would follow those at once.
        pumpFor(0.3);
        EXPECT_EQ(_gate->held(), size);
        // The group ends only with its last file: all but one done, nothing new starts.
        _gate->release(size - 1);
        // Counts successes from earlier groups too. After the first group, 19 successes are
        // expected; after the second, 20 + 19 = 39.
        ASSERT_TRUE(pumpUntil([&] { return only("success").size() == finished + size - 1; }, 60.0));
        pumpFor(0.3);
        EXPECT_EQ(_gate->held(), 1);
        // Requests that arrived equal the earlier files plus this group, so no request from the
        // next group came while one file of this group was still open.
        EXPECT_EQ(_gate->arrived(), static_cast<int>(finished) + size);
        _gate->release(1);
        finished += static_cast<size_t>(size);
        // Only after the held file finishes do all successes so far, e.g. 40 after two groups,
        // exist.
        ASSERT_TRUE(pumpUntil([&] { return only("success").size() >= finished; }, 60.0));
    }
    ASSERT_TRUE(waitForBatchEnd("@batch"));
    // A peak of 20 shows two groups never overlapped.
    EXPECT_EQ(_gate->most(), 20);
    EXPECT_EQ(_gate->arrived(), 45);
    std::vector<Report> successes = only("success");
    // 45 per-file successes plus the single batch success, which comes last.
    ASSERT_EQ(successes.size(), 46u);
    EXPECT_EQ(successes.back().id, "@batch");
    EXPECT_EQ(successes.back().path, "");
    std::set<std::string> ids;
    // Stops before the last entry, which is the batch success.
    for (size_t i = 0; i + 1 < successes.size(); ++i) {
        ids.insert(successes[i].id);
        // The file stands under its name when its success arrives.
        EXPECT_EQ(readWholeFile(successes[i].path), "content of /file" + successes[i].id.substr(5));
    }
    EXPECT_EQ(ids.size(), 45u);
    EXPECT_TRUE(only("error").empty());
}

TEST_F(DownloaderTest, BatchFilesResumeOnlyWhenARangeRequestIsHonoured) {
    std::string body = content(3000);
    std::string partial = body.substr(0, 1000);
    for (bool honoursRanges : {true, false}) {
        SCOPED_TRACE(honoursRanges ? "206" : "200");
        _reports.clear();
        _server.clearRequests();
        // With range support, the route answers through TestHttpReply::file with the request.
        // Without it, the route sends a plain 200 with the whole body whatever Range asks.
        _server.route("/big", [body, honoursRanges](const TestHttpRequest& r) {
            if (honoursRanges) {
                return TestHttpReply::file(r, body);
            }
            return TestHttpReply::text(200, "OK", body);
        });
        std::string target = _tmp.path + "/big";
        // Removes the previous iteration's result so the read below sees only this run's file.
        std::filesystem::remove(target);
        // In the honoured case, the temp file holds the body's first 1000 bytes, so a resume from
        // 1000 completes it. Otherwise it holds bytes that must not survive, since a 200 reply
        // starts at byte 0.
        writeWholeFile(target + ".temp", honoursRanges ? partial : std::string("stale bytes"));
        Downloader::DownloadUnits units;
        units["big"] = Downloader::DownloadUnit{_server.url("/big"), target, "big", true};
        _downloader->batchDownloadAsync(units, "@b");
        ASSERT_TRUE(waitForBatchEnd("@b"));
        EXPECT_EQ(readWholeFile(target), body);
        std::vector<TestHttpRequest> requests = _server.requestsFor("/big");
        // One probe plus one transfer; no retry in either case.
        ASSERT_EQ(requests.size(), 2u);
        // The probe asks for a real range.
        EXPECT_EQ(requests[0].header("Range"), "bytes=0-0");
        // The probe's answer decides the transfer: with ranges honoured, it resumes from the
        // 1000-byte temp length; with a plain 200, it asks for no range at all.
        EXPECT_EQ(requests[1].header("Range"), honoursRanges ? "bytes=1000-" : "");
        EXPECT_TRUE(only("error").empty());
    }
}

TEST_F(DownloaderTest, AResumeWithNothingLeftToFetchFinishes) {
    const std::string body = content(3000);
    struct Case {
        const char* name;
        std::string temp;
        // How the server answers a resume (the probe's "bytes=0-0" is always honoured).
        std::function<TestHttpReply(const TestHttpRequest&)> resume;
        size_t requests;  // probe included
    };
    // A third, Range-less request appears whenever the resume cannot finish the temp file as is. A
    // whole 3000-byte temp needs only the probe and the resume.
    const Case cases[] = {
        {"the temp file is whole: 416 naming its length", body,
         [body](const TestHttpRequest& r) { return TestHttpReply::file(r, body); }, 2},
        {"a longer stale temp file: fetched whole", body + "stale tail",
         [body](const TestHttpRequest& r) { return TestHttpReply::file(r, body); }, 3},
        {"416 without a length: fetched whole", body,
         [](const TestHttpRequest&) { return TestHttpReply::text(416, "Range Not Satisfiable", ""); }, 3},
        {"the resume answered with the whole file", body.substr(0, 1000),
         [body](const TestHttpRequest&) { return TestHttpReply::text(200, "OK", body); }, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        _reports.clear();
        _server.clearRequests();
        auto resume = c.resume;
        // The probe and any Range-less fetch always get the full body; only the resume request
        // goes to the case's handler.
        _server.route("/f", [body, resume](const TestHttpRequest& r) {
            std::string range = r.header("Range");
            if (range.empty() || range == "bytes=0-0") {
                return TestHttpReply::file(r, body);
            }
            return resume(r);
        });
        std::string target = _tmp.path + "/f";
        std::filesystem::remove(target);
        writeWholeFile(target + ".temp", c.temp);
        Downloader::DownloadUnits units;
        units["f"] = Downloader::DownloadUnit{_server.url("/f"), target, "f", true};
        _downloader->batchDownloadAsync(units, "@r");
        ASSERT_TRUE(waitForBatchEnd("@r"));
        // gtest evaluates the streamed message only when the expectation fails, so indexing [0]
        // runs only when an error exists.
        EXPECT_TRUE(only("error").empty()) << only("error")[0].message;
        // The file's own success, then the batch's closing success.
        ASSERT_EQ(only("success").size(), 2u);
        EXPECT_EQ(only("success")[0].id, "f");
        EXPECT_EQ(readWholeFile(target), body);
        EXPECT_FALSE(fileExists(target + ".temp"));
        std::vector<TestHttpRequest> requests = _server.requestsFor("/f");
        ASSERT_EQ(requests.size(), c.requests);
        // The resume asks from the temp length. The whole temp gives "bytes=3000-"; the stale one,
        // 3000 + 10 bytes, gives "bytes=3010-".
        EXPECT_EQ(requests[1].header("Range"), "bytes=" + std::to_string(c.temp.size()) + "-");
        if (c.requests == 3) {
            EXPECT_EQ(requests[2].header("Range"), "");
        }
    }
}

TEST_F(DownloaderTest, BatchVerdictsFollowEachTransfer) {
    _server.route("/nolength", [](const TestHttpRequest&) {
        TestHttpReply reply = TestHttpReply::text(200, "OK", "streamed without a length");
        // The reply carries no length, so the transfer cannot know its total in advance.
        reply.length = TestHttpReply::Length::None;
        return reply;
    });
    _server.route("/chunked", [](const TestHttpRequest&) {
        TestHttpReply reply = TestHttpReply::text(200, "OK", "sent in chunks");
        reply.length = TestHttpReply::Length::Chunked;
        // Chunked encoding, sent 4 bytes at a time.
        reply.trickleBytes = 4;
        return reply;
    });
    _server.route("/missing", [](const TestHttpRequest&) { return TestHttpReply::text(404, "Not Found", "no"); });
    _server.route("/cut", [](const TestHttpRequest&) {
        TestHttpReply reply = TestHttpReply::text(200, "OK", std::string(1000, 'c'));
        // The connection is cut after 400 of the 1000 promised bytes.
        reply.cutAfter = 400;
        return reply;
    });
    _server.route("/hop1", [this](const TestHttpRequest&) { return TestHttpReply::redirect(302, _server.url("/hop2")); });
    _server.route("/hop2", [this](const TestHttpRequest&) { return TestHttpReply::redirect(302, _server.url("/hop3")); });
    _server.route("/hop3", [](const TestHttpRequest&) { return TestHttpReply::text(200, "OK", "two hops away"); });
    // Redirects to itself forever.
    _server.route("/loop", [this](const TestHttpRequest&) { return TestHttpReply::redirect(302, _server.url("/loop")); });
    _server.file("/existing-folder", "x");

    struct Case {
        std::string id;
        std::string path;
        bool ok;
        std::string bytes;
        bool tempKept;
    };
    // A directory now stands at the "existing-folder" target, so the finished temp file cannot be
    // renamed onto it.
    std::filesystem::create_directories(_tmp.path + "/existing-folder/inside");
    const Case cases[] = {
        {"nolength", "/nolength", true, "streamed without a length", false},
        {"chunked", "/chunked", true, "sent in chunks", false},
        {"missing", "/missing", false, "", true},
        {"cut", "/cut", false, "", true},
        {"redirected", "/hop1", true, "two hops away", false},
        {"loop", "/loop", false, "", true},
        {"existing-folder", "/existing-folder", false, "", true},
    };
    Downloader::DownloadUnits units;
    for (const Case& c : cases) {
        units[c.id] = Downloader::DownloadUnit{_server.url(c.path), _tmp.path + "/" + c.id, c.id, false};
    }
    _downloader->batchDownloadAsync(units, "@mixed");
    ASSERT_TRUE(waitForBatchEnd("@mixed"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        bool succeeded = false;
        bool failed = false;
        // Scans every report for each case, so a file with both a success and an error fails both
        // checks.
        for (const Report& r : _reports) {
            succeeded = succeeded || (r.kind == "success" && r.id == c.id);
            failed = failed || (r.kind == "error" && r.id == c.id);
        }
        EXPECT_EQ(succeeded, c.ok);
        EXPECT_EQ(failed, !c.ok);
        if (c.ok) {
            EXPECT_EQ(readWholeFile(_tmp.path + "/" + c.id), c.bytes);
        }
        // Failed transfers keep their temp file; successful ones leave none.
        EXPECT_EQ(fileExists(_tmp.path + "/" + c.id + ".temp"), c.tempKept);
    }
    // The rename that could not happen is an error of the file system.
    for (const Report& r : only("error")) {
        if (r.id == "existing-folder") {
            EXPECT_EQ(r.code, Downloader::ErrorCode::CREATE_FILE);
            EXPECT_EQ(r.message.rfind("Can not rename ", 0), 0u) << r.message;
        } else {
            // Every other batch failure is reported as NETWORK, whereas the same kinds of failure
            // in a single download came as CURL_EASY_ERROR.
            EXPECT_EQ(r.code, Downloader::ErrorCode::NETWORK);
        }
    }
}

TEST_F(DownloaderTest, HttpsBatchesStayOnHttps) {
    TestHttpServer secure;
    // This server runs with the test authority's certificate, and the CA bundle below makes the
    // client trust it.
    ASSERT_TRUE(secure.start(&authority()));
    network::setCaBundle(authority().caFile());
    secure.file("/a", "secure a");
    // Redirects from the HTTPS server to the plain one.
    secure.route("/down", [this](const TestHttpRequest&) { return TestHttpReply::redirect(302, _server.url("/b")); });
    _server.file("/b", "plain b");
    Downloader::DownloadUnits units;
    units["a"] = Downloader::DownloadUnit{secure.url("/a"), _tmp.path + "/a", "a", false};
    units["down"] = Downloader::DownloadUnit{secure.url("/down"), _tmp.path + "/down", "down", false};
    _downloader->batchDownloadAsync(units, "@tls");
    ASSERT_TRUE(waitForBatchEnd("@tls"));
    EXPECT_EQ(readWholeFile(_tmp.path + "/a"), "secure a");
    // The redirect to plain HTTP is refused: no file, one error for "down", and the plain server
    // never sees "/b".
    EXPECT_FALSE(fileExists(_tmp.path + "/down"));
    ASSERT_EQ(only("error").size(), 1u);
    EXPECT_EQ(only("error")[0].id, "down");
    EXPECT_TRUE(_server.requestsFor("/b").empty());
}

TEST_F(DownloaderTest, EndingTheEngineOrDroppingTheDownloaderSilencesTransfers) {
    _server.route("/slow", [](const TestHttpRequest&) {
        TestHttpReply reply = TestHttpReply::text(200, "OK", std::string(100, 's'));
        // 100 bytes at one byte per 50 ms: about 5 seconds, longer than the 3-second limit below.
        reply.trickleBytes = 1;
        reply.trickleDelayMs = 50;
        return reply;
    });
    _server.route("/short", [](const TestHttpRequest&) {
        TestHttpReply reply = TestHttpReply::text(200, "OK", "short");
        reply.trickleBytes = 1;
        // 5 bytes at one byte per 40 ms: about 0.2 seconds, so it finishes within the 3-second
        // wait.
        reply.trickleDelayMs = 40;
        return reply;
    });
    // A dropped downloader goes at once, and its transfers, single or batch,
    // end without reaching anyone, however the main thread's pumping falls.
    for (bool batch : {false, true}) {
        SCOPED_TRACE(batch ? "batch" : "single");
        auto dropped = std::make_shared<Downloader>();
        // Counts any success or progress callback that reaches the dropped downloader.
        int heard = 0;
        dropped->setSuccessCallback([&heard](const std::string&, const std::string&, const std::string&) { ++heard; });
        dropped->setProgressCallback([&heard](double, double, const std::string&, const std::string&) { ++heard; });
        std::string path = _tmp.path + (batch ? "/dropped-batch" : "/dropped-single");
        if (batch) {
            Downloader::DownloadUnits units;
            units["b"] = Downloader::DownloadUnit{_server.url("/short"), path, "b", false};
            dropped->batchDownloadAsync(units, "@dropped");
        } else {
            dropped->downloadAsync(_server.url("/short"), path, "s");
        }
        std::weak_ptr<Downloader> gone = dropped;
        dropped.reset();
        // The object is gone as soon as the test's only shared_ptr is reset, so no other strong
        // owner exists.
        EXPECT_TRUE(gone.expired());
        // Runs posted tasks while waiting, so any callback queued for the main thread would fire
        // and be counted. The wait's result is not asserted.
        pumpUntil([] {
            network::WorkerThreads::runPostedTasks();
            return network::WorkerThreads::threadCount() == 0;
        }, 3.0);
        pumpFor(0.1);
        EXPECT_EQ(heard, 0);
        // The transfer still completes on disk even though no one hears of it.
        EXPECT_EQ(readWholeFile(path), "short");
    }

    Downloader::DownloadUnits units;
    units["slow"] = Downloader::DownloadUnit{_server.url("/slow"), _tmp.path + "/slow", "slow", false};
    _downloader->batchDownloadAsync(units, "@slow");
    _downloader->downloadAsync(_server.url("/slow"), _tmp.path + "/slow-single", "single");
    // Waits until the batch file has reported progress, so its transfer is under way when the
    // engine ends.
    ASSERT_TRUE(pumpUntil([&] {
        for (const Report& r : _reports) {
            if (r.kind == "progress" && r.id == "slow") {
                return true;
            }
        }
        return false;
    }));
    size_t before = _reports.size();
    auto began = std::chrono::steady_clock::now();
    endEngine();
    // Ending the engine must not wait for the roughly 5-second slow transfers to finish.
    EXPECT_LT(std::chrono::steady_clock::now() - began, std::chrono::seconds(3));
    // No report of any kind arrives after the engine ends.
    EXPECT_EQ(_reports.size(), before);
    // The batch file stays partial for a later resume.
    EXPECT_TRUE(fileExists(_tmp.path + "/slow.temp"));
    // The batch file never reaches its final name.
    EXPECT_FALSE(fileExists(_tmp.path + "/slow"));
}

} // namespace
} // namespace kiln::test
