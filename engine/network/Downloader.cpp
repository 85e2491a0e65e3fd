/*
 * Fetches files through libcurl for the downloader declared in the header. Each public entry point
 * builds a Job that holds a weak reference to the downloader and a copy of its connect time-out,
 * and the job runs the transfers on a worker or on the calling thread. A single download writes
 * one ".temp" file through an easy handle and renames it on success. A batch first probes one
 * server for range support, then runs its units in groups of kGroupSize on one multi handle,
 * resuming partial ".temp" files where allowed. Every report goes through deliver, which posts it
 * to the main thread and drops it once the downloader is gone.
 */
#include "network/Downloader.h"

#include <curl/curl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <utility>

#include "network/CurlSupport.h"
#include "network/WorkerThreads.h"

namespace kiln::extension {

using network::WorkerThreads;

namespace {

// A transfer slower than 1 byte per second for 5 seconds is abandoned.
constexpr long kLowSpeedLimit = 1;
constexpr long kLowSpeedTime = 5;
// Redirects a batch file follows.
constexpr long kBatchRedirects = 2;

// A transfer that ended without an error but not on a 2xx status (a redirect
// that was not followed) brought no file.
std::string statusProblem(CURL* curl) {
    // This is called only after curl reported success, and CURLOPT_FAILONERROR already turns most
    // error statuses into failures, so what lands here is mostly an unfollowed 3xx. For example, a
    // 302 with redirects off gives "HTTP status 302", and a reply with no status gives "HTTP
    // status 0".
    long status = 0;
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    if (status >= 200 && status <= 299) {
        return std::string();
    }
    return "HTTP status " + std::to_string(status);
}

size_t writeToFile(char* data, size_t size, size_t count, void* file) {
    // fwrite counts whole items, so multiplying by size gives bytes. A short write returns less
    // than size * count, which libcurl treats as a write error that ends the transfer.
    return std::fwrite(data, size, count, static_cast<FILE*>(file)) * size;
}

long long fileSize(const std::string& path) {
    struct stat info {};
    // Returns -1 when stat fails, for example when the file is missing, so callers can tell no
    // file apart from an empty one (0).
    return ::stat(path.c_str(), &info) == 0 ? static_cast<long long>(info.st_size) : -1;
}

} // namespace

// For a single download, prepareDownload runs on the caller's thread before the worker starts;
// every other method runs on the job's own thread.
class Downloader::Job {
public:
    Job(std::weak_ptr<Downloader> owner, int connectionTimeout)
        : _owner(std::move(owner)), _connectionTimeout(connectionTimeout) {}

    bool prepareDownload(const DownloadUnit& unit, bool resume, FileDescriptor* fd, ProgressData* data);
    void download(const std::string& srcUrl, const std::string& customId, FileDescriptor fd,
                  std::shared_ptr<ProgressData> data);
    void batchDownloadSync(const DownloadUnits& units, const std::string& batchId);

private:
    // One file of a batch group in flight.
    struct Transfer {
        // Points at an entry of the batch's DownloadUnits, so that map must stay unchanged while
        // the group runs.
        const DownloadUnit* unit = nullptr;
        FileDescriptor fd;
        // curl keeps this address as its progress-callback data, so the Transfer must not move
        // while its handle is live; it lives behind a unique_ptr for that reason.
        ProgressData data;
        // Set when curl reports the transfer done or when a restart failed. It stops a second
        // judgement and tells cleanup which files never ended.
        bool finished = false;
        // Asked for the bytes after those of its ".temp" file.
        bool resumed = false;
        // Fetched whole after a resume the server could not serve.
        bool refetched = false;
        // The last Content-Range header of the reply.
        std::string contentRange;
    };

    // Runs `report` with the downloader on the main thread, if its owner
    // still holds it there; a worker never holds it, even for a moment.
    template <class F>
    static void deliver(const std::weak_ptr<Downloader>& owner, F report) {
        // The lock is taken inside the posted task, not here, so the worker never holds a strong
        // reference; the report carries its own copies of every string.
        WorkerThreads::post([owner, report = std::move(report)] {
            if (std::shared_ptr<Downloader> self = owner.lock()) {
                report(*self);
            }
        });
    }
    void notifyError(ErrorCode code, const std::string& message, const std::string& customId = "", int curle = 0,
                     int curlm = 0);
    // Static because the curl progress callback is a plain function pointer with no Job to call
    // through; it reaches the owner through ProgressData::downloader instead.
    static void notifyProgress(const std::weak_ptr<Downloader>& owner, double total, double downloaded,
                               const std::string& url, const std::string& customId);
    void notifySuccess(const std::string& url, const std::string& storagePath, const std::string& customId);
    bool probeResuming(const std::string& url);
    void groupBatchDownload(const std::vector<const DownloadUnit*>& group);
    // Adds the transfer of a batch file to the group, resuming where its
    // ".temp" file ends when that is possible; false when it cannot be added.
    bool startTransfer(CURLM* multi, Transfer* transfer, std::string* error);
    // A resume the server could not serve: the file is fetched whole instead.
    bool restartWhole(CURLM* multi, Transfer* transfer);
    bool setCommonOptions(CURL* curl, const std::string& url, long maxRedirects, ProgressData* data,
                          FileDescriptor* fd, std::string* error);
    // Renames the finished ".temp" file; reports either outcome.
    void finishFile(const ProgressData& data);

    const std::weak_ptr<Downloader> _owner;
    const int _connectionTimeout;
    // False until a batch sets it from probeResuming, so single downloads never append to an old
    // ".temp" file.
    bool _supportResuming = false;
};

namespace {

// Keeps the reply's Content-Range (of the last reply, after redirects).
size_t readHeader(char* data, size_t size, size_t count, void* p) {
    // curl calls this once per header line, status line included, passing the raw bytes with their
    // line ending.
    auto* range = static_cast<std::string*>(p);
    std::string line(data, size * count);
    // A new status line starts another reply, for example after a redirect, so any range from an
    // earlier reply is dropped.
    if (line.rfind("HTTP/", 0) == 0) {
        range->clear();
    }
    static const char kName[] = "content-range:";
    // The name is matched case-insensitively on its first 14 characters; a line holding only the
    // name and nothing after it is ignored.
    if (line.size() > sizeof(kName) - 1) {
        bool match = true;
        for (size_t i = 0; i + 1 < sizeof(kName) && match; ++i) {
            match = std::tolower(static_cast<unsigned char>(line[i])) == kName[i];
        }
        if (match) {
            std::string value = line.substr(sizeof(kName) - 1);
            value.erase(0, value.find_first_not_of(" \t"));
            value.erase(value.find_last_not_of(" \t\r\n") + 1);
            *range = value;
        }
    }
    // Returning the full length tells curl the header was taken; any other value would abort the
    // transfer.
    return size * count;
}

// The length of the whole file a 416 reply names ("bytes */N"); -1 when none.
long long unsatisfiedRangeLength(const std::string& range) {
    const std::string prefix = "bytes */";
    // At most 18 digits are accepted, so the running total below can never overflow a long long.
    // An empty length or another form, such as "bytes 0-99/500", gives -1.
    if (range.rfind(prefix, 0) != 0 || range.size() == prefix.size() || range.size() > prefix.size() + 18) {
        return -1;
    }
    long long length = 0;
    for (size_t i = prefix.size(); i < range.size(); ++i) {
        if (!std::isdigit(static_cast<unsigned char>(range[i]))) {
            return -1;
        }
        length = length * 10 + (range[i] - '0');
    }
    return length;
}

} // namespace

Downloader::Downloader() {
    network::initCurl();
}

Downloader::~Downloader() = default;

void Downloader::setConnectionTimeout(int timeout) {
    // Zero is kept and means no CURLOPT_CONNECTTIMEOUT is set. Jobs already made keep the value
    // they copied.
    if (timeout >= 0) {
        _connectionTimeout = timeout;
    }
}

void Downloader::Job::notifyError(ErrorCode code, const std::string& message, const std::string& customId,
                                  int curle, int curlm) {
    Error error;
    error.code = code;
    error.message = message;
    error.customId = customId;
    error.curle_code = curle;
    error.curlm_code = curlm;
    // Error::url stays empty, so a listener tells which file failed by its custom id.
    deliver(_owner, [error](Downloader& self) {
        if (self._onError) {
            self._onError(error);
        }
    });
}

void Downloader::Job::notifyProgress(const std::weak_ptr<Downloader>& owner, double total, double downloaded,
                                     const std::string& url, const std::string& customId) {
    deliver(owner, [total, downloaded, url, customId](Downloader& self) {
        if (self._onProgress) {
            self._onProgress(total, downloaded, url, customId);
        }
    });
}

void Downloader::Job::notifySuccess(const std::string& url, const std::string& storagePath,
                                    const std::string& customId) {
    deliver(_owner, [url, storagePath, customId](Downloader& self) {
        if (self._onSuccess) {
            self._onSuccess(url, storagePath, customId);
        }
    });
}

bool Downloader::Job::prepareDownload(const DownloadUnit& unit, bool resume, FileDescriptor* fd,
                                      ProgressData* data) {
    // Both out-parameters are reset first, so a caller that gets false finds fd->fp null and
    // nothing to close.
    data->downloader = _owner;
    data->customId = unit.customId;
    data->url = unit.srcUrl;
    data->downloaded = 0;
    data->totalToDownload = 0;
    fd->fp = nullptr;
    fd->curl = nullptr;

    // For example, "res/img/a.png" splits into path "res/img/" and name "a.png"; a bare "a.png"
    // has no separator and is refused.
    size_t split = unit.storagePath.find_last_of("/\\");
    if (split == std::string::npos) {
        notifyError(ErrorCode::INVALID_URL, "Invalid url or filename not exist error: " + unit.srcUrl, unit.customId);
        return false;
    }
    data->path = unit.storagePath.substr(0, split + 1);
    data->name = unit.storagePath.substr(split + 1);

    std::string temp = unit.storagePath + ".temp";
    // The file is appended to only when the caller asks to resume, the batch probe found range
    // support and a ".temp" file exists. Otherwise "wb" truncates any old partial file.
    bool append = resume && _supportResuming && fileSize(temp) >= 0;
    fd->fp = std::fopen(temp.c_str(), append ? "ab" : "wb");
    if (!fd->fp) {
        char message[1024];
        std::snprintf(message, sizeof(message), "Can not create file %s: errno %d", temp.c_str(), errno);
        notifyError(ErrorCode::CREATE_FILE, message, unit.customId);
        return false;
    }
    return true;
}

bool Downloader::Job::setCommonOptions(CURL* curl, const std::string& url, long maxRedirects, ProgressData* data,
                                  FileDescriptor* fd, std::string* error) {
    if (!network::setSafeTransfer(curl, url, maxRedirects, error)) {
        return false;
    }
    // Captureless so it converts to curl's function-pointer type; all its state arrives through
    // the ProgressData pointer set as XFERINFODATA.
    curl_xferinfo_callback progress = [](void* p, curl_off_t total, curl_off_t now, curl_off_t, curl_off_t) -> int {
        // A non-zero return makes libcurl abort the transfer, so a stop request ends each running
        // transfer at its next progress call.
        if (WorkerThreads::stopping()) {
            return 1;
        }
        auto* d = static_cast<ProgressData*>(p);
        // curl reports 0 while it does not yet know the total, so the total is taken from the
        // first call that names one.
        if (d->totalToDownload == 0) {
            d->totalToDownload = static_cast<double>(total);
        }
        // Progress is posted only when the byte count moved, so idle callbacks send no report to
        // the main thread.
        if (static_cast<double>(now) != d->downloaded) {
            d->downloaded = static_cast<double>(now);
            notifyProgress(d->downloader, static_cast<double>(total), d->downloaded, d->url, d->customId);
        }
        return 0;
    };
    bool ok = curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &writeToFile) == CURLE_OK &&
              curl_easy_setopt(curl, CURLOPT_WRITEDATA, fd->fp) == CURLE_OK &&
              curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, progress) == CURLE_OK &&
              curl_easy_setopt(curl, CURLOPT_XFERINFODATA, data) == CURLE_OK &&
              curl_easy_setopt(curl, CURLOPT_FAILONERROR, 1L) == CURLE_OK &&
              curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, kLowSpeedLimit) == CURLE_OK &&
              curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, kLowSpeedTime) == CURLE_OK;
    // Zero leaves libcurl's own connect time-out in place.
    if (ok && _connectionTimeout > 0) {
        ok = curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, static_cast<long>(_connectionTimeout)) == CURLE_OK;
    }
    if (!ok) {
        *error = "transfer set-up refused";
    }
    return ok;
}

void Downloader::Job::finishFile(const ProgressData& data) {
    std::string target = data.path + data.name;
    std::string temp = target + ".temp";
    // The caller has already closed the file. If the rename fails, it is reported as CREATE_FILE
    // and the ".temp" file stays.
    if (std::rename(temp.c_str(), target.c_str()) != 0) {
        char message[1024];
        std::snprintf(message, sizeof(message), "Can not rename %s to %s: errno %d", temp.c_str(), target.c_str(),
                      errno);
        notifyError(ErrorCode::CREATE_FILE, message, data.customId);
        return;
    }
    notifySuccess(data.url, target, data.customId);
}

void Downloader::downloadAsync(const std::string& srcUrl, const std::string& storagePath,
                               const std::string& customId) {
    WorkerThreads::attach();
    FileDescriptor fd;
    auto data = std::make_shared<ProgressData>();
    DownloadUnit unit{srcUrl, storagePath, customId, false};
    // The job gets only a weak reference, so the worker below keeps the job alive but not the
    // downloader.
    auto job = std::make_shared<Job>(weak_from_this(), _connectionTimeout);
    // A bad path or a file that cannot be opened is reported, still through the main thread, and
    // no worker starts.
    if (!job->prepareDownload(unit, false, &fd, data.get())) {
        return;
    }
    // The lambda's copies keep the job and ProgressData alive for the worker's whole run; fd
    // carries the open FILE*, which the worker closes.
    WorkerThreads::start([job, srcUrl, customId, fd, data] { job->download(srcUrl, customId, fd, data); });
}

void Downloader::Job::download(const std::string& srcUrl, const std::string& customId, FileDescriptor fd,
                          std::shared_ptr<ProgressData> data) {
    std::string temp = data->path + data->name + ".temp";
    CURL* curl = curl_easy_init();
    if (!curl) {
        std::fclose(fd.fp);
        std::remove(temp.c_str());
        notifyError(ErrorCode::CURL_UNINIT, "Can not init curl with curl_easy_init", customId);
        return;
    }
    std::string error;
    CURLcode result = CURLE_FAILED_INIT;
    // Single downloads follow no redirects.
    if (setCommonOptions(curl, srcUrl, 0, data.get(), &fd, &error)) {
        // Blocks this worker until the file ends, fails, or a stop request aborts it through the
        // progress callback.
        result = curl_easy_perform(curl);
        error = curl_easy_strerror(result);
    }
    // The status is checked only on success; on failure, the curl message already explains what
    // went wrong.
    std::string status = result == CURLE_OK ? statusProblem(curl) : std::string();
    if (!status.empty()) {
        error = status;
    }
    // A failed close may mean buffered bytes never reached the disk, so it counts as a failed
    // download.
    bool closed = std::fclose(fd.fp) == 0;
    curl_easy_cleanup(curl);
    if (result != CURLE_OK || !status.empty() || !closed) {
        // Single downloads keep no partial file: the ".temp" file is removed on every failure.
        std::remove(temp.c_str());
        // Stopping aborts transfers on purpose, so no error is reported then.
        if (!WorkerThreads::stopping()) {
            notifyError(ErrorCode::CURL_EASY_ERROR, "Unable to download file: [curl error]" + error, customId,
                        static_cast<int>(result));
        }
        return;
    }
    finishFile(*data);
}

void Downloader::batchDownloadAsync(const DownloadUnits& units, const std::string& batchId) {
    WorkerThreads::attach();
    auto job = std::make_shared<Job>(weak_from_this(), _connectionTimeout);
    WorkerThreads::start([job, units, batchId] { job->batchDownloadSync(units, batchId); });
}

void Downloader::batchDownloadSync(const DownloadUnits& units, const std::string& batchId) {
    // The job lives on this stack frame and the whole batch runs before the call returns; only the
    // reports are posted.
    Job(weak_from_this(), _connectionTimeout).batchDownloadSync(units, batchId);
}

bool Downloader::Job::probeResuming(const std::string& url) {
    CURL* curl = curl_easy_init();
    if (!curl) {
        return false;
    }
    std::string error;
    size_t received = 0;
    // A real range request: only a server that answers it with 206 resumes.
    curl_write_callback firstByteOnly = [](char*, size_t size, size_t count, void* p) -> size_t {
        size_t* total = static_cast<size_t*>(p);
        *total += size * count;
        // Once more than one byte has arrived, returning 0 makes libcurl abort with a write error.
        // This cuts short a server that ignores the range and sends the whole file, and the status
        // is still read below.
        return *total <= 1 ? size * count : 0;
    };
    bool ok = network::setSafeTransfer(curl, url, kBatchRedirects, &error) &&
              curl_easy_setopt(curl, CURLOPT_RANGE, "0-0") == CURLE_OK &&
              curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, firstByteOnly) == CURLE_OK &&
              curl_easy_setopt(curl, CURLOPT_WRITEDATA, &received) == CURLE_OK;
    if (ok && _connectionTimeout > 0) {
        // Its result is not checked: a refused time-out only leaves libcurl's default.
        curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, static_cast<long>(_connectionTimeout));
    }
    long status = 0;
    if (ok) {
        curl_easy_perform(curl);
        curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    }
    curl_easy_cleanup(curl);
    // Any failure (no handle, refused set-up, no reply) leaves the status at 0 and resuming off.
    // For example, a 200 reply gives false and a 206 gives true.
    return status == 206;
}

void Downloader::Job::batchDownloadSync(const DownloadUnits& units, const std::string& batchId) {
    if (!units.empty()) {
        // Only the URL of the map's first entry, in unordered iteration, is probed, and the answer
        // holds for every file of the batch.
        _supportResuming = probeResuming(units.begin()->second.srcUrl);
        std::vector<const DownloadUnit*> group;
        for (const auto& entry : units) {
            if (WorkerThreads::stopping()) {
                return;
            }
            group.push_back(&entry.second);
            // For example, 45 units run as groups of 20, 20 and 5, and each group finishes before
            // the next starts.
            if (group.size() == kGroupSize) {
                groupBatchDownload(group);
                group.clear();
            }
        }
        if (!group.empty()) {
            groupBatchDownload(group);
        }
    }
    if (WorkerThreads::stopping()) {
        return;
    }
    // The batch success goes out with an empty url and path and the batch id as custom id, even
    // when single files failed; those failures were reported one by one.
    notifySuccess("", "", batchId);
}

bool Downloader::Job::startTransfer(CURLM* multi, Transfer* transfer, std::string* error) {
    const DownloadUnit* unit = transfer->unit;
    CURL* curl = curl_easy_init();
    CURLMcode added = CURLM_OK;
    // CURLOPT_PRIVATE stores the Transfer so the done-message loop can find it from the easy
    // handle.
    bool ok = curl && setCommonOptions(curl, unit->srcUrl, kBatchRedirects, &transfer->data, &transfer->fd, error) &&
              curl_easy_setopt(curl, CURLOPT_PRIVATE, transfer) == CURLE_OK &&
              curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, &readHeader) == CURLE_OK &&
              curl_easy_setopt(curl, CURLOPT_HEADERDATA, &transfer->contentRange) == CURLE_OK;
    // Reset on every start, so a restart counts as resumed only if it really asked for a range.
    transfer->resumed = false;
    // A transfer already fetched whole once never resumes again, so a server that keeps refusing
    // ranges cannot cause endless restarts.
    if (ok && _supportResuming && unit->resumeDownload && !transfer->refetched) {
        long long size = fileSize(unit->storagePath + ".temp");
        if (size > 0) {
            // For example, a 500-byte ".temp" file asks for bytes from offset 500, and the new
            // bytes are appended through the file prepareDownload opened with "ab".
            ok = curl_easy_setopt(curl, CURLOPT_RESUME_FROM_LARGE, static_cast<curl_off_t>(size)) == CURLE_OK;
            transfer->resumed = true;
        }
    }
    if (ok) {
        added = curl_multi_add_handle(multi, curl);
    }
    // On failure, the easy handle is freed here but the file is left for the caller to close.
    // fd.curl is set only on success, so cleanup never touches a handle that was not added.
    if (!ok || added != CURLM_OK) {
        if (curl) {
            curl_easy_cleanup(curl);
        }
        // A multi error takes priority over the set-up message, and a set-up failure with no
        // message gets a generic one.
        if (added != CURLM_OK) {
            *error = curl_multi_strerror(added);
        } else if (error->empty()) {
            *error = "transfer set-up refused";
        }
        return false;
    }
    transfer->fd.curl = curl;
    return true;
}

bool Downloader::Job::restartWhole(CURLM* multi, Transfer* transfer) {
    // The finished handle must leave the multi handle before it is freed.
    curl_multi_remove_handle(multi, transfer->fd.curl);
    curl_easy_cleanup(transfer->fd.curl);
    transfer->fd.curl = nullptr;
    std::string temp = transfer->unit->storagePath + ".temp";
    // "wb" truncates the partial file; the done-message loop has already closed its earlier FILE*.
    transfer->fd.fp = std::fopen(temp.c_str(), "wb");
    // Set before startTransfer, which then skips the resume offset.
    transfer->refetched = true;
    transfer->finished = false;
    transfer->contentRange.clear();
    transfer->data.downloaded = 0;
    transfer->data.totalToDownload = 0;
    std::string error;
    // On failure the transfer stays finished so cleanup adds no second error. The report names the
    // curl error, or the ".temp" path when the file could not be opened.
    if (!transfer->fd.fp || !startTransfer(multi, transfer, &error)) {
        if (transfer->fd.fp) {
            std::fclose(transfer->fd.fp);
            transfer->fd.fp = nullptr;
        }
        transfer->finished = true;
        notifyError(ErrorCode::NETWORK, "Unable to download file: [curl error]" + (error.empty() ? temp : error),
                    transfer->data.customId);
        return false;
    }
    return true;
}

void Downloader::Job::groupBatchDownload(const std::vector<const DownloadUnit*>& group) {
    CURLM* multi = curl_multi_init();
    if (!multi) {
        notifyError(ErrorCode::CURL_MULTI_ERROR, "Unable to continue the download process: [curl error]" +
                                                     std::string(curl_multi_strerror(CURLM_OUT_OF_MEMORY)));
        return;
    }
    // Owns every transfer that got a handle; units whose set-up failed are reported and not kept.
    std::vector<std::unique_ptr<Transfer>> transfers;
    for (const DownloadUnit* unit : group) {
        auto transfer = std::make_unique<Transfer>();
        transfer->unit = unit;
        if (!prepareDownload(*unit, unit->resumeDownload, &transfer->fd, &transfer->data)) {
            continue;
        }
        std::string error;
        if (!startTransfer(multi, transfer.get(), &error)) {
            // prepareDownload opened the file but the handle never joined, so the file is closed
            // here.
            std::fclose(transfer->fd.fp);
            notifyError(ErrorCode::CURL_MULTI_ERROR,
                        "Unable to add curl handler for " + unit->customId + ": [curl error]" + error, unit->customId);
            continue;
        }
        transfers.push_back(std::move(transfer));
    }

    int running = 0;
    do {
        // Drives every handle as far as it can go without blocking and sets running to the number
        // still active.
        CURLMcode code = curl_multi_perform(multi, &running);
        if (code != CURLM_OK) {
            notifyError(ErrorCode::CURL_MULTI_ERROR,
                        std::string("Unable to continue the download process: [curl error]") +
                            curl_multi_strerror(code), "", 0, static_cast<int>(code));
            // Unfinished transfers are left for the cleanup below, which reports each one.
            break;
        }
        // Files are judged as they end, in the order they end.
        bool restarted = false;
        int left = 0;
        while (CURLMsg* message = curl_multi_info_read(multi, &left)) {
            if (message->msg != CURLMSG_DONE) {
                continue;
            }
            Transfer* transfer = nullptr;
            curl_easy_getinfo(message->easy_handle, CURLINFO_PRIVATE, reinterpret_cast<char**>(&transfer));
            // A finished handle stays in the multi handle until cleanup, so a second done message
            // for it is ignored.
            if (!transfer || transfer->finished) {
                continue;
            }
            transfer->finished = true;
            // The file is closed before any judgement, so its size on disk is final for the 416
            // check and for the rename.
            bool closed = std::fclose(transfer->fd.fp) == 0;
            transfer->fd.fp = nullptr;
            CURLcode result = message->data.result;
            long status = 0;
            curl_easy_getinfo(message->easy_handle, CURLINFO_RESPONSE_CODE, &status);
            std::string problem = result == CURLE_OK ? statusProblem(message->easy_handle) : std::string();
            // (The library ends a resume answered 416 without an error.)
            bool unsatisfied = status == 416 && (result == CURLE_OK || result == CURLE_HTTP_RETURNED_ERROR);
            // Only a resumed transfer, with its file closed and no stop under way, gets this
            // second chance; everything else falls through to the normal verdict.
            if (transfer->resumed && closed && !WorkerThreads::stopping() &&
                (unsatisfied || result == CURLE_RANGE_ERROR)) {
                // Nothing follows the ".temp" file: it is whole when the
                // server names its length (a digest, where one is given, is
                // checked by the owner); otherwise it is fetched again, whole.
                long long length = unsatisfiedRangeLength(transfer->contentRange);
                if (status == 416 && length > 0 && length == fileSize(transfer->unit->storagePath + ".temp")) {
                    transfer->data.totalToDownload = static_cast<double>(length);
                    transfer->data.downloaded = static_cast<double>(length);
                    finishFile(transfer->data);
                } else {
                    // A failed restart was already reported inside restartWhole and leaves
                    // restarted unchanged.
                    restarted = restartWhole(multi, transfer) || restarted;
                }
                continue;
            }
            // All three must hold: no curl error, a 2xx status and a successful close.
            if (result == CURLE_OK && problem.empty() && closed) {
                finishFile(transfer->data);
            } else if (!WorkerThreads::stopping()) {
                // The ".temp" file stays for a later resume.
                std::string reason = result != CURLE_OK ? curl_easy_strerror(result)
                                     : !problem.empty() ? problem
                                                        : "file not written";
                notifyError(ErrorCode::NETWORK, "Unable to download file: [curl error]" + reason,
                            transfer->data.customId, static_cast<int>(result));
            }
        }
        // A restarted handle is driven at once instead of waiting on the poll. This also stops a
        // running count of 0, read before the restart, from ending the loop.
        if (restarted) {
            continue;
        }
        if (running == 0 || WorkerThreads::stopping()) {
            break;
        }
        // Waits at most 100 ms for activity, which also bounds how long a stop request goes
        // unnoticed.
        code = curl_multi_poll(multi, nullptr, 0, 100, nullptr);
        if (code != CURLM_OK) {
            break;
        }
    } while (true);

    for (auto& transfer : transfers) {
        // Transfers cut off by a failed multi call or by a stop never got a verdict; only the
        // first kind is reported.
        if (!transfer->finished && !WorkerThreads::stopping()) {
            notifyError(ErrorCode::NETWORK, "Unable to download file", transfer->data.customId);
        }
        if (transfer->fd.fp) {
            std::fclose(transfer->fd.fp);
        }
        // Finished handles stay attached until here, so each handle still held is removed and
        // freed in this loop.
        if (transfer->fd.curl) {
            curl_multi_remove_handle(multi, transfer->fd.curl);
            curl_easy_cleanup(transfer->fd.curl);
        }
    }
    // Called last, after every easy handle has left it.
    curl_multi_cleanup(multi);
}

} // namespace kiln::extension
