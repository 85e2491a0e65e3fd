/*
 * Drives a manifest-based update of a storage folder. It picks the local manifest (the shipped
 * one, or the cached one in the storage folder when that is not older), fetches a version file and
 * then a remote manifest, downloads the differing assets into a staging folder, checks their md5
 * digests, unpacks staged archives, and switches everything into the storage folder through a
 * recorded switch. Progress is held in _updateState: checkUpdate and update start transfers, and
 * the downloader's callbacks, told apart by customId, move the state on through parseVersion,
 * parseManifest, updateSucceed or failUpdate. The temp manifest on disk records an unfinished
 * update, so a later startUpdate of the same version resumes it. At construction, a switch record
 * left by a killed process is completed or settled before any manifest is read.
 */
#include "network/AssetsManagerEx.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <new>
#include <set>

#include "director/Director.h"
#include "scene/EventDispatcher.h"
#include "core/Log.h"
#include "network/AssetPaths.h"
#include "network/EventListenerAssetsManagerEx.h"
#include "network/StagedInstall.h"
#include "network/ZipExtractor.h"
#include "platform/FileUtils.h"

namespace kiln::extension {

namespace fs = std::filesystem;
using Code = EventAssetsManagerEx::EventCode;

// The customIds of the version file and the manifest transfers, and of the end of a batch; an
// asset transfer uses its asset key as its customId (see unitFor).
const std::string AssetsManagerEx::VERSION_ID = "@version";
const std::string AssetsManagerEx::MANIFEST_ID = "@manifest";
const std::string AssetsManagerEx::BATCH_UPDATE_ID = "@batch_update";
// The trailing slash matters: isReservedPath matches it against a path's first part with "/"
// appended.
const std::string AssetsManagerEx::STAGING_FOLDER = ".kiln-staging/";
const std::string AssetsManagerEx::SWITCH_RECORD = ".kiln-switch";

namespace {

// Names inside the storage folder. The version file is downloaded to the first; the second is the
// cached installed manifest; the temp manifest holds the downloaded remote manifest and records an
// unfinished update; the unpack folder is scratch space for one archive at a time.
const char* const VERSION_FILENAME = "version.manifest";
const char* const MANIFEST_FILENAME = "project.manifest";
const char* const TEMP_MANIFEST_FILENAME = "project.manifest.temp";
const char* const UNPACK_FOLDER = ".kiln-unpack/";

// Compares hex digests without regard to case, so "AB12" matches "ab12"; the length test comes
// first so that std::equal never reads past the end of b.
bool sameAssetDigest(const std::string& a, const std::string& b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

// Why a manifest read from the server or the cache cannot describe a
// version to install; empty when it can. Reading such a manifest as having
// no version or no assets would delete what is installed. Members that do
// not matter so are read as absent (and named in the log).
std::string manifestProblem(const Manifest* manifest, bool needsAssets, const std::string& what) {
    // A version file is read with parseVersion, which fills only the version, so needsAssets picks
    // the matching loaded-state test.
    if (needsAssets ? !manifest->isLoaded() : !manifest->isVersionLoaded()) {
        return "not a JSON object";
    }
    // A member that was ignored is only logged; it does not make the manifest unusable.
    if (!manifest->getIgnoredMember().empty()) {
        kiln::log("AssetsManagerEx: in %s, %s; read as absent", what.c_str(), manifest->getIgnoredMember().c_str());
    }
    if (!manifest->getProblem().empty()) {
        return manifest->getProblem();
    }
    if (manifest->getVersion().empty()) {
        return "no version text";
    }
    if (needsAssets && !manifest->listsAssets()) {
        return "no \"assets\" object";
    }
    return std::string();
}

// Files of the updater's own in the storage folder, which no asset may replace.
bool isReservedPath(const std::string& asWritten) {
    // The path is normalized before matching, so "x/../.kiln-staging/a" becomes ".kiln-staging/a"
    // and is still caught. Its first part ends at the first slash or backslash; a path with
    // neither is taken whole.
    std::string path = fs::path(asWritten).lexically_normal().generic_string();
    std::string first = path.substr(0, path.find_first_of("/\\"));
    for (const std::string& reserved : {AssetsManagerEx::STAGING_FOLDER, std::string(UNPACK_FOLDER)}) {
        if (first + "/" == reserved) {
            return true;
        }
    }
    // These names are reserved only at the top of the folder: "sub/project.manifest" is an
    // ordinary asset.
    for (const char* name : {VERSION_FILENAME, MANIFEST_FILENAME, TEMP_MANIFEST_FILENAME}) {
        if (path == name) {
            return true;
        }
    }
    // The switch record and a ".part" file of the same name are both reserved.
    return path == AssetsManagerEx::SWITCH_RECORD || path == AssetsManagerEx::SWITCH_RECORD + ".part";
}

} // namespace

AssetsManagerEx* AssetsManagerEx::create(const std::string& manifestUrl, const std::string& storagePath) {
    // Returns null when allocation fails; otherwise the manager is autoreleased, so a caller that
    // keeps it must retain it.
    auto* manager = new (std::nothrow) AssetsManagerEx(manifestUrl, storagePath);
    if (manager) {
        manager->autorelease();
    }
    return manager;
}

AssetsManagerEx::AssetsManagerEx(const std::string& manifestUrl, const std::string& storagePath)
    : _manifestUrl(manifestUrl) {
    // The event name is derived from this instance, so listeners made for this updater receive
    // only its events.
    _eventName = EventListenerAssetsManagerEx::idFor(this);
    _eventDispatcher = Director::getInstance()->getEventDispatcher();
    _fileUtils = FileUtils::getInstance();

    _downloader = std::make_shared<Downloader>();
    _downloader->setConnectionTimeout(8);
    // The callbacks capture the raw this pointer; the destructor clears them so that transfers
    // still running cannot call into a destroyed updater.
    _downloader->setErrorCallback([this](const Downloader::Error& error) { onError(error); });
    _downloader->setProgressCallback(
        [this](double total, double downloaded, const std::string& url, const std::string& customId) {
            onProgress(total, downloaded, url, customId);
        });
    _downloader->setSuccessCallback(
        [this](const std::string& srcUrl, const std::string& storagePath, const std::string& customId) {
            onSuccess(srcUrl, storagePath, customId);
        });

    // This must come first: it appends the trailing slash that the paths below rely on. For
    // example "/data/upd" becomes "/data/upd/", giving "/data/upd/version.manifest".
    setStoragePath(storagePath);
    _cacheVersionPath = _storagePath + VERSION_FILENAME;
    _cacheManifestPath = _storagePath + MANIFEST_FILENAME;
    _tempManifestPath = _storagePath + TEMP_MANIFEST_FILENAME;
    _stagingPath = _storagePath + STAGING_FOLDER;
    _unpackPath = _storagePath + UNPACK_FOLDER;
    // Any recorded switch is settled before the manifests are read, so that initManifests sees the
    // manifest the switch puts in place.
    completeRecordedSwitch();
    initManifests(manifestUrl);
}

AssetsManagerEx::~AssetsManagerEx() {
    // Transfers still running report to nobody.
    _downloader->setErrorCallback(nullptr);
    _downloader->setProgressCallback(nullptr);
    _downloader->setSuccessCallback(nullptr);
    // After a fresh startUpdate, _tempManifest and _remoteManifest may be the same object,
    // retained once for each pointer, so releasing both stays balanced.
    KILN_SAFE_RELEASE(_localManifest);
    KILN_SAFE_RELEASE(_tempManifest);
    KILN_SAFE_RELEASE(_remoteManifest);
}

// Returns the folder part, not the last component: "a/b/c.zip" gives "a/b", and a path with no
// separator comes back unchanged.
std::string AssetsManagerEx::basename(const std::string& path) const {
    size_t found = path.find_last_of("/\\");
    return found == std::string::npos ? path : path.substr(0, found);
}

void AssetsManagerEx::adjustPath(std::string& path) {
    // An empty path stays empty, so with an empty storage path the derived file names are
    // relative.
    if (!path.empty() && path.back() != '/') {
        path += '/';
    }
}

void AssetsManagerEx::setStoragePath(const std::string& storagePath) {
    _storagePath = storagePath;
    adjustPath(_storagePath);
    _fileUtils->createDirectory(_storagePath);
}

void AssetsManagerEx::initManifests(const std::string& manifestUrl) {
    // Set even when no local manifest loads; checkUpdate, update and updateAssets also test
    // isLoaded.
    _inited = true;
    _localManifest = new Manifest();
    loadLocalManifest(manifestUrl);
    _tempManifest = new Manifest();
    // The temp manifest on disk is the record of an unfinished update. An unusable record is
    // deleted and replaced by an empty, unloaded manifest, so startUpdate treats the next update
    // as a fresh one.
    _tempManifest->parse(_tempManifestPath);
    if (!manifestProblem(_tempManifest, true, _tempManifestPath).empty()) {
        std::remove(_tempManifestPath.c_str());
        _tempManifest->release();
        _tempManifest = new Manifest();
    }
    // Stays empty until parseVersion or parseManifest fills it.
    _remoteManifest = new Manifest();
}

void AssetsManagerEx::loadLocalManifest(const std::string& manifestUrl) {
    Manifest* cached = nullptr;
    // A cached manifest that cannot describe a version is deleted so that it is not read again at
    // the next start.
    if (fs::exists(_cacheManifestPath)) {
        cached = new Manifest();
        cached->parse(_cacheManifestPath);
        std::string problem = manifestProblem(cached, true, _cacheManifestPath);
        if (!problem.empty()) {
            kiln::log("AssetsManagerEx: the cached manifest %s is unreadable (%s); removed", _cacheManifestPath.c_str(),
                      problem.c_str());
            std::remove(_cacheManifestPath.c_str());
            KILN_SAFE_RELEASE_NULL(cached);
        }
    }
    // The manifest at manifestUrl is the shipped one; if it does not load, a cached manifest is
    // released unused and no update can run.
    _localManifest->parse(manifestUrl);
    if (_localManifest->isLoaded()) {
        if (cached) {
            // Versions compare part by part, as numbers where they are numbers.
            if (compareVersions(_localManifest->getVersion(), cached->getVersion()) <= 0) {
                _localManifest->release();
                _localManifest = cached;
                cached = nullptr;
            } else {
                // The shipped resources are newer than the downloaded ones.
                removeTree(_storagePath);
                _fileUtils->createDirectory(_storagePath);
            }
        }
        // _assets points into the local manifest's own map, so it must be reset whenever
        // _localManifest is replaced (see updateSucceed).
        _assets = &_localManifest->getAssets();
        _localManifest->prependSearchPaths();
    } else {
        dispatchUpdateEvent(Code::ERROR_NO_LOCAL_MANIFEST);
    }
    KILN_SAFE_RELEASE(cached);
}

void AssetsManagerEx::dispatchUpdateEvent(EventAssetsManagerEx::EventCode code, const std::string& assetId,
                                          const std::string& message, int curle_code, int curlm_code) {
    // Each event carries the current _percent and _percentByFile.
    EventAssetsManagerEx event(_eventName, this, code, _percent, _percentByFile, assetId, message, curle_code,
                               curlm_code);
    // The director in use now: one made after this updater has another dispatcher.
    _eventDispatcher = Director::getInstance()->getEventDispatcher();
    _eventDispatcher->dispatchEvent(&event);
}

void AssetsManagerEx::checkUpdate() {
    if (!_inited || !_localManifest->isLoaded()) {
        dispatchUpdateEvent(Code::ERROR_NO_LOCAL_MANIFEST);
        return;
    }
    switch (_updateState) {
    // Only these states start a fetch. The others either already know the answer or have a
    // transfer running, so a second call never starts another transfer.
    case State::UNCHECKED:
    case State::PREDOWNLOAD_VERSION:
        downloadVersion();
        break;
    case State::NEED_UPDATE:
    // After a failed update the remote version is still known, so it is reported as new again
    // without refetching.
    case State::FAIL_TO_UPDATE:
        dispatchUpdateEvent(Code::NEW_VERSION_FOUND);
        break;
    case State::UP_TO_DATE:
        dispatchUpdateEvent(Code::ALREADY_UP_TO_DATE);
        break;
    default:
        break;
    }
}

void AssetsManagerEx::update() {
    if (!_inited || !_localManifest->isLoaded()) {
        dispatchUpdateEvent(Code::ERROR_NO_LOCAL_MANIFEST);
        return;
    }
    // While this is set, parseVersion and parseManifest go on to the manifest download and to
    // startUpdate after finding a new version, instead of stopping at NEW_VERSION_FOUND as a bare
    // checkUpdate does.
    _waitToUpdate = true;
    switch (_updateState) {
    case State::UNCHECKED:
        _updateState = State::PREDOWNLOAD_VERSION;
        // UNCHECKED is promoted first; downloadVersion accepts either state.
        [[fallthrough]];
    case State::PREDOWNLOAD_VERSION:
        downloadVersion();
        break;
    case State::VERSION_LOADED:
        parseVersion();
        break;
    case State::PREDOWNLOAD_MANIFEST:
        downloadManifest();
        break;
    case State::MANIFEST_LOADED:
        parseManifest();
        break;
    case State::NEED_UPDATE:
    case State::FAIL_TO_UPDATE:
        // The remote manifest is loaded only after parseManifest. If only the version file was
        // read, the manifest is fetched first, and parseManifest then starts the update.
        if (_remoteManifest->isLoaded()) {
            startUpdate();
        } else {
            _updateState = State::PREDOWNLOAD_MANIFEST;
            downloadManifest();
        }
        break;
    case State::UP_TO_DATE:
    case State::UPDATING:
        // Nothing to start, and a batch that is running finishes on its own, so the request is
        // dropped.
        _waitToUpdate = false;
        break;
    default:
        break;
    }
}

void AssetsManagerEx::downloadVersion() {
    // Guards against a second fetch while one is in flight.
    if (_updateState != State::UNCHECKED && _updateState != State::PREDOWNLOAD_VERSION) {
        return;
    }
    const std::string& url = _localManifest->getVersionFileUrl();
    if (!url.empty()) {
        _updateState = State::DOWNLOADING_VERSION;
        _downloader->downloadAsync(url, _cacheVersionPath, VERSION_ID);
    } else {
        // Without a version-file URL, the full manifest is fetched directly.
        _updateState = State::PREDOWNLOAD_MANIFEST;
        downloadManifest();
    }
}

void AssetsManagerEx::parseVersion() {
    if (_updateState != State::VERSION_LOADED) {
        return;
    }
    _remoteManifest->parseVersion(_cacheVersionPath);
    // Only the version is checked here, because a version file lists no assets.
    std::string problem = manifestProblem(_remoteManifest, false, "the version file");
    if (!problem.empty()) {
        // An unreadable version file is not fatal: the full manifest is fetched and decides
        // instead.
        kiln::log("AssetsManagerEx: the version file is unreadable (%s); the manifest tells", problem.c_str());
        _updateState = State::PREDOWNLOAD_MANIFEST;
        downloadManifest();
    } else if (_localManifest->versionEquals(_remoteManifest)) {
        _updateState = State::UP_TO_DATE;
        dispatchUpdateEvent(Code::ALREADY_UP_TO_DATE);
    } else {
        _updateState = State::NEED_UPDATE;
        dispatchUpdateEvent(Code::NEW_VERSION_FOUND);
        // A caller that only checked stops here in NEED_UPDATE; update() continues to the
        // manifest.
        if (_waitToUpdate) {
            _updateState = State::PREDOWNLOAD_MANIFEST;
            downloadManifest();
        }
    }
}

void AssetsManagerEx::downloadManifest() {
    if (_updateState != State::PREDOWNLOAD_MANIFEST) {
        return;
    }
    const std::string& url = _localManifest->getManifestFileUrl();
    if (!url.empty()) {
        _updateState = State::DOWNLOADING_MANIFEST;
        // The download overwrites the temp manifest file, which is the unfinished-update record;
        // parseManifest restores it if the download turns out unusable.
        _downloader->downloadAsync(url, _tempManifestPath, MANIFEST_ID);
    } else {
        dispatchUpdateEvent(Code::ERROR_DOWNLOAD_MANIFEST);
        // Back to UNCHECKED, so the next call starts again from the version file.
        _updateState = State::UNCHECKED;
    }
}

void AssetsManagerEx::parseManifest() {
    if (_updateState != State::MANIFEST_LOADED) {
        return;
    }
    _remoteManifest->parse(_tempManifestPath);
    std::string problem = manifestProblem(_remoteManifest, true, "the remote manifest");
    if (!problem.empty()) {
        kiln::log("AssetsManagerEx: the remote manifest is unreadable (%s); nothing is updated", problem.c_str());
        _remoteManifest->release();
        // The unusable manifest is dropped, so update() in the UNCHECKED state fetches again
        // instead of installing it.
        _remoteManifest = new Manifest();
        // The download replaced the record of an unfinished update: put it back.
        if (_tempManifest->isLoaded()) {
            _tempManifest->saveToFile(_tempManifestPath);
        } else {
            std::remove(_tempManifestPath.c_str());
        }
        dispatchUpdateEvent(Code::ERROR_PARSE_MANIFEST);
        _updateState = State::UNCHECKED;
    } else if (_localManifest->versionEquals(_remoteManifest)) {
        _updateState = State::UP_TO_DATE;
        dispatchUpdateEvent(Code::ALREADY_UP_TO_DATE);
    } else {
        _updateState = State::NEED_UPDATE;
        dispatchUpdateEvent(Code::NEW_VERSION_FOUND);
        if (_waitToUpdate) {
            // startUpdate accepts NEED_UPDATE, which was set just above.
            startUpdate();
        }
    }
}

Downloader::DownloadUnit AssetsManagerEx::unitFor(const std::string& key, const Manifest::Asset& asset) const {
    Downloader::DownloadUnit unit;
    unit.customId = key;
    unit.srcUrl = _remoteManifest->getPackageUrl() + asset.path;
    unit.storagePath = _stagingPath + asset.path;
    // A default that callers override: stageUnits sets it from the presence of a partial file, and
    // markFailed turns it off.
    unit.resumeDownload = asset.downloadState == Manifest::DownloadState::DOWNLOADING;
    return unit;
}

void AssetsManagerEx::stageUnits(const std::vector<std::string>& keys) {
    const auto& remoteAssets = _remoteManifest->getAssets();
    for (const std::string& key : keys) {
        auto found = remoteAssets.find(key);
        if (found == remoteAssets.end()) {
            continue;
        }
        const Manifest::Asset& asset = found->second;
        // A skipped key was still counted in the totals that startUpdate sets from keys.size().
        // _totalWaitToDownload therefore cannot reach zero, and the batch ends in failUpdate.
        if (!isConfinedRelativePath(asset.path) || isReservedPath(asset.path)) {
            // Never fetched: it could only land outside the storage folder.
            _tempManifest->setAssetDownloadState(key, Manifest::DownloadState::UNSTARTED);
            dispatchUpdateEvent(Code::ERROR_UPDATING, key, "The asset's path leaves the storage folder: " + asset.path);
            continue;
        }
        Downloader::DownloadUnit unit = unitFor(key, asset);
        // A partial file of an earlier run continues where it stopped.
        unit.resumeDownload = fs::exists(unit.storagePath + ".temp");
        // The asset's subfolders under staging are created before the transfer writes into them.
        _fileUtils->createDirectory(folderOf(unit.storagePath));
        _downloadUnits.emplace(key, unit);
    }
}

void AssetsManagerEx::startUpdate() {
    if (_updateState != State::NEED_UPDATE && _updateState != State::FAIL_TO_UPDATE) {
        return;
    }
    // Every per-batch counter and list is reset here, so that progress and failures of an earlier
    // batch do not leak into this one.
    _updateState = State::UPDATING;
    _downloadUnits.clear();
    _failedUnits.clear();
    _unpackedArchives.clear();
    _totalToDownload = 0;
    _totalWaitToDownload = 0;
    _sizeCollected = 0;
    _totalEnabled = false;
    _totalSize = 0;
    _percent = 0;
    _percentByFile = 0;
    _downloadedSize.clear();

    std::vector<std::string> keys;
    // Resumes only when the saved record is for the very version now on the server; any other
    // version starts fresh.
    if (_tempManifest->isLoaded() && _tempManifest->versionEquals(_remoteManifest)) {
        // An update of this same version was cut short: finish it. What is
        // staged whole stays; the record's download states are not enough,
        // since a killed run saved none and an unpacked archive is staged no more.
        for (const auto& entry : _localManifest->genDiff(_remoteManifest)) {
            if (entry.second.type == Manifest::DiffType::DELETED) {
                continue;
            }
            // Assets already staged whole are marked done in the record and not fetched again. For
            // example, 10 changed assets with 7 staged leaves 3 to download.
            if (isStagedWhole(entry.second.asset)) {
                _tempManifest->setAssetDownloadState(entry.first, Manifest::DownloadState::SUCCESSED);
            } else {
                keys.push_back(entry.first);
            }
        }
        _fileUtils->createDirectory(_stagingPath);
        stageUnits(keys);
        _totalToDownload = _totalWaitToDownload = static_cast<int>(keys.size());
        _downloader->batchDownloadAsync(_downloadUnits, BATCH_UPDATE_ID);
        // snprintf cuts the message at the buffer size; the text and a count fit well inside it.
        char message[256];
        std::snprintf(message, sizeof(message),
                      "Resuming from previous unfinished update, %d files remains to be finished.", _totalToDownload);
        dispatchUpdateEvent(Code::UPDATE_PROGRESSION, "", message);
    } else {
        // In a fresh update the record becomes the remote manifest itself, so download states set
        // on it are what failUpdate saves. The extra retain matches the second pointer.
        if (_tempManifest != _remoteManifest) {
            _tempManifest->release();
            _tempManifest = _remoteManifest;
            _tempManifest->retain();
        }
        // A fresh update starts from an empty staging folder.
        removeTree(_stagingPath);
        auto diff = _localManifest->genDiff(_remoteManifest);
        if (diff.empty()) {
            // No asset differs: updateSucceed still installs the remote manifest as the new local
            // one.
            updateSucceed();
        } else {
            for (const auto& entry : diff) {
                if (entry.second.type != Manifest::DiffType::DELETED) {
                    keys.push_back(entry.first);
                }
            }
            // Assets that do not differ are already installed, so the record marks them done.
            for (const auto& entry : _remoteManifest->getAssets()) {
                if (diff.find(entry.first) == diff.end()) {
                    _tempManifest->setAssetDownloadState(entry.first, Manifest::DownloadState::SUCCESSED);
                }
            }
            _fileUtils->createDirectory(_stagingPath);
            stageUnits(keys);
            _totalToDownload = _totalWaitToDownload = static_cast<int>(keys.size());
            _downloader->batchDownloadAsync(_downloadUnits, BATCH_UPDATE_ID);
            char message[256];
            std::snprintf(message, sizeof(message), "Start to update %d files from remote package.",
                          _totalToDownload);
            dispatchUpdateEvent(Code::UPDATE_PROGRESSION, "", message);
        }
    }
    // Cleared on both paths, so a later checkUpdate does not start an update by itself.
    _waitToUpdate = false;
}

void AssetsManagerEx::markFailed(const std::string& key, const std::string& message, bool report) {
    // Resets the record's state so a saved record makes this asset download again.
    _tempManifest->setAssetDownloadState(key, Manifest::DownloadState::UNSTARTED);
    auto unit = _downloadUnits.find(key);
    if (unit != _downloadUnits.end()) {
        _failedUnits.emplace(key, unit->second);
    } else {
        auto asset = _remoteManifest->getAssets().find(key);
        if (asset != _remoteManifest->getAssets().end()) {
            Downloader::DownloadUnit fresh = unitFor(key, asset->second);
            fresh.resumeDownload = false;
            _failedUnits.emplace(key, fresh);
        }
    }
    // Callers that have already dispatched their own event pass false to avoid a second report.
    if (report) {
        dispatchUpdateEvent(Code::ERROR_UPDATING, key, message);
    }
}

void AssetsManagerEx::checkDigests() {
    const auto& tempAssets = _tempManifest->getAssets();
    const auto& remoteAssets = _remoteManifest->getAssets();
    // Only units that this batch reports as arrived are checked. A mismatch deletes the file, adds
    // it back to the wait count and queues it for retry, so with 3 units where one fails its
    // digest, the count ends at 1 and the batch fails.
    for (const auto& entry : _downloadUnits) {
        auto temp = tempAssets.find(entry.first);
        auto remote = remoteAssets.find(entry.first);
        if (temp == tempAssets.end() || remote == remoteAssets.end() ||
            temp->second.downloadState != Manifest::DownloadState::SUCCESSED) {
            continue;
        }
        // An asset listed without a digest is taken as it arrived.
        const std::string& expected = remote->second.md5;
        // An asset listed without a digest is accepted as it arrived.
        if (expected.empty() || sameAssetDigest(md5OfFile(entry.second.storagePath), expected)) {
            continue;
        }
        std::remove(entry.second.storagePath.c_str());
        ++_totalWaitToDownload;
        markFailed(entry.first, "The downloaded asset does not match its md5 digest");
    }
}

void AssetsManagerEx::failUpdate() {
    // The record is saved so that a later run resumes. FAIL_TO_UPDATE lets update() restart
    // through startUpdate, and lets downloadFailedAssets retry the failed units.
    _tempManifest->saveToFile(_tempManifestPath);
    _updateState = State::FAIL_TO_UPDATE;
    dispatchUpdateEvent(Code::UPDATE_FAILED);
}

bool AssetsManagerEx::decompress(const std::string& zip) {
    // Extracts the archive into its own folder; a path with no folder part is refused.
    std::string folder = folderOf(zip);
    if (folder.empty()) {
        return false;
    }
    std::string error;
    if (!ZipExtractor::extractAll(zip, folder, &error)) {
        kiln::log("AssetsManagerEx: cannot unpack %s: %s", zip.c_str(), error.c_str());
        return false;
    }
    return true;
}

bool AssetsManagerEx::unpackStaged(const std::string& zip, std::string* error) {
    // Unpacked apart first, so that a broken archive leaves nothing behind;
    // the archive stays staged until its files are, so that a run killed
    // meanwhile finds it again.
    removeTree(_unpackPath);
    _fileUtils->createDirectory(_unpackPath);
    bool ok = ZipExtractor::extractAll(zip, _unpackPath, error);
    if (ok) {
        // The archive is deleted only after its extraction succeeded.
        std::remove(zip.c_str());
        ok = moveTreeInto(_unpackPath, folderOf(zip));
        if (!ok) {
            *error = "cannot move its files beside it";
        }
    }
    // The scratch folder is removed on success and failure alike, so the next archive starts from
    // an empty one.
    removeTree(_unpackPath);
    return ok;
}

bool AssetsManagerEx::isWholeIn(const std::string& folder, const Manifest::Asset& asset) const {
    if (!isConfinedRelativePath(asset.path) || isReservedPath(asset.path)) {
        return false;
    }
    // The staged file's path is the folder followed by the asset's relative path; folder must end
    // with a slash.
    std::string staged = folder + asset.path;
    std::error_code ignored;
    // The downloader gives a file its name only when it arrived whole.
    if (!fs::is_regular_file(staged, ignored)) {
        return false;
    }
    // Without a listed digest, any regular file there counts as whole.
    return asset.md5.empty() || sameAssetDigest(md5OfFile(staged), asset.md5);
}

std::set<std::string> AssetsManagerEx::removalsFor(
    const std::unordered_map<std::string, Manifest::AssetDiff>& diff) const {
    std::set<std::string> removals;
    std::set<std::string> brought;
    std::error_code ignored;
    for (const auto& entry : diff) {
        const Manifest::Asset& asset = entry.second.asset;
        std::string path = fs::path(asset.path).lexically_normal().generic_string();
        // The removal list holds the deleted assets whose paths are inside the storage folder, are
        // not reserved and have nothing staged at that path. Paths are normalized so that the
        // comparison below matches them.
        if (entry.second.type != Manifest::DiffType::DELETED) {
            brought.insert(path);
        } else if (isConfinedRelativePath(asset.path) && !isReservedPath(asset.path) &&
                   !fs::is_regular_file(_stagingPath + asset.path, ignored)) {
            removals.insert(path);
        }
    }
    // A file the new version brings (an archive's, or one moved in already) is not removed.
    for (const std::string& path : brought) {
        removals.erase(path);
    }
    return removals;
}

bool AssetsManagerEx::installStaged(const std::unordered_map<std::string, Manifest::AssetDiff>& diff) {
    StagedInstall install(_storagePath, _stagingPath, SWITCH_RECORD);
    std::set<std::string> removals = removalsFor(diff);
    for (const auto& entry : diff) {
        if (entry.second.type != Manifest::DiffType::DELETED) {
            // Partial files of transfers that were tried again.
            std::remove((_stagingPath + entry.second.asset.path + ".temp").c_str());
        }
    }
    // Checked before anything is written, so a conflict leaves the storage folder untouched.
    std::string conflict = install.findConflict(removals);
    if (!conflict.empty()) {
        dispatchUpdateEvent(Code::ERROR_UPDATING, "", "Unable to install the new version: " + conflict);
        return false;
    }
    // The manifest that goes live is the one read, whole, whatever the download left.
    if (!_remoteManifest->saveToFile(_tempManifestPath)) {
        dispatchUpdateEvent(Code::ERROR_UPDATING, "", "Unable to write " + _tempManifestPath);
        return false;
    }
    reachUpdateStep("install-commit", _storagePath);
    // The record names the removals, the rename of the temp manifest onto the cached one, and the
    // new version as its note. completeRecordedSwitch accepts a record only in exactly this shape.
    if (!install.commit(removals, {{TEMP_MANIFEST_FILENAME, MANIFEST_FILENAME}}, _remoteManifest->getVersion())) {
        dispatchUpdateEvent(Code::ERROR_UPDATING, "", "Unable to record the switch to the new version");
        return false;
    }
    std::string note;
    if (!install.complete(&note)) {
        // Recorded: the next start completes it.
        kiln::log("AssetsManagerEx: the switch to version %s is left for the next start", note.c_str());
        // Returning false makes updateSucceed call failUpdate, even though the switch itself stays
        // recorded.
        return false;
    }
    install.finish();
    return true;
}

void AssetsManagerEx::completeRecordedSwitch() {
    StagedInstall install(_storagePath, _stagingPath, SWITCH_RECORD);
    // No record means no switch was interrupted.
    if (!install.pending()) {
        return;
    }
    StagedInstall::Record record;
    if (!install.read(&record)) {
        settleUnusableSwitch("it cannot be read");
        return;
    }
    // Only a record that fits the folder is followed: the switch it names
    // renames the new manifest into place, and what it brings is all there.
    std::string why;
    const std::vector<std::pair<std::string, std::string>> ownRenames = {{TEMP_MANIFEST_FILENAME, MANIFEST_FILENAME}};
    Manifest* installed = readInstalledManifest();
    auto* next = new Manifest();
    next->parse(_tempManifestPath);
    std::error_code ignored;
    // The record must carry a version note and just the one manifest rename.
    if (record.note.empty() || record.renames != ownRenames) {
        why = "it does not name the switch of a manifest";
    } else if (!fs::exists(_tempManifestPath, ignored)) {
        // Renamed by an earlier try, or never there.
        if (installed->getVersion() != record.note) {
            why = "it names " + std::string(TEMP_MANIFEST_FILENAME) + ", which is not there";
        }
    } else if (!manifestProblem(next, true, _tempManifestPath).empty() || next->getVersion() != record.note) {
        why = "it names version " + record.note + ", which " + TEMP_MANIFEST_FILENAME + " does not hold";
    } else if (!canFinishSwitch(installed, next)) {
        why = "it names files of version " + record.note + " that are not staged";
    } else {
        // The removals must not touch a reserved file, or any file the new manifest lists, in
        // normalized form.
        std::set<std::string> kept;
        for (const auto& entry : next->getAssets()) {
            kept.insert(fs::path(entry.second.path).lexically_normal().generic_string());
        }
        for (const std::string& path : record.removals) {
            if (isReservedPath(path) || kept.count(path) > 0) {
                why = "it removes " + path + ", a file the switch keeps";
                break;
            }
        }
    }
    // Both are released before settling, because settleUnusableSwitch reads its own copies.
    installed->release();
    next->release();
    if (!why.empty()) {
        settleUnusableSwitch(why);
        return;
    }
    std::string version;
    if (install.complete(&version)) {
        install.finish();
        kiln::log("AssetsManagerEx: completed the switch to version %s", version.c_str());
    } else {
        kiln::log("AssetsManagerEx: the switch recorded in %s%s could not be completed", _storagePath.c_str(),
                  SWITCH_RECORD.c_str());
    }
}

Manifest* AssetsManagerEx::readInstalledManifest() const {
    // The caller owns the returned manifest and must release it. With shipped "1.0" and cached
    // "1.1" the cached one is returned; if the cached one is unusable, the shipped one is returned
    // even when it did not load.
    auto* shipped = new Manifest();
    shipped->parse(_manifestUrl);
    auto* cached = new Manifest();
    cached->parse(_cacheManifestPath);
    // As loadLocalManifest chooses.
    bool useCached = manifestProblem(cached, true, _cacheManifestPath).empty() &&
                     (!shipped->isLoaded() || compareVersions(shipped->getVersion(), cached->getVersion()) <= 0);
    Manifest* chosen = useCached ? cached : shipped;
    (useCached ? shipped : cached)->release();
    return chosen;
}

bool AssetsManagerEx::canFinishSwitch(const Manifest* installed, const Manifest* next) const {
    std::error_code ignored;
    // Each asset that the new version adds or changes must be available whole for the switch to
    // finish.
    for (const auto& entry : installed->genDiff(next)) {
        if (entry.second.type == Manifest::DiffType::DELETED) {
            continue;
        }
        const Manifest::Asset& asset = entry.second.asset;
        if (!isConfinedRelativePath(asset.path) || isReservedPath(asset.path)) {
            return false;
        }
        // An archive still in staging was never unpacked, so its files cannot be there.
        if (asset.compressed) {
            // Its files were staged when it was unpacked; an archive still
            // staged was never unpacked.
            if (fs::exists(_stagingPath + asset.path, ignored)) {
                return false;
            }
        } else if (!isWholeIn(_stagingPath, asset) && !isWholeIn(_storagePath, asset)) {
            return false;
        }
    }
    return true;
}

void AssetsManagerEx::settleUnusableSwitch(const std::string& why) {
    StagedInstall install(_storagePath, _stagingPath, SWITCH_RECORD);
    std::string record = _storagePath + SWITCH_RECORD;
    Manifest* installed = readInstalledManifest();
    auto* next = new Manifest();
    next->parse(_tempManifestPath);
    bool nextReadable = manifestProblem(next, true, _tempManifestPath).empty();
    std::string outcome;
    // Everything the new version brings is available: the record is rebuilt from the two manifests
    // and the switch is made.
    if (nextReadable && canFinishSwitch(installed, next)) {
        // Everything the new version brings is here: the switch is recorded
        // again, as it should have been, and made.
        auto diff = installed->genDiff(next);
        std::string version;
        if (install.commit(removalsFor(diff), {{TEMP_MANIFEST_FILENAME, MANIFEST_FILENAME}}, next->getVersion()) &&
            install.complete(&version)) {
            install.finish();
            outcome = "finished the switch to version " + version;
        } else {
            outcome = "the switch to version " + next->getVersion() + " is left for the next start";
        }
    } else {
        // The new version cannot be made whole: its staged files go, and so
        // do those that reached the storage folder already where that is known.
        install.finish();
        std::error_code ignored;
        if (nextReadable) {
            for (const auto& entry : installed->genDiff(next)) {
                const Manifest::Asset& asset = entry.second.asset;
                // Only ADDED files with a matching digest are removed: the installed version has
                // no such file, so removing them restores it. A changed file cannot be removed
                // without losing the installed version's own copy.
                if (entry.second.type == Manifest::DiffType::ADDED && !asset.compressed && !asset.md5.empty() &&
                    isWholeIn(_storagePath, asset)) {
                    fs::remove(_storagePath + asset.path, ignored);
                }
            }
        }
        // The installed version's own files must still be its own.
        std::string overwritten;
        // A file of the installed version that is present but fails its digest was overwritten by
        // the new version. A missing file is not counted.
        for (const auto& entry : installed->getAssets()) {
            const Manifest::Asset& asset = entry.second;
            if (!asset.compressed && !asset.md5.empty() && isConfinedRelativePath(asset.path) &&
                !isReservedPath(asset.path) && fs::is_regular_file(_storagePath + asset.path, ignored) &&
                !isWholeIn(_storagePath, asset)) {
                overwritten = asset.path;
                break;
            }
        }
        if (overwritten.empty()) {
            outcome = "undid the switch; version " + installed->getVersion() + " stays";
        } else {
            // Neither version can be made whole here: the downloaded files
            // all go, and the shipped version is used.
            std::string left;
            // Three outcomes: the storage folder is emptied, or set aside under the name returned
            // in left with an empty one made in its place, or neither is possible and left names
            // the file that blocks it.
            const StagedInstall::Emptied emptied = install.emptyStorage(&left);
            outcome = "undid the switch, but " + overwritten + " of version " + installed->getVersion() +
                      " was overwritten already: ";
            if (emptied == StagedInstall::Emptied::EMPTIED) {
                outcome += "the storage folder is emptied and the shipped version used";
            } else if (emptied == StagedInstall::Emptied::SET_ASIDE) {
                outcome += "the storage folder's files cannot all be removed, so it was set aside as " + left +
                           " and an empty one made in its place; the shipped version is used";
            } else {
                outcome += "the storage folder cannot be emptied (" + left + " cannot be removed) nor set aside";
            }
        }
    }
    kiln::log("AssetsManagerEx: the switch record %s is not followed (%s); %s", record.c_str(), why.c_str(),
              outcome.c_str());
    installed->release();
    next->release();
}

void AssetsManagerEx::updateSucceed() {
    // The diff is taken again, because assets staged in earlier batches are rechecked here.
    auto diff = _localManifest->genDiff(_remoteManifest);
    std::vector<std::string> archives;
    bool failed = false;
    for (const auto& entry : diff) {
        if (entry.second.type == Manifest::DiffType::DELETED) {
            continue;
        }
        const Manifest::Asset& asset = entry.second.asset;
        // Unsafe paths were never fetched; the update fails rather than installing without them.
        if (!isConfinedRelativePath(asset.path) || isReservedPath(asset.path)) {
            failed = true;
            continue;
        }
        bool unpacked = _unpackedArchives.count(entry.first) > 0;
        // Files of this batch were checked as it ended; earlier ones are checked now.
        if (!unpacked && _downloadUnits.find(entry.first) == _downloadUnits.end() && !isStagedWhole(asset)) {
            std::remove((_stagingPath + asset.path).c_str());
            markFailed(entry.first, "The staged asset is missing or does not match its md5 digest");
            failed = true;
            continue;
        }
        // Archives are unpacked only after every staged file has passed its check, so a failure
        // above leaves them untouched.
        if (asset.compressed && !unpacked) {
            archives.push_back(entry.first);
        }
    }
    if (failed) {
        failUpdate();
        return;
    }
    for (const std::string& key : archives) {
        std::string zip = _stagingPath + _remoteManifest->getAssets().at(key).path;
        std::string error;
        if (unpackStaged(zip, &error)) {
            // Remembered so that a retry after a later failure does not look for the deleted
            // archive again.
            _unpackedArchives.insert(key);
        } else {
            kiln::log("AssetsManagerEx: cannot unpack %s: %s", zip.c_str(), error.c_str());
            // The broken archive is deleted so that a retry downloads it fresh. markFailed does
            // not report, because ERROR_DECOMPRESS was already dispatched.
            std::remove(zip.c_str());
            dispatchUpdateEvent(Code::ERROR_DECOMPRESS, "", "Unable to decompress file " + zip);
            markFailed(key, "Unable to decompress file " + zip, false);
            failed = true;
        }
    }
    if (failed || !installStaged(diff)) {
        failUpdate();
        return;
    }

    // Ownership of the remote manifest passes to _localManifest and a fresh empty remote takes its
    // place. The record becomes empty too, because its file was renamed into place by the switch.
    _localManifest->release();
    _localManifest = _remoteManifest;
    _remoteManifest = new Manifest();
    _tempManifest->release();
    _tempManifest = new Manifest();
    _unpackedArchives.clear();
    _assets = &_localManifest->getAssets();
    _localManifest->prependSearchPaths();
    // Purges cached file lookups so that they find the files just switched in.
    _fileUtils->purgeCachedEntries();

    _updateState = State::UP_TO_DATE;
    dispatchUpdateEvent(Code::UPDATE_FINISHED);
}

void AssetsManagerEx::updateAssets(const Downloader::DownloadUnits& assets) {
    if (!_inited) {
        dispatchUpdateEvent(Code::ERROR_NO_LOCAL_MANIFEST);
        return;
    }
    // A running batch, or a missing manifest, leaves nothing to retry.
    if (_updateState == State::UPDATING || !_localManifest->isLoaded() || !_remoteManifest->isLoaded()) {
        return;
    }
    // An empty retry set with nothing outstanding means every file arrived, so the update is
    // completed.
    if (assets.empty()) {
        if (_totalWaitToDownload == 0) {
            updateSucceed();
        }
        return;
    }
    _updateState = State::UPDATING;
    // Only the retried units are tracked now. _totalWaitToDownload is not reset: with 5 units and
    // 2 failed it stays at 2, falls to 0 as both retries arrive, and the batch end then calls
    // updateSucceed.
    _downloadUnits = assets;
    for (auto& entry : _downloadUnits) {
        // A transfer cut short in the failed batch continues.
        entry.second.resumeDownload = fs::exists(entry.second.storagePath + ".temp");
    }
    _downloader->batchDownloadAsync(_downloadUnits, BATCH_UPDATE_ID);
}

void AssetsManagerEx::downloadFailedAssets() {
    // The retry set is the failed units; onSuccess erases each one as it arrives.
    updateAssets(Downloader::DownloadUnits(_failedUnits));
}

void AssetsManagerEx::onError(const Downloader::Error& error) {
    // Holds a reference while handling, so that a listener releasing the updater during a
    // dispatched event does not destroy it before this returns.
    retain();
    if (error.customId == VERSION_ID) {
        // No version file: the full manifest tells.
        _updateState = State::PREDOWNLOAD_MANIFEST;
        downloadManifest();
    } else if (error.customId == MANIFEST_ID) {
        dispatchUpdateEvent(Code::ERROR_DOWNLOAD_MANIFEST, error.customId, error.message, error.curle_code,
                            error.curlm_code);
        // A later checkUpdate or update starts again.
        _updateState = State::UNCHECKED;
    } else {
        // The failed asset is queued for retry. The wait count is not lowered, so the batch ends
        // in failUpdate.
        auto unit = _downloadUnits.find(error.customId);
        if (unit != _downloadUnits.end()) {
            _failedUnits.emplace(error.customId, unit->second);
        }
        dispatchUpdateEvent(Code::ERROR_UPDATING, error.customId, error.message, error.curle_code,
                            error.curlm_code);
    }
    release();
}

void AssetsManagerEx::onProgress(double total, double downloaded, const std::string&, const std::string& customId) {
    retain();
    if (customId == VERSION_ID || customId == MANIFEST_ID) {
        // A single file's percent, with zero when its size is unknown.
        _percent = total > 0 ? static_cast<float>(100.0 * downloaded / total) : 0.0f;
        dispatchUpdateEvent(Code::UPDATE_PROGRESSION, customId);
    } else {
        double sum = 0;
        bool found = false;
        // One pass updates this asset's byte count and sums all of them.
        for (auto& entry : _downloadedSize) {
            if (entry.first == customId) {
                entry.second = downloaded;
                found = true;
            }
            sum += entry.second;
        }
        if (!found) {
            // The first progress of an asset marks it as downloading in the record that failUpdate
            // saves.
            _tempManifest->setAssetDownloadState(customId, Manifest::DownloadState::DOWNLOADING);
            _downloadedSize.emplace(customId, downloaded);
            _totalSize += total;
            sum += downloaded;
            ++_sizeCollected;
            // A percent is reported only once every unit has reported its size; earlier,
            // _totalSize would be too small. For files of 100 and 300 bytes with 50 and 150
            // received, the result is 50%.
            if (_sizeCollected >= _totalToDownload) {
                _totalEnabled = true;
            }
        }
        if (_totalEnabled && _updateState == State::UPDATING && _totalSize > 0) {
            float current = static_cast<float>(100.0 * sum / _totalSize);
            // Dispatches only when the whole-number part changes: 49.7 to 50.2 reports, but 50.2
            // to 50.9 does not.
            if (static_cast<int>(current) != static_cast<int>(_percent)) {
                _percent = current;
                dispatchUpdateEvent(Code::UPDATE_PROGRESSION);
            }
        }
    }
    release();
}

void AssetsManagerEx::onSuccess(const std::string&, const std::string&, const std::string& customId) {
    retain();
    if (customId == VERSION_ID) {
        _updateState = State::VERSION_LOADED;
        parseVersion();
    } else if (customId == MANIFEST_ID) {
        _updateState = State::MANIFEST_LOADED;
        parseManifest();
    } else if (customId == BATCH_UPDATE_ID) {
        // The digest check runs before the end decision and may add failures and waiting units.
        checkDigests();
        if (_failedUnits.empty() && _totalWaitToDownload <= 0) {
            updateSucceed();
        } else {
            failUpdate();
        }
    } else {
        // The record tracks only assets of the remote manifest.
        if (_remoteManifest->getAssets().count(customId)) {
            _tempManifest->setAssetDownloadState(customId, Manifest::DownloadState::SUCCESSED);
        }
        // Only units of the current batch are counted. With 4 to download and 1 arrived, the wait
        // count drops to 3 and _percentByFile becomes 25.
        if (_downloadUnits.count(customId)) {
            --_totalWaitToDownload;
            _percentByFile = _totalToDownload > 0
                                 ? 100.0f * static_cast<float>(_totalToDownload - _totalWaitToDownload) /
                                       static_cast<float>(_totalToDownload)
                                 : 0.0f;
            dispatchUpdateEvent(Code::UPDATE_PROGRESSION);
        }
        dispatchUpdateEvent(Code::ASSET_UPDATED, customId);
        // Taken out of the retry set, so that downloadFailedAssets does not fetch it again.
        _failedUnits.erase(customId);
    }
    release();
}

} // namespace kiln::extension
