/*
 * Loads an asset manifest or version file from JSON into fields, and keeps the parsed document so
 * that download states can be edited in it and saved back. loadJson resets state, then reads and
 * parses the file, turning invalid JSON or nesting past 64 levels into a null document.
 * parseVersion then runs loadVersion alone, while parse also records the file's folder as the root
 * and runs loadManifest, which calls loadVersion first. Members of the wrong type are read as
 * absent and noted through wrongType. The loaded data feeds version comparison, asset diffs,
 * resume lists and search path set-up.
 */
#include "network/Manifest.h"

#include <rapidjson/prettywriter.h>
#include <rapidjson/stringbuffer.h>

#include <algorithm>
#include <cstdio>
#include <utility>

#include "core/JsonParsing.h"
#include "core/Log.h"
#include "network/AssetPaths.h"
#include "platform/FileUtils.h"

namespace kiln::extension {

namespace {

constexpr const char* KEY_VERSION = "version";
constexpr const char* KEY_PACKAGE_URL = "packageUrl";
constexpr const char* KEY_MANIFEST_URL = "remoteManifestUrl";
constexpr const char* KEY_VERSION_URL = "remoteVersionUrl";
constexpr const char* KEY_GROUP_VERSIONS = "groupVersions";
constexpr const char* KEY_ENGINE_VERSION = "engineVersion";
constexpr const char* KEY_ASSETS = "assets";
constexpr const char* KEY_SEARCH_PATHS = "searchPaths";
constexpr const char* KEY_PATH = "path";
constexpr const char* KEY_MD5 = "md5";
constexpr const char* KEY_COMPRESSED = "compressed";
constexpr const char* KEY_DOWNLOAD_STATE = "downloadState";

// Nesting deeper than kMaxDepth is no manifest (writing the document back
// recurses).
constexpr int kMaxDepth = 64;

// Depth is 0 at the root, and each object member or array element adds one, so any value nested 65
// levels down fails. Scalars within the limit pass.
bool withinDepth(const rapidjson::Value& value, int depth) {
    if (depth > kMaxDepth) {
        return false;
    }
    if (value.IsObject()) {
        for (auto it = value.MemberBegin(); it != value.MemberEnd(); ++it) {
            if (!withinDepth(it->value, depth + 1)) {
                return false;
            }
        }
    } else if (value.IsArray()) {
        for (auto it = value.Begin(); it != value.End(); ++it) {
            if (!withinDepth(*it, depth + 1)) {
                return false;
            }
        }
    }
    return true;
}

// Lets callers tell a missing key, which is allowed, from one of the wrong type, which they
// report.
enum class Member { ABSENT, READ, WRONG_TYPE };

// Writes out only on READ, so an absent or mistyped key leaves the caller's default in place.
Member stringMember(const rapidjson::Value& object, const char* key, std::string* out) {
    auto found = object.FindMember(key);
    if (found == object.MemberEnd()) {
        return Member::ABSENT;
    }
    if (!found->value.IsString()) {
        return Member::WRONG_TYPE;
    }
    // Uses the stored length, so strings with embedded NULs are copied whole.
    out->assign(found->value.GetString(), found->value.GetStringLength());
    return Member::READ;
}

} // namespace

// An empty URL leaves a blank manifest with nothing read.
Manifest::Manifest(const std::string& manifestUrl) {
    if (!manifestUrl.empty()) {
        parse(manifestUrl);
    }
}

// Only the first entry of each kind is kept and later ones are dropped; matters chooses _problem
// over _ignored.
void Manifest::wrongType(const std::string& key, bool matters) {
    std::string& first = matters ? _problem : _ignored;
    if (first.empty()) {
        first = "\"" + key + "\" has the wrong type";
    }
}

void Manifest::loadJson(const std::string& url) {
    // clear runs first, so a missing, empty or invalid file leaves the manifest unloaded with a
    // null document.
    clear();
    _json.SetNull();
    _problem.clear();
    _ignored.clear();
    _listsAssets = false;
    FileUtils* files = FileUtils::getInstance();
    if (!files->isFileExist(url)) {
        return;
    }
    std::string content = files->getStringFromFile(url);
    if (content.empty()) {
        return;
    }
    if (!kiln::parseJson(_json, content, "Manifest")) {
        kiln::log("Manifest: %s is not valid JSON (offset %zu)", url.c_str(), _json.GetErrorOffset());
        _json.SetNull();
    } else if (!withinDepth(_json, 0)) {
        kiln::log("Manifest: %s nests deeper than %d levels", url.c_str(), kMaxDepth);
        _json.SetNull();
    }
}

void Manifest::parseVersion(const std::string& versionUrl) {
    loadJson(versionUrl);
    // A root that is not an object, including a failed read, loads nothing and leaves
    // isVersionLoaded false.
    if (_json.IsObject()) {
        loadVersion(_json);
    }
}

void Manifest::parse(const std::string& manifestUrl) {
    loadJson(manifestUrl);
    if (_json.IsObject()) {
        // The root keeps its trailing separator: "a/b/project.manifest" gives "a/b/". With no
        // separator the previous root stays.
        size_t split = manifestUrl.find_last_of("/\\");
        if (split != std::string::npos) {
            _manifestRoot = manifestUrl.substr(0, split + 1);
        }
        loadManifest(_json);
    }
}

void Manifest::clear() {
    // Version fields are cleared when either flag is set, because a full manifest loads them too;
    // asset and search path data are cleared only after a full manifest.
    if (_versionLoaded || _loaded) {
        _groups.clear();
        _groupVer.clear();
        _remoteManifestUrl.clear();
        _remoteVersionUrl.clear();
        _version.clear();
        _engineVersion.clear();
        _versionLoaded = false;
    }
    if (_loaded) {
        _assets.clear();
        _searchPaths.clear();
        _loaded = false;
    }
}

void Manifest::loadVersion(const rapidjson::Document& json) {
    const std::pair<const char*, std::string*> texts[] = {{KEY_MANIFEST_URL, &_remoteManifestUrl},
                                                          {KEY_VERSION_URL, &_remoteVersionUrl},
                                                          {KEY_VERSION, &_version},
                                                          {KEY_ENGINE_VERSION, &_engineVersion}};
    for (auto [key, out] : texts) {
        if (stringMember(json, key, out) == Member::WRONG_TYPE) {
            // Without its version text a manifest cannot tell what it installs.
            wrongType(key, out == &_version);
        }
    }
    auto groups = json.FindMember(KEY_GROUP_VERSIONS);
    if (groups != json.MemberEnd() && !groups->value.IsObject()) {
        wrongType(KEY_GROUP_VERSIONS, false);
    } else if (groups != json.MemberEnd()) {
        for (auto it = groups->value.MemberBegin(); it != groups->value.MemberEnd(); ++it) {
            std::string name(it->name.GetString(), it->name.GetStringLength());
            // A group whose version is not a string counts as version "0" and is not reported.
            std::string version = it->value.IsString()
                                      ? std::string(it->value.GetString(), it->value.GetStringLength())
                                      : "0";
            // _groups keeps first-seen order without repeats, and a repeated name overwrites its
            // version in place.
            if (_groupVer.find(name) == _groupVer.end()) {
                _groups.push_back(name);
            }
            _groupVer[name] = version;
        }
    }
    _versionLoaded = true;
}

void Manifest::loadManifest(const rapidjson::Document& json) {
    loadVersion(json);
    std::string packageUrl;
    Member package = stringMember(json, KEY_PACKAGE_URL, &packageUrl);
    if (package == Member::READ) {
        _packageUrl = packageUrl;
        // A trailing slash is added so asset paths can be appended directly: "cdn/pkg" becomes
        // "cdn/pkg/".
        if (!_packageUrl.empty() && _packageUrl.back() != '/') {
            _packageUrl += '/';
        }
    } else if (package == Member::WRONG_TYPE) {
        wrongType(KEY_PACKAGE_URL, false);
    }
    auto assets = json.FindMember(KEY_ASSETS);
    if (assets != json.MemberEnd() && !assets->value.IsObject()) {
        wrongType(KEY_ASSETS, true);
    } else if (assets != json.MemberEnd()) {
        // Set as soon as an assets object exists, even an empty one, so callers can tell an empty
        // list from a missing one.
        _listsAssets = true;
        for (auto it = assets->value.MemberBegin(); it != assets->value.MemberEnd(); ++it) {
            std::string key(it->name.GetString(), it->name.GetStringLength());
            // When the object repeats a key, the first entry wins.
            if (_assets.find(key) == _assets.end()) {
                _assets.emplace(key, parseAsset(key, it->value));
            }
        }
    }
    auto paths = json.FindMember(KEY_SEARCH_PATHS);
    if (paths != json.MemberEnd() && !paths->value.IsArray()) {
        wrongType(KEY_SEARCH_PATHS, false);
    } else if (paths != json.MemberEnd()) {
        for (auto it = paths->value.Begin(); it != paths->value.End(); ++it) {
            // Entries that are not strings are skipped without being reported.
            if (it->IsString()) {
                _searchPaths.emplace_back(it->GetString(), it->GetStringLength());
            }
        }
    }
    _loaded = true;
}

Manifest::Asset Manifest::parseAsset(const std::string& key, const rapidjson::Value& json) {
    Asset asset;
    // The path defaults to the key, so an entry without a path member is stored under its own
    // name.
    asset.path = key;
    std::string where = std::string(KEY_ASSETS) + "." + key;
    if (!json.IsObject()) {
        wrongType(where, true);
        return asset;
    }
    const std::pair<const char*, std::string*> texts[] = {{KEY_MD5, &asset.md5}, {KEY_PATH, &asset.path}};
    for (auto [member, out] : texts) {
        if (stringMember(json, member, out) == Member::WRONG_TYPE) {
            wrongType(where + "." + member, true);
        }
    }
    auto compressed = json.FindMember(KEY_COMPRESSED);
    // Only a literal true marks an asset compressed; a value that is not a bool counts as false
    // and is reported.
    asset.compressed = compressed != json.MemberEnd() && compressed->value.IsTrue();
    if (compressed != json.MemberEnd() && !compressed->value.IsBool()) {
        wrongType(where + "." + KEY_COMPRESSED, false);
    }
    auto state = json.FindMember(KEY_DOWNLOAD_STATE);
    if (state != json.MemberEnd() && !state->value.IsInt()) {
        wrongType(where + "." + KEY_DOWNLOAD_STATE, false);
    } else if (state != json.MemberEnd()) {
        int value = state->value.GetInt();
        // 1 and 2 match the enum positions of DOWNLOADING and SUCCESSED; every other integer,
        // negatives included, means UNSTARTED.
        asset.downloadState = value == 1   ? DownloadState::DOWNLOADING
                              : value == 2 ? DownloadState::SUCCESSED
                                           : DownloadState::UNSTARTED;
    }
    return asset;
}

bool Manifest::versionEquals(const Manifest* b) const {
    // Null compares unequal, and groups must match in order as well as in content.
    if (!b || _version != b->_version || _groups.size() != b->_groups.size()) {
        return false;
    }
    for (size_t i = 0; i < _groups.size(); ++i) {
        const std::string& name = _groups[i];
        if (name != b->_groups[i]) {
            return false;
        }
        auto mine = _groupVer.find(name);
        auto theirs = b->_groupVer.find(name);
        // mine always exists, because loadVersion adds every name in _groups to _groupVer.
        if (theirs == b->_groupVer.end() || mine->second != theirs->second) {
            return false;
        }
    }
    return true;
}

// Keys found only here are DELETED and carry this side's asset; keys in both with differing md5
// are MODIFIED and carry b's asset; keys found only in b are ADDED. Equal digests give no entry. b
// is dereferenced, so it must not be null.
std::unordered_map<std::string, Manifest::AssetDiff> Manifest::genDiff(const Manifest* b) const {
    std::unordered_map<std::string, AssetDiff> diff;
    for (const auto& entry : _assets) {
        auto other = b->_assets.find(entry.first);
        if (other == b->_assets.end()) {
            diff[entry.first] = AssetDiff{entry.second, DiffType::DELETED};
        } else if (other->second.md5 != entry.second.md5) {
            diff[entry.first] = AssetDiff{other->second, DiffType::MODIFIED};
        }
    }
    for (const auto& entry : b->_assets) {
        if (_assets.find(entry.first) == _assets.end()) {
            diff[entry.first] = AssetDiff{entry.second, DiffType::ADDED};
        }
    }
    return diff;
}

void Manifest::genResumeAssetsList(Downloader::DownloadUnits* units) const {
    for (const auto& entry : _assets) {
        const Asset& asset = entry.second;
        // Finished assets and keys already in units are skipped, so entries the caller put in
        // first are not replaced.
        if (asset.downloadState == DownloadState::SUCCESSED || units->count(entry.first) > 0) {
            continue;
        }
        Downloader::DownloadUnit unit;
        unit.customId = entry.first;
        // The source is the package URL plus the path, and the destination is the root plus the
        // path: root "dl/" and path "img/a.png" store to "dl/img/a.png".
        unit.srcUrl = _packageUrl + asset.path;
        unit.storagePath = _manifestRoot + asset.path;
        // A partly downloaded asset asks the downloader to resume instead of starting over.
        unit.resumeDownload = asset.downloadState == DownloadState::DOWNLOADING;
        units->emplace(entry.first, unit);
    }
}

void Manifest::prependSearchPaths() {
    // front starts with the root, and each folder is inserted before that last element, so folders
    // keep manifest order and the root comes last: folders "x" and "y" under root "r/" give
    // "r/x/", "r/y/", "r/".
    std::vector<std::string> front;
    front.push_back(_manifestRoot);
    for (const std::string& folder : _searchPaths) {
        // Folders that isConfinedRelativePath rejects are logged and left out.
        if (!isConfinedRelativePath(folder)) {
            kiln::log("Manifest: search path \"%s\" leaves the manifest's folder; skipped", folder.c_str());
            continue;
        }
        std::string path = _manifestRoot + folder;
        if (!path.empty() && path.back() != '/') {
            path += '/';
        }
        front.insert(front.end() - 1, path);
    }
    FileUtils* files = FileUtils::getInstance();
    std::vector<std::string> paths = files->getSearchPaths();
    for (const std::string& path : front) {
        // Existing copies are removed first, so each path appears once, now at the front.
        paths.erase(std::remove(paths.begin(), paths.end(), path), paths.end());
    }
    paths.insert(paths.begin(), front.begin(), front.end());
    files->setSearchPaths(paths);
}

void Manifest::setAssetDownloadState(const std::string& key, const DownloadState& state) {
    // Unknown keys change nothing.
    auto found = _assets.find(key);
    if (found == _assets.end()) {
        return;
    }
    found->second.downloadState = state;
    // The in-memory state is updated even when the document has no matching object entry, and in
    // that case saveToFile will not carry the change.
    if (!_json.IsObject()) {
        return;
    }
    auto assets = _json.FindMember(KEY_ASSETS);
    if (assets == _json.MemberEnd() || !assets->value.IsObject()) {
        return;
    }
    auto entry = assets->value.FindMember(rapidjson::StringRef(key.c_str(), key.size()));
    if (entry == assets->value.MemberEnd() || !entry->value.IsObject()) {
        return;
    }
    int value = static_cast<int>(state);
    auto member = entry->value.FindMember(KEY_DOWNLOAD_STATE);
    // An int member is overwritten in place; a member of another type is removed and added again
    // as an int, so the saved file reads back.
    if (member != entry->value.MemberEnd() && member->value.IsInt()) {
        member->value.SetInt(value);
        return;
    }
    if (member != entry->value.MemberEnd()) {
        entry->value.RemoveMember(member);
    }
    // StringRef points at the constant key without copying it, and the value is allocated from the
    // document's own allocator.
    entry->value.AddMember(rapidjson::StringRef(KEY_DOWNLOAD_STATE), rapidjson::Value(value), _json.GetAllocator());
}

// Writes the kept document, not the parsed fields, so a manifest that failed to load writes the
// text null.
bool Manifest::saveToFile(const std::string& filepath) {
    rapidjson::StringBuffer buffer;
    rapidjson::PrettyWriter<rapidjson::StringBuffer> writer(buffer);
    writer.SetIndent(' ', 4);
    _json.Accept(writer);
    FILE* file = std::fopen(filepath.c_str(), "wb");
    if (!file) {
        kiln::log("Manifest: cannot write %s", filepath.c_str());
        return false;
    }
    // Success needs every byte written, the trailing newline and a clean fclose; fclose runs even
    // after a failed write, so the file is always closed.
    bool ok = std::fwrite(buffer.GetString(), 1, buffer.GetSize(), file) == buffer.GetSize() &&
              std::fputc('\n', file) != EOF;
    ok = std::fclose(file) == 0 && ok;
    if (!ok) {
        kiln::log("Manifest: writing %s failed", filepath.c_str());
    }
    return ok;
}

} // namespace kiln::extension
