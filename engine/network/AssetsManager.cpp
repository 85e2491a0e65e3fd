/*
 * Updates downloadable assets. It reads a version file, and when the version there differs from
 * the one stored in UserDefault, it downloads a zip package into the storage folder, unpacks it
 * into a staging folder and switches it into place through StagedInstall. update copies its
 * settings into a Job that a worker thread runs: fetch, lock, download, digest check, unpack. The
 * worker's last post hands the job to finish on the main thread, which records and completes the
 * switch before telling the delegate. setStoragePath resumes or settles any switch an earlier run
 * left recorded, and a folder that cannot be settled is kept out of the search paths.
 */
#include "network/AssetsManager.h"

#include <curl/curl.h>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <new>
#include <set>
#include <utility>
#include <vector>

#include "core/Log.h"
#include "network/AssetPaths.h"
#include "network/CurlSupport.h"
#include "network/StagedInstall.h"
#include "network/WorkerThreads.h"
#include "network/ZipExtractor.h"
#include "platform/FileUtils.h"
#include "platform/UserDefault.h"

namespace kiln::extension {

using network::WorkerThreads;

// These names live in the storage folder. ownNames lists them so that a package cannot bring files
// with the same names.
const char* const AssetsManager::TEMP_PACKAGE_FILE_NAME = "kiln-update-temp-package.zip";
const char* const AssetsManager::STAGING_FOLDER_NAME = ".kiln-package-staging/";
// UserDefault key of the installed version. The downloaded-version key gets a per-URL suffix in
// keyOfDownloadedVersion.
const char* const AssetsManager::KEY_OF_VERSION = "current-version-code";
const char* const AssetsManager::KEY_OF_DOWNLOADED_VERSION = "downloaded-version-code";
const char* const AssetsManager::SWITCH_RECORD_NAME = ".kiln-package-switch";
const char* const AssetsManager::LOCK_FILE_NAME = ".kiln-package-lock";

namespace {

// Together with the time below, curl aborts a transfer that stays under 1 byte per second for 5
// seconds.
constexpr long kPackageLowSpeedLimit = 1;
constexpr long kPackageLowSpeedTime = 5;
// Passed as the redirect limit to setSafeTransfer.
constexpr long kMaxRedirects = 16;
// A version file is a few bytes; anything longer is no version file.
constexpr size_t kMaxVersionFileSize = 64 * 1024;

// Forwards to the callbacks given to create.
class CallbackDelegate : public AssetsManagerDelegateProtocol {
public:
    // Each callback may be empty, and a call to an empty one is skipped.
    CallbackDelegate(std::function<void(int)> error, std::function<void(int)> progress, std::function<void()> success)
        : _error(std::move(error)), _progress(std::move(progress)), _success(std::move(success)) {}
    void onError(AssetsManager::ErrorCode code) override {
        if (_error) {
            _error(static_cast<int>(code));
        }
    }
    void onProgress(int percent) override {
        if (_progress) {
            _progress(percent);
        }
    }
    void onSuccess() override {
        if (_success) {
            _success();
        }
    }

private:
    std::function<void(int)> _error;
    std::function<void(int)> _progress;
    std::function<void()> _success;
};

// Keeps the updater alive while its work runs; lets it go on the main
// thread, also when the hand-off carrying it is dropped unrun.
struct Keeper {
    // Retains at once, then runs done and releases in the destructor. Copying is deleted, so it is
    // shared through shared_ptr, and the last copy dropped does both.
    explicit Keeper(Ref* r) : ref(r) { ref->retain(); }
    Keeper(const Keeper&) = delete;
    Keeper& operator=(const Keeper&) = delete;
    ~Keeper() {
        if (done) {
            done();
        }
        ref->release();
    }
    Ref* ref;
    std::function<void()> done;
};

// Appends '/' unless one is already there, so "cache" becomes "cache/". An empty path stays empty,
// so it never turns into a root path.
std::string withSlash(std::string path) {
    if (!path.empty() && path.back() != '/') {
        path += '/';
    }
    return path;
}

// Exactly 32 hex characters in either case. Anything else is not taken as a digest.
bool isHexDigest(const std::string& text) {
    return text.size() == 32 && std::all_of(text.begin(), text.end(), [](char c) {
               return std::isxdigit(static_cast<unsigned char>(c)) != 0;
           });
}

// Compares without case. An empty digest, such as the one md5OfFile returns for an unreadable
// file, never matches.
bool samePackageDigest(std::string a, std::string b) {
    std::transform(a.begin(), a.end(), a.begin(), [](char c) { return static_cast<char>(std::tolower(c)); });
    std::transform(b.begin(), b.end(), b.begin(), [](char c) { return static_cast<char>(std::tolower(c)); });
    return !a.empty() && a == b;
}

// Returning less than size * count makes curl abort the transfer, so a body over 64 KiB fails
// instead of growing.
size_t appendCapped(char* data, size_t size, size_t count, void* target) {
    auto* text = static_cast<std::string*>(target);
    if (text->size() + size * count > kMaxVersionFileSize) {
        return 0;
    }
    text->append(data, size * count);
    return size * count;
}

size_t writePackageToFile(char* data, size_t size, size_t count, void* file) {
    // Returns the bytes written, so a short write makes curl stop with a write error.
    return std::fwrite(data, size, count, static_cast<FILE*>(file)) * size;
}

// An easy handle with the options every transfer of the updater shares.
CURL* newTransfer(const std::string& url, unsigned int connectTimeout, std::string* error) {
    CURL* curl = curl_easy_init();
    if (!curl) {
        *error = "Can not init curl with curl_easy_init";
        return nullptr;
    }
    // FAILONERROR turns HTTP statuses of 400 and up into transfer errors, so an error page is not
    // taken as a successful body.
    bool ok = network::setSafeTransfer(curl, url, kMaxRedirects, error) &&
              curl_easy_setopt(curl, CURLOPT_FAILONERROR, 1L) == CURLE_OK &&
              curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, kPackageLowSpeedLimit) == CURLE_OK &&
              curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, kPackageLowSpeedTime) == CURLE_OK;
    // A zero timeout leaves curl's own connect timeout in place.
    if (ok && connectTimeout > 0) {
        ok = curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, static_cast<long>(connectTimeout)) == CURLE_OK;
    }
    if (!ok) {
        curl_easy_cleanup(curl);
        return nullptr;
    }
    return curl;
}

// The transfer ended well and on a 2xx status.
bool performed(CURL* curl, std::string* error) {
    CURLcode result = curl_easy_perform(curl);
    long status = 0;
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    if (result != CURLE_OK) {
        *error = curl_easy_strerror(result);
        return false;
    }
    // Also catches statuses that FAILONERROR lets through. For example, a 304 gives "HTTP status
    // 304".
    if (status < 200 || status > 299) {
        *error = "HTTP status " + std::to_string(status);
        return false;
    }
    return true;
}

// The names of the updater's own files and folders in the storage folder.
const std::set<std::string>& ownNames() {
    // parent_path drops the staging name's trailing '/', so it matches the bare name a directory
    // iterator yields. The ".part" names cover half-written files.
    static const std::set<std::string> names = {
        AssetsManager::TEMP_PACKAGE_FILE_NAME, std::string(AssetsManager::TEMP_PACKAGE_FILE_NAME) + ".part",
        AssetsManager::SWITCH_RECORD_NAME, std::string(AssetsManager::SWITCH_RECORD_NAME) + ".part",
        AssetsManager::LOCK_FILE_NAME,
        std::filesystem::path(AssetsManager::STAGING_FOLDER_NAME).parent_path().string()};
    return names;
}

// The first top-level entry of an unpacked package that bears the name of
// one of the updater's own files or folders in the storage folder; empty
// when there is none.
std::string ownFileIn(const std::string& staging) {
    std::error_code error;
    // Only top-level entries are looked at, and an iteration error ends the search as if nothing
    // were found.
    for (auto it = std::filesystem::directory_iterator(staging, error);
         !error && it != std::filesystem::directory_iterator(); it.increment(error)) {
        std::string name = it->path().filename().string();
        if (ownNames().count(name) > 0) {
            return name;
        }
    }
    return std::string();
}

} // namespace

// What one update's worker knows, copied from the updater when it starts.
struct AssetsManager::Job {
    // The worker reads these copies rather than the updater's own fields.
    AssetsManager* owner = nullptr;
    std::string packageUrl;
    std::string versionFileUrl;
    std::string storagePath;
    unsigned int connectTimeout = 0;
    std::string installedVersion;
    std::string downloadedVersion;
    // Filled by the worker.
    std::string newVersion;
    std::string md5;
    // These stay FAILED and NETWORK unless a step changes them, so a plain early return reports a
    // network error.
    ErrorCode error = ErrorCode::NETWORK;
    enum class Outcome { FAILED, NO_NEW_VERSION, UNPACKED } outcome = Outcome::FAILED;
    // The storage folder's lock, held from the download to the switch.
    int lock = -1;

    Job() = default;
    Job(const Job&) = delete;
    Job& operator=(const Job&) = delete;
    ~Job() { unlock(); }
    // Closing the descriptor ends the flock. finish calls this before the handlers run, and the
    // destructor calls it again, which does nothing once lock is -1.
    void unlock() {
        if (lock >= 0) {
            ::close(lock);  // lets go of the lock
            lock = -1;
        }
    }
};

namespace {

// Takes the storage folder's lock for the job: one updater at a time,
// in this process or another, writes the package, the staging folder and the
// switch there. False, with the report set, when it cannot be had.
bool lockStorage(const std::string& storagePath, int* lock, AssetsManager::ErrorCode* report) {
    std::error_code ignored;
    // The folder is made first, so the lock file can be created on a first run.
    std::filesystem::create_directories(storagePath, ignored);
    const std::string path = storagePath + AssetsManager::LOCK_FILE_NAME;
    // O_CLOEXEC keeps child processes from inheriting the descriptor and, with it, the lock.
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) {
        kiln::log("AssetsManager: cannot create %s: %s", path.c_str(), std::strerror(errno));
        *report = AssetsManager::ErrorCode::CREATE_FILE;
        return false;
    }
    // LOCK_NB makes a held lock fail at once instead of waiting, and this job then gives up.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        kiln::log("AssetsManager: %s is being updated by another updater; this one leaves it alone",
                  storagePath.c_str());
        ::close(fd);
        *report = AssetsManager::ErrorCode::CREATE_FILE;
        return false;
    }
    *lock = fd;
    return true;
}

} // namespace

// Null URLs become empty, and checkUpdate and update then refuse to work with them.
AssetsManager::AssetsManager(const char* packageUrl, const char* versionFileUrl, const char* storagePath)
    : _packageUrl(packageUrl ? packageUrl : ""), _versionFileUrl(versionFileUrl ? versionFileUrl : "") {
    network::initCurl();
    // The storage folder's recovery runs as part of construction.
    setStoragePath(storagePath);
}

AssetsManager::~AssetsManager() {
    if (_shouldDeleteDelegateWhenExit) {
        delete _delegate;
    }
}

AssetsManager* AssetsManager::create(const char* packageUrl, const char* versionFileUrl, const char* storagePath,
                                     std::function<void(int)> errorCallback,
                                     std::function<void(int)> progressCallback,
                                     std::function<void()> successCallback) {
    auto* manager = new (std::nothrow) AssetsManager(packageUrl, versionFileUrl, storagePath);
    if (!manager) {
        return nullptr;
    }
    // The delegate made here is owned and deleted with the updater. If it cannot be made, the
    // updater runs without one.
    manager->_delegate = new (std::nothrow) CallbackDelegate(std::move(errorCallback), std::move(progressCallback),
                                                             std::move(successCallback));
    manager->_shouldDeleteDelegateWhenExit = manager->_delegate != nullptr;
    manager->autorelease();
    return manager;
}

void AssetsManager::setStoragePath(const char* storagePath) {
    _storagePath = withSlash(storagePath ? storagePath : "");
    // Cleared for each new folder; settling a switch below may set it again.
    _storageLeftOut = false;
    if (!_storagePath.empty()) {
        // A folder set aside by settleUnusableSwitch is dropped here, before any recorded switch
        // is resumed.
        StagedInstall(_storagePath, _storagePath + STAGING_FOLDER_NAME, SWITCH_RECORD_NAME).dropSetAside();
        completeRecordedSwitch(_storagePath);
    }
}

bool AssetsManager::completeRecordedSwitch(const std::string& storagePath) {
    StagedInstall install(storagePath, storagePath + STAGING_FOLDER_NAME, SWITCH_RECORD_NAME);
    // No record means there is nothing to resume.
    if (!install.pending()) {
        return true;
    }
    StagedInstall::Record record;
    // Only a record with a version note and no removals or renames is followed, which is the form
    // commit is given here. Any other record is settled instead.
    if (!install.read(&record) || record.note.empty() || !record.removals.empty() || !record.renames.empty()) {
        return settleUnusableSwitch(storagePath);
    }
    std::string version;
    if (!install.complete(&version)) {
        // The record stays, so the next setStoragePath or finish tries again.
        kiln::log("AssetsManager: the switch to version %s in %s is left for a later try", version.c_str(),
                  storagePath.c_str());
        return false;
    }
    switchedTo(storagePath, version);
    install.finish();
    return true;
}

// Runs after each completed switch. It stores the version, clears this package URL's downloaded
// version so the saved package is not reused, and deletes that package.
void AssetsManager::switchedTo(const std::string& storagePath, const std::string& version) {
    UserDefault* defaults = UserDefault::getInstance();
    defaults->setStringForKey(KEY_OF_VERSION, version);
    defaults->setStringForKey(keyOfDownloadedVersion().c_str(), "");
    defaults->flush();
    std::remove((storagePath + TEMP_PACKAGE_FILE_NAME).c_str());
}

bool AssetsManager::settleUnusableSwitch(const std::string& storagePath) {
    StagedInstall install(storagePath, storagePath + STAGING_FOLDER_NAME, SWITCH_RECORD_NAME);
    std::string record = storagePath + SWITCH_RECORD_NAME;
    // A switch is recorded only once its package, recorded as downloaded,
    // was unpacked whole: unpacked again, it brings every file once more,
    // also those moved into place already.
    std::string downloaded = UserDefault::getInstance()->getStringForKey(keyOfDownloadedVersion().c_str());
    std::error_code ignored;
    std::string error = "no downloaded package";
    std::string version;
    // A redo from the saved package needs a recorded downloaded version and the package file.
    // unpackPackage clears the staging folder first.
    if (!downloaded.empty() && std::filesystem::is_regular_file(storagePath + TEMP_PACKAGE_FILE_NAME, ignored) &&
        unpackPackage(storagePath, &error)) {
        error = install.findConflict({});
        // Each failure leaves error set and falls through to the undo below. A complete that fails
        // keeps the new record for the next start.
        if (error.empty() && !install.commit({}, {}, downloaded)) {
            error = "the switch cannot be recorded";
        } else if (error.empty() && !install.complete(&version)) {
            kiln::log("AssetsManager: the switch record %s cannot be followed; the switch to version %s is made "
                      "again at the next start",
                      record.c_str(), downloaded.c_str());
            return false;
        } else if (error.empty()) {
            switchedTo(storagePath, version);
            install.finish();
            kiln::log("AssetsManager: the switch record %s cannot be followed; finished the switch to version %s "
                      "again from its package",
                      record.c_str(), version.c_str());
            return true;
        }
    }
    // Nothing tells what it switched to. Dropping the staged files undoes
    // the switch only while none of them has reached the storage folder.
    std::string moved = install.findPossiblyMoved(ownNames());
    // An empty result means no staged file may have reached the storage folder, so finishing the
    // install drops the staged files and undoes the switch.
    if (moved.empty()) {
        install.finish();
        kiln::log("AssetsManager: the switch record %s cannot be followed; undid the switch (%s); version %s stays",
                  record.c_str(), error.c_str(), getVersion().c_str());
        return true;
    }
    // Files of both versions may be there, and nothing tells them apart:
    // they all go, as does the version they were installed as, and the
    // shipped version is used until an update brings a whole one again.
    std::string forgotten = getVersion();
    // Versions are version files' text, line break and all: kept off the log line.
    while (!forgotten.empty() && (forgotten.back() == '\n' || forgotten.back() == '\r')) {
        forgotten.pop_back();
    }
    std::string left;
    // left receives either the name the folder was set aside as or the file that could not be
    // removed, as the log lines below use it.
    const StagedInstall::Emptied emptied = install.emptyStorage(&left);
    // An empty installed version means the shipped files are used. switchedTo also clears the
    // downloaded version and deletes the package.
    switchedTo(storagePath, "");  // the shipped version
    // Drops cached file lookups that may name files just removed.
    FileUtils::getInstance()->purgeCachedEntries();
    const std::string why = "the switch record " + record + " cannot be followed (" + error + "), and " + moved +
                            " may be a file of the new version moved in already";
    switch (emptied) {
    case StagedInstall::Emptied::EMPTIED:
        kiln::log("AssetsManager: %s: emptied the storage folder and forgot version %s; the shipped version is used",
                  why.c_str(), forgotten.c_str());
        break;
    case StagedInstall::Emptied::SET_ASIDE:
        kiln::log("AssetsManager: %s: the storage folder's files cannot all be removed, so the folder was set aside "
                  "as %s (removed at a later start) and an empty one made in its place; forgot version %s; the "
                  "shipped version is used",
                  why.c_str(), left.c_str(), forgotten.c_str());
        break;
    case StagedInstall::Emptied::FAILED:
        // Files of two versions stay: none of them may be read.
        _storageLeftOut = true;
        leaveOutOfSearchPaths();
        kiln::log("AssetsManager: %s: the storage folder cannot be emptied (%s cannot be removed) nor set aside; it "
                  "is left out of the search paths and no update is installed into it; forgot version %s; the "
                  "shipped version is used",
                  why.c_str(), left.c_str(), forgotten.c_str());
        break;
    }
    // Every fallback path returns true; only a failed complete during the redo returns false.
    return true;
}

void AssetsManager::setDelegate(AssetsManagerDelegateProtocol* delegate) {
    // The owned delegate is deleted only when it is replaced by a different one. Passing it in
    // again keeps it and keeps ownership.
    if (_shouldDeleteDelegateWhenExit && delegate != _delegate) {
        delete _delegate;
        _shouldDeleteDelegateWhenExit = false;
    }
    _delegate = delegate;
}

std::string AssetsManager::keyOfDownloadedVersion() const {
    char key[256];
    // Suffixed with the package URL's hash, so updaters for different packages keep separate
    // downloaded versions. The cast can give a negative number, which %lld prints with its sign.
    std::snprintf(key, sizeof(key), "%s%lld", KEY_OF_DOWNLOADED_VERSION,
                  static_cast<long long>(std::hash<std::string>{}(_packageUrl)));
    return key;
}

std::string AssetsManager::getVersion() {
    return UserDefault::getInstance()->getStringForKey(KEY_OF_VERSION);
}

// Clears only the installed version; the downloaded version stays.
void AssetsManager::deleteVersion() {
    UserDefault::getInstance()->setStringForKey(KEY_OF_VERSION, "");
}

void AssetsManager::readVersionFile(const std::string& body, std::string* version, std::string* md5) {
    version->clear();
    md5->clear();
    size_t start = 0;
    // Lines keep their line breaks in the version text, so the version is compared with the stored
    // one byte for byte.
    while (start < body.size()) {
        size_t end = body.find('\n', start);
        size_t next = end == std::string::npos ? body.size() : end + 1;
        std::string line = body.substr(start, next - start);
        std::string text = line;
        // Trailing CR, LF and spaces are trimmed only for the md5 test, and the version keeps the
        // untrimmed line.
        while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ')) {
            text.pop_back();
        }
        // Only the first valid md5 line is taken out. For example, "2.0\n" followed by "md5: " and
        // 32 hex digits gives version "2.0\n". A later md5 line, or one whose digest is not 32 hex
        // digits, becomes part of the version.
        if (md5->empty() && text.rfind("md5:", 0) == 0) {
            std::string digest = text.substr(4);
            digest.erase(0, digest.find_first_not_of(' '));
            if (isHexDigest(digest)) {
                *md5 = digest;
                start = next;
                continue;
            }
        }
        *version += line;
        start = next;
    }
}

void AssetsManager::leaveOutOfSearchPaths() {
    // Acts only after settleUnusableSwitch has marked the folder as left out.
    if (!_storageLeftOut || _storagePath.empty()) {
        return;
    }
    FileUtils* files = FileUtils::getInstance();
    std::vector<std::string> paths = files->getSearchPaths();
    paths.erase(std::remove(paths.begin(), paths.end(), _storagePath), paths.end());
    files->setSearchPaths(paths);
}

void AssetsManager::setSearchPath() {
    if (_storageLeftOut) {
        return;
    }
    FileUtils* files = FileUtils::getInstance();
    std::vector<std::string> paths = files->getSearchPaths();
    // The path is removed and then put first, so the storage folder appears once and ahead of
    // every other path, and its files are found first.
    paths.erase(std::remove(paths.begin(), paths.end(), _storagePath), paths.end());
    paths.insert(paths.begin(), _storagePath);
    files->setSearchPaths(paths);
}

bool AssetsManager::fetchVersion(const std::string& url, unsigned int connectTimeout, std::string* body) {
    std::string error;
    // Runs on the calling thread: checkUpdate calls it directly, and runJob calls it on the
    // worker.
    CURL* curl = newTransfer(url, connectTimeout, &error);
    bool ok = curl && curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &appendCapped) == CURLE_OK &&
              curl_easy_setopt(curl, CURLOPT_WRITEDATA, body) == CURLE_OK && performed(curl, &error);
    if (curl) {
        curl_easy_cleanup(curl);
    }
    // Failures that happen while the workers are stopping are not logged.
    if (!ok && !WorkerThreads::stopping()) {
        kiln::log("AssetsManager: cannot fetch the version file %s: %s", url.c_str(), error.c_str());
    }
    return ok;
}

void AssetsManager::reportError(ErrorCode code) {
    // The updater stays retained until the posted error is delivered or dropped.
    auto keeper = std::make_shared<Keeper>(this);
    WorkerThreads::post([keeper, code] {
        auto* self = static_cast<AssetsManager*>(keeper->ref);
        if (self->_delegate) {
            self->_delegate->onError(code);
        }
    });
}

bool AssetsManager::checkUpdate() {
    if (_versionFileUrl.empty()) {
        return false;
    }
    // Attached before reportError posts anything from this call.
    WorkerThreads::attach();
    std::string body;
    if (!fetchVersion(_versionFileUrl, _connectionTimeout, &body)) {
        reportError(ErrorCode::NETWORK);
        return false;
    }
    std::string md5;
    // Stores the fetched version in _version. The digest is not used here.
    readVersionFile(body, &_version, &md5);
    // True means the version file names a different version. Nothing is downloaded here.
    if (_version == getVersion()) {
        reportError(ErrorCode::NO_NEW_VERSION);
        setSearchPath();
        return false;
    }
    return true;
}

void AssetsManager::update() {
    // exchange makes only one call win when two start at once, and each early return below resets
    // the flag.
    if (_isDownloading.exchange(true)) {
        return;
    }
    // The package URL only has to contain ".zip" somewhere, so "x.zip?t=1" passes.
    if (_versionFileUrl.empty() || _packageUrl.empty() || _packageUrl.find(".zip") == std::string::npos) {
        _isDownloading = false;
        return;
    }
    if (_storageLeftOut) {
        kiln::log("AssetsManager: no update is installed into %s: it holds files of two versions that cannot be "
                  "removed",
                  _storagePath.c_str());
        _isDownloading = false;
        WorkerThreads::attach();
        reportError(ErrorCode::CREATE_FILE);
        return;
    }
    auto job = std::make_shared<Job>();
    job->owner = this;
    job->packageUrl = _packageUrl;
    job->versionFileUrl = _versionFileUrl;
    job->storagePath = _storagePath;
    job->connectTimeout = _connectionTimeout;
    job->installedVersion = getVersion();
    job->downloadedVersion = UserDefault::getInstance()->getStringForKey(keyOfDownloadedVersion().c_str());
    // -1 differs from any percent, so the first progress value, even 0, is reported.
    _lastPercent = -1;

    auto keeper = std::make_shared<Keeper>(this);
    // Runs when the last keeper copy goes, after finish on the main thread, so a new update can
    // start only once this one has finished.
    keeper->done = [this] { _isDownloading = false; };
    WorkerThreads::start([job, keeper]() mutable {
        // The job is shared, so it outlives the worker lambda and reaches finish.
        job->owner->runJob(job.get());
        // The last hand-off carries the keeper: it runs (or is dropped) on the main thread.
        WorkerThreads::post([job, keeper = std::move(keeper)] { job->owner->finish(job.get()); });
    });
}

// Runs on the worker thread. Each failing step sets job->error and returns with the outcome still
// FAILED. An unchanged version returns before the lock is taken, so a check that finds nothing
// blocks no other updater.
void AssetsManager::runJob(Job* job) {
    std::string body;
    if (!fetchVersion(job->versionFileUrl, job->connectTimeout, &body)) {
        job->error = ErrorCode::NETWORK;
        return;
    }
    readVersionFile(body, &job->newVersion, &job->md5);
    if (job->newVersion == job->installedVersion) {
        job->outcome = Job::Outcome::NO_NEW_VERSION;
        return;
    }
    // Held from here until finish calls unlock, or until the job is destroyed.
    if (!lockStorage(job->storagePath, &job->lock, &job->error)) {
        return;
    }
    std::string package = job->storagePath + TEMP_PACKAGE_FILE_NAME;
    // A package of this version saved whole by an earlier run is unpacked as
    // it is (it is recorded only once it arrived whole).
    std::error_code ignored;
    // For example, with downloaded version "2.0", new version "2.0", the package file present, and
    // a matching or missing digest, the download is skipped.
    bool saved = job->downloadedVersion == job->newVersion && std::filesystem::is_regular_file(package, ignored) &&
                 (job->md5.empty() || samePackageDigest(md5OfFile(package), job->md5));
    if (!saved) {
        if (!downLoad(job)) {
            return;
        }
        // The version file may name the package's digest; without one the package is taken as it came.
        if (!job->md5.empty() && !samePackageDigest(md5OfFile(package), job->md5)) {
            kiln::log("AssetsManager: the package from %s does not match its md5 digest", job->packageUrl.c_str());
            // A mismatched package is deleted, so it is never taken as saved.
            std::remove(package.c_str());
            job->error = ErrorCode::NETWORK;
            return;
        }
        // Recorded before unpacking: a run stopped meanwhile unpacks it without downloading again.
        WorkerThreads::post([owner = job->owner, version = job->newVersion] {
            UserDefault* defaults = UserDefault::getInstance();
            defaults->setStringForKey(owner->keyOfDownloadedVersion().c_str(), version);
            defaults->flush();
        });
    }
    std::string error;
    if (!uncompress(job, &error)) {
        kiln::log("AssetsManager: cannot unpack %s: %s", package.c_str(), error.c_str());
        // It can never be installed: the next try downloads it again.
        std::remove(package.c_str());
        job->error = ErrorCode::UNCOMPRESS;
        return;
    }
    job->outcome = Job::Outcome::UNPACKED;
}

bool AssetsManager::downLoad(Job* job) {
    std::string package = job->storagePath + TEMP_PACKAGE_FILE_NAME;
    // Written apart: the package stands under its name only when it arrived whole.
    std::string partial = package + ".part";
    std::error_code ignored;
    std::filesystem::create_directories(job->storagePath, ignored);
    // The old whole package is removed first, so a failed download leaves none under the package
    // name.
    std::remove(package.c_str());
    FILE* file = std::fopen(partial.c_str(), "wb");
    if (!file) {
        kiln::log("AssetsManager: cannot create %s", package.c_str());
        job->error = ErrorCode::CREATE_FILE;
        return false;
    }
    std::string error;
    CURL* curl = newTransfer(job->packageUrl, job->connectTimeout, &error);
    // Captureless, so it converts to the function pointer curl needs. Returning non-zero makes
    // curl abort the transfer.
    curl_xferinfo_callback progress = [](void* p, curl_off_t total, curl_off_t now, curl_off_t, curl_off_t) -> int {
        if (WorkerThreads::stopping()) {
            return 1;
        }
        auto* self = static_cast<AssetsManager*>(p);
        // For example, 50 of 200 bytes gives 25, and an unknown total of 0 gives 0.
        int percent = total > 0 ? static_cast<int>(static_cast<double>(now) / static_cast<double>(total) * 100) : 0;
        if (self->_lastPercent.exchange(percent) != percent) {
            // The value that changed, not the latest: two posts the main thread
            // runs late would otherwise report the same percent twice.
            WorkerThreads::post([self, percent] {
                if (self->_delegate) {
                    self->_delegate->onProgress(percent);
                }
            });
        }
        return 0;
    };
    bool ok = curl && curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &writePackageToFile) == CURLE_OK &&
              curl_easy_setopt(curl, CURLOPT_WRITEDATA, file) == CURLE_OK &&
              curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, progress) == CURLE_OK &&
              curl_easy_setopt(curl, CURLOPT_XFERINFODATA, job->owner) == CURLE_OK && performed(curl, &error);
    if (curl) {
        curl_easy_cleanup(curl);
    }
    // fclose runs even after a failed transfer. If it fails, for example on buffered bytes that
    // cannot be written, the download fails too.
    ok = std::fclose(file) == 0 && ok;
    // Only a whole transfer takes the package name.
    ok = ok && std::rename(partial.c_str(), package.c_str()) == 0;
    if (!ok) {
        // An error page is no package.
        std::remove(partial.c_str());
        if (!WorkerThreads::stopping()) {
            kiln::log("AssetsManager: cannot download %s: %s", job->packageUrl.c_str(), error.c_str());
        }
        job->error = ErrorCode::NETWORK;
    }
    return ok;
}

bool AssetsManager::uncompress(Job* job, std::string* error) {
    return unpackPackage(job->storagePath, error);
}

bool AssetsManager::unpackPackage(const std::string& storagePath, std::string* error) {
    // Unpacked apart: a package that fails halfway leaves the live folder as it was.
    std::string staging = storagePath + STAGING_FOLDER_NAME;
    // Cleared first, so leftovers of an earlier unpack cannot mix into this one.
    removeTree(staging);
    std::error_code ignored;
    std::filesystem::create_directories(staging, ignored);
    if (!ZipExtractor::extractAll(storagePath + TEMP_PACKAGE_FILE_NAME, staging, error)) {
        removeTree(staging);
        return false;
    }
    // Files of the updater's own would be taken for its package or its
    // switch record, and removed once the switch is made.
    std::string own = ownFileIn(staging);
    if (!own.empty()) {
        *error = "the package holds " + own + ", a file of the updater's own";
        removeTree(staging);
        return false;
    }
    return true;
}

// Runs on the main thread with the job the worker filled in. It records and completes the switch
// before any delegate handler runs, then releases the lock.
void AssetsManager::finish(Job* job) {
    UserDefault* defaults = UserDefault::getInstance();
    std::string downloadedKey = keyOfDownloadedVersion();
    std::string staging = job->storagePath + STAGING_FOLDER_NAME;
    if (job->outcome == Job::Outcome::UNPACKED) {
        StagedInstall install(job->storagePath, staging, SWITCH_RECORD_NAME);
        // A conflict or a failed commit turns the outcome into an unpack failure and drops the
        // staged files.
        std::string conflict = install.findConflict({});
        if (!conflict.empty()) {
            kiln::log("AssetsManager: version %s cannot be installed in %s: %s", job->newVersion.c_str(),
                      job->storagePath.c_str(), conflict.c_str());
            removeTree(staging);
            job->outcome = Job::Outcome::FAILED;
            job->error = ErrorCode::UNCOMPRESS;
        } else if (!install.commit({}, {}, job->newVersion)) {
            removeTree(staging);
            job->outcome = Job::Outcome::FAILED;
            job->error = ErrorCode::UNCOMPRESS;
        }
    }
    // The switch is made before any handler runs (it may start another update).
    const bool switched = job->outcome == Job::Outcome::UNPACKED && completeRecordedSwitch(job->storagePath);
    // Released before the handlers, so a handler that starts another update can take the lock.
    job->unlock();
    switch (job->outcome) {
    case Job::Outcome::NO_NEW_VERSION:
        setSearchPath();
        if (_delegate) {
            _delegate->onError(ErrorCode::NO_NEW_VERSION);
        }
        break;
    case Job::Outcome::UNPACKED: {
        // Everything unpacked and the switch recorded: only now does it reach the live folder.
        if (!switched) {
            if (_delegate) {
                _delegate->onError(ErrorCode::UNCOMPRESS);
            }
            break;
        }
        setSearchPath();
        // Lookups cached before the switch may name old files.
        FileUtils::getInstance()->purgeCachedEntries();
        if (_delegate) {
            _delegate->onSuccess();
        }
        break;
    }
    case Job::Outcome::FAILED:
        // Forgets the downloaded version so the next run downloads the package again. Other errors
        // keep it, so a saved package can still be reused.
        if (job->error == ErrorCode::UNCOMPRESS) {
            defaults->setStringForKey(downloadedKey.c_str(), "");
            defaults->flush();
        }
        if (_delegate) {
            _delegate->onError(job->error);
        }
        break;
    }
}

} // namespace kiln::extension
