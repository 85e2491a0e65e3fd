#pragma once

#include <rapidjson/document.h>

#include <string>
#include <unordered_map>
#include <vector>

#include "core/Ref.h"
#include "network/Downloader.h"

namespace kiln::extension {

class AssetsManagerEx;

// An asset manifest read from JSON: a version, the remote version and
// manifest URLs, the package URL, the assets with their digests, and folders
// to put in front of the file search paths. The parsed document is kept so
// that the manifest can be written back with download states recorded.
class Manifest : public Ref {
public:
    friend class AssetsManagerEx;

    enum class DownloadState { UNSTARTED, DOWNLOADING, SUCCESSED };

    struct Asset {
        std::string md5;
        std::string path;
        bool compressed = false;
        DownloadState downloadState = DownloadState::UNSTARTED;
    };

    enum class DiffType { ADDED, DELETED, MODIFIED };

    struct AssetDiff {
        Asset asset;
        DiffType type = DiffType::ADDED;
    };

    explicit Manifest(const std::string& manifestUrl = "");

    // Reads the whole manifest, or only its version part.
    void parse(const std::string& manifestUrl);
    void parseVersion(const std::string& versionUrl);

    bool isVersionLoaded() const { return _versionLoaded; }
    bool isLoaded() const { return _loaded; }
    // Members of the wrong type are read as absent. The first such member of
    // the last file read that an update cannot do without (the version, the
    // asset list, an asset entry, its digest or its path): reading it as
    // absent would drop files or skip a check. Empty when there is none.
    const std::string& getProblem() const { return _problem; }
    // The first member of the wrong type that does not matter that way (the
    // URLs, the engine version, groups, search paths, an asset's compression
    // or download state); empty when there is none.
    const std::string& getIgnoredMember() const { return _ignored; }
    // The file had an "assets" object (possibly empty).
    bool listsAssets() const { return _listsAssets; }

    const std::string& getPackageUrl() const { return _packageUrl; }
    const std::string& getManifestFileUrl() const { return _remoteManifestUrl; }
    const std::string& getVersionFileUrl() const { return _remoteVersionUrl; }
    const std::string& getVersion() const { return _version; }
    const std::string& getEngineVersion() const { return _engineVersion; }
    const std::vector<std::string>& getGroups() const { return _groups; }
    const std::unordered_map<std::string, std::string>& getGroupVerions() const { return _groupVer; }
    const std::unordered_map<std::string, Asset>& getAssets() const { return _assets; }
    const std::vector<std::string>& getSearchPaths() const { return _searchPaths; }
    const std::string& getManifestRoot() const { return _manifestRoot; }

    // Same version text and the same groups with the same versions, in order.
    bool versionEquals(const Manifest* b) const;
    // What changed from this (older) manifest to `b` (newer), by digest.
    std::unordered_map<std::string, AssetDiff> genDiff(const Manifest* b) const;
    // Download units for the assets not downloaded yet; existing keys stay.
    void genResumeAssetsList(Downloader::DownloadUnits* units) const;
    // The manifest root and its folders go in front of the search paths
    // (entries already there move to the front instead of repeating).
    void prependSearchPaths();
    // Records an asset's state in memory and in the kept document.
    void setAssetDownloadState(const std::string& key, const DownloadState& state);
    // Writes the kept document as indented JSON; false when it cannot.
    bool saveToFile(const std::string& filepath);

protected:
    void loadJson(const std::string& url);
    void loadVersion(const rapidjson::Document& json);
    void loadManifest(const rapidjson::Document& json);
    Asset parseAsset(const std::string& key, const rapidjson::Value& json);
    void clear();
    // Records `key` as a member of the wrong type (the first of its kind).
    void wrongType(const std::string& key, bool matters);

private:
    bool _versionLoaded = false;
    bool _loaded = false;
    std::string _manifestRoot;
    std::string _packageUrl;
    std::string _remoteManifestUrl;
    std::string _remoteVersionUrl;
    std::string _version;
    std::vector<std::string> _groups;
    std::unordered_map<std::string, std::string> _groupVer;
    std::string _engineVersion;
    std::unordered_map<std::string, Asset> _assets;
    std::vector<std::string> _searchPaths;
    rapidjson::Document _json;
    std::string _problem;
    std::string _ignored;
    bool _listsAssets = false;
};

} // namespace kiln::extension
