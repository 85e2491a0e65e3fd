#pragma once

#include <atomic>
#include <cstddef>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "core/Ref.h"

struct lua_State;
typedef void CURL;
struct curl_mime;

namespace kiln::extra {

class HTTPRequestDelegate;

enum {
    kCCHTTPRequestMethodGET = 0,
    kCCHTTPRequestMethodPOST = 1,
};

enum {
    kCCHTTPRequestAcceptEncodingIdentity = 0,
    kCCHTTPRequestAcceptEncodingGzip = 1,
    kCCHTTPRequestAcceptEncodingDeflate = 2,
};

enum {
    kCCHTTPRequestStateIdle = 0,
    kCCHTTPRequestStateCleared = 1,
    kCCHTTPRequestStateInProgress = 2,
    kCCHTTPRequestStateCompleted = 3,
    kCCHTTPRequestStateCancelled = 4,
    kCCHTTPRequestStateFailed = 5,
};

// A one-shot HTTP or HTTPS request: set up, started once, run by libcurl on
// a worker thread, watched by the main thread every frame, which reports
// progress and the outcome to a Lua listener or a native delegate.
//
// Set-up calls after start change nothing.
//
// Safety: only http and https are spoken; redirects are followed among those
// and never from https down to http; the peer is verified against the CA
// bundle setting; the response body is capped; saved files stay inside the
// writable folder.
class HTTPRequest : public Ref {
public:
    static HTTPRequest* createWithUrl(HTTPRequestDelegate* delegate, const char* url, int method = kCCHTTPRequestMethodGET);
    static HTTPRequest* createWithUrlLua(int listener, const char* url, int method = kCCHTTPRequestMethodGET);

    ~HTTPRequest() override;

    bool initWithUrl(const char* url, int method);

    void setRequestUrl(const char* url);
    std::string getRequestUrl() const { return _url; }
    void addRequestHeader(const char* header);
    void addPOSTValue(const char* key, const char* value);
    // A length of 0 means up to the first zero byte; an empty body changes nothing.
    void setPOSTData(const char* data, size_t length = 0);
    void addFormFile(const char* name, const char* filePath, const char* contentType = "application/octet-stream");
    void addFormContents(const char* name, const char* value);
    void setCookieString(const char* cookie);
    std::string getCookieString() const { return resultsReady() ? _cookies : std::string(); }
    void setAcceptEncoding(int code);
    void setTimeout(int seconds);
    // Largest body kept; a longer response fails the transfer.
    void setMaxResponseSize(size_t bytes) {
        if (configurable()) {
            _maxResponseSize = bytes;
        }
    }

    // Starts the worker; false (with a log line) when the request was
    // started before: a transfer handle serves one worker only.
    bool start();
    void cancel();

    // The results below belong to the worker while it runs (a request
    // cancelled mid-transfer): until it has finished they read as empty.
    int getState() const { return _state.load(); }
    int getResponseStatusCode() const { return resultsReady() ? static_cast<int>(_responseCode) : 0; }
    std::string getResponseHeadersString() const;
    // The body up to its first zero byte.
    std::string getResponseString() const;
    int getResponseDataLength() const { return resultsReady() ? static_cast<int>(_responseData.size()) : 0; }
    std::string getResponseData() const;
    // Replaces the binding's values with the whole body as one Lua string.
    int getResponseDataLua(lua_State* L) const;
    // Writes the body to `path`, relative to the writable folder (an absolute
    // path must lie inside it). Answers the body length, or -1 when the path
    // is refused or the file cannot be written (nothing is written then).
    int saveResponseData(const char* path) const;
    int getErrorCode() const { return resultsReady() ? _errorCode : 0; }
    std::string getErrorMessage() const { return resultsReady() ? _errorMessage : std::string(); }
    double getDownloadTotal() const { return _dltotal.load(); }
    double getDownloaded() const { return _dlnow.load(); }

    // The main thread's per-frame watch.
    void update(float dt);

    // Application settings: the CA bundle peers are checked against (empty:
    // libcurl's default, the system trust store) and the default body cap.
    static void setCABundlePath(const std::string& path);
    static std::string getCABundlePath();
    static void setDefaultMaxResponseSize(size_t bytes);
    static size_t getDefaultMaxResponseSize();

    // Cancels every running transfer and waits for its worker (program exit,
    // tests). The retains scripts hold on those requests are given up with
    // the engine's own, so they are freed now unless native code holds them.
    static void stopAll();

private:
    HTTPRequest() = default;

    bool resultsReady() const { return _workerState.load() != 1; }
    // Set-up belongs to the time before start: the worker reads it unlocked.
    bool configurable() const { return _workerState.load() == 0 && _curl; }
    void setDelegate(HTTPRequestDelegate* delegate);
    void onRequest();
    void checkCURLState(float dt);
    void cleanup();
    void callListener(const char* name, bool withProgress);

    static size_t onWrite(char* data, size_t size, size_t count, void* self);
    static size_t onHeader(char* data, size_t size, size_t count, void* self);
    static int onProgress(void* self, long long dltotal, long long dlnow, long long ultotal, long long ulnow);

    std::string _url;
    std::string _transferUrl;
    HTTPRequestDelegate* _delegate = nullptr;
    int _listener = 0;
    std::atomic<int> _workerState{0};
    CURL* _curl = nullptr;
    curl_mime* _form = nullptr;
    std::atomic<int> _state{kCCHTTPRequestStateIdle};
    int _errorCode = 0;
    std::string _errorMessage;
    std::map<std::string, std::string> _postFields;
    std::vector<std::string> _headers;
    std::vector<char> _postData;
    long _responseCode = 0;
    std::vector<std::string> _responseHeaders;
    std::vector<char> _responseData;
    std::string _cookies;
    std::atomic<double> _dltotal{0};
    std::atomic<double> _dlnow{0};
    std::atomic<double> _ultotal{0};
    std::atomic<double> _ulnow{0};
    size_t _maxResponseSize = 0;
    bool _bodyTooLong = false;
    bool _reported = false;
    bool _cancelledWhileRunning = false;
    std::thread _worker;
};

} // namespace kiln::extra
