#pragma once

#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

typedef void CURL;
typedef void CURLM;

namespace kiln::extension {

// Downloads files over http and https on worker threads, one at a time or in
// batches, and reports errors, progress and success on the main thread. Each
// file is written to its path plus ".temp" and renamed when it is whole.
class Downloader : public std::enable_shared_from_this<Downloader> {
public:
    enum class ErrorCode {
        CREATE_FILE,
        NETWORK,
        NO_NEW_VERSION,
        UNCOMPRESS,
        CURL_UNINIT,
        CURL_MULTI_ERROR,
        CURL_EASY_ERROR,
        INVALID_URL,
    };

    struct Error {
        ErrorCode code = ErrorCode::NETWORK;
        int curlm_code = 0;
        int curle_code = 0;
        std::string message;
        std::string customId;
        std::string url;
    };

    struct ProgressData {
        std::weak_ptr<Downloader> downloader;
        std::string customId;
        std::string url;
        std::string path;  // folder of the storage path, with its separator
        std::string name;  // file name of the storage path
        double downloaded = 0;
        double totalToDownload = 0;
    };

    struct FileDescriptor {
        FILE* fp = nullptr;
        CURL* curl = nullptr;
    };

    struct DownloadUnit {
        std::string srcUrl;
        std::string storagePath;
        std::string customId;
        bool resumeDownload = false;
    };
    using DownloadUnits = std::unordered_map<std::string, DownloadUnit>;

    using ErrorCallback = std::function<void(const Error&)>;
    using ProgressCallback = std::function<void(double total, double downloaded, const std::string& url,
                                                const std::string& customId)>;
    using SuccessCallback = std::function<void(const std::string& url, const std::string& storagePath,
                                               const std::string& customId)>;

    // Files of one batch transferred at the same time.
    static constexpr size_t kGroupSize = 20;

    Downloader();
    ~Downloader();

    void setErrorCallback(const ErrorCallback& callback) { _onError = callback; }
    void setProgressCallback(const ProgressCallback& callback) { _onProgress = callback; }
    void setSuccessCallback(const SuccessCallback& callback) { _onSuccess = callback; }
    const ErrorCallback& getErrorCallback() const { return _onError; }
    const ProgressCallback& getProgressCallback() const { return _onProgress; }
    const SuccessCallback& getSuccessCallback() const { return _onSuccess; }

    // Connect time-out in seconds (0: the library's); negative values are ignored.
    void setConnectionTimeout(int timeout);
    int getConnectionTimeout() const { return _connectionTimeout; }

    // Main thread. Reports reach the callbacks while a shared pointer owns the
    // downloader; dropped, it goes at once and its transfers finish unheard.
    void downloadAsync(const std::string& srcUrl, const std::string& storagePath, const std::string& customId = "");
    void batchDownloadAsync(const DownloadUnits& units, const std::string& batchId = "");
    // The whole batch on the calling thread; its reports still go to the main thread.
    void batchDownloadSync(const DownloadUnits& units, const std::string& batchId = "");

private:
    // One download or batch, with the settings it started with. Its worker
    // holds the job alone, so a downloader its owner drops goes at once and
    // its transfers' reports reach nobody.
    class Job;

    int _connectionTimeout = 5;
    ErrorCallback _onError;
    ProgressCallback _onProgress;
    SuccessCallback _onSuccess;
};

} // namespace kiln::extension
