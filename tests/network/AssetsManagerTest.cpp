/*
 * Runs the asset updater end to end against a local HTTP test server and checks its results. Each
 * test makes the server offer a version file and a zip package, then builds an updater over a
 * temporary storage folder. It calls update() and pumps the main loop until the recording delegate
 * hears an end. The fixture ties the updater, the delegate and the server together, and it puts
 * back the search paths and persisted settings around every test. The cases cover progress
 * reports, refused packages, reuse of a saved package, version-file parsing, two updaters at once,
 * damaged switch records and processes killed partway. Each case then checks the files on disk,
 * the persisted keys and the logged text.
 */
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <filesystem>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "NetworkTestSupport.h"
#include "network/AssetPaths.h"
#include "network/AssetsManager.h"
#include "platform/FileUtils.h"
#include "platform/UserDefault.h"
#include "support/LogCapture.h"
#include "support/TestHttpServer.h"

namespace kiln::test {
namespace {

using extension::AssetsManager;
using extension::AssetsManagerDelegateProtocol;
using ErrorCode = AssetsManager::ErrorCode;

// Delegate that turns every callback into a recorded entry, so a test can compare the whole
// sequence of outcomes at once; each error becomes "error:" followed by its numeric code.
class Recorder : public AssetsManagerDelegateProtocol {
public:
    void onError(ErrorCode code) override { events.push_back("error:" + std::to_string(static_cast<int>(code))); }
    void onProgress(int percent) override { percents.push_back(percent); }
    void onSuccess() override { events.push_back("success"); }
    // A run counts as ended only when the last event is a success or an error. Progress goes to
    // its own vector, so it never ends a wait. rfind(prefix, 0) == 0 is a prefix test, so
    // "error:3" matches.
    bool ended() const {
        return !events.empty() && (events.back() == "success" || events.back().rfind("error:", 0) == 0);
    }
    std::vector<std::string> events;
    std::vector<int> percents;
};

// Fixture shared by most tests: one server, one storage folder under the temp folder, at most one
// fixture-owned updater, and one recorder that every updater built by make() reports to.
class AssetsManagerTest : public NetworkTest {
protected:
    // The server has to be running before make() or offer() build URLs from it.
    void SetUp() override {
        NetworkTest::SetUp();
        ASSERT_TRUE(_server.start());
        // The storage path keeps its trailing slash, so file names are joined to it directly and
        // it must match search-path entries exactly.
        _storage = _tmp.path + "/storage/";
        // The settings singleton is dropped before its XML path is redirected, so the next
        // getInstance() reads the temp file and not one left from an earlier test.
        UserDefault::destroyInstance();
        FileUtils::getInstance()->setWritablePath((_tmp.path + "/writable/").c_str());
        UserDefault::setXMLFilePath(_tmp.path + "/cache/UserDefault.xml");
        // A successful update puts the storage folder into the search paths, so they are saved
        // here and restored in TearDown.
        _savedPaths = FileUtils::getInstance()->getSearchPaths();
    }
    void TearDown() override {
        // Releasing the fixture's updater first means no updater made by make() outlives the test
        // that made it.
        KILN_SAFE_RELEASE_NULL(_manager);
        NetworkTest::TearDown();
        _server.stop();
        UserDefault::destroyInstance();
        // Restoring the saved search paths keeps a storage folder added by one test out of the
        // next.
        FileUtils::getInstance()->setSearchPaths(_savedPaths);
    }

    // The server offers `version` as the package made of `entries`.
    std::string offer(const std::string& version, const std::vector<std::pair<std::string, std::string>>& entries,
                      bool withDigest = true) {
        // The zip is built in a scratch file, read back as bytes and deleted, so only the server
        // holds the package.
        std::string zip = _tmp.path + "/made.zip";
        EXPECT_TRUE(writeZip(zip, entries));
        std::string package = readWholeFile(zip);
        std::filesystem::remove(zip);
        // The version body is the version line plus, when asked, an "md5:" line with the package
        // digest. For example offer("3.0", …) serves "3.0\nmd5:<32 hex digits>\n", which the
        // updater stores as "3.0\n".
        std::string body = version + "\n" + (withDigest ? "md5:" + md5Hex(package) + "\n" : "");
        // The body is captured by value, so the route stays valid after offer() returns; a later
        // call to route() replaces it.
        _server.route("/version", [body](const TestHttpRequest&) { return TestHttpReply::text(200, "OK", body); });
        _server.file("/package.zip", package);
        // The package bytes are returned so tests can save them in the storage folder or serve
        // them again another way.
        return package;
    }

    // The server sends `package` in eighths, `delayMs` apart, so that progress is seen.
    void offerInEighths(const std::string& package, int delayMs) {
        // The chunk size is size/8 + 1, which gives at most eight chunks and never a zero-byte
        // chunk. For an 800-byte package, chunks are 101 bytes: seven full ones and a last one of
        // 93.
        _server.route("/package.zip", [package, delayMs](const TestHttpRequest& r) {
            TestHttpReply reply = TestHttpReply::file(r, package);
            reply.trickleBytes = package.size() / 8 + 1;
            reply.trickleDelayMs = delayMs;
            return reply;
        });
    }

    // Any earlier updater is released first. The new one reads the storage folder and settings as
    // it is built, so tests call make() to stand in for a fresh start of the game.
    AssetsManager* make(const std::string& packagePath = "/package.zip") {
        KILN_SAFE_RELEASE_NULL(_manager);
        std::string packageUrl = _server.url(packagePath);
        std::string versionUrl = _server.url("/version");
        _manager = new AssetsManager(packageUrl.c_str(), versionUrl.c_str(), _storage.c_str());
        // Every updater from make() shares _recorder; tests clear its events before each run they
        // check.
        _manager->setDelegate(&_recorder);
        return _manager;
    }

    // Waiting also for isDownloading() to go false keeps the next step from racing a worker that
    // has reported but not yet finished. The result is whatever pumpUntil reports about meeting
    // the condition.
    bool runUpdate() {
        _manager->update();
        return pumpUntil([&] { return _recorder.ended() && !_manager->isDownloading(); });
    }

    size_t countInSearchPaths(const std::string& path) const {
        const auto& paths = FileUtils::getInstance()->getSearchPaths();
        // Counts exact matches only, so a storage path spelled without its trailing slash would
        // not be counted.
        return static_cast<size_t>(std::count(paths.begin(), paths.end(), path));
    }

    TestHttpServer _server;
    std::string _storage;
    std::vector<std::string> _savedPaths;
    // Owned by the fixture: released by make() and TearDown, never by a test.
    AssetsManager* _manager = nullptr;
    Recorder _recorder;
};

TEST_F(AssetsManagerTest, APackageUpdateUnpacksIntoTheStorageFolder) {
    // The 200000-byte entry makes the package big enough to arrive over several progress reports.
    std::string big(200000, 'p');
    std::string zip = _tmp.path + "/v.zip";
    ASSERT_TRUE(writeZip(zip, {{"a/b/c.txt", "deep"}, {"top.txt", "top"}, {"big.bin", big}}));
    std::string package = readWholeFile(zip);
    std::string body = "2.0\nmd5:" + md5Hex(package) + "\n";
    // The version file is held until update() has returned; one that waited
    // for it would get it only when the hold gives up.
    auto returned = std::make_shared<std::atomic<bool>>(false);
    // answeredFirst becomes true only if some reply to /version went out before update() returned.
    auto answeredFirst = std::make_shared<std::atomic<bool>>(false);
    _server.route("/version", [this, body, returned, answeredFirst](const TestHttpRequest&) {
        // The hold polls every 10 ms, up to 2000 times. It stops when update() has returned or
        // when pause() returns false.
        for (int i = 0; i < 2000 && !returned->load() && _server.pause(10); ++i) {
        }
        // If the loop gave up while returned was still false, the reply goes out before update()
        // returned, and that is recorded.
        answeredFirst->store(answeredFirst->load() || !returned->load());
        return TestHttpReply::text(200, "OK", body);
    });
    offerInEighths(package, 20);
    make();
    // The main thread does not wait for the network.
    _manager->update();
    // Set as soon as update() returns. An update() that blocked on the version reply would return
    // only after the whole hold ran out, and answeredFirst would then be true.
    returned->store(true);
    ASSERT_TRUE(pumpUntil([&] { return _recorder.ended() && !_manager->isDownloading(); }));
    EXPECT_FALSE(answeredFirst->load());
    EXPECT_EQ(_recorder.events, std::vector<std::string>{"success"});
    ASSERT_FALSE(_recorder.percents.empty());
    // Consecutive percents must differ, so the same percent is never reported twice in a row.
    for (size_t i = 1; i < _recorder.percents.size(); ++i) {
        EXPECT_NE(_recorder.percents[i], _recorder.percents[i - 1]);
    }
    EXPECT_EQ(_recorder.percents.back(), 100);
    EXPECT_EQ(readWholeFile(_storage + "a/b/c.txt"), "deep");
    EXPECT_EQ(readWholeFile(_storage + "top.txt"), "top");
    EXPECT_EQ(readWholeFile(_storage + "big.bin"), big);
    // After a successful install neither the saved package nor the staging folder remains in the
    // storage folder.
    EXPECT_FALSE(fileExists(_storage + "kiln-update-temp-package.zip"));
    EXPECT_FALSE(fileExists(_storage + ".kiln-package-staging"));
    // The version is the body without its digest line, line break and all.
    EXPECT_EQ(_manager->getVersion(), "2.0\n");
    // The downloaded-version key is cleared once the package is installed, so a later start does
    // not unpack a package that is no longer there.
    EXPECT_EQ(UserDefault::getInstance()->getStringForKey(_manager->keyOfDownloadedVersion().c_str()), "");
    // A successful install puts the storage folder first in the search paths, ahead of the shipped
    // files.
    EXPECT_EQ(FileUtils::getInstance()->getSearchPaths()[0], _storage);

    // The same version again: error 2, and the search path is not repeated.
    _recorder.events.clear();
    // The server still offers 2.0. With it installed, the run ends in error 2 without fetching the
    // package: one request to /package.zip across both runs.
    ASSERT_TRUE(runUpdate());
    EXPECT_EQ(_recorder.events, std::vector<std::string>{"error:2"});
    EXPECT_FALSE(_manager->checkUpdate());
    EXPECT_EQ(countInSearchPaths(_storage), 1u);
    EXPECT_EQ(_server.requestsFor("/package.zip").size(), 1u);
}

// The main thread may run the posted progress reports long after the transfer
// moved on: each still reports the percent it was posted for.
TEST_F(AssetsManagerTest, ProgressReportedLateStillCountsUp) {
    std::string zip = _tmp.path + "/v.zip";
    ASSERT_TRUE(writeZip(zip, {{"top.txt", "top"}, {"big.bin", std::string(200000, 'p')}}));
    std::string package = readWholeFile(zip);
    std::string body = "2.0\nmd5:" + md5Hex(package) + "\n";
    _server.route("/version", [body](const TestHttpRequest&) { return TestHttpReply::text(200, "OK", body); });
    // The eighths come 5 ms apart, so the transfer ends well before the main thread gets to run
    // what was posted.
    offerInEighths(package, 5);
    make();
    _manager->update();
    // Waits until the package request has reached the server before it polls for the whole file.
    ASSERT_TRUE(pumpUntil([&] { return !_server.requestsFor("/package.zip").empty(); }));
    // Nothing posted runs until the worker has the whole package.
    const std::string whole = _storage + AssetsManager::TEMP_PACKAGE_FILE_NAME;
    // This plain sleep pumps nothing, so every progress report stays queued until the worker has
    // saved the whole package. It polls up to 1000 times, 10 ms apart.
    for (int i = 0; i < 1000 && !fileExists(whole); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_TRUE(fileExists(whole));
    ASSERT_TRUE(pumpUntil([&] { return _recorder.ended() && !_manager->isDownloading(); }));
    EXPECT_EQ(_recorder.events, std::vector<std::string>{"success"});
    // More than two reports, strictly rising and ending at 100. So each queued report carries the
    // percent it was posted with, not the transfer's state when it finally runs.
    ASSERT_GT(_recorder.percents.size(), 2u);
    for (size_t i = 1; i < _recorder.percents.size(); ++i) {
        EXPECT_LT(_recorder.percents[i - 1], _recorder.percents[i]);
    }
    EXPECT_EQ(_recorder.percents.back(), 100);
}

TEST_F(AssetsManagerTest, BadPackagesNeverReachTheStorageFolder) {
    // Each case sets up the server in prepare(), names the single event expected, and says whether
    // the updater should have got as far as requesting the package.
    struct Case {
        const char* name;
        std::function<void()> prepare;
        std::string event;
        bool packageRequested;
    };
    const Case cases[] = {
        {"error page", [&] {
             // The version file is valid and carries a digest, but the package URL answers 404
             // with an HTML body.
             offer("3.0", {{"x.txt", "x"}});
             _server.route("/package.zip", [](const TestHttpRequest&) {
                 return TestHttpReply::text(404, "Not Found", "<html>not here</html>");
             });
         }, "error:1", true},
        {"wrong digest", [&] {
             // The digest is for one zip while the server sends another with the same entry name
             // and different content, so the download has to fail the digest check.
             offer("3.0", {{"x.txt", "x"}});
             std::string zip = _tmp.path + "/other.zip";
             writeZip(zip, {{"x.txt", "tampered"}});
             _server.file("/package.zip", readWholeFile(zip));
         }, "error:1", true},
        {"entry leaving the folder", [&] { offer("3.0", {{"x.txt", "x"}, {"../../escaped.txt", "e"}}); },
         "error:3", true},
        {"version file unreachable", [&] {
             // The version file fails with status 500, so the package is never requested.
             _server.route("/version", [](const TestHttpRequest&) { return TestHttpReply::text(500, "No", ""); });
         }, "error:1", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Requests and events are cleared per case, so every count below belongs to this case
        // alone; make() gives each case a fresh updater.
        _server.clearRequests();
        _recorder.events.clear();
        c.prepare();
        make();
        ASSERT_TRUE(runUpdate());
        EXPECT_EQ(_recorder.events, std::vector<std::string>{c.event});
        // Written as an equality, so it checks both ways: the package was requested exactly when
        // the case says it should be.
        EXPECT_EQ(_server.requestsFor("/package.zip").empty(), !c.packageRequested);
        // No part of a bad package may land: not its files, not the escaping entry, not a staging
        // folder left behind.
        EXPECT_FALSE(fileExists(_storage + "x.txt"));
        EXPECT_FALSE(fileExists(_tmp.path + "/escaped.txt"));
        EXPECT_FALSE(fileExists(_storage + ".kiln-package-staging"));
        // The version and the downloaded-version key both stay empty, because nothing was
        // installed or saved.
        EXPECT_EQ(_manager->getVersion(), "");
        EXPECT_EQ(UserDefault::getInstance()->getStringForKey(_manager->keyOfDownloadedVersion().c_str()), "");
        // A failed update never adds the storage folder to the search paths.
        EXPECT_EQ(countInSearchPaths(_storage), 0u);
    }
}

TEST_F(AssetsManagerTest, ASavedPackageOfTheNewVersionIsUnpackedWithoutDownloading) {
    std::string package = offer("4.0", {{"saved.txt", "from the saved package"}});
    make();
    // A saved package under the updater's fixed name, plus a downloaded-version key equal to the
    // offered version, lets the updater unpack without any request to /package.zip.
    writeWholeFile(_storage + "kiln-update-temp-package.zip", package);
    // The value has to match the version as the updater stores it: the body without its digest
    // line, so "4.0\n" with its line break.
    UserDefault::getInstance()->setStringForKey(_manager->keyOfDownloadedVersion().c_str(), "4.0\n");
    ASSERT_TRUE(runUpdate());
    EXPECT_EQ(_recorder.events, std::vector<std::string>{"success"});
    EXPECT_TRUE(_server.requestsFor("/package.zip").empty());
    EXPECT_EQ(readWholeFile(_storage + "saved.txt"), "from the saved package");
}

TEST_F(AssetsManagerTest, UpdatesStartOnlyWithUsableUrlsAndOneAtATime) {
    offer("5.0", {{"f.txt", "f"}});
    struct Case {
        const char* name;
        std::string packageUrl;
        std::string versionUrl;
    };
    // Each of these URL pairs must be refused before any work starts.
    const Case refused[] = {
        {"no package URL", "", _server.url("/version")},
        {"no version URL", _server.url("/package.zip"), ""},
        {"not a zip", _server.url("/package.tar"), _server.url("/version")},
    };
    for (const Case& c : refused) {
        SCOPED_TRACE(c.name);
        // A stack updater per case: update() must start no worker thread, so nothing refers to the
        // object after this iteration destroys it.
        AssetsManager manager(c.packageUrl.c_str(), c.versionUrl.c_str(), _storage.c_str());
        manager.setDelegate(&_recorder);
        manager.update();
        EXPECT_FALSE(manager.isDownloading());
        EXPECT_EQ(network::WorkerThreads::threadCount(), 0u);
    }
    // A short pump lets any callback that had been posted run, so an empty event list shows that
    // none was posted.
    pumpFor(0.1);
    EXPECT_TRUE(_recorder.events.empty());

    // ".zip" anywhere in the URL will do; a second update while one runs does nothing.
    make("/package.zip?x=1");
    _manager->update();
    // The second update() during the first starts no second worker: one thread and one version
    // request.
    _manager->update();
    EXPECT_EQ(network::WorkerThreads::threadCount(), 1u);
    ASSERT_TRUE(pumpUntil([&] { return _recorder.ended() && !_manager->isDownloading(); }));
    EXPECT_EQ(_recorder.events, std::vector<std::string>{"success"});
    EXPECT_EQ(_server.requestsFor("/version").size(), 1u);
    EXPECT_EQ(_server.requestsFor("/package.zip")[0].target, "/package.zip?x=1");
}

TEST_F(AssetsManagerTest, CheckUpdateAndTheVersionFile) {
    offer("6.0", {{"f.txt", "f"}});
    make();
    // checkUpdate() is true while the persisted current version differs from the offered one.
    EXPECT_TRUE(_manager->checkUpdate());
    // With "current-version-code" set to the offered version, "6.0\n" with its line break,
    // checkUpdate() returns false and also posts error 2 to the delegate.
    UserDefault::getInstance()->setStringForKey("current-version-code", "6.0\n");
    EXPECT_FALSE(_manager->checkUpdate());
    ASSERT_TRUE(pumpUntil([&] { return !_recorder.events.empty(); }));
    EXPECT_EQ(_recorder.events, std::vector<std::string>{"error:2"});
    // deleteVersion() clears the value getVersion() returns.
    _manager->deleteVersion();
    EXPECT_EQ(_manager->getVersion(), "");

    struct Case {
        std::string body;
        std::string version;
        std::string md5;
    };
    // Thirty-two characters: only the digest's length matters to the parser, so a run of one
    // letter is enough.
    const std::string digest(32, 'a');
    // How the parser traces these bodies. A body with no digest line is the version as it stands.
    // An "md5:" line followed by 32 characters is taken out, and the rest, line break included, is
    // the version. The digest line may come first, with a space after the colon and a CRLF ending,
    // which leaves "1.0". A digest that is not 32 characters is not taken out, so the whole body
    // is the version and md5 stays empty.
    const Case cases[] = {
        {"1.0", "1.0", ""},
        {"1.0\n", "1.0\n", ""},
        {"1.0\nmd5:" + digest + "\n", "1.0\n", digest},
        {"md5: " + digest + "\r\n1.0", "1.0", digest},
        {"1.0\nmd5:short\n", "1.0\nmd5:short\n", ""},
    };
    for (const Case& c : cases) {
        std::string version;
        std::string md5;
        AssetsManager::readVersionFile(c.body, &version, &md5);
        EXPECT_EQ(version, c.version) << c.body;
        EXPECT_EQ(md5, c.md5) << c.body;
    }
}

TEST_F(AssetsManagerTest, CreateForwardsToTheCallbacksItIsGiven) {
    offer("7.0", {{"f.txt", "f"}});
    std::vector<std::string> heard;
    std::string packageUrl = _server.url("/package.zip");
    std::string versionUrl = _server.url("/version");
    // create() takes the error, progress and success callbacks directly. Progress is nullptr here,
    // and the update still runs to its end.
    AssetsManager* manager = AssetsManager::create(
        packageUrl.c_str(), versionUrl.c_str(), _storage.c_str(),
        [&](int code) { heard.push_back("error:" + std::to_string(code)); }, nullptr,
        [&] { heard.push_back("success"); });
    ASSERT_NE(manager, nullptr);
    // Retained here, so this test holds the reference it later gives back with release().
    manager->retain();
    manager->update();
    ASSERT_TRUE(pumpUntil([&] { return !heard.empty() && !manager->isDownloading(); }));
    EXPECT_EQ(heard, std::vector<std::string>{"success"});
    // The same version again: the error callback hears code 2.
    manager->update();
    ASSERT_TRUE(pumpUntil([&] { return heard.size() == 2 && !manager->isDownloading(); }));
    EXPECT_EQ(heard.back(), "error:2");
    // After both updates have ended only the reference taken here remains, so neither finished
    // update still holds one.
    EXPECT_EQ(manager->getReferenceCount(), 1u);
    manager->release();
}

TEST_F(AssetsManagerTest, EndingTheEngineMidDownloadLetsTheUpdaterGo) {
    std::string package = offer("8.0", {{"f.bin", std::string(5000, 'f')}});
    // Ten bytes every 50 ms keeps a 5000-byte package arriving for several seconds, leaving time
    // to end the engine partway through.
    _server.route("/package.zip", [package](const TestHttpRequest& r) {
        TestHttpReply reply = TestHttpReply::file(r, package);
        reply.trickleBytes = 10;
        reply.trickleDelayMs = 50;
        return reply;
    });
    make();
    _manager->update();
    ASSERT_TRUE(pumpUntil([&] { return !_recorder.percents.empty(); }));
    // Two references: the fixture's, plus one held for as long as the download runs.
    EXPECT_EQ(_manager->getReferenceCount(), 2u);
    size_t heard = _recorder.events.size();
    // Ending the engine mid-download drops the updater's own reference and stops the transfer,
    // without calling the delegate and without installing anything.
    endEngine();
    EXPECT_EQ(_recorder.events.size(), heard);
    EXPECT_EQ(_manager->getReferenceCount(), 1u);
    EXPECT_FALSE(_manager->isDownloading());
    EXPECT_FALSE(fileExists(_storage + "f.bin"));
}

TEST_F(AssetsManagerTest, VersionFilesWithOrWithoutADigestInstall) {
    // One package, served under each version body in turn.
    std::string zip = _tmp.path + "/v.zip";
    ASSERT_TRUE(writeZip(zip, {{"v.txt", "installed"}}));
    std::string package = readWholeFile(zip);
    struct Case {
        std::string body;
        std::string version;
    };
    // Without a digest line the body is kept whole as the version, even with a trailing "\r\n".
    // With one, only the digest line is taken out, as in "2.3\n".
    const Case cases[] = {
        {"2.0", "2.0"},
        {"2.1\n", "2.1\n"},
        {"2.2\r\n", "2.2\r\n"},
        {"2.3\nmd5:" + md5Hex(package) + "\n", "2.3\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.body);
        // The storage folder is wiped per case. Each case offers a different version, so the
        // version persisted by the case before never matches.
        std::filesystem::remove_all(_storage);
        _recorder.events.clear();
        _server.clearRequests();
        std::string body = c.body;
        _server.route("/version", [body](const TestHttpRequest&) { return TestHttpReply::text(200, "OK", body); });
        _server.file("/package.zip", package);
        make();
        ASSERT_TRUE(runUpdate());
        EXPECT_EQ(_recorder.events, std::vector<std::string>{"success"});
        EXPECT_EQ(_manager->getVersion(), c.version);
        EXPECT_EQ(readWholeFile(_storage + "v.txt"), "installed");
        EXPECT_EQ(_server.requestsFor("/package.zip").size(), 1u);
    }
    // A package saved by a run that was stopped before unpacking, without a digest to check it by.
    std::filesystem::remove_all(_storage);
    _recorder.events.clear();
    _server.clearRequests();
    // A version file with no digest, and a saved package with a matching downloaded-version key.
    // The package is unpacked as it is, with nothing to check it against and no request made.
    _server.route("/version", [](const TestHttpRequest&) { return TestHttpReply::text(200, "OK", "3.0"); });
    make();
    writeWholeFile(_storage + "kiln-update-temp-package.zip", package);
    UserDefault::getInstance()->setStringForKey(_manager->keyOfDownloadedVersion().c_str(), "3.0");
    ASSERT_TRUE(runUpdate());
    EXPECT_EQ(_recorder.events, std::vector<std::string>{"success"});
    EXPECT_TRUE(_server.requestsFor("/package.zip").empty());
    EXPECT_EQ(_manager->getVersion(), "3.0");
}

TEST_F(AssetsManagerTest, APackageThatCannotTakeItsPlaceChangesNothing) {
    struct Case {
        const char* name;
        std::vector<std::pair<std::string, std::string>> installed;
        std::vector<std::pair<std::string, std::string>> next;
    };
    // Each next package holds a file and a folder at the same path as the installed version: a
    // folder entry named like a file, or a file named like a folder. It also holds an other.txt
    // that would fit by itself.
    const Case cases[] = {
        {"a folder where a file is", {{"top.txt", "top v1"}, {"other.txt", "other v1"}},
         {{"other.txt", "other v2"}, {"top.txt/", ""}, {"top.txt/x", "x"}}},
        {"a file where a folder is", {{"dir/f.txt", "f v1"}, {"other.txt", "other v1"}},
         {{"other.txt", "other v2"}, {"dir", "now a file"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all(_storage);
        // The current version is cleared along with the folder, so version "1" counts as new for
        // every case.
        UserDefault::getInstance()->setStringForKey("current-version-code", "");
        _recorder.events.clear();
        offer("1", c.installed);
        make();
        ASSERT_TRUE(runUpdate());
        ASSERT_EQ(_recorder.events, std::vector<std::string>{"success"});

        _recorder.events.clear();
        offer("2", c.next);
        ASSERT_TRUE(runUpdate());
        // The clash fails the whole update with error 3. The version stays "1\n" (offer adds the
        // line break), and every installed file, other.txt included, keeps its version-1 content.
        EXPECT_EQ(_recorder.events, std::vector<std::string>{"error:3"});
        EXPECT_EQ(_manager->getVersion(), "1\n");
        for (const auto& entry : c.installed) {
            EXPECT_EQ(readWholeFile(_storage + entry.first), entry.second) << entry.first;
        }
        EXPECT_FALSE(fileExists(_storage + "top.txt/x"));
        EXPECT_FALSE(fileExists(_storage + ".kiln-package-staging"));
        // Neither the staging folder nor the switch record is left, and the downloaded-version key
        // is cleared, so the next start has nothing to resume.
        EXPECT_FALSE(fileExists(_storage + ".kiln-package-switch"));
        EXPECT_EQ(UserDefault::getInstance()->getStringForKey(_manager->keyOfDownloadedVersion().c_str()), "");

        // A package that fits installs.
        _recorder.events.clear();
        // A package without the clash installs over the untouched version 1.
        offer("3", {{"other.txt", "other v3"}});
        ASSERT_TRUE(runUpdate());
        EXPECT_EQ(_recorder.events, std::vector<std::string>{"success"});
        EXPECT_EQ(readWholeFile(_storage + "other.txt"), "other v3");
    }
}

TEST_F(AssetsManagerTest, APackageHoldingTheUpdatersOwnFilesIsRefused) {
    // Shaped like a switch record, so a copy that landed in the storage folder could be acted on
    // at the next start.
    const std::string switchRecord = "kiln-install 1\nnote 39\nend\n";
    struct Case {
        const char* name;
        std::vector<std::pair<std::string, std::string>> entries;
    };
    // Every case puts an entry at a name the updater uses for itself: its saved package, its
    // switch record, their partial files, its staging folder, and the switch record again behind a
    // leading "./".
    const Case cases[] = {
        {"its saved package", {{"x.txt", "x"}, {"kiln-update-temp-package.zip", "not the package"}}},
        {"its switch record", {{"x.txt", "x"}, {".kiln-package-switch", switchRecord}}},
        {"its partial package", {{"x.txt", "x"}, {"kiln-update-temp-package.zip.part", "p"}}},
        {"its partial switch record", {{"x.txt", "x"}, {".kiln-package-switch.part", switchRecord}}},
        {"its staging folder", {{"x.txt", "x"}, {".kiln-package-staging/y.txt", "y"}}},
        {"its switch record written with ./", {{"x.txt", "x"}, {"./.kiln-package-switch", switchRecord}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all(_storage);
        UserDefault::getInstance()->setStringForKey("current-version-code", "");
        _recorder.events.clear();
        offer("1", {{"a.txt", "a1"}});
        make();
        ASSERT_TRUE(runUpdate());
        ASSERT_EQ(_recorder.events, std::vector<std::string>{"success"});

        _recorder.events.clear();
        offer("2", c.entries);
        ASSERT_TRUE(runUpdate());
        // Failed as a package that cannot be unpacked, and nothing of it reached the storage folder.
        EXPECT_EQ(_recorder.events, std::vector<std::string>{"error:3"});
        EXPECT_EQ(_manager->getVersion(), "1\n");
        EXPECT_EQ(readWholeFile(_storage + "a.txt"), "a1");
        EXPECT_FALSE(fileExists(_storage + "x.txt"));
        // None of the updater's own names may exist after the refusal, whether written by the
        // package or left by the attempt.
        for (const char* gone : {".kiln-package-staging", ".kiln-package-switch", ".kiln-package-switch.part",
                                 "kiln-update-temp-package.zip", "kiln-update-temp-package.zip.part"}) {
            EXPECT_FALSE(fileExists(_storage + gone)) << gone;
        }
        EXPECT_EQ(UserDefault::getInstance()->getStringForKey(_manager->keyOfDownloadedVersion().c_str()), "");

        // The next start finds version 1 as it was; a package that fits installs.
        make();
        EXPECT_EQ(_manager->getVersion(), "1\n");
        EXPECT_EQ(readWholeFile(_storage + "a.txt"), "a1");
        _recorder.events.clear();
        offer("3", {{"a.txt", "a3"}});
        ASSERT_TRUE(runUpdate());
        EXPECT_EQ(_recorder.events, std::vector<std::string>{"success"});
        EXPECT_EQ(readWholeFile(_storage + "a.txt"), "a3");
    }
}

TEST_F(AssetsManagerTest, ASwitchRecordThatCannotBeReadIsFinishedUndoneOrFallsBackToTheShippedVersion) {
    const std::vector<std::pair<std::string, std::string>> next = {{"a.txt", "a2"}, {"b.txt", "b2"}, {"c/c.txt", "c2"}};
    // The record is used only to be cut short; its content is not read here.
    const std::string whole = "kiln-install 1\nnote 320a\nend\n";  // the record of a switch to "2\n"
    enum class Outcome { FINISHED, UNDONE, EMPTIED };
    struct Case {
        const char* name;
        std::string record;
        std::vector<std::string> moved;  // unpacked files already moved into place
        bool packageSaved;               // the package and its version are recorded
        bool oldOnlyFile;                // version 1 has a file that version 2 does not stage
        Outcome outcome;
    };
    // With the package saved and its version recorded, every damaged record is finished, whether
    // empty, cut short, garbage or renaming a missing file. Without the package, the switch is
    // undone only when nothing has moved and no extra file exists; otherwise the folder is
    // emptied.
    const Case cases[] = {
        {"empty", "", {}, true, false, Outcome::FINISHED},
        {"cut in the header", whole.substr(0, 5), {"a.txt"}, true, false, Outcome::FINISHED},
        {"cut before its end", whole.substr(0, whole.find("end")), {"a.txt", "c/c.txt"}, true, false,
         Outcome::FINISHED},
        {"garbage", std::string("\x00\x01zz\n", 5), {"c/c.txt"}, true, true, Outcome::FINISHED},
        {"renames a file that is not there", "kiln-install 1\nnote 320a\nrename 78 79\nend\n", {"a.txt"}, true,
         false, Outcome::FINISHED},
        // Without the package only the staged files tell what version 2 is.
        {"garbage, no saved package, nothing moved", "garbage", {}, false, false, Outcome::UNDONE},
        {"garbage, no saved package, a changed file moved", "garbage", {"a.txt"}, false, false, Outcome::EMPTIED},
        {"garbage, no saved package, a new file moved", "garbage", {"c/c.txt"}, false, false, Outcome::EMPTIED},
        {"garbage, no saved package, a file the staged version lacks", "garbage", {}, false, true,
         Outcome::EMPTIED},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all(_storage);
        UserDefault::getInstance()->setStringForKey("current-version-code", "");
        _recorder.events.clear();
        // Version 1 is installed by a real update, so its persisted version is "1\n".
        offer("1", {{"a.txt", "a1"}, {"b.txt", "b1"}});
        make();
        ASSERT_TRUE(runUpdate());
        ASSERT_EQ(_recorder.events, std::vector<std::string>{"success"});
        // old.txt is written after the install, so it sits in the storage folder but belongs to
        // neither package.
        if (c.oldOnlyFile) {
            writeWholeFile(_storage + "old.txt", "old1");
        }

        // A switch to version 2 as a killed run leaves it: unpacked whole,
        // partly moved into place, the record damaged.
        std::string package = offer("2", next);
        const std::string staging = _storage + ".kiln-package-staging/";
        for (const auto& entry : next) {
            writeWholeFile(staging + entry.first, entry.second);
        }
        for (const std::string& path : c.moved) {
            std::filesystem::create_directories(std::filesystem::path(_storage + path).parent_path());
            // A rename, as a switch partway through would leave it: the moved files are in place
            // and gone from staging.
            std::filesystem::rename(staging + path, _storage + path);
        }
        if (c.packageSaved) {
            writeWholeFile(_storage + "kiln-update-temp-package.zip", package);
            // "2\n" matches the version the updater would have recorded for this body.
            UserDefault::getInstance()->setStringForKey(_manager->keyOfDownloadedVersion().c_str(), "2\n");
        }
        writeWholeFile(_storage + ".kiln-package-switch", c.record);

        // The log is captured before make(), because recovery runs while the updater is built and
        // its lines are checked below.
        LogCapture log;
        make();
        switch (c.outcome) {
        case Outcome::FINISHED:
            EXPECT_EQ(_manager->getVersion(), "2\n");
            for (const auto& entry : next) {
                EXPECT_EQ(readWholeFile(_storage + entry.first), entry.second) << entry.first;
            }
            EXPECT_TRUE(log.contains("finished the switch to version 2"));
            break;
        case Outcome::UNDONE:
            EXPECT_EQ(_manager->getVersion(), "1\n");
            EXPECT_EQ(readWholeFile(_storage + "a.txt"), "a1");
            EXPECT_EQ(readWholeFile(_storage + "b.txt"), "b1");
            EXPECT_FALSE(fileExists(_storage + "c"));
            EXPECT_TRUE(log.contains("undid the switch"));
            break;
        case Outcome::EMPTIED:
            // Which files are version 2's cannot be told: none of either
            // version stays, nor the version they were installed as, and no
            // undo is claimed.
            EXPECT_EQ(_manager->getVersion(), "");
            EXPECT_TRUE(std::filesystem::is_directory(_storage));
            EXPECT_TRUE(std::filesystem::is_empty(_storage));
            EXPECT_TRUE(log.contains("emptied the storage folder and forgot version 1"));
            EXPECT_FALSE(log.contains("undid the switch"));
            break;
        }
        // Whatever the outcome, the downloaded-version key is cleared and no bookkeeping file is
        // left.
        EXPECT_EQ(UserDefault::getInstance()->getStringForKey(_manager->keyOfDownloadedVersion().c_str()), "");
        for (const char* gone :
             {".kiln-package-staging", ".kiln-package-switch", ".kiln-package-switch.part", "kiln-update-temp-package.zip"}) {
            EXPECT_FALSE(fileExists(_storage + gone)) << gone;
        }

        // Whatever it came to, the next update installs a whole version.
        _recorder.events.clear();
        // After finishing, undoing or emptying, a normal update to version 3 still succeeds.
        offer("3", {{"a.txt", "a3"}});
        ASSERT_TRUE(runUpdate());
        EXPECT_EQ(_recorder.events, std::vector<std::string>{"success"});
        EXPECT_EQ(_manager->getVersion(), "3\n");
        EXPECT_EQ(readWholeFile(_storage + "a.txt"), "a3");
    }
}

// A storage folder whose files cannot be removed (its folders read-only, as on
// a remounted disk) under a switch record that cannot be followed: what the
// updater logs is what it did, and the game reads no mix of two versions.
// When the folder's parent can be written, the folder is set aside whole and
// an empty one takes its place (a later start removes what was set aside);
// otherwise the folder stays out of the search paths and takes no update.
// Each case runs in a child process that, under root (which folder modes do
// not stop), gives up root for an unprivileged user first.
TEST_F(AssetsManagerTest, AStorageFolderThatCannotBeEmptiedIsSetAsideOrLeftOut) {
    // The threadsafe style runs the statement in a freshly started copy of the test binary. That
    // matters here because the parent already has server threads running.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    for (bool parentWritable : {true, false}) {
        SCOPED_TRACE(parentWritable ? "its parent can be written" : "its parent is read-only too");
        // Expectations inside the child do not reach the parent, so failures are collected in
        // `wrong`. The exit code alone decides the result, and "" matches any stderr.
        EXPECT_EXIT(
            {
                if (::geteuid() == 0) {
                    std::error_code ignored;
                    // The error_code overloads keep an entry that cannot be read from throwing and
                    // ending the walk.
                    for (auto it = std::filesystem::recursive_directory_iterator(_tmp.path, ignored);
                         it != std::filesystem::recursive_directory_iterator(); it.increment(ignored)) {
                        (void)::lchown(it->path().c_str(), 65534, 65534);
                    }
                    (void)::chown(_tmp.path.c_str(), 65534, 65534);
                    // The group goes first: after setuid has dropped root, setgid would no longer
                    // be allowed.
                    if (::setgid(65534) != 0 || ::setuid(65534) != 0) {
                        std::_Exit(2);
                    }
                }
                std::vector<std::string> wrong;
                auto expect = [&](bool ok, const char* what) {
                    if (!ok) {
                        wrong.push_back(what);
                    }
                };
                // Version 1 installed; a garbage record; the new a.txt moved in, c.txt still staged.
                UserDefault::getInstance()->setStringForKey("current-version-code", "1\n");
                writeWholeFile(_storage + "a.txt", "a2");
                writeWholeFile(_storage + "b.txt", "b1");
                writeWholeFile(_storage + ".kiln-package-staging/c/c.txt", "c2");
                writeWholeFile(_storage + ".kiln-package-switch", "garbage");
                const std::string parent = _tmp.path + "/storage-parent/";
                std::filesystem::create_directories(parent);
                std::filesystem::rename(_storage, parent + "storage");
                _storage = parent + "storage/";
                const auto readOnly = std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec;
                for (auto& entry : std::filesystem::recursive_directory_iterator(_storage)) {
                    if (entry.is_directory()) {
                        std::filesystem::permissions(entry.path(), readOnly);
                    }
                }
                std::filesystem::permissions(_storage, readOnly);
                if (!parentWritable) {
                    std::filesystem::permissions(parent, readOnly);
                }
                FileUtils::getInstance()->setSearchPaths({_storage});

                LogCapture log;
                make();
                expect(_manager->getVersion().empty(), "version 1 is not forgotten");
                expect(!log.contains("emptied the storage folder"), "logs an emptied folder");
                const bool mixed = fileExists(_storage + "a.txt") || fileExists(_storage + "b.txt");
                const std::string aside = parent + "storage.kiln-set-aside-1";
                if (parentWritable) {
                    // With a writable parent the folder is set aside whole, the new storage folder
                    // is empty, and version 1's b.txt is found in the set-aside copy.
                    expect(!mixed && std::filesystem::is_empty(_storage), "the storage folder is not empty");
                    expect(readWholeFile(aside + "/b.txt") == "b1", "nothing set aside");
                    expect(log.contains("set aside as " + aside), "the setting aside is not told");
                    // Once it can be, what was set aside goes at the next start.
                    std::error_code ignored;
                    // Write permission is given back to the set-aside copy and everything in it,
                    // so the next make() can remove it.
                    std::filesystem::permissions(aside, std::filesystem::perms::owner_all, ignored);
                    for (auto it = std::filesystem::recursive_directory_iterator(aside, ignored);
                         it != std::filesystem::recursive_directory_iterator(); it.increment(ignored)) {
                        std::filesystem::permissions(it->path(), std::filesystem::perms::owner_all, ignored);
                    }
                    make();
                    expect(!fileExists(aside), "what was set aside stays");
                } else {
                    // With a read-only parent the folder is left out of the search paths, and an
                    // update then ends in error 0 instead of installing into it.
                    expect(countInSearchPaths(_storage) == 0, "the mixed folder is searched");
                    expect(log.contains("cannot be emptied"), "the folder left as it is is not told");
                    _recorder.events.clear();
                    _manager->update();
                    expect(pumpUntil([&] { return _recorder.ended() && !_manager->isDownloading(); }),
                           "the update does not end");
                    expect(_recorder.events == std::vector<std::string>{"error:0"}, "an update goes into it");
                    // The parent is made writable again, so the temp tree can be removed once the
                    // child has exited.
                    std::filesystem::permissions(parent, std::filesystem::perms::owner_all);
                }
                for (const std::string& w : wrong) {
                    // Failures go to stderr, so they appear in the test output when the exit code
                    // is 1.
                    std::fprintf(stderr, "%s\n", w.c_str());
                }
                KILN_SAFE_RELEASE_NULL(_manager);
                std::_Exit(wrong.empty() ? 0 : 1);
            },
            ::testing::ExitedWithCode(0), "");
    }
}

// Two updaters of one storage folder, started together: one installs the
// new version, the other leaves the folder alone and says so (the package
// file cannot be had), rather than failing on the package file the first
// one renamed with a network error and an empty reason.
TEST_F(AssetsManagerTest, TwoUpdatersOfOneStorageFolderTakeTurns) {
    std::string package = offer("2", {{"a.txt", "a2"}, {"b.txt", "b2"}});
    // Eighths 30 ms apart keep both downloads running at the same time.
    offerInEighths(package, 30);
    make();
    Recorder second;
    std::string packageUrl = _server.url("/package.zip");
    std::string versionUrl = _server.url("/version");
    // Made with new and owned by this test, which releases it at the end.
    auto* other = new AssetsManager(packageUrl.c_str(), versionUrl.c_str(), _storage.c_str());
    other->setDelegate(&second);
    LogCapture log;
    _manager->update();
    other->update();
    ASSERT_TRUE(pumpUntil([&] {
        return _recorder.ended() && second.ended() && !_manager->isDownloading() && !other->isDownloading();
    }));
    // Sorted, so the check does not depend on which updater finished first.
    std::vector<std::string> both = {_recorder.events.back(), second.events.back()};
    std::sort(both.begin(), both.end());
    // The loser ends with error 0, and the log blames another updater rather than a failed
    // download.
    EXPECT_EQ(both, (std::vector<std::string>{"error:0", "success"}));
    EXPECT_TRUE(log.contains("is being updated by another updater"));
    EXPECT_FALSE(log.contains("cannot download"));
    EXPECT_EQ(readWholeFile(_storage + "a.txt"), "a2");
    EXPECT_EQ(readWholeFile(_storage + "b.txt"), "b2");
    EXPECT_EQ(_manager->getVersion(), "2\n");

    // Its turn now: there is nothing left to do.
    Recorder& late = _recorder.events.back() == "success" ? second : _recorder;
    AssetsManager* lateOne = &late == &second ? other : _manager;
    late.events.clear();
    lateOne->update();
    ASSERT_TRUE(pumpUntil([&] { return late.ended() && !lateOne->isDownloading(); }));
    EXPECT_EQ(late.events, std::vector<std::string>{"error:2"});
    other->release();
}

// Runs in a child process that the kill tests start: one package update into
// KILN_KILL_STORAGE, which stops for good when it reaches the step
// KILN_KILL_STEP (after writing the file KILN_KILL_MARKER).
TEST(AssetsManagerKillChild, UpdatesUntilKilled) {
    // Skipped unless the environment set up by the kill test asks for a halting step.
    if (!haltAtTheKillStep()) {
        GTEST_SKIP() << "run by the kill tests in a process of its own";
    }
    DirectorTestEnv env(false);
    // The writable path and settings file come from the parent, so the child reads and writes the
    // same settings the parent checks.
    FileUtils::getInstance()->setWritablePath(envText("KILN_KILL_WRITABLE").c_str());
    UserDefault::setXMLFilePath(envText("KILN_KILL_DEFAULTS"));
    auto* manager = new AssetsManager(envText("KILN_KILL_PACKAGE").c_str(), envText("KILN_KILL_VERSION").c_str(),
                                      envText("KILN_KILL_STORAGE").c_str());
    // No delegate is set. stepUntilKilled keeps the loop running until the parent kills the
    // process.
    manager->update();
    stepUntilKilled(env);
}

TEST_F(AssetsManagerTest, AKilledUpdateLeavesTheInstalledVersionAndTheNextStartFinishesIt) {
    std::string big;
    // A run of varied numbers compresses far less than one repeated byte, so the package stays big
    // enough for a download to be caught partway.
    for (int i = 0; big.size() < 200000; ++i) {
        big += std::to_string(i * 7919 % 10007) + ",";
    }
    const std::vector<std::pair<std::string, std::string>> installed = {{"a.txt", "a1"}, {"b.txt", "b1"}};
    const std::vector<std::pair<std::string, std::string>> next = {
        {"a.txt", "a2"}, {"b.txt", "b2"}, {"c/c.txt", "c2"}, {"big.bin", big}};
    struct Case {
        const char* name;
        std::string step;  // "": killed while the package arrives
        bool switchRecorded;
    };
    // With an empty step the child is killed once at least 16384 bytes of the partial file exist.
    // Otherwise it halts at the named step after writing the marker.
    const Case cases[] = {
        {"mid-download", "", false},
        {"mid-unzip", "unpack-entry", false},
        {"mid-switch", "install-move", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all(_storage);
        std::filesystem::remove(_tmp.path + "/killed");
        UserDefault::getInstance()->setStringForKey("current-version-code", "");
        _recorder.events.clear();
        offer("1", installed);
        make();
        ASSERT_TRUE(runUpdate());
        ASSERT_EQ(_recorder.events, std::vector<std::string>{"success"});
        // Flushed, so the child, which reads the same settings file, sees version 1 as installed.
        UserDefault::getInstance()->flush();

        std::string package = offer("2", next);
        if (c.step.empty()) {
            // 4096 bytes every 40 ms slows the transfer enough to kill the child partway through.
            _server.route("/package.zip", [package](const TestHttpRequest& r) {
                TestHttpReply reply = TestHttpReply::file(r, package);
                reply.trickleBytes = 4096;
                reply.trickleDelayMs = 40;
                return reply;
            });
        }
        _server.clearRequests();
        std::string defaults = _tmp.path + "/cache/UserDefault.xml";
        std::string store = _tmp.path + "/writable/UserDefaults.plist";
        // The child's settings say the package of version 2 arrived whole.
        auto recordedWhole = [&] {
            std::string text = readWholeFile(store);
            size_t key = text.find(_manager->keyOfDownloadedVersion() + "<");
            return key != std::string::npos && text.find("<string>2", key) == text.find("<string>", key);
        };
        ChildTestProcess child("AssetsManagerKillChild.UpdatesUntilKilled",
                               {"KILN_KILL_STEP=" + (c.step.empty() ? std::string("none") : c.step),
                                "KILN_KILL_MARKER=" + _tmp.path + "/killed", "KILN_KILL_STORAGE=" + _storage,
                                "KILN_KILL_PACKAGE=" + _server.url("/package.zip"),
                                "KILN_KILL_VERSION=" + _server.url("/version"),
                                "KILN_KILL_WRITABLE=" + _tmp.path + "/writable/", "KILN_KILL_DEFAULTS=" + defaults});
        ASSERT_TRUE(child.started());
        std::string partial = _storage + "kiln-update-temp-package.zip.part";
        ASSERT_TRUE(waitUntil([&] {
            if (c.step.empty()) {
                std::error_code ignored;
                uintmax_t size = std::filesystem::file_size(partial, ignored);
                return !ignored && size >= 16384;
            }
            // The child recorded the whole package before it unpacks.
            return fileExists(_tmp.path + "/killed") && recordedWhole();
        })) << readWholeFile(store);
        // The child must still be running when it is killed: it halts at the step instead of
        // exiting, so the kill is what ends it.
        ASSERT_TRUE(child.running());
        child.kill();

        // Before a switch is recorded, a kill leaves version 1's files in place and nothing of
        // version 2 in the folder.
        if (!c.switchRecorded) {
            for (const auto& entry : installed) {
                EXPECT_EQ(readWholeFile(_storage + entry.first), entry.second) << entry.first;
            }
            EXPECT_FALSE(fileExists(_storage + "big.bin"));
        }

        // The game starts again.
        UserDefault::destroyInstance();
        _recorder.events.clear();
        _server.clearRequests();
        // Offering version 2 again replaces the trickling route with one that sends the package
        // whole.
        offer("2", next);
        make();
        // A recorded switch is completed while the updater is built, with no update() call.
        // Otherwise an update installs version 2: fetching the package once after a mid-download
        // kill, and not at all after a mid-unzip kill.
        if (c.switchRecorded) {
            // The recorded switch is completed as the updater starts.
            EXPECT_EQ(_manager->getVersion(), "2\n");
            EXPECT_FALSE(_manager->checkUpdate());
        } else {
            EXPECT_EQ(_manager->getVersion(), "1\n");
            ASSERT_TRUE(runUpdate());
            EXPECT_EQ(_recorder.events, std::vector<std::string>{"success"});
            // A package recorded whole is not fetched again.
            EXPECT_EQ(_server.requestsFor("/package.zip").size(), c.step.empty() ? 1u : 0u);
        }
        EXPECT_EQ(_manager->getVersion(), "2\n");
        for (const auto& entry : next) {
            EXPECT_EQ(readWholeFile(_storage + entry.first), entry.second) << entry.first;
        }
        // Whichever way version 2 arrived, none of the updater's bookkeeping files remain.
        for (const char* gone : {".kiln-package-staging", ".kiln-package-switch", "kiln-update-temp-package.zip",
                                 "kiln-update-temp-package.zip.part"}) {
            EXPECT_FALSE(fileExists(_storage + gone)) << gone;
        }
    }
}

} // namespace
} // namespace kiln::test
