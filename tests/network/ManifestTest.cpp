/*
 * Checks how Manifest parses, compares, diffs, builds resume lists, changes search paths and
 * saves, along with the path, version and digest helpers in AssetPaths. The fixture writes JSON
 * into a temporary directory and builds manifests from it. Those made through load or loadVersion
 * are autoreleased, while those made with plain new are released by hand. SetUp saves the global
 * FileUtils search paths and TearDown restores them, because prependSearchPaths changes them for
 * the whole process. kFull uses every recognised key, including members of the wrong type and an
 * unknown key that saving must keep.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "NetworkTestSupport.h"
#include "network/AssetPaths.h"
#include "network/Manifest.h"
#include "platform/FileUtils.h"

namespace kiln::test {
namespace {

using extension::Manifest;

class ManifestTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(_tmp.path.empty());
        // The trailing slash is part of the root, so getManifestRoot must return exactly this
        // string.
        _root = _tmp.path + "/";
        _savedPaths = FileUtils::getInstance()->getSearchPaths();
    }
    void TearDown() override { FileUtils::getInstance()->setSearchPaths(_savedPaths); }

    // A manifest read from `json`, autoreleased with the test's pool.
    Manifest* load(const std::string& json, const std::string& name = "project.manifest") {
        writeWholeFile(_root + name, json);
        auto* m = new Manifest(_root + name);
        m->autorelease();
        return m;
    }
    // Uses the default constructor followed by parseVersion, so only the version keys are read.
    Manifest* loadVersion(const std::string& json) {
        writeWholeFile(_root + "version.manifest", json);
        auto* m = new Manifest();
        m->autorelease();
        m->parseVersion(_root + "version.manifest");
        return m;
    }

    NetworkTempDir _tmp;
    std::string _root;
    std::vector<std::string> _savedPaths;
};

// Here "b" is a number, "compressed" in img is 1 rather than a bool, and searchPaths holds a
// number. Each shows how a value of the wrong type is read.
const char* kFull = R"({
    "packageUrl": "http://example.com/assets",
    "remoteManifestUrl": "http://example.com/project.manifest",
    "remoteVersionUrl": "http://example.com/version.manifest",
    "version": "1.0.2",
    "engineVersion": "3.x",
    "groupVersions": {"a": "2", "b": 7},
    "assets": {
        "src/main.lua": {"md5": "aaa"},
        "img": {"md5": "bbb", "path": "res/img.png", "compressed": 1, "downloadState": 1},
        "pack": {"md5": "ccc", "path": "pack.zip", "compressed": true, "downloadState": 2, "extra": [1, 2]}
    },
    "searchPaths": ["res", 5, "src/"],
    "unknownKey": {"kept": true}
})";

TEST_F(ManifestTest, ReadsEveryKeyWithItsDefaults) {
    Manifest* m = load(kFull);
    ASSERT_TRUE(m->isLoaded());
    EXPECT_TRUE(m->isVersionLoaded());
    EXPECT_EQ(m->getManifestRoot(), _root);
    // A slash is appended to a non-empty package URL.
    EXPECT_EQ(m->getPackageUrl(), "http://example.com/assets/");
    EXPECT_EQ(m->getManifestFileUrl(), "http://example.com/project.manifest");
    EXPECT_EQ(m->getVersionFileUrl(), "http://example.com/version.manifest");
    EXPECT_EQ(m->getVersion(), "1.0.2");
    EXPECT_EQ(m->getEngineVersion(), "3.x");
    // Group names come back in the order the file lists them.
    EXPECT_EQ(m->getGroups(), (std::vector<std::string>{"a", "b"}));
    // The number 7 is not a string, so group b's version reads as "0".
    EXPECT_EQ(m->getGroupVerions().at("b"), "0");
    // The number 5 is dropped, and "src/" is kept exactly as written.
    EXPECT_EQ(m->getSearchPaths(), (std::vector<std::string>{"res", "src/"}));
    const auto& assets = m->getAssets();
    ASSERT_EQ(assets.size(), 3u);
    // With no "path" member, an asset's path is its key.
    EXPECT_EQ(assets.at("src/main.lua").path, "src/main.lua");
    // The value 1 is not a bool, so compressed stays false. downloadState 1 maps to DOWNLOADING
    // and 2 to SUCCESSED.
    EXPECT_FALSE(assets.at("img").compressed);
    EXPECT_EQ(assets.at("img").downloadState, Manifest::DownloadState::DOWNLOADING);
    EXPECT_TRUE(assets.at("pack").compressed);
    EXPECT_EQ(assets.at("pack").downloadState, Manifest::DownloadState::SUCCESSED);

    // Keys of the wrong type count as absent; an empty package URL stays empty.
    Manifest* odd = load(R"({"packageUrl": "", "version": 3, "assets": [], "searchPaths": {}})", "odd.manifest");
    EXPECT_TRUE(odd->isLoaded());
    EXPECT_EQ(odd->getPackageUrl(), "");
    EXPECT_EQ(odd->getVersion(), "");
    EXPECT_TRUE(odd->getAssets().empty());

    // A version file is read for its version keys only.
    Manifest* version = loadVersion(kFull);
    EXPECT_TRUE(version->isVersionLoaded());
    EXPECT_FALSE(version->isLoaded());
    EXPECT_EQ(version->getVersion(), "1.0.2");
    EXPECT_TRUE(version->getAssets().empty());
    EXPECT_EQ(version->getPackageUrl(), "");
}

// The inputs are: empty text, truncated JSON, a top-level array, text that is not JSON, and an
// object holding 200 unclosed brackets. None loads, not even its version.
TEST_F(ManifestTest, UnreadableFilesLeaveItEmpty) {
    std::string deep(200, '[');
    const std::string cases[] = {"", "{\"version\": ", "[1, 2]", "not json", "{\"a\": " + deep};
    int i = 0;
    for (const std::string& text : cases) {
        Manifest* m = load(text, "bad" + std::to_string(i++));
        EXPECT_FALSE(m->isLoaded()) << text;
        EXPECT_FALSE(m->isVersionLoaded()) << text;
    }
    auto* missing = new Manifest(_root + "absent.manifest");
    EXPECT_FALSE(missing->isLoaded());
    missing->release();
    // Parsing again clears what was read before.
    Manifest* m = load(kFull, "again.manifest");
    // Parsing a missing file after a good one leaves nothing from the good one.
    m->parse(_root + "absent.manifest");
    EXPECT_FALSE(m->isLoaded());
    EXPECT_TRUE(m->getAssets().empty());
    EXPECT_EQ(m->getVersion(), "");
}

// Versions are compared as exact text, so "1.0" differs from "1.00". Group versions must match
// pair by pair in order: the same pairs in another order, or a missing group, make the manifests
// unequal.
TEST_F(ManifestTest, VersionEqualityComparesTextAndGroupsInOrder) {
    struct Case {
        std::string a;
        std::string b;
        bool equal;
    };
    const Case cases[] = {
        {R"({"version": "1.0"})", R"({"version": "1.0"})", true},
        {R"({"version": "1.0"})", R"({"version": "1.00"})", false},
        {R"({"version": "1", "groupVersions": {"a": "2"}})", R"({"version": "1", "groupVersions": {"a": "3"}})", false},
        {R"({"version": "1", "groupVersions": {"a": "2", "b": "2"}})",
         R"({"version": "1", "groupVersions": {"b": "2", "a": "2"}})", false},
        {R"({"version": "1", "groupVersions": {"a": "2"}})", R"({"version": "1"})", false},
        {R"({"version": "1", "groupVersions": {"a": "2"}})", R"({"version": "1", "groupVersions": {"a": "2"}})", true},
    };
    for (const Case& c : cases) {
        Manifest* a = load(c.a, "a.manifest");
        Manifest* b = load(c.b, "b.manifest");
        EXPECT_EQ(a->versionEquals(b), c.equal) << c.a << " / " << c.b;
    }
}

TEST_F(ManifestTest, DiffsAndResumeListsFollowDigestsAndStates) {
    Manifest* older = load(R"({"packageUrl": "http://h/p", "assets": {
        "same": {"md5": "1", "path": "same.txt"},
        "moved": {"md5": "2", "path": "old/place.txt"},
        "changed": {"md5": "3"},
        "removed": {"md5": "4"}}})", "old.manifest");
    Manifest* newer = load(R"({"packageUrl": "http://h/p", "assets": {
        "same": {"md5": "1", "path": "same.txt"},
        "moved": {"md5": "2", "path": "new/place.txt"},
        "changed": {"md5": "33", "downloadState": 2},
        "added": {"md5": "5", "path": "dir/added.bin", "downloadState": 1},
        "fresh": {"md5": "6"}}})", "new.manifest");
    // Keyed by asset. A changed md5 gives MODIFIED and carries the newer asset; a key absent from
    // newer gives DELETED, and one absent from older gives ADDED. "moved" changed only its path,
    // so it is not listed.
    auto diff = older->genDiff(newer);
    ASSERT_EQ(diff.size(), 4u);
    EXPECT_EQ(diff.at("changed").type, Manifest::DiffType::MODIFIED);
    EXPECT_EQ(diff.at("changed").asset.md5, "33");
    EXPECT_EQ(diff.at("removed").type, Manifest::DiffType::DELETED);
    EXPECT_EQ(diff.at("added").type, Manifest::DiffType::ADDED);
    EXPECT_EQ(diff.at("fresh").type, Manifest::DiffType::ADDED);
    EXPECT_EQ(diff.count("moved"), 0u);

    extension::Downloader::DownloadUnits units;
    // An existing unit is kept as it is rather than rebuilt.
    units["fresh"] = extension::Downloader::DownloadUnit{"kept", "kept", "fresh", false};
    // Adds a unit for every asset not already SUCCESSED. That covers "same" and "moved" (no
    // state), "added" (DOWNLOADING) and the preset "fresh".
    newer->genResumeAssetsList(&units);
    ASSERT_EQ(units.size(), 4u);  // all but "changed", which is downloaded
    EXPECT_EQ(units.count("changed"), 0u);
    EXPECT_EQ(units.at("fresh").srcUrl, "kept");
    EXPECT_EQ(units.at("added").srcUrl, "http://h/p/dir/added.bin");
    EXPECT_EQ(units.at("added").storagePath, _root + "dir/added.bin");
    // Resume is set only for an asset recorded as DOWNLOADING.
    EXPECT_TRUE(units.at("added").resumeDownload);
    EXPECT_FALSE(units.at("same").resumeDownload);
}

TEST_F(ManifestTest, SearchPathsGoInFrontOnce) {
    FileUtils::getInstance()->setSearchPaths({"x/"});
    std::vector<std::string> before = FileUtils::getInstance()->getSearchPaths();
    ASSERT_EQ(before[0], "x/");
    Manifest* m = load(R"({"searchPaths": ["res", "src/", "../outside", "/etc"]})");
    m->prependSearchPaths();
    // Relative entries are placed under the root with a trailing slash, "../outside" and "/etc"
    // are dropped, and the root itself follows. The earlier paths come after all of these.
    std::vector<std::string> expected = {_root + "res/", _root + "src/", _root};
    expected.insert(expected.end(), before.begin(), before.end());
    EXPECT_EQ(FileUtils::getInstance()->getSearchPaths(), expected);
    // A second call adds no duplicates.
    m->prependSearchPaths();
    EXPECT_EQ(FileUtils::getInstance()->getSearchPaths(), expected);
}

TEST_F(ManifestTest, DownloadStatesAreRecordedAndSavedWithEveryOtherKey) {
    Manifest* m = load(kFull);
    m->setAssetDownloadState("src/main.lua", Manifest::DownloadState::SUCCESSED);
    m->setAssetDownloadState("img", Manifest::DownloadState::UNSTARTED);
    // A key not in the manifest is ignored, and the test checks it is not written into the saved
    // file.
    m->setAssetDownloadState("no such asset", Manifest::DownloadState::SUCCESSED);
    EXPECT_EQ(m->getAssets().at("src/main.lua").downloadState, Manifest::DownloadState::SUCCESSED);
    ASSERT_TRUE(m->saveToFile(_root + "saved.manifest"));
    std::string text = readWholeFile(_root + "saved.manifest");
    EXPECT_EQ(text.back(), '\n');
    // The saved JSON is indented by four spaces per level.
    EXPECT_NE(text.find("\n    \"packageUrl\""), std::string::npos) << text;
    EXPECT_NE(text.find("\"unknownKey\""), std::string::npos);
    EXPECT_EQ(text.find("no such asset"), std::string::npos);

    auto* back = new Manifest(_root + "saved.manifest");
    EXPECT_TRUE(back->isLoaded());
    EXPECT_EQ(back->getAssets().at("src/main.lua").downloadState, Manifest::DownloadState::SUCCESSED);
    EXPECT_EQ(back->getAssets().at("img").downloadState, Manifest::DownloadState::UNSTARTED);
    EXPECT_EQ(back->getAssets().at("pack").downloadState, Manifest::DownloadState::SUCCESSED);
    back->release();
    // Only that asset gained the member.
    size_t count = 0;
    for (size_t at = text.find("downloadState"); at != std::string::npos; at = text.find("downloadState", at + 1)) {
        ++count;
    }
    // img and pack already had the member, and src/main.lua gained it, which makes three.
    EXPECT_EQ(count, 3u);
    // Saving into a folder that does not exist reports failure.
    EXPECT_FALSE(m->saveToFile(_root + "no/such/folder/x.manifest"));
}

TEST(AssetPathsTest, PathsConfinedVersionsByNumberAndDigests) {
    struct PathCase {
        std::string path;
        bool confined;
    };
    // "a..b/c" is allowed because ".." there is only part of a name. The empty path, absolute
    // paths, drive letters, backslashes, an embedded NUL, and any ".." part that climbs or ends
    // the path are all rejected.
    const PathCase paths[] = {
        {"a.txt", true}, {"res/img/a.png", true}, {"a..b/c", true}, {"", false}, {"/etc/passwd", false},
        {"../a", false}, {"res/../../a", false}, {"res\\..\\a", false}, {"\\a", false}, {"C:/a", false},
        {std::string("a\0b", 3), false}, {"res/..", false},
    };
    for (const PathCase& c : paths) {
        EXPECT_EQ(extension::isConfinedRelativePath(c.path), c.confined) << c.path;
    }
    struct VersionCase {
        std::string a;
        std::string b;
        int sign;
    };
    // Versions compare numerically part by part, with missing parts counting as zero: "1.10" beats
    // "1.9", "1.0" equals "1", "007" equals "7", and "" equals "0".
    const VersionCase versions[] = {
        {"1.10", "1.9", 1}, {"1.9", "1.10", -1}, {"1.0", "1", 0}, {"2", "10", -1}, {"1.2.3", "1.2.3", 0},
        {"007", "7", 0}, {"1.0.1", "1.0", 1}, {"a", "b", -1}, {"", "0", 0},
    };
    for (const VersionCase& c : versions) {
        int got = extension::compareVersions(c.a, c.b);
        // Only the sign of the result is checked, not its size.
        EXPECT_EQ((got > 0) - (got < 0), c.sign) << c.a << " vs " << c.b;
    }
    NetworkTempDir tmp;
    writeWholeFile(tmp.path + "/abc", "abc");
    EXPECT_EQ(extension::md5OfFile(tmp.path + "/abc"), "900150983cd24fb0d6963f7d28e17f72");
    // A file that cannot be read yields an empty digest.
    EXPECT_EQ(extension::md5OfFile(tmp.path + "/none"), "");
}

TEST_F(ManifestTest, MembersOfTheWrongTypeAreNamed) {
    struct Case {
        std::string json;
        // Kept as a field separate from `ignored`, which holds optional members.
        std::string problem;  // a member an update cannot do without
        std::string ignored;  // a member read as absent
        // Whether "assets" is present as an object.
        bool listsAssets;
    };
    const Case cases[] = {
        {R"({"version": "1", "assets": {}})", "", "", true},
        {R"({"version": "1"})", "", "", false},
        {R"({"version": "1", "assets": {"a": {"md5": "x", "path": "a", "compressed": false, "downloadState": 2}},
             "searchPaths": ["s", 5], "groupVersions": {"g": 3}})", "", "", true},
        {R"({"version": 1, "assets": {}})", "\"version\" has the wrong type", "", true},
        {R"({"version": "1", "assets": []})", "\"assets\" has the wrong type", "", false},
        {R"({"version": "1", "assets": {"a": "a"}})", "\"assets.a\" has the wrong type", "", true},
        {R"({"version": "1", "assets": {"a": {"md5": 1}}})", "\"assets.a.md5\" has the wrong type", "", true},
        {R"({"version": "1", "assets": {"a": {"path": null}}})", "\"assets.a.path\" has the wrong type", "", true},
        {R"({"version": "1", "assets": {"a": {"compressed": 1}}})", "", "\"assets.a.compressed\" has the wrong type",
         true},
        {R"({"version": "1", "assets": {"a": {"downloadState": "2"}}})", "",
         "\"assets.a.downloadState\" has the wrong type", true},
        {R"({"version": "1", "assets": {}, "packageUrl": 3})", "", "\"packageUrl\" has the wrong type", true},
        {R"({"version": "1", "assets": {}, "remoteManifestUrl": {}})", "",
         "\"remoteManifestUrl\" has the wrong type", true},
        {R"({"version": "1", "assets": {}, "remoteVersionUrl": null})", "",
         "\"remoteVersionUrl\" has the wrong type", true},
        {R"({"version": "1", "assets": {}, "engineVersion": 3})", "", "\"engineVersion\" has the wrong type", true},
        {R"({"version": "1", "assets": {}, "groupVersions": []})", "", "\"groupVersions\" has the wrong type", true},
        {R"({"version": "1", "assets": {}, "searchPaths": "res"})", "", "\"searchPaths\" has the wrong type", true},
        // Both kinds: each is named.
        {R"({"engineVersion": 3, "version": "1", "assets": {"a": {"compressed": 1, "md5": 2}}})",
         "\"assets.a.md5\" has the wrong type", "\"engineVersion\" has the wrong type", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.json);
        Manifest* m = load(c.json);
        // Still read as the format says (a member of the wrong type counts as absent)...
        EXPECT_TRUE(m->isLoaded());
        // ...with the first such member of each kind named.
        EXPECT_EQ(m->getProblem(), c.problem);
        EXPECT_EQ(m->getIgnoredMember(), c.ignored);
        EXPECT_EQ(m->listsAssets(), c.listsAssets);
    }
    // Reading another file forgets the last one's members.
    Manifest* m = load(R"({"version": 1, "engineVersion": 1})");
    // Parses a file with two members of the wrong type, then a valid one. The second parse must
    // clear both names and report the assets again.
    m->parse(_root + "project.manifest");
    writeWholeFile(_root + "good.manifest", R"({"version": "2", "assets": {}})");
    m->parse(_root + "good.manifest");
    EXPECT_EQ(m->getProblem(), "");
    EXPECT_EQ(m->getIgnoredMember(), "");
    EXPECT_TRUE(m->listsAssets());
}

} // namespace
} // namespace kiln::test
