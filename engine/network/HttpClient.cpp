/*
 * Runs each HttpRequest as a libcurl easy transfer on a worker thread and hands the filled
 * HttpResponse to the request's handler on the main thread. sendImmediate retains the request,
 * builds the response on the calling thread and copies the cookie file name and both time-outs
 * into the task, so the worker reads no client state. perform sets up, runs and cleans up the
 * handle, then posts a hand-off back that runs deliver and, through ResponseHolder, drops both
 * references. The CA bundle and cookie file names are process-wide statics, and a mutex serializes
 * handle cleanup, which writes the cookie jar.
 */
#include "network/HttpClient.h"

#include <curl/curl.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <memory>
#include <mutex>

#include "network/CurlSupport.h"
#include "network/HttpRequest.h"
#include "network/HttpResponse.h"
#include "network/WorkerThreads.h"

namespace kiln::network {

namespace {

// The client every callback receives; getInstance creates it on first use, and the destructor sets
// it back to null so a later getInstance builds a new one.
HttpClient* s_pHttpClient = nullptr;
// Kept so that getSslCaFilename can return it; the path also goes to setCaBundle.
std::string s_sslCaFilename;
// Read on the main thread by sendImmediate and copied into each transfer, so a change affects only
// requests sent after it.
std::string s_cookieFilename;
// Handles write the cookie file when they are cleaned up; one at a time.
std::mutex s_cookieMutex;
// Redirects a GET or DELETE follows before it fails.
constexpr long kMaxRedirects = 16;

// The libcurl write and header callback: it appends size*count bytes to the vector given as user
// data and returns that count, which tells libcurl every byte was taken (1 x 512 appends 512
// bytes). A smaller return would make libcurl abort the transfer.
size_t appendChunk(char* data, size_t size, size_t count, void* target) {
    auto* bytes = static_cast<std::vector<char>*>(target);
    bytes->insert(bytes->end(), data, data + size * count);
    return size * count;
}

// The cookie file holds session secrets: readable by its owner only.
void restrictCookieFile(const std::string& path) {
    // O_CREAT makes the file exist before libcurl reads it, and 0600 applies only to a new file,
    // so fchmod narrows an existing one too. Without O_TRUNC, existing cookies stay. A failed open
    // is ignored and the transfer goes on.
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    if (fd >= 0) {
        ::fchmod(fd, 0600);
        ::close(fd);
    }
}

// Drops the response (and the request it holds) on the main thread, also
// when the hand-off is destroyed without running.
struct ResponseHolder {
    HttpResponse* response;
    explicit ResponseHolder(HttpResponse* r) : response(r) {}
    // Copying is deleted so that exactly one holder releases the pair; it travels inside a
    // shared_ptr instead.
    ResponseHolder(const ResponseHolder&) = delete;
    ResponseHolder& operator=(const ResponseHolder&) = delete;
    // The request pointer is read before the release, because the response may be freed by it and
    // can no longer be asked afterwards.
    ~ResponseHolder() {
        HttpRequest* request = response->getHttpRequest();
        response->release();
        // The reference sendImmediate took.
        request->release();
    }
};

// A set std::function callback wins. The target and selector pair is used only when both are
// non-null, and with neither the response is dropped without a handler.
void deliver(HttpResponse* response) {
    HttpRequest* request = response->getHttpRequest();
    if (request->getCallback()) {
        request->getCallback()(s_pHttpClient, response);
    } else if (request->getTarget() && request->getSelector()) {
        (request->getTarget()->*request->getSelector())(s_pHttpClient, response);
    }
}

} // namespace

HttpClient* HttpClient::getInstance() {
    if (!s_pHttpClient) {
        s_pHttpClient = new HttpClient();
    }
    return s_pHttpClient;
}

void HttpClient::destroyInstance() {
    delete s_pHttpClient;
}

// initCurl runs once for each client that is constructed.
HttpClient::HttpClient() {
    initCurl();
}

// Clearing the static lets getInstance build a fresh client after destroyInstance; running
// transfers do not touch the client, because perform is static and works from copies.
HttpClient::~HttpClient() {
    s_pHttpClient = nullptr;
}

void HttpClient::setSslCaFilename(const std::string& path) {
    s_sslCaFilename = path;
    setCaBundle(path);
}

const std::string& HttpClient::getSslCaFilename() {
    return s_sslCaFilename;
}

void HttpClient::setCookieFilename(const std::string& path) {
    s_cookieFilename = path;
}

const std::string& HttpClient::getCookieFilename() {
    return s_cookieFilename;
}

// Null is ignored. The retain is matched by the release in ResponseHolder, which keeps the request
// alive while the worker reads it.
void HttpClient::sendImmediate(HttpRequest* request) {
    if (!request) {
        return;
    }
    request->retain();
    // Made here so that only the main thread counts references to the request.
    auto* response = new HttpResponse(request);
    // Copied by value into the task, so later setter calls or the client's destruction do not
    // reach a running transfer.
    std::string cookieFile = s_cookieFilename;
    int connectTimeout = _timeoutForConnect;
    int readTimeout = _timeoutForRead;
    WorkerThreads::start([response, cookieFile, connectTimeout, readTimeout] {
        perform(response, cookieFile, connectTimeout, readTimeout);
        // Made inside the hand-off, so that this thread keeps no share of it:
        // a share kept here could be the last, and the request (with what its
        // callback holds, a script's object among them) would go on this thread.
        WorkerThreads::post([holder = std::make_shared<ResponseHolder>(response)] { deliver(holder->response); });
    });
}

// Whatever step fails, the response still gets a code (-1 when none was obtained), a success flag,
// and error text on failure only.
void HttpClient::perform(HttpResponse* response, const std::string& cookieFile, int connectTimeout,
                         int readTimeout) {
    const HttpRequest* request = response->getHttpRequest();
    std::string error;
    long code = -1;
    bool succeed = false;

    CURL* handle = nullptr;
    curl_slist* headers = nullptr;
    // libcurl writes its detailed message here; zeroing it lets an empty first byte mean that no
    // message was written.
    char errorBuffer[CURL_ERROR_SIZE] = {0};
    std::vector<char>* body = response->getResponseData();
    std::vector<char>* headerBytes = response->getResponseHeader();

    // Returns false with error set for a missing method, a failed curl_easy_init, setSafeTransfer
    // returning false, a header holding CR or LF, or any refused option. The handle and header
    // list it creates are freed after it returns, in every outcome.
    auto ready = [&]() -> bool {
        HttpRequest::Type type = request->getRequestType();
        if (type == HttpRequest::Type::UNKNOWN) {
            error = "request without a method: nothing sent";
            return false;
        }
        handle = curl_easy_init();
        if (!handle) {
            error = "Can not init curl with curl_easy_init";
            return false;
        }
        // Only GET and DELETE get the redirect limit; POST and PUT pass 0.
        bool follows = type == HttpRequest::Type::GET || type == HttpRequest::Type::DELETE;
        if (!setSafeTransfer(handle, request->getUrl(), follows ? kMaxRedirects : 0, &error)) {
            return false;
        }
        // A per-request limit in milliseconds overrides the client's read time-out in seconds:
        // getTimeout 0 with readTimeout 60 gives 60000 ms, and getTimeout 2500 gives 2500 ms. The
        // connect time-out stays in seconds.
        long timeoutMs = request->getTimeout() > 0 ? static_cast<long>(request->getTimeout())
                                                   : readTimeout * 1000L;
        bool ok = curl_easy_setopt(handle, CURLOPT_ERRORBUFFER, errorBuffer) == CURLE_OK &&
                  curl_easy_setopt(handle, CURLOPT_TIMEOUT_MS, timeoutMs) == CURLE_OK &&
                  curl_easy_setopt(handle, CURLOPT_CONNECTTIMEOUT, static_cast<long>(connectTimeout)) ==
                      CURLE_OK;
        for (const std::string& line : request->getHeaders()) {
            if (hasLineBreak(line)) {
                error = "header line with a line break refused: nothing sent";
                return false;
            }
            // curl_slist_append returns null on failure without freeing the list, so headers keeps
            // the old list for the cleanup below.
            curl_slist* grown = curl_slist_append(headers, line.c_str());
            if (!grown) {
                error = "out of memory";
                return false;
            }
            headers = grown;
        }
        if (ok && headers) {
            ok = curl_easy_setopt(handle, CURLOPT_HTTPHEADER, headers) == CURLE_OK;
        }
        if (ok && !cookieFile.empty()) {
            restrictCookieFile(cookieFile);
            ok = curl_easy_setopt(handle, CURLOPT_COOKIEFILE, cookieFile.c_str()) == CURLE_OK &&
                 curl_easy_setopt(handle, CURLOPT_COOKIEJAR, cookieFile.c_str()) == CURLE_OK;
        }
        // Body and header bytes both go through appendChunk, into the response's two vectors.
        ok = ok && curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, &appendChunk) == CURLE_OK &&
             curl_easy_setopt(handle, CURLOPT_WRITEDATA, body) == CURLE_OK &&
             curl_easy_setopt(handle, CURLOPT_HEADERFUNCTION, &appendChunk) == CURLE_OK &&
             curl_easy_setopt(handle, CURLOPT_HEADERDATA, headerBytes) == CURLE_OK;
        const std::vector<char>& data = request->getRequestData();
        // Gives POSTFIELDS a valid pointer even for an empty body, whose vector data() may be
        // null.
        const char* bytes = data.empty() ? "" : data.data();
        switch (type) {
        case HttpRequest::Type::POST:
            ok = ok && curl_easy_setopt(handle, CURLOPT_POST, 1L) == CURLE_OK;
            // POST falls through to share the body set-up with PUT.
            [[fallthrough]];
        case HttpRequest::Type::PUT:
            if (type == HttpRequest::Type::PUT) {
                ok = ok && curl_easy_setopt(handle, CURLOPT_CUSTOMREQUEST, "PUT") == CURLE_OK;
            }
            // The size first: an empty body is a zero-length body, not a read from elsewhere.
            ok = ok && curl_easy_setopt(handle, CURLOPT_POSTFIELDSIZE, static_cast<long>(data.size())) == CURLE_OK &&
                 curl_easy_setopt(handle, CURLOPT_POSTFIELDS, bytes) == CURLE_OK;
            break;
        case HttpRequest::Type::DELETE:
            ok = ok && curl_easy_setopt(handle, CURLOPT_CUSTOMREQUEST, "DELETE") == CURLE_OK;
            break;
        default:
            break;
        }
        if (!ok) {
            error = errorBuffer[0] ? errorBuffer : "transfer set-up refused";
        }
        return ok;
    };

    if (ready()) {
        CURLcode result = curl_easy_perform(handle);
        long status = 0;
        // The status is read even when the transfer failed, so an error that comes after the
        // status line still reports its code.
        bool haveCode = curl_easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &status) == CURLE_OK;
        if (haveCode) {
            code = status;
        }
        // Success needs both a clean transfer and a 2xx status: a completed 404 fails with code
        // 404, and its error text stays empty because libcurl reported no error.
        succeed = result == CURLE_OK && haveCode && status >= 200 && status <= 299;
        if (!succeed) {
            error = errorBuffer;
            if (result != CURLE_OK && error.empty()) {
                error = curl_easy_strerror(result);
            }
        }
    }
    // Cleanup is where libcurl writes the cookie jar, so it runs under the mutex, and afterwards
    // the file is narrowed to its owner again.
    if (handle) {
        if (!cookieFile.empty()) {
            std::lock_guard<std::mutex> lock(s_cookieMutex);
            curl_easy_cleanup(handle);
            restrictCookieFile(cookieFile);
        } else {
            curl_easy_cleanup(handle);
        }
    }
    // curl_slist_free_all accepts null, which covers requests with no headers.
    curl_slist_free_all(headers);
    response->setResponseCode(code);
    response->setSucceed(succeed);
    response->setErrorBuffer(succeed ? std::string() : error);
}

} // namespace kiln::network
