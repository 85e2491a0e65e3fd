/*
 * Tests the asset updater end to end against a local HTTP server. The game ships a manifest in an
 * app folder, and the server offers a version file, a remote manifest and asset files, which the
 * updater fetches, checks and installs into a storage folder. The fixture writes manifests with
 * json() and serves them with serve(). makeManager() builds a fresh updater whose events go into
 * _heard and, if set, to _onEvent, and tests pump the loop until a given event code arrives. The
 * cases cover staged installs, retries, resumed downloads, md5 checks, escaping paths and
 * archives, malformed manifests, interrupted switches and a child process killed at set steps.
 */
#include <algorithm>
#include <cctype>
#include <map>
#include <string>
#include <vector>

#include "NetworkTestSupport.h"
#include "director/Director.h"
#include "scene/EventDispatcher.h"
#include "network/AssetPaths.h"
#include "network/AssetsManagerEx.h"
#include "network/EventListenerAssetsManagerEx.h"
#include "network/StagedInstall.h"
#include "platform/FileUtils.h"
#include "support/LogCapture.h"
#include "support/TestHttpServer.h"

namespace kiln::test {
namespace {

using extension::AssetsManagerEx;
using extension::EventAssetsManagerEx;
using extension::EventListenerAssetsManagerEx;
using Code = EventAssetsManagerEx::EventCode;
using State = AssetsManagerEx::State;

// One asset as the manifest names it and the server serves it; compressed marks an archive that is
// unpacked on install.
struct SiteAsset {
    std::string path;
    std::string content;
    bool compressed = false;
    std::string md5 = "auto";  // "auto": the digest of the content
};
using Assets = std::map<std::string, SiteAsset>;

// The fields of one event, copied in the callback so they can be checked after the event is gone.
struct Heard {
    Code code;
    std::string assetId;
    std::string message;
    float percent;
    float percentByFile;
};

class AssetsManagerExTest : public NetworkTest {
protected:
    void SetUp() override {
        NetworkTest::SetUp();
        // The server must run before any manifest is written, since json() embeds its URLs.
        ASSERT_TRUE(_server.start());
        _app = _tmp.path + "/app/";
        _storage = _tmp.path + "/storage/";
        // A finished update changes the global search paths, so they are saved here and restored
        // in TearDown.
        _savedPaths = FileUtils::getInstance()->getSearchPaths();
    }
    void TearDown() override {
        // The updater is released before the base class tears down.
        KILN_SAFE_RELEASE_NULL(_manager);
        NetworkTest::TearDown();
        _server.stop();
        FileUtils::getInstance()->setSearchPaths(_savedPaths);
    }

    std::string json(const std::string& version, const Assets& assets, bool urls,
                     const std::vector<std::string>& searchPaths = {}) {
        // The manifest text is built by hand. packageUrl always points at /assets on the test
        // server, and the two remote URLs are added only when `urls` is true.
        std::string text = "{\n\"version\": \"" + version + "\",\n\"packageUrl\": \"" + _server.url("/assets") + "\",\n";
        if (urls) {
            text += "\"remoteManifestUrl\": \"" + _server.url("/project.manifest") + "\",\n";
            text += "\"remoteVersionUrl\": \"" + _server.url("/version.manifest") + "\",\n";
        }
        text += "\"searchPaths\": [";
        for (size_t i = 0; i < searchPaths.size(); ++i) {
            text += (i ? ", \"" : "\"") + searchPaths[i] + "\"";
        }
        text += "],\n\"assets\": {";
        bool first = true;
        for (const auto& entry : assets) {
            const SiteAsset& a = entry.second;
            std::string md5 = a.md5 == "auto" ? md5Hex(a.content) : a.md5;
            // One object per asset keyed by its id, with `compressed` written only when set. An
            // empty md5 gives an empty digest string.
            text += std::string(first ? "" : ",") + "\n  \"" + entry.first + "\": {\"path\": \"" + a.path +
                    "\", \"md5\": \"" + md5 + "\"" + (a.compressed ? ", \"compressed\": true" : "") + "}";
            first = false;
        }
        return text + "\n}\n}\n";
    }

    // The game ships `version` with `assets` (their files are not looked at).
    void ship(const std::string& version, const Assets& assets, bool urls = true) {
        // The shipped manifest lives in the app folder as project.manifest; no asset files are
        // written there.
        writeWholeFile(_app + "project.manifest", json(version, assets, urls));
    }

    // The server offers `version` with `assets` and their files.
    void serve(const std::string& version, const Assets& assets, const std::vector<std::string>& searchPaths = {}) {
        // The version file carries only the version string.
        _server.route("/version.manifest", [version](const TestHttpRequest&) {
            return TestHttpReply::text(200, "OK", "{\"version\": \"" + version + "\"}");
        });
        std::string manifest = json(version, assets, true, searchPaths);
        // Served through TestHttpReply::file with the request, so requests with a Range header are
        // answered from the same body.
        _server.route("/project.manifest",
                      [manifest](const TestHttpRequest& r) { return TestHttpReply::file(r, manifest); });
        for (const auto& entry : assets) {
            // Each asset is served under /assets/ by its path, which matches packageUrl.
            _server.file("/assets/" + entry.second.path, entry.second.content);
        }
    }

    AssetsManagerEx* makeManager() {
        // A new updater may take the address, and so the event name, of the old one.
        if (_listener) {
            // The old listener is removed before the old updater is freed, so it never hears a new
            // updater that gets the same event name.
            Director::getInstance()->getEventDispatcher()->removeEventListener(_listener);
            _listener = nullptr;
        }
        KILN_SAFE_RELEASE_NULL(_manager);
        _manager = AssetsManagerEx::create(_app + "project.manifest", _storage);
        // The retain keeps the updater past the autorelease pool. KILN_SAFE_RELEASE_NULL balances
        // it here on the next call and in TearDown.
        _manager->retain();
        auto* listener = EventListenerAssetsManagerEx::create(_manager, [this](EventAssetsManagerEx* e) {
            _heard.push_back({e->getEventCode(), e->getAssetId(), e->getMessage(), e->getPercent(),
                              e->getPercentByFile()});
            if (_onEvent) {
                _onEvent(e);
            }
        });
        // A fixed-priority listener hears events without being attached to a node.
        Director::getInstance()->getEventDispatcher()->addEventListenerWithFixedPriority(listener, 1);
        _listener = listener;
        return _manager;
    }

    bool heard(Code code) const {
        for (const Heard& h : _heard) {
            if (h.code == code) {
                return true;
            }
        }
        return false;
    }
    bool waitFor(Code code) {
        // Pumps the loop until an event with that code has been recorded; returns false if
        // pumpUntil gives up.
        return pumpUntil([&] { return heard(code); });
    }
    // The event codes heard, without progress reports.
    std::vector<Code> codes() const {
        std::vector<Code> found;
        for (const Heard& h : _heard) {
            if (h.code != Code::UPDATE_PROGRESSION) {
                found.push_back(h.code);
            }
        }
        return found;
    }
    std::vector<std::string> idsOf(Code code) const {
        std::vector<std::string> found;
        for (const Heard& h : _heard) {
            if (h.code == code) {
                found.push_back(h.assetId);
            }
        }
        // Sorted, so comparisons do not depend on the order in which assets complete.
        std::sort(found.begin(), found.end());
        return found;
    }
    // Reads a file from the storage folder, the folder the installed version lives in.
    std::string live(const std::string& path) const { return readWholeFile(_storage + path); }

    TestHttpServer _server;
    std::string _app;
    std::string _storage;
    std::vector<std::string> _savedPaths;
    AssetsManagerEx* _manager = nullptr;
    EventListenerAssetsManagerEx* _listener = nullptr;
    std::vector<Heard> _heard;
    std::function<void(EventAssetsManagerEx*)> _onEvent;
};

// Writes a zip to a scratch file, reads its bytes back and deletes the file, so an archive can be
// served as an asset's content.
std::string zipOf(const std::vector<std::pair<std::string, std::string>>& entries, const std::string& folder) {
    std::string path = folder + "/made.zip";
    EXPECT_TRUE(writeZip(path, entries));
    std::string bytes = readWholeFile(path);
    std::filesystem::remove(path);
    return bytes;
}

TEST_F(AssetsManagerExTest, AFullUpdateSwitchesTheStorageFolderOnlyAtTheEnd) {
    Assets shipped = {
        {"src/main.lua", {"src/main.lua", "print('v1')"}},
        {"same.txt", {"same.txt", "same"}},
        {"old.txt", {"old.txt", "going away"}},
    };
    std::string pack = zipOf({{"pack/a.txt", "packed a"}, {"pack/sub/b.txt", "packed b"}}, _tmp.path);
    Assets remote = {
        {"src/main.lua", {"src/main.lua", "print('v2')"}},
        {"same.txt", {"same.txt", "same"}},
        {"res/new.png", {"res/new.png", std::string("\x89PNG\0\1", 6)}},
        {"pack.zip", {"pack.zip", pack, true}},
    };
    ship("1.0", shipped);
    // Against what was shipped, the remote changes main.lua, keeps same.txt, drops old.txt, adds a
    // binary file and a compressed pack, and adds the search path res.
    serve("1.1", remote, {"res"});
    // A file of the old version in the storage folder, which the update removes.
    writeWholeFile(_storage + "old.txt", "going away");

    makeManager();
    std::vector<std::string> liveAtEachAsset;
    // At each ASSET_UPDATED, records what the live folder holds for main.lua.
    _onEvent = [&](EventAssetsManagerEx* e) {
        if (e->getEventCode() == Code::ASSET_UPDATED) {
            liveAtEachAsset.push_back(fileExists(_storage + "src/main.lua") ? live("src/main.lua") : "absent");
        }
    };
    _manager->update();
    ASSERT_TRUE(waitFor(Code::UPDATE_FINISHED));
    EXPECT_EQ(_manager->getState(), State::UP_TO_DATE);
    // NEW_VERSION_FOUND twice, then one ASSET_UPDATED for each changed or new asset. same.txt,
    // unchanged since the shipped manifest, is not downloaded.
    EXPECT_EQ(codes(), (std::vector<Code>{Code::NEW_VERSION_FOUND, Code::NEW_VERSION_FOUND, Code::ASSET_UPDATED,
                                          Code::ASSET_UPDATED, Code::ASSET_UPDATED, Code::UPDATE_FINISHED}));
    EXPECT_EQ(idsOf(Code::ASSET_UPDATED), (std::vector<std::string>{"pack.zip", "res/new.png", "src/main.lua"}));
    // Nothing reached the live folder before the whole update was checked.
    EXPECT_EQ(liveAtEachAsset, std::vector<std::string>(3, "absent"));

    EXPECT_EQ(live("src/main.lua"), "print('v2')");
    EXPECT_EQ(live("res/new.png"), std::string("\x89PNG\0\1", 6));
    EXPECT_EQ(live("pack/a.txt"), "packed a");
    EXPECT_EQ(live("pack/sub/b.txt"), "packed b");
    // The unchanged same.txt is not copied in. The archive, the temp manifest and the staging
    // folder are gone once the switch is done.
    for (const char* gone : {"old.txt", "pack.zip", "project.manifest.temp", ".kiln-staging", "same.txt"}) {
        EXPECT_FALSE(fileExists(_storage + gone)) << gone;
    }
    EXPECT_TRUE(fileExists(_storage + "project.manifest"));
    EXPECT_EQ(_manager->getLocalManifest()->getVersion(), "1.1");
    // The remote manifest is no longer loaded once the update has finished.
    EXPECT_FALSE(_manager->getRemoteManifest()->isLoaded());
    std::vector<std::string> paths = FileUtils::getInstance()->getSearchPaths();
    ASSERT_GE(paths.size(), 2u);
    // The manifest's search path res comes first, then the storage folder itself.
    EXPECT_EQ(paths[0], _storage + "res/");
    EXPECT_EQ(paths[1], _storage);

    // Progress: the manifest's share received, then the files' share, up to 100.
    float lastByFile = 0;
    for (const Heard& h : _heard) {
        if (h.code != Code::UPDATE_PROGRESSION) {
            continue;
        }
        EXPECT_GE(h.percent, 0.0f);
        EXPECT_LE(h.percent, 100.0f);
        EXPECT_GE(h.percentByFile, lastByFile);
        lastByFile = h.percentByFile;
        // "@manifest" is the asset id used for progress on the manifest's own download.
        if (h.assetId == "@manifest") {
            EXPECT_GT(h.percent, 0.0f);
        }
    }
    // The by-file percentage never goes down and ends at exactly 100.
    EXPECT_FLOAT_EQ(lastByFile, 100.0f);

    // A later run finds the cached manifest and is up to date.
    _heard.clear();
    // A new updater reads the manifest cached in storage, which now says 1.1, and finds nothing
    // newer.
    makeManager()->checkUpdate();
    ASSERT_TRUE(waitFor(Code::ALREADY_UP_TO_DATE));
    EXPECT_EQ(_manager->getLocalManifest()->getVersion(), "1.1");
}

TEST_F(AssetsManagerExTest, ChecksFindNewVersionsOrNone) {
    Assets assets = {{"a.txt", {"a.txt", "a"}}};
    struct Case {
        const char* name;
        std::string remoteVersion;
        bool versionFile;
        Code expected;
        State state;
    };
    const Case cases[] = {
        {"same version", "1.0", true, Code::ALREADY_UP_TO_DATE, State::UP_TO_DATE},
        {"new version", "1.2", true, Code::NEW_VERSION_FOUND, State::NEED_UPDATE},
        {"no version file: the manifest tells", "1.0", false, Code::ALREADY_UP_TO_DATE, State::UP_TO_DATE},
        {"no version file, new manifest", "2.0", false, Code::NEW_VERSION_FOUND, State::NEED_UPDATE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        _heard.clear();
        _server.clearRequests();
        ship("1.0", assets);
        serve(c.remoteVersion, assets);
        // With the version file answering 404, the check must fall back to the full manifest.
        if (!c.versionFile) {
            _server.route("/version.manifest",
                          [](const TestHttpRequest&) { return TestHttpReply::text(404, "Not Found", "no"); });
        }
        makeManager()->checkUpdate();
        ASSERT_TRUE(waitFor(c.expected));
        EXPECT_EQ(_manager->getState(), c.state);
        // With a version file, the check never fetches the full manifest, even when the version is
        // new; without one, it has to.
        EXPECT_EQ(_server.requestsFor("/project.manifest").empty(), c.versionFile);
        // A check never downloads assets.
        EXPECT_TRUE(_server.requestsFor("/assets/a.txt").empty());
        // Asking again answers from the state.
        _heard.clear();
        // A second check on the same updater reports the same single code from its state.
        _manager->checkUpdate();
        EXPECT_EQ(codes(), std::vector<Code>{c.expected});
    }
}

TEST_F(AssetsManagerExTest, FailedAssetsAreKeptOutOfTheLiveFolderAndRetried) {
    Assets shipped = {{"a.txt", {"a.txt", "a1"}}};
    Assets remote = {
        {"a.txt", {"a.txt", "a2"}},
        {"b.txt", {"b.txt", "b2"}},
        {"c.txt", {"c.txt", "c2"}},
    };
    ship("1.0", shipped);
    serve("2.0", remote);
    // Only c.txt fails, with a 404; a.txt and b.txt are served normally.
    _server.route("/assets/c.txt", [](const TestHttpRequest&) { return TestHttpReply::text(404, "Not Found", ""); });
    makeManager()->update();
    ASSERT_TRUE(waitFor(Code::UPDATE_FAILED));
    EXPECT_EQ(_manager->getState(), State::FAIL_TO_UPDATE);
    std::vector<Code> heard = codes();
    // Two NEW_VERSION_FOUND, two ASSET_UPDATED, one ERROR_UPDATING and one UPDATE_FAILED make six.
    ASSERT_EQ(heard.size(), 6u);
    EXPECT_EQ(heard.back(), Code::UPDATE_FAILED);
    EXPECT_EQ(idsOf(Code::ASSET_UPDATED), (std::vector<std::string>{"a.txt", "b.txt"}));
    EXPECT_EQ(idsOf(Code::ERROR_UPDATING), std::vector<std::string>{"c.txt"});
    // a.txt and b.txt arrived but stay out of the live folder, because the batch as a whole did
    // not succeed.
    EXPECT_FALSE(fileExists(_storage + "a.txt"));
    EXPECT_FALSE(fileExists(_storage + "b.txt"));
    // The record of the unfinished update.
    auto* record = new extension::Manifest(_storage + "project.manifest.temp");
    ASSERT_TRUE(record->isLoaded());
    EXPECT_EQ(record->getAssets().at("a.txt").downloadState, extension::Manifest::DownloadState::SUCCESSED);
    EXPECT_EQ(record->getAssets().at("b.txt").downloadState, extension::Manifest::DownloadState::SUCCESSED);
    EXPECT_NE(record->getAssets().at("c.txt").downloadState, extension::Manifest::DownloadState::SUCCESSED);
    record->release();

    _heard.clear();
    _server.clearRequests();
    _server.file("/assets/c.txt", "c2");
    // The retry uses that record: only c.txt is downloaded again, and then all three files go live
    // together.
    _manager->downloadFailedAssets();
    ASSERT_TRUE(waitFor(Code::UPDATE_FINISHED));
    EXPECT_EQ(codes(), (std::vector<Code>{Code::ASSET_UPDATED, Code::UPDATE_FINISHED}));
    EXPECT_EQ(_server.requests().size(), 2u);  // the probe and c.txt
    EXPECT_EQ(live("a.txt"), "a2");
    EXPECT_EQ(live("b.txt"), "b2");
    EXPECT_EQ(live("c.txt"), "c2");
}

TEST_F(AssetsManagerExTest, DigestsAreCheckedWhereTheManifestGivesThem) {
    struct Case {
        const char* name;
        SiteAsset asset;
        bool accepted;
    };
    // The digest of "checked" in upper case, to show the comparison ignores case.
    std::string upper = md5Hex("checked");
    std::transform(upper.begin(), upper.end(), upper.begin(), [](char c) { return static_cast<char>(toupper(c)); });
    const Case cases[] = {
        {"wrong digest", {"it.txt", "tampered", false, md5Hex("genuine")}, false},
        {"no digest: taken as it comes", {"it.txt", "anything", false, ""}, true},
        {"digest in capitals", {"it.txt", "checked", false, upper}, true},
        {"archive without a digest", {"it.zip", zipOf({{"in/it.txt", "unpacked"}}, _tmp.path), true, ""}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from an empty storage folder.
        std::filesystem::remove_all(_storage);
        _heard.clear();
        ship("1.0", {});
        // good.txt always passes its check, so when "it" fails, good.txt must be kept out as well.
        serve("2.0", {{"good.txt", {"good.txt", "good"}}, {"it", c.asset}});
        makeManager()->update();
        ASSERT_TRUE(pumpUntil([&] { return heard(Code::UPDATE_FAILED) || heard(Code::UPDATE_FINISHED); }));
        if (c.accepted) {
            EXPECT_EQ(codes(), (std::vector<Code>{Code::NEW_VERSION_FOUND, Code::NEW_VERSION_FOUND,
                                                  Code::ASSET_UPDATED, Code::ASSET_UPDATED, Code::UPDATE_FINISHED}));
            EXPECT_EQ(live("good.txt"), "good");
            // An archive is unpacked into place, and the archive itself does not go live.
            EXPECT_EQ(c.asset.compressed ? live("in/it.txt") : live("it.txt"), c.asset.compressed ? "unpacked"
                                                                                                 : c.asset.content);
            continue;
        }
        // It arrives, then fails its check when the batch ends.
        EXPECT_EQ(codes(), (std::vector<Code>{Code::NEW_VERSION_FOUND, Code::NEW_VERSION_FOUND, Code::ASSET_UPDATED,
                                              Code::ASSET_UPDATED, Code::ERROR_UPDATING, Code::UPDATE_FAILED}));
        for (const Heard& h : _heard) {
            if (h.code == Code::ERROR_UPDATING) {
                // The error names the failed asset's id and carries this fixed message.
                EXPECT_EQ(h.assetId, "it");
                EXPECT_EQ(h.message, "The downloaded asset does not match its md5 digest");
            }
        }
        EXPECT_EQ(_manager->getState(), State::FAIL_TO_UPDATE);
        EXPECT_FALSE(fileExists(_storage + "it.txt"));
        EXPECT_FALSE(fileExists(_storage + "good.txt"));
        // The failed file is not left in the staging folder either.
        EXPECT_FALSE(fileExists(_storage + ".kiln-staging/it.txt"));
    }
}

TEST_F(AssetsManagerExTest, PathsAndArchivesThatLeaveTheStorageFolderFail) {
    // The second entry would land outside the folder it is unpacked into.
    std::string evil = zipOf({{"fine.txt", "fine"}, {"../escaped.txt", "out"}}, _tmp.path);
    std::string corrupt = zipOf({{"x.txt", std::string(5000, 'x')}}, _tmp.path);
    // A flipped byte in the compressed bytes of the one entry (after its 30-byte header and name).
    corrupt[30 + 5 + 3] ^= 0x55;
    struct Case {
        const char* name;
        Assets remote;
        Code code;
    };
    const Case cases[] = {
        {"asset path with ..", {{"esc", {"../escaped.txt", "out"}}, {"ok.txt", {"ok.txt", "ok"}}},
         Code::ERROR_UPDATING},
        {"absolute asset path", {{"abs", {_tmp.path + "/escaped.txt", "out"}}}, Code::ERROR_UPDATING},
        {"the updater's own manifest", {{"own", {"./project.manifest", "{\"version\": \"9\"}"}}},
         Code::ERROR_UPDATING},
        {"archive entry with ..", {{"evil.zip", {"evil.zip", evil, true}}}, Code::ERROR_DECOMPRESS},
        {"corrupt archive", {{"bad.zip", {"bad.zip", corrupt, true}}}, Code::ERROR_DECOMPRESS},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all(_storage);
        _heard.clear();
        _server.clearRequests();
        ship("1.0", {});
        serve("2.0", c.remote);
        makeManager()->update();
        // If the wait fails, prints every event heard and the final state to show where the update
        // stopped.
        ASSERT_TRUE(waitFor(Code::UPDATE_FAILED)) << [&] {
            std::string all;
            for (const Heard& h : _heard) {
                all += std::to_string(static_cast<int>(h.code)) + ":" + h.assetId + ":" + h.message + "\n";
            }
            return all + "state " + std::to_string(static_cast<int>(_manager->getState()));
        }();
        // The error code expected for the case must also have been heard.
        EXPECT_TRUE(waitFor(c.code));
        EXPECT_EQ(_manager->getState(), State::FAIL_TO_UPDATE);
        // Nothing was written outside storage, no file of any case went live, and the updater's
        // own manifest was not overwritten.
        EXPECT_FALSE(fileExists(_tmp.path + "/escaped.txt"));
        EXPECT_FALSE(fileExists(_storage + "fine.txt"));
        EXPECT_FALSE(fileExists(_storage + "ok.txt"));
        EXPECT_FALSE(fileExists(_storage + "x.txt"));
        EXPECT_FALSE(fileExists(_storage + "project.manifest"));
        // The updater's own manifest path was never requested as an asset.
        EXPECT_TRUE(_server.requestsFor("/assets/project.manifest").empty());
        for (const TestHttpRequest& r : _server.requests()) {
            // No request target contains "..", so escaping paths are refused before any download.
            EXPECT_EQ(r.target.find(".."), std::string::npos) << r.target;
        }
        if (c.code == Code::ERROR_DECOMPRESS) {
            for (const Heard& h : _heard) {
                if (h.code == Code::ERROR_DECOMPRESS) {
                    // Decompression errors name the archive's path inside the storage folder.
                    EXPECT_EQ(h.message.rfind("Unable to decompress file " + _storage, 0), 0u) << h.message;
                }
            }
        }
    }
}

TEST_F(AssetsManagerExTest, AnInterruptedUpdateResumesWithWhatIsLeft) {
    ship("1.0", {});
    Assets remote = {{"a.txt", {"a.txt", "a"}}, {"b.txt", {"b.txt", "b"}}, {"c.txt", {"c.txt", "c"}}};
    serve("3.0", remote);
    // b.txt fails with a server error, while a.txt and c.txt succeed.
    _server.route("/assets/b.txt", [](const TestHttpRequest&) { return TestHttpReply::text(500, "Oops", ""); });
    makeManager()->update();
    ASSERT_TRUE(waitFor(Code::UPDATE_FAILED));

    // The game starts again.
    KILN_SAFE_RELEASE_NULL(_manager);
    _heard.clear();
    _server.clearRequests();
    _server.file("/assets/b.txt", "b");
    makeManager()->update();
    ASSERT_TRUE(waitFor(Code::UPDATE_FINISHED));
    bool resumed = false;
    for (const Heard& h : _heard) {
        // The message counts one file still to do: b.txt.
        resumed = resumed || h.message == "Resuming from previous unfinished update, 1 files remains to be finished.";
    }
    EXPECT_TRUE(resumed);
    // a.txt and c.txt, already downloaded, are not fetched again.
    EXPECT_TRUE(_server.requestsFor("/assets/a.txt").empty());
    EXPECT_TRUE(_server.requestsFor("/assets/c.txt").empty());
    EXPECT_EQ(live("a.txt"), "a");
    EXPECT_EQ(live("b.txt"), "b");
    EXPECT_EQ(live("c.txt"), "c");
}

TEST_F(AssetsManagerExTest, AWholeTempFileOfAnEarlierRunIsFinishedAndChecked) {
    const std::string content(5000, 'w');
    struct Case {
        const char* name;
        std::string temp;  // left in the staging folder by the earlier run
        bool passesItsCheck;
    };
    const Case cases[] = {
        {"whole and sound", content, true},
        {"whole length, wrong bytes", std::string(5000, 'x'), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all(_storage);
        _heard.clear();
        _server.clearRequests();
        ship("1.0", {});
        Assets remote = {{"w.bin", {"w.bin", content}}};
        serve("2.0", remote);
        // The earlier run's record of version 2.0 and its partial file, as long as the file.
        writeWholeFile(_storage + "project.manifest.temp", json("2.0", remote, true));
        // The staged partial file is already as long as the whole asset.
        writeWholeFile(_storage + AssetsManagerEx::STAGING_FOLDER + "w.bin.temp", c.temp);
        makeManager()->update();
        ASSERT_TRUE(pumpUntil([&] { return heard(Code::UPDATE_FAILED) || heard(Code::UPDATE_FINISHED); }));
        std::vector<TestHttpRequest> requests = _server.requestsFor("/assets/w.bin");
        ASSERT_FALSE(requests.empty());
        // The updater asks for the rest from byte 5000, the length of the partial file, rather
        // than starting over.
        EXPECT_EQ(requests.back().header("Range"), "bytes=5000-");
        if (c.passesItsCheck) {
            EXPECT_TRUE(heard(Code::UPDATE_FINISHED));
            EXPECT_EQ(live("w.bin"), content);
            continue;
        }
        // The bytes it had kept fail the digest check, so the asset is reported as failed and
        // stays out of the live folder.
        EXPECT_EQ(idsOf(Code::ERROR_UPDATING), std::vector<std::string>{"w.bin"});
        EXPECT_FALSE(fileExists(_storage + "w.bin"));
        // Tried again, it comes whole.
        _heard.clear();
        _server.clearRequests();
        _manager->downloadFailedAssets();
        ASSERT_TRUE(waitFor(Code::UPDATE_FINISHED));
        // The retry asks for the whole file, with no Range header.
        EXPECT_EQ(_server.requestsFor("/assets/w.bin").back().header("Range"), "");
        EXPECT_EQ(live("w.bin"), content);
    }
}

TEST_F(AssetsManagerExTest, CachedManifestsCompareByVersionNumber) {
    Assets assets = {{"a.txt", {"a.txt", "a"}}};
    struct Case {
        const char* name;
        std::string shipped;
        std::string cached;  // "corrupt" for a broken file
        std::string local;
        bool storageKept;
    };
    const Case cases[] = {
        {"cached 1.10 is newer than shipped 1.9", "1.9", "1.10", "1.10", true},
        {"shipped 1.10 is newer than cached 1.9", "1.10", "1.9", "1.10", false},
        {"equal versions keep the cache", "2.0", "2.0", "2.0", true},
        {"a corrupt cache is removed", "1.0", "corrupt", "1.0", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all(_storage);
        ship(c.shipped, assets);
        // keep.me shows whether the storage folder was emptied.
        writeWholeFile(_storage + "keep.me", "x");
        writeWholeFile(_storage + "project.manifest",
                       c.cached == "corrupt" ? std::string("{ broken") : json(c.cached, assets, true));
        makeManager();
        EXPECT_EQ(_manager->getLocalManifest()->getVersion(), c.local);
        EXPECT_EQ(fileExists(_storage + "keep.me"), c.storageKept);
        if (c.cached == "corrupt") {
            // A corrupt cached manifest is deleted, but the rest of storage is kept.
            EXPECT_FALSE(fileExists(_storage + "project.manifest"));
        }
    }
    // Without a readable shipped manifest the cache is not used either.
    std::filesystem::remove(_app + "project.manifest");
    _heard.clear();
    makeManager()->checkUpdate();
    EXPECT_EQ(codes(), std::vector<Code>{Code::ERROR_NO_LOCAL_MANIFEST});
    _manager->update();
    // update with no local manifest reports the same error again and goes no further.
    EXPECT_EQ(codes(), (std::vector<Code>{Code::ERROR_NO_LOCAL_MANIFEST, Code::ERROR_NO_LOCAL_MANIFEST}));
}

TEST_F(AssetsManagerExTest, AFailedManifestDownloadCanBeRetried) {
    ship("1.0", {});
    // The manifest returns 503 while the version file says 2.0, so a new version is found but the
    // manifest cannot be fetched.
    _server.route("/project.manifest", [](const TestHttpRequest&) { return TestHttpReply::text(503, "Busy", ""); });
    _server.route("/version.manifest",
                  [](const TestHttpRequest&) { return TestHttpReply::text(200, "OK", "{\"version\": \"2.0\"}"); });
    makeManager()->update();
    ASSERT_TRUE(waitFor(Code::ERROR_DOWNLOAD_MANIFEST));
    for (const Heard& h : _heard) {
        if (h.code == Code::ERROR_DOWNLOAD_MANIFEST) {
            // Manifest errors carry the id "@manifest" and a non-empty message.
            EXPECT_EQ(h.assetId, "@manifest");
            EXPECT_NE(h.message, "");
        }
    }
    // The failure puts the state back to UNCHECKED, so the next update starts again from the
    // check.
    EXPECT_EQ(_manager->getState(), State::UNCHECKED);
    // The server now answers, and the same updater retries and finishes.
    serve("2.0", {{"n.txt", {"n.txt", "new"}}});
    _manager->update();
    ASSERT_TRUE(waitFor(Code::UPDATE_FINISHED));
    EXPECT_EQ(live("n.txt"), "new");

    // No manifest URL at all.
    std::filesystem::remove_all(_storage);
    // With no remote URLs in the shipped manifest, the check fails at once with an empty asset id.
    ship("1.0", {}, false);
    _heard.clear();
    makeManager()->checkUpdate();
    ASSERT_EQ(codes(), std::vector<Code>{Code::ERROR_DOWNLOAD_MANIFEST});
    EXPECT_EQ(_heard.back().assetId, "");
}

TEST_F(AssetsManagerExTest, EachListenerHearsItsOwnUpdater) {
    ship("1.0", {});
    serve("1.0", {});
    // A second updater with its own storage folder, whose events must not reach the listener made
    // for _manager.
    auto* other = AssetsManagerEx::create(_app + "project.manifest", _tmp.path + "/other");
    // Each updater has its own event name.
    EXPECT_NE(other->getEventName(), makeManager()->getEventName());
    EXPECT_EQ(_manager->getEventName().rfind("__cc_assets_manager_", 0), 0u);
    other->checkUpdate();
    // 0.3 s of pumping gives the other updater's check time to send its events.
    pumpFor(0.3);
    EXPECT_TRUE(_heard.empty());
    _manager->checkUpdate();
    ASSERT_TRUE(waitFor(Code::ALREADY_UP_TO_DATE));
}

TEST_F(AssetsManagerExTest, EndingTheEngineMidUpdateStopsCleanly) {
    ship("1.0", {});
    serve("2.0", {{"slow.bin", {"slow.bin", std::string(400, 's')}}});
    _server.route("/assets/slow.bin", [](const TestHttpRequest&) {
        TestHttpReply reply = TestHttpReply::text(200, "OK", std::string(400, 's'));
        // One byte every 20 ms makes 400 bytes take about 8 s, so the transfer is still running
        // when the engine ends.
        reply.trickleBytes = 1;
        reply.trickleDelayMs = 20;
        return reply;
    });
    makeManager()->update();
    // Waits until the updater is updating and more than four events have been heard, so the
    // download is under way.
    ASSERT_TRUE(pumpUntil([&] { return _manager->getState() == State::UPDATING && _heard.size() > 4; }));
    pumpFor(0.1);
    size_t before = _heard.size();
    endEngine();
    // Ending the engine delivers no further events and installs nothing.
    EXPECT_EQ(_heard.size(), before);
    EXPECT_FALSE(fileExists(_storage + "slow.bin"));
}

TEST_F(AssetsManagerExTest, AManifestThatIsNoAssetManifestChangesNothing) {
    Assets installed = {{"a.txt", {"a.txt", "a-1.1"}}, {"gone.txt", {"gone.txt", "gone"}}};
    // The packageUrl member shared by every case below.
    const std::string package = "\"packageUrl\": \"" + _server.url("/assets") + "\"";
    struct Case {
        const char* name;
        std::string manifest;
    };
    const Case cases[] = {
        {"version is a number", "{\"version\": 2, " + package + ", \"assets\": {}}"},
        {"assets is an array", "{\"version\": \"2.0\", " + package + ", \"assets\": []}"},
        {"assets is a string", "{\"version\": \"2.0\", " + package + ", \"assets\": \"all\"}"},
        {"no asset list", "{\"version\": \"2.0\", " + package + "}"},
        {"no version", "{" + package + ", \"assets\": {\"n.txt\": {\"path\": \"n.txt\"}}}"},
        {"empty version", "{\"version\": \"\", " + package + ", \"assets\": {}}"},
        {"an asset is a string", "{\"version\": \"2.0\", " + package + ", \"assets\": {\"a.txt\": \"a.txt\"}}"},
        {"md5 is a number", "{\"version\": \"2.0\", " + package + ", \"assets\": {\"a.txt\": {\"md5\": 5}}}"},
        {"path is null", "{\"version\": \"2.0\", " + package + ", \"assets\": {\"a.txt\": {\"path\": null}}}"},
        {"root is an array", "[{\"version\": \"2.0\"}]"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all(_storage);
        ship("1.0", {{"a.txt", {"a.txt", "a-1.0"}}});
        std::string installedManifest = json("1.1", installed, true);
        // An installed 1.1 with its files in storage, which a malformed manifest must leave as it
        // is.
        writeWholeFile(_storage + "project.manifest", installedManifest);
        writeWholeFile(_storage + "a.txt", "a-1.1");
        writeWholeFile(_storage + "gone.txt", "gone");
        serve("2.0", {});
        std::string body = c.manifest;
        // The case's body replaces the manifest route that serve() set up.
        _server.route("/project.manifest", [body](const TestHttpRequest& r) { return TestHttpReply::file(r, body); });
        _heard.clear();
        makeManager()->update();
        ASSERT_TRUE(waitFor(Code::ERROR_PARSE_MANIFEST));
        // A short extra pump to confirm no finish follows the parse error.
        pumpFor(0.05);
        EXPECT_FALSE(heard(Code::UPDATE_FINISHED));
        EXPECT_EQ(_manager->getState(), State::UNCHECKED);
        EXPECT_EQ(_manager->getLocalManifest()->getVersion(), "1.1");
        // The next start finds the installed version as it was.
        makeManager();
        EXPECT_EQ(_manager->getLocalManifest()->getVersion(), "1.1");
        EXPECT_EQ(readWholeFile(_storage + "project.manifest"), installedManifest);
        EXPECT_EQ(live("a.txt"), "a-1.1");
        EXPECT_EQ(live("gone.txt"), "gone");
    }
}

// The regular files under `folder` (relative paths) with their contents,
// leaving out the updater's own manifests and version file.
std::map<std::string, std::string> versionFilesIn(const std::string& folder) {
    std::map<std::string, std::string> files;
    std::error_code error;
    // An error ends the walk quietly, so a missing folder gives an empty map.
    for (auto it = std::filesystem::recursive_directory_iterator(folder, error);
         !error && it != std::filesystem::recursive_directory_iterator(); it.increment(error)) {
        std::string relative = std::filesystem::relative(it->path(), folder).generic_string();
        // Only regular files count, and the updater's manifests are left out, so versions are
        // compared by their asset files alone.
        if (it->is_regular_file() && relative != "project.manifest" && relative != "project.manifest.temp" &&
            relative != "version.manifest") {
            files[relative] = readWholeFile(it->path().string());
        }
    }
    return files;
}

TEST_F(AssetsManagerExTest, ASwitchRecordThatCannotBeFollowedIsFinishedOrUndone) {
    const Assets installed = {
        {"a.txt", {"a.txt", "a-1.1"}}, {"keep.txt", {"keep.txt", "keep"}}, {"gone.txt", {"gone.txt", "gone"}}};
    const Assets next = {{"a.txt", {"a.txt", "a-2"}},
                         {"keep.txt", {"keep.txt", "keep"}},
                         {"new.txt", {"new.txt", "new"}},
                         {"sub/deep.txt", {"sub/deep.txt", "deep"}}};
    const std::map<std::string, std::string> installedFiles = {
        {"a.txt", "a-1.1"}, {"keep.txt", "keep"}, {"gone.txt", "gone"}};
    const std::map<std::string, std::string> nextFiles = {
        {"a.txt", "a-2"}, {"keep.txt", "keep"}, {"new.txt", "new"}, {"sub/deep.txt", "deep"}};
    const std::string staging = AssetsManagerEx::STAGING_FOLDER;
    const std::string recordPath = AssetsManagerEx::SWITCH_RECORD;

    // The record the updater writes for this switch.
    std::string whole;
    {
        // A real StagedInstall writes the record of removing gone.txt and renaming the temp
        // manifest into place for 2.0; the cases cut or alter that text.
        std::filesystem::create_directories(_tmp.path + "/made");
        extension::StagedInstall made(_tmp.path + "/made/", _tmp.path + "/made/staging/", "record");
        ASSERT_TRUE(made.commit({"gone.txt"}, {{"project.manifest.temp", "project.manifest"}}, "2.0"));
        whole = readWholeFile(_tmp.path + "/made/record");
    }
    // Each byte of the version and paths is written as two hexadecimal digits.
    auto hex = [](const std::string& text) {
        static const char digits[] = "0123456789abcdef";
        std::string out;
        for (unsigned char c : text) {
            out += digits[c >> 4];
            out += digits[c & 15];
        }
        return out;
    };
    // The offsets of the rename line and of the end marker, used to cut the record at set points.
    const size_t renameAt = whole.find("rename");
    ASSERT_NE(renameAt, std::string::npos);
    const size_t endAt = whole.find("end\n");
    ASSERT_NE(endAt, std::string::npos);

    // EMPTIED: neither version can be made whole; the shipped one is used.
    enum class Outcome { FINISHED, UNDONE, EMPTIED };
    struct Case {
        const char* name;
        std::string record;
        std::vector<std::string> moved;  // staged files already moved into place
        bool tempManifest;               // the new manifest is beside the installed one
        std::vector<std::string> unstaged;  // staged files that are not there
        Outcome outcome;
    };
    const Case cases[] = {
        {"empty", "", {}, true, {}, Outcome::FINISHED},
        {"cut in the header", whole.substr(0, 6), {"a.txt"}, true, {}, Outcome::FINISHED},
        {"cut after the header", whole.substr(0, whole.find('\n') + 1), {"a.txt", "new.txt"}, true, {},
         Outcome::FINISHED},
        {"cut in the version", whole.substr(0, whole.find("note") + 8), {"sub/deep.txt"}, true, {},
         Outcome::FINISHED},
        {"cut in the rename", whole.substr(0, renameAt + 12), {"a.txt"}, true, {}, Outcome::FINISHED},
        {"cut before its end", whole.substr(0, endAt), {"a.txt", "new.txt", "sub/deep.txt"}, true, {},
         Outcome::FINISHED},
        {"garbage, every file moved", std::string("\x00\xff garbage\n\x01", 13), {"a.txt", "new.txt", "sub/deep.txt"},
         true, {}, Outcome::FINISHED},
        {"renames a file that is not there",
         "kiln-install 1\nnote " + hex("2.0") + "\nrename " + hex("missing.txt") + " " + hex("project.manifest") +
             "\nend\n",
         {"a.txt"}, true, {}, Outcome::FINISHED},
        {"garbage, no new manifest", "garbage", {}, false, {}, Outcome::UNDONE},
        {"cut short, no new manifest", whole.substr(0, renameAt), {}, false, {}, Outcome::UNDONE},
        {"names a new manifest that is not there", whole, {}, false, {}, Outcome::UNDONE},
        {"names files that are not staged", whole, {}, true, {"new.txt"}, Outcome::UNDONE},
        {"garbage, no new manifest, a file moved", "garbage", {"a.txt"}, false, {}, Outcome::EMPTIED},
        {"removes a file the new version keeps",
         "kiln-install 1\nnote " + hex("2.0") + "\nremove " + hex("gone.txt") + "\nremove " + hex("new.txt") +
             "\nrename " + hex("project.manifest.temp") + " " + hex("project.manifest") + "\nend\n",
         {"new.txt"}, true, {}, Outcome::FINISHED},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all(_storage);
        ship("1.0", {{"a.txt", {"a.txt", "a-1.0"}}});
        writeWholeFile(_storage + "project.manifest", json("1.1", installed, true));
        for (const auto& entry : installedFiles) {
            writeWholeFile(_storage + entry.first, entry.second);
        }
        // Staged whole (the switch is recorded only then), and partly moved into place.
        for (const auto& entry : nextFiles) {
            // keep.txt is unchanged and so is not staged. Files listed as unstaged are left out,
            // so the record cannot be followed.
            if (entry.first != "keep.txt" &&
                std::find(c.unstaged.begin(), c.unstaged.end(), entry.first) == c.unstaged.end()) {
                writeWholeFile(_storage + staging + entry.first, entry.second);
            }
        }
        // Files listed as moved are already in place, as after part of a switch.
        for (const std::string& path : c.moved) {
            std::filesystem::create_directories(std::filesystem::path(_storage + path).parent_path());
            std::filesystem::rename(_storage + staging + path, _storage + path);
        }
        if (c.tempManifest) {
            writeWholeFile(_storage + "project.manifest.temp", json("2.0", next, true));
        }
        writeWholeFile(_storage + recordPath, c.record);

        LogCapture log;
        // Making the updater reads the record and either finishes or undoes the switch before
        // anything else.
        makeManager();
        const bool finished = c.outcome == Outcome::FINISHED;
        const bool emptied = c.outcome == Outcome::EMPTIED;
        // Expected version: 2.0 when finished, the shipped 1.0 when emptied, otherwise the
        // installed 1.1.
        const std::string version = finished ? "2.0" : emptied ? "1.0" : "1.1";
        const std::map<std::string, std::string> files =
            finished ? nextFiles : emptied ? std::map<std::string, std::string>() : installedFiles;
        // One version, whole, and read back as that version.
        EXPECT_EQ(versionFilesIn(_storage), files);
        EXPECT_EQ(_manager->getLocalManifest()->getVersion(), version);
        auto* cached = new extension::Manifest(_storage + "project.manifest");
        // When emptied, no cached manifest is left, so reading it gives an empty version.
        EXPECT_EQ(cached->getVersion(), emptied ? "" : version);
        cached->release();
        // After recovery the staging folder, the record and its .part file are all gone.
        for (const std::string& gone : {staging, recordPath, recordPath + ".part"}) {
            EXPECT_FALSE(fileExists(_storage + gone)) << gone;
        }
        // The log says which.
        const char* said = finished  ? "finished the switch to version 2.0"
                           : emptied ? "the storage folder is emptied and the shipped version used"
                                     : "undid the switch; version 1.1 stays";
        EXPECT_TRUE(log.contains(said))
            << [&] {
                   std::string all;
                   for (const std::string& line : log.lines()) {
                       all += line;
                   }
                   return all;
               }();
        EXPECT_FALSE(log.contains("completed the switch"));

        // The next start finds it so.
        makeManager();
        EXPECT_EQ(_manager->getLocalManifest()->getVersion(), version);
        EXPECT_EQ(versionFilesIn(_storage), files);
    }
}

TEST_F(AssetsManagerExTest, MembersThatDoNotMatterAreReadAsAbsentAndKept) {
    const Assets installed = {{"a.txt", {"a.txt", "a-1.1"}}, {"gone.txt", {"gone.txt", "gone"}}};
    const std::string pack = zipOf({{"in/p.txt", "packed"}}, _tmp.path);
    // Members of the remote manifest; "a.txt" and "p.zip" are the asset entries.
    using Members = std::map<std::string, std::string>;
    const Members root = {
        {"version", "\"2.0\""},
        {"packageUrl", "\"" + _server.url("/assets") + "\""},
        {"remoteManifestUrl", "\"" + _server.url("/project.manifest") + "\""},
        {"remoteVersionUrl", "\"" + _server.url("/version.manifest") + "\""},
        {"searchPaths", "[\"res\"]"},
    };
    const Members a = {{"path", "\"a.txt\""}, {"md5", "\"" + md5Hex("a-2") + "\""}};
    const Members p = {{"path", "\"p.zip\""}, {"md5", "\"" + md5Hex(pack) + "\""}, {"compressed", "true"}};
    // Joins members into a JSON object with a comma before each one after the first; the values
    // are raw JSON text.
    auto object = [](const Members& members) {
        std::string text = "{";
        for (const auto& m : members) {
            text += (text.size() > 1 ? ", \"" : "\"") + m.first + "\": " + m.second;
        }
        return text + "}";
    };
    struct Case {
        const char* name;
        Members root;  // changed or added members (an empty value removes one)
        Members a;
        Members p;
        bool accepted;
        std::map<std::string, std::string> live;  // files then in the storage folder
    };
    // The files live after an accepted update: a.txt and the pack unpacked.
    const std::map<std::string, std::string> updated = {{"a.txt", "a-2"}, {"in/p.txt", "packed"}};
    const Case cases[] = {
        {"engineVersion is a number", {{"engineVersion", "3"}}, {}, {}, true, updated},
        {"remoteVersionUrl is null", {{"remoteVersionUrl", "null"}}, {}, {}, true, updated},
        {"remoteManifestUrl is an object", {{"remoteManifestUrl", "{}"}}, {}, {}, true, updated},
        {"groupVersions is an array", {{"groupVersions", "[1]"}}, {}, {}, true, updated},
        {"searchPaths is an object", {{"searchPaths", "{}"}}, {}, {}, true, updated},
        {"downloadState is a string", {}, {{"downloadState", "\"0\""}}, {}, true, updated},
        {"downloadState is a fraction", {}, {}, {{"downloadState", "1.5"}}, true, updated},
        // Not compressed then: the archive is installed as it is.
        {"compressed is 1", {}, {}, {{"compressed", "1"}}, true, {{"a.txt", "a-2"}, {"p.zip", pack}}},
        {"compressed is a string", {}, {{"compressed", "\"no\""}}, {}, true, updated},
        // Read as no package URL: nothing could be fetched, nothing has to be.
        {"packageUrl is a number", {{"packageUrl", "1"}}, {{"md5", "\"" + md5Hex("a-1.1") + "\""}}, {{"", ""}}, true,
         {{"a.txt", "a-1.1"}}},
        {"version is a number", {{"version", "2"}}, {}, {}, false, {}},
        {"assets is an array", {{"assets", "[]"}}, {}, {}, false, {}},
        {"md5 is a number", {}, {{"md5", "5"}}, {}, false, {}},
        {"path is a number", {}, {}, {{"path", "7"}}, false, {}},
        {"an asset is a string", {}, {}, {{"", "\"p.zip\""}}, false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all(_storage);
        ship("1.0", {{"a.txt", {"a.txt", "a-1.0"}}});
        const std::string installedManifest = json("1.1", installed, true);
        writeWholeFile(_storage + "project.manifest", installedManifest);
        writeWholeFile(_storage + "a.txt", "a-1.1");
        writeWholeFile(_storage + "gone.txt", "gone");
        serve("2.0", {{"a.txt", {"a.txt", "a-2"}}, {"p.zip", {"p.zip", pack}}});

        Members top = root;
        Members entryA = a;
        Members entryP = p;
        // Applies each case's changes to copies of the root and the two asset entries.
        for (const auto& [members, changes] :
             {std::make_pair(&top, &c.root), std::make_pair(&entryA, &c.a), std::make_pair(&entryP, &c.p)}) {
            for (const auto& m : *changes) {
                (*members)[m.first] = m.second;
            }
        }
        std::string assets;
        // A case's own assets value wins; otherwise the entries are built from a and p.
        if (top.count("assets") > 0) {
            assets = top["assets"];
        } else if (entryP.count("") > 0) {
            // The entry of p.zip is replaced (or dropped when empty).
            assets = "{\"a.txt\": " + object(entryA) +
                     (entryP[""].empty() ? std::string() : ", \"p.zip\": " + entryP[""]) + "}";
        } else {
            // The usual assets object with both entries.
            assets = "{\"a.txt\": " + object(entryA) + ", \"p.zip\": " + object(entryP) + "}";
        }
        top["assets"] = assets;
        const std::string manifest = object(top);
        _server.route("/project.manifest",
                      [manifest](const TestHttpRequest& r) { return TestHttpReply::file(r, manifest); });

        _heard.clear();
        makeManager()->update();
        // Stops at a finish, a failure or a parse error, whichever comes first.
        ASSERT_TRUE(pumpUntil([&] {
            return heard(Code::UPDATE_FINISHED) || heard(Code::UPDATE_FAILED) || heard(Code::ERROR_PARSE_MANIFEST);
        })) << manifest;
        const std::string version = c.accepted ? "2.0" : "1.1";
        EXPECT_EQ(heard(Code::UPDATE_FINISHED), c.accepted) << manifest;
        EXPECT_EQ(heard(Code::ERROR_PARSE_MANIFEST), !c.accepted) << manifest;
        EXPECT_EQ(_manager->getLocalManifest()->getVersion(), version);
        const std::map<std::string, std::string> untouched = {{"a.txt", "a-1.1"}, {"gone.txt", "gone"}};
        // A refused manifest leaves the installed 1.1 files as they were.
        EXPECT_EQ(versionFilesIn(_storage), c.accepted ? c.live : untouched);

        // The next start keeps the installed version and its record.
        const std::string record = readWholeFile(_storage + "project.manifest");
        makeManager();
        EXPECT_EQ(_manager->getLocalManifest()->getVersion(), version);
        EXPECT_EQ(readWholeFile(_storage + "project.manifest"), c.accepted ? record : installedManifest);
        if (!c.accepted) {
            continue;
        }
        // So does a start that finds the manifest as it was served.
        writeWholeFile(_storage + "project.manifest", manifest);
        makeManager();
        EXPECT_EQ(_manager->getLocalManifest()->getVersion(), "2.0");
        EXPECT_EQ(readWholeFile(_storage + "project.manifest"), manifest);
        EXPECT_EQ(versionFilesIn(_storage), c.live);
    }
}

// Runs in a child process that the kill tests start: one update of the
// manifest KILN_KILL_APP into KILN_KILL_STORAGE, which stops for good when it
// reaches the step KILN_KILL_STEP (after writing the file KILN_KILL_MARKER).
TEST(AssetsManagerExKillChild, UpdatesUntilKilled) {
    // Skipped unless a kill test started this process with its environment set.
    if (!haltAtTheKillStep()) {
        GTEST_SKIP() << "run by the kill tests in a process of its own";
    }
    DirectorTestEnv env(false);
    auto* manager = AssetsManagerEx::create(envText("KILN_KILL_APP"), envText("KILN_KILL_STORAGE"));
    manager->retain();
    manager->update();
    // Keeps running the loop until the parent kills the process.
    stepUntilKilled(env);
}

TEST_F(AssetsManagerExTest, AKilledUpdateLeavesTheInstalledVersionAndTheNextStartFinishesIt) {
    const Assets installed = {
        {"a.txt", {"a.txt", "a-1.1"}}, {"keep.txt", {"keep.txt", "keep"}}, {"gone.txt", {"gone.txt", "gone"}}};
    std::string big;
    // Lines are added until there are at least 300000 bytes, so the download spans many trickled
    // chunks.
    for (int i = 0; big.size() < 300000; ++i) {
        big += "line " + std::to_string(i) + "\n";
    }
    const Assets remote = {
        {"a.txt", {"a.txt", "a-2"}},
        {"keep.txt", {"keep.txt", "keep"}},
        {"big.bin", {"big.bin", big}},
        {"pack.zip", {"pack.zip", zipOf({{"p/1.txt", "one"}, {"p/2.txt", "two"}, {"p/3.txt", "three"}}, _tmp.path),
                      true}},
    };
    struct Case {
        const char* name;
        std::string step;  // "" : killed while big.bin arrives
        bool switchRecorded;
    };
    const Case cases[] = {
        {"mid-download", "", false},
        {"mid-unzip", "unpack-entry", false},
        {"all staged, switch not recorded", "install-commit", false},
        {"mid-switch", "install-move", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all(_storage);
        // The previous case's marker is removed, so the wait below sees only this child's.
        std::filesystem::remove(_tmp.path + "/killed");
        ship("1.0", {{"a.txt", {"a.txt", "a-1.0"}}});
        const std::string installedManifest = json("1.1", installed, true);
        writeWholeFile(_storage + "project.manifest", installedManifest);
        for (const auto& entry : installed) {
            writeWholeFile(_storage + entry.second.path, entry.second.content);
        }
        serve("2.0", remote);
        if (c.step.empty()) {
            // The whole file comes slowly; ranges (the probe, a resume) come at once.
            _server.route("/assets/big.bin", [big](const TestHttpRequest& r) {
                if (r.hasHeader("Range")) {
                    return TestHttpReply::file(r, big);
                }
                TestHttpReply reply = TestHttpReply::text(200, "OK", big);
                // At 8192 bytes per 40 ms, 300000 bytes take about 37 chunks, nearly 1.5 s, which
                // leaves time to kill the child mid-transfer.
                reply.trickleBytes = 8192;
                reply.trickleDelayMs = 40;
                return reply;
            });
        }

        // The child runs UpdatesUntilKilled with the step, marker, app manifest and storage folder
        // given in its environment.
        ChildTestProcess child("AssetsManagerExKillChild.UpdatesUntilKilled",
                               {"KILN_KILL_STEP=" + (c.step.empty() ? std::string("none") : c.step),
                                "KILN_KILL_MARKER=" + _tmp.path + "/killed",
                                "KILN_KILL_APP=" + _app + "project.manifest",
                                "KILN_KILL_STORAGE=" + _storage});
        ASSERT_TRUE(child.started());
        std::string partial = _storage + AssetsManagerEx::STAGING_FOLDER + "big.bin.temp";
        ASSERT_TRUE(waitUntil([&] {
            if (c.step.empty()) {
                // One look, a missing file counting as none: with two, a file
                // made empty between them passed for one holding data.
                std::error_code missing;
                uintmax_t size = std::filesystem::file_size(partial, missing);
                // 32768 bytes is four 8192-byte chunks, so the transfer is under way but far from
                // done.
                return !missing && size >= 32768;
            }
            return fileExists(_tmp.path + "/killed");
        }));
        // The child must still be running, so the kill lands at the intended point.
        ASSERT_TRUE(child.running());
        child.kill();

        // Unless the switch was recorded, the installed version is untouched and nothing new is
        // live.
        if (!c.switchRecorded) {
            // The installed version is whole and untouched.
            EXPECT_EQ(readWholeFile(_storage + "project.manifest"), installedManifest);
            for (const auto& entry : installed) {
                EXPECT_EQ(live(entry.second.path), entry.second.content) << entry.first;
            }
            EXPECT_FALSE(fileExists(_storage + "big.bin"));
            EXPECT_FALSE(fileExists(_storage + "p"));
        }

        // The game starts again.
        _heard.clear();
        _server.clearRequests();
        // Routes are set again, so big.bin is now served whole at once.
        serve("2.0", remote);
        makeManager();
        // With a recorded switch, the restart completes it, and the check downloads nothing more.
        if (c.switchRecorded) {
            // The recorded switch is completed before anything else.
            EXPECT_EQ(_manager->getLocalManifest()->getVersion(), "2.0");
            _manager->checkUpdate();
            ASSERT_TRUE(waitFor(Code::ALREADY_UP_TO_DATE));
            EXPECT_TRUE(_server.requestsFor("/assets/big.bin").empty());
        } else {
            EXPECT_EQ(_manager->getLocalManifest()->getVersion(), "1.1");
            _manager->update();
            ASSERT_TRUE(waitFor(Code::UPDATE_FINISHED));
            bool resumed = false;
            for (const Heard& h : _heard) {
                resumed = resumed || h.message.rfind("Resuming from previous unfinished update", 0) == 0;
            }
            EXPECT_TRUE(resumed);
            std::vector<TestHttpRequest> bigRequests = _server.requestsFor("/assets/big.bin");
            // Killed mid-download, the transfer resumes with a Range request; "bytes=0-0" alone
            // would be only a probe.
            if (c.step.empty()) {
                // The transfer goes on from where it was cut.
                ASSERT_FALSE(bigRequests.empty());
                EXPECT_EQ(bigRequests.back().header("Range").rfind("bytes=", 0), 0u);
                EXPECT_NE(bigRequests.back().header("Range"), "bytes=0-0");
            } else {
                // Killed after downloading, everything is already staged, so big.bin is not
                // requested again.
                EXPECT_TRUE(bigRequests.empty());
            }
        }
        EXPECT_EQ(_manager->getLocalManifest()->getVersion(), "2.0");
        EXPECT_EQ(live("a.txt"), "a-2");
        EXPECT_EQ(live("keep.txt"), "keep");
        EXPECT_EQ(live("big.bin"), big);
        EXPECT_EQ(live("p/1.txt"), "one");
        EXPECT_EQ(live("p/3.txt"), "three");
        EXPECT_FALSE(fileExists(_storage + "gone.txt"));
        EXPECT_FALSE(fileExists(_storage + "pack.zip"));
        // No working folder, record or temp manifest remains once the update has finished.
        for (const char* gone : {".kiln-staging", ".kiln-unpack", ".kiln-switch", "project.manifest.temp"}) {
            EXPECT_FALSE(fileExists(_storage + gone)) << gone;
        }
        auto* cached = new extension::Manifest(_storage + "project.manifest");
        EXPECT_EQ(cached->getVersion(), "2.0");
        cached->release();
    }
}

} // namespace
} // namespace kiln::test
