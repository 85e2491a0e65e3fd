#pragma once

#include <memory>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/Ref.h"
#include "network/Downloader.h"
#include "network/EventAssetsManagerEx.h"
#include "network/Manifest.h"

namespace kiln {
class EventDispatcher;
class FileUtils;
}

namespace kiln::extension {

// Keeps a folder of downloaded resources in step with a remote manifest:
// compares versions, downloads the assets whose digest changed into a
// staging folder, checks every digest given, unpacks archives there, and
// only when all of it succeeded switches the storage folder to the new
// version (a recorded switch that a killed process completes at its next
// start), removing the assets that went away, and puts the folder in front
// of the search paths. A remote manifest that is not an asset manifest
// (no version text, no asset list; a version, asset entry, digest or path of
// the wrong type) fails the update and changes nothing; other members of the
// wrong type are read as absent. Reports through EventAssetsManagerEx events
// on the main thread.
class AssetsManagerEx : public Ref {
public:
    enum class State {
        UNCHECKED,
        PREDOWNLOAD_VERSION,
        DOWNLOADING_VERSION,
        VERSION_LOADED,
        PREDOWNLOAD_MANIFEST,
        DOWNLOADING_MANIFEST,
        MANIFEST_LOADED,
        NEED_UPDATE,
        UPDATING,
        UP_TO_DATE,
        FAIL_TO_UPDATE,
    };

    static const std::string VERSION_ID;
    static const std::string MANIFEST_ID;
    static const std::string BATCH_UPDATE_ID;
    // The folder inside the storage folder where an update is assembled.
    static const std::string STAGING_FOLDER;
    // The record of a switch to a new version, in the storage folder.
    static const std::string SWITCH_RECORD;

    static AssetsManagerEx* create(const std::string& manifestUrl, const std::string& storagePath);

    AssetsManagerEx(const std::string& manifestUrl, const std::string& storagePath);
    ~AssetsManagerEx() override;

    void checkUpdate();
    void update();
    void downloadFailedAssets();

    State getState() const { return _updateState; }
    const std::string& getStoragePath() const { return _storagePath; }
    // The manifests belong to the updater.
    Manifest* getLocalManifest() const { return _localManifest; }
    Manifest* getRemoteManifest() const { return _remoteManifest; }
    const std::string& getEventName() const { return _eventName; }

protected:
    virtual void onError(const Downloader::Error& error);
    virtual void onProgress(double total, double downloaded, const std::string& url, const std::string& customId);
    virtual void onSuccess(const std::string& srcUrl, const std::string& storagePath, const std::string& customId);

    std::string basename(const std::string& path) const;
    void setStoragePath(const std::string& storagePath);
    void adjustPath(std::string& path);
    void dispatchUpdateEvent(EventAssetsManagerEx::EventCode code, const std::string& assetId = "",
                             const std::string& message = "", int curle_code = 0, int curlm_code = 0);
    void downloadVersion();
    void parseVersion();
    void downloadManifest();
    void parseManifest();
    void startUpdate();
    void updateSucceed();
    bool decompress(const std::string& zip);
    void updateAssets(const Downloader::DownloadUnits& assets);

private:
    void initManifests(const std::string& manifestUrl);
    void loadLocalManifest(const std::string& manifestUrl);
    // Download units of the assets of the remote manifest that still have to
    // come, into the staging folder; assets whose path is not confined fail.
    void stageUnits(const std::vector<std::string>& keys);
    // Checks the digests of the finished units; the failed ones are reported.
    void checkDigests();
    // The update could not be finished: record it for a later retry.
    void failUpdate();
    // Records an asset as failed: not downloaded in the record, retried by
    // downloadFailedAssets, reported with event ERROR_UPDATING.
    void markFailed(const std::string& key, const std::string& message, bool report = true);
    Downloader::DownloadUnit unitFor(const std::string& key, const Manifest::Asset& asset) const;
    // Unpacks one staged archive beside itself; false when it cannot.
    bool unpackStaged(const std::string& zip, std::string* error);
    // The staged file of an asset is there, and matches its digest when one is given.
    bool isStagedWhole(const Manifest::Asset& asset) const { return isWholeIn(_stagingPath, asset); }
    // The file of an asset under `folder` is there, and matches its digest when one is given.
    bool isWholeIn(const std::string& folder, const Manifest::Asset& asset) const;
    // Switches the storage folder to the staged version; false (and the
    // installed version untouched) when it cannot.
    bool installStaged(const std::unordered_map<std::string, Manifest::AssetDiff>& diff);
    // Completes a switch a killed process recorded but did not finish. A
    // record that cannot be read or does not fit the folder is not followed:
    // the switch is finished from the staged files when they hold the whole
    // new version, undone otherwise.
    void completeRecordedSwitch();
    // The installed version as the next start reads it (the cached manifest
    // or the shipped one); a manifest without assets when there is none.
    Manifest* readInstalledManifest() const;
    // The staged switch from `installed` to `next` can be made: every file
    // that changes is whole, staged or live already.
    bool canFinishSwitch(const Manifest* installed, const Manifest* next) const;
    // The files of the installed version the switch to `diff`'s new version removes.
    std::set<std::string> removalsFor(const std::unordered_map<std::string, Manifest::AssetDiff>& diff) const;
    // Brings the storage folder to one version when the switch record cannot be followed.
    void settleUnusableSwitch(const std::string& why);

    std::string _eventName;
    EventDispatcher* _eventDispatcher = nullptr;
    FileUtils* _fileUtils = nullptr;
    State _updateState = State::UNCHECKED;
    std::shared_ptr<Downloader> _downloader;
    const std::unordered_map<std::string, Manifest::Asset>* _assets = nullptr;
    std::string _storagePath;
    std::string _stagingPath;
    std::string _unpackPath;
    std::string _cacheVersionPath;
    std::string _cacheManifestPath;
    std::string _tempManifestPath;
    std::string _manifestUrl;
    Manifest* _localManifest = nullptr;
    Manifest* _tempManifest = nullptr;
    Manifest* _remoteManifest = nullptr;
    bool _waitToUpdate = false;
    Downloader::DownloadUnits _downloadUnits;
    Downloader::DownloadUnits _failedUnits;
    // Archives of this update unpacked into the staging folder already.
    std::set<std::string> _unpackedArchives;
    float _percent = 0;
    float _percentByFile = 0;
    bool _totalEnabled = false;
    int _sizeCollected = 0;
    double _totalSize = 0;
    std::unordered_map<std::string, double> _downloadedSize;
    int _totalToDownload = 0;
    int _totalWaitToDownload = 0;
    bool _inited = false;
};

} // namespace kiln::extension
