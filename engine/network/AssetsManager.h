#pragma once

#include <atomic>
#include <functional>
#include <string>

#include "scene/Node.h"

namespace kiln::extension {

class AssetsManagerDelegateProtocol;

// Updates a folder of resources from one zip package. A version file names
// the newest version (its whole text; a line "md5:<hex>" in it names the
// package's md5 digest, which is then checked); when it differs from the
// installed one, the package is downloaded, unpacked into a staging folder
// and switched into the storage folder (a recorded switch that a killed
// process completes at its next start), which then comes first in the search
// paths. A package that cannot be unpacked or put in place whole changes
// nothing. Results reach the delegate on the main thread.
class AssetsManager : public Node {
public:
    enum class ErrorCode { CREATE_FILE, NETWORK, NO_NEW_VERSION, UNCOMPRESS };

    // The file the package is saved to, in the storage folder.
    static const char* const TEMP_PACKAGE_FILE_NAME;
    // The folder inside the storage folder where the package is unpacked first.
    static const char* const STAGING_FOLDER_NAME;
    // The record of a switch to a new version, in the storage folder.
    static const char* const SWITCH_RECORD_NAME;
    // The lock file one update holds in the storage folder while it runs.
    static const char* const LOCK_FILE_NAME;
    // Keys of the user defaults.
    static const char* const KEY_OF_VERSION;
    static const char* const KEY_OF_DOWNLOADED_VERSION;

    // Null arguments read as empty texts.
    AssetsManager(const char* packageUrl = nullptr, const char* versionFileUrl = nullptr,
                  const char* storagePath = nullptr);
    ~AssetsManager() override;

    // An updater whose own delegate forwards to the callbacks (empty ones are skipped).
    static AssetsManager* create(const char* packageUrl, const char* versionFileUrl, const char* storagePath,
                                 std::function<void(int)> errorCallback, std::function<void(int)> progressCallback,
                                 std::function<void()> successCallback);

    // Fetches the version file on the calling thread: true when it names a
    // version other than the installed one.
    virtual bool checkUpdate();
    // Runs the whole update on a worker thread; nothing when one is running.
    virtual void update();

    const char* getPackageUrl() const { return _packageUrl.c_str(); }
    void setPackageUrl(const char* packageUrl) { _packageUrl = packageUrl ? packageUrl : ""; }
    const char* getVersionFileUrl() const { return _versionFileUrl.c_str(); }
    void setVersionFileUrl(const char* versionFileUrl) { _versionFileUrl = versionFileUrl ? versionFileUrl : ""; }
    const char* getStoragePath() const { return _storagePath.c_str(); }
    void setStoragePath(const char* storagePath);

    // The installed version ("current-version-code"), and forgetting it.
    std::string getVersion();
    void deleteVersion();

    // Not owned (the one create makes is).
    void setDelegate(AssetsManagerDelegateProtocol* delegate);
    AssetsManagerDelegateProtocol* getDelegate() const { return _delegate; }

    void setConnectionTimeout(unsigned int timeout) { _connectionTimeout = timeout; }
    unsigned int getConnectionTimeout() const { return _connectionTimeout; }

    bool isDownloading() const { return _isDownloading.load(); }

    // The user-defaults key of the version downloaded but not yet unpacked.
    std::string keyOfDownloadedVersion() const;

    // What a version file says: its version text (the body without the
    // digest line) and the package's digest (empty when it gives none).
    static void readVersionFile(const std::string& body, std::string* version, std::string* md5);

private:
    struct Job;

    void setSearchPath();
    // Takes the storage folder out of the search paths while it is left out.
    void leaveOutOfSearchPaths();
    // Makes a recorded switch of the storage folder and records its version;
    // true when none is left to make.
    bool completeRecordedSwitch(const std::string& storagePath);
    // A switch record that cannot be read: the switch is made again from
    // the package it came from when that is still there, undone when no
    // staged file has been moved yet; otherwise the storage folder is emptied
    // and its version forgotten (the shipped version is used).
    bool settleUnusableSwitch(const std::string& storagePath);
    // The switch to `version` is made: it is recorded as installed.
    void switchedTo(const std::string& storagePath, const std::string& version);
    // Unpacks the saved package into the staging folder; false (and no
    // staging folder) when it cannot be unpacked whole.
    static bool unpackPackage(const std::string& storagePath, std::string* error);
    void reportError(ErrorCode code);
    static bool fetchVersion(const std::string& url, unsigned int connectTimeout, std::string* body);
    static bool downLoad(Job* job);
    static bool uncompress(Job* job, std::string* error);
    void runJob(Job* job);
    void finish(Job* job);

    std::string _storagePath;
    std::string _version;
    std::string _packageUrl;
    std::string _versionFileUrl;
    std::string _downloadedVersion;
    unsigned int _connectionTimeout = 0;
    AssetsManagerDelegateProtocol* _delegate = nullptr;
    std::atomic<bool> _isDownloading{false};
    bool _shouldDeleteDelegateWhenExit = false;
    // The storage folder holds files of two versions that could not be
    // removed: it stays out of the search paths and takes no update.
    bool _storageLeftOut = false;
    // The last percent reported, per updater.
    std::atomic<int> _lastPercent{-1};
};

// Receives the results of an AssetsManager on the main thread.
class AssetsManagerDelegateProtocol {
public:
    virtual ~AssetsManagerDelegateProtocol() = default;
    virtual void onError(AssetsManager::ErrorCode errorCode) {}
    virtual void onProgress(int percent) {}
    virtual void onSuccess() {}
};

} // namespace kiln::extension
