/*
 * Runs one HTTP or HTTPS transfer per request with libcurl on a worker thread, and reports the
 * outcome on the main thread to a delegate, a Lua listener or both. A request gets its easy handle
 * and defaults when created, can be configured while configurable() allows, and is started once.
 * start retains the request, records it in a shared running set, launches onRequest on a thread
 * and schedules update. The curl callbacks fill the body, header and progress fields on the
 * worker, and onRequest frees the handle and publishes its state last. update reports once, and
 * then checkCURLState joins the thread and drops the start retain; stopAll does the same for every
 * running request at exit.
 */
#include "extra/network/HTTPRequest.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <set>

#include <curl/curl.h>

extern "C" {
#include <lua.h>
}

#include "director/Director.h"
#include "core/CoreServices.h"
#include "core/CreateAutoreleased.h"
#include "core/Log.h"
#include "core/Scheduler.h"
#include "core/ScriptEngineManager.h"
#include "extra/network/HTTPRequestDelegate.h"
#include "network/CurlSupport.h"
#include "platform/FileUtils.h"
#include "scripting/lua-bindings/manual/host/LuaBasicConversions.h"
#include "scripting/lua-bindings/manual/host/LuaEngine.h"
#include "scripting/lua-bindings/manual/host/LuaScriptReferences.h"
#include "scripting/lua-bindings/manual/host/LuaStack.h"

namespace kiln::extra {
namespace {

// The response buffer grows in steps of this many bytes instead of on every write.
constexpr size_t kGrowStep = 32768;
// The key under which update schedules checkCURLState.
constexpr const char* kCheckKey = "HTTPRequest::checkCURLState";

// Guards the two process-wide settings below, which requests read when they are initialised.
std::mutex s_settingsMutex;
std::string s_caBundlePath;
// 64 MiB. Each request copies this value when initialised, so changing it later affects only new
// requests.
size_t s_defaultMaxResponseSize = 64u * 1024u * 1024u;

// Requests whose worker was started and not yet joined.
std::mutex s_runningMutex;
// A function-local static made on first use. Each pointer in it carries one retain from start,
// which is released by whichever of checkCURLState and stopAll removes it.
std::set<HTTPRequest*>& running() {
    static std::set<HTTPRequest*> requests;
    return requests;
}

// curl_global_init runs once per process, before the first easy handle is made.
void ensureCurlGlobal() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

bool startsWithHttps(const std::string& url) {
    if (url.size() < 6) {
        return false;
    }
    std::string scheme = url.substr(0, 6);
    std::transform(scheme.begin(), scheme.end(), scheme.begin(), [](unsigned char c) { return std::tolower(c); });
    return scheme == "https:";
}

// The file a response may be saved to: a name below the writable folder,
// or an absolute path inside it (links resolved); empty when refused.
std::string confinedToWritable(const char* path) {
    namespace fs = std::filesystem;
    if (!path || !*path) {
        return {};
    }
    std::string writable = FileUtils::getInstance()->getWritablePath();
    if (writable.empty()) {
        return {};
    }
    fs::path candidate(path);
    // A relative name with any ".." component is refused before joining, so it cannot climb out of
    // the folder.
    if (candidate.is_relative()) {
        for (const auto& part : candidate) {
            if (part == "..") {
                return {};
            }
        }
        candidate = fs::path(writable) / candidate;
    }
    std::error_code error;
    // weakly_canonical resolves links and dot components in the part of the path that exists. A
    // link inside the folder that points elsewhere therefore lands outside the root and is refused
    // below.
    fs::path root = fs::weakly_canonical(fs::path(writable), error);
    if (error) {
        return {};
    }
    fs::path target = fs::weakly_canonical(candidate, error);
    if (error) {
        return {};
    }
    auto r = root.begin();
    auto t = target.begin();
    // Every non-empty root component must match the target's components in order; a trailing
    // separator gives an empty component, which is skipped. With root /data/app/, target
    // /data/app/save/a.bin passes and stops at "save", while /data/other fails at "other".
    for (; r != root.end(); ++r) {
        if (r->empty()) {
            continue;
        }
        if (t == target.end() || *r != *t) {
            return {};
        }
        ++t;
    }
    // A target equal to the root itself has nothing after it, so it is refused.
    return t == target.end() ? std::string() : target.string();
}

} // namespace

// The delegate is attached after the handle is made; start refuses a request whose handle could
// not be made.
HTTPRequest* HTTPRequest::createWithUrl(HTTPRequestDelegate* delegate, const char* url, int method) {
    return createAutoreleased(new (std::nothrow) HTTPRequest(), [&](HTTPRequest* request) {
        request->initWithUrl(url, method);
        request->setDelegate(delegate);
        return true;
    });
}

// The listener is a script handler id, which the destructor removes from the script engine.
HTTPRequest* HTTPRequest::createWithUrlLua(int listener, const char* url, int method) {
    return createAutoreleased(new (std::nothrow) HTTPRequest(), [&](HTTPRequest* request) {
        request->initWithUrl(url, method);
        request->_listener = listener;
        return true;
    });
}

HTTPRequest::~HTTPRequest() {
    // The worker is joined before cleanup frees the handle and buffers it may still be using.
    if (_worker.joinable()) {
        _worker.join();
    }
    cleanup();
    setDelegate(nullptr);
    if (_listener != 0) {
        if (ScriptEngineProtocol* engine = ScriptEngineManager::getInstance()->getScriptEngine()) {
            engine->removeScriptHandler(_listener);
        }
        _listener = 0;
    }
}

// Each call makes a fresh easy handle with the defaults: 10-second connect and total timeouts, up
// to ten followed redirects, http and https only, and peer and host certificate checks on.
bool HTTPRequest::initWithUrl(const char* url, int method) {
    ensureCurlGlobal();
    _curl = curl_easy_init();
    if (!_curl) {
        log("HTTPRequest: cannot make a transfer handle");
        return false;
    }
    // Copied once here, so a later change to the default does not affect this request.
    _maxResponseSize = getDefaultMaxResponseSize();
    curl_easy_setopt(_curl, CURLOPT_URL, url ? url : "");
    _transferUrl = url ? url : "";
    curl_easy_setopt(_curl, CURLOPT_USERAGENT, "libcurl");
    curl_easy_setopt(_curl, CURLOPT_CONNECTTIMEOUT, 10L);
    curl_easy_setopt(_curl, CURLOPT_TIMEOUT, 10L);
    // Keeps libcurl from using signals for timeouts, as it must when it runs off the main thread.
    curl_easy_setopt(_curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(_curl, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(_curl, CURLOPT_MAXREDIRS, 10L);
    curl_easy_setopt(_curl, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(_curl, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(_curl, CURLOPT_SSL_VERIFYHOST, 2L);
    std::string bundle = getCABundlePath();
    if (!bundle.empty()) {
        curl_easy_setopt(_curl, CURLOPT_CAINFO, bundle.c_str());
    }
    if (method == kCCHTTPRequestMethodPOST) {
        curl_easy_setopt(_curl, CURLOPT_POST, 1L);
        // An empty copied body lets a POST without fields still send a zero-length body.
        curl_easy_setopt(_curl, CURLOPT_COPYPOSTFIELDS, "");
    }
    return true;
}

void HTTPRequest::setDelegate(HTTPRequestDelegate* delegate) {
    // Ref delegates are retained, and any other delegate is stored without ownership. The new one
    // is retained before the old one is released, and _delegate is cleared before that release so
    // anything the release triggers sees no delegate.
    if (delegate == _delegate) {
        return;
    }
    // A delegate that is an engine object lives as long as the request needs it.
    if (auto* incoming = dynamic_cast<Ref*>(delegate)) {
        incoming->retain();
    }
    if (auto* outgoing = dynamic_cast<Ref*>(_delegate)) {
        _delegate = nullptr;
        outgoing->release();
    }
    _delegate = delegate;
}

void HTTPRequest::setRequestUrl(const char* url) {
    if (!configurable()) {
        return;
    }
    _url = url ? url : "";
    // start reads _transferUrl to choose the redirect protocols.
    _transferUrl = _url;
    if (_curl) {
        curl_easy_setopt(_curl, CURLOPT_URL, _url.c_str());
    }
}

void HTTPRequest::addRequestHeader(const char* header) {
    if (header && configurable()) {
        // Headers are collected in order and become a curl list only when the transfer runs.
        _headers.emplace_back(header);
    }
}

void HTTPRequest::addPOSTValue(const char* key, const char* value) {
    if (!key || !configurable()) {
        return;
    }
    // A repeated key overwrites its earlier value; onRequest URL-encodes the values.
    _postFields[key] = value ? value : "";
}

void HTTPRequest::setPOSTData(const char* data, size_t length) {
    if (!configurable()) {
        return;
    }
    // Raw data replaces any key–value fields added so far. Null or empty data stops after clearing
    // them and leaves an earlier raw body in place.
    _postFields.clear();
    if (!data) {
        return;
    }
    if (length == 0) {
        // A length of zero means the data is a NUL-terminated string.
        length = std::strlen(data);
    }
    if (length == 0) {
        return;
    }
    // Copied into _postData because CURLOPT_POSTFIELDS keeps only the pointer, so the buffer has
    // to outlive the transfer.
    _postData.assign(data, data + length);
    curl_easy_setopt(_curl, CURLOPT_POST, 1L);
    curl_easy_setopt(_curl, CURLOPT_POSTFIELDS, _postData.data());
    curl_easy_setopt(_curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(_postData.size()));
}

void HTTPRequest::addFormFile(const char* name, const char* filePath, const char* contentType) {
    if (!name || !filePath || !configurable()) {
        return;
    }
    // The MIME form is made with its first part and sent as the body in onRequest.
    if (!_form) {
        _form = curl_mime_init(_curl);
    }
    curl_mimepart* part = curl_mime_addpart(_form);
    curl_mime_name(part, name);
    // Only the path is recorded here; libcurl reads the file while sending.
    curl_mime_filedata(part, filePath);
    curl_mime_type(part, contentType ? contentType : "application/octet-stream");
}

void HTTPRequest::addFormContents(const char* name, const char* value) {
    if (!name || !configurable()) {
        return;
    }
    if (!_form) {
        _form = curl_mime_init(_curl);
    }
    curl_mimepart* part = curl_mime_addpart(_form);
    curl_mime_name(part, name);
    curl_mime_data(part, value ? value : "", CURL_ZERO_TERMINATED);
}

void HTTPRequest::setCookieString(const char* cookie) {
    if (configurable()) {
        curl_easy_setopt(_curl, CURLOPT_COOKIE, cookie ? cookie : "");
    }
}

void HTTPRequest::setAcceptEncoding(int code) {
    if (!configurable()) {
        return;
    }
    // Any unknown code asks for identity, that is, no compression.
    const char* encoding = code == kCCHTTPRequestAcceptEncodingGzip      ? "gzip"
                           : code == kCCHTTPRequestAcceptEncodingDeflate ? "deflate"
                                                                          : "identity";
    curl_easy_setopt(_curl, CURLOPT_ACCEPT_ENCODING, encoding);
}

void HTTPRequest::setTimeout(int seconds) {
    if (configurable()) {
        // The same number of seconds applies to connecting and to the whole transfer.
        curl_easy_setopt(_curl, CURLOPT_CONNECTTIMEOUT, static_cast<long>(seconds));
        curl_easy_setopt(_curl, CURLOPT_TIMEOUT, static_cast<long>(seconds));
    }
}

bool HTTPRequest::start() {
    // _workerState is 0 before any start, 1 while the worker runs and 2 once it has finished; only
    // 0 allows a start.
    if (_workerState.load() != 0) {
        log("HTTPRequest: the request was started before; a request runs once");
        return false;
    }
    if (!_curl) {
        log("HTTPRequest: the request has no transfer handle");
        return false;
    }
    _state = kCCHTTPRequestStateInProgress;
    _workerState = 1;
    _cancelledWhileRunning = false;
    // Keeps the request alive while the worker runs; checkCURLState or stopAll later releases it.
    retain();

    curl_easy_setopt(_curl, CURLOPT_HTTP_CONTENT_DECODING, 1L);
    // The write, header and progress callbacks receive this request as their user pointer.
    curl_easy_setopt(_curl, CURLOPT_WRITEFUNCTION, &HTTPRequest::onWrite);
    curl_easy_setopt(_curl, CURLOPT_WRITEDATA, this);
    curl_easy_setopt(_curl, CURLOPT_HEADERFUNCTION, &HTTPRequest::onHeader);
    curl_easy_setopt(_curl, CURLOPT_HEADERDATA, this);
    curl_easy_setopt(_curl, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(_curl, CURLOPT_XFERINFOFUNCTION, &HTTPRequest::onProgress);
    curl_easy_setopt(_curl, CURLOPT_XFERINFODATA, this);
    // An empty cookie file turns on the cookie engine without reading a file, so onRequest can
    // read the cookie list back.
    curl_easy_setopt(_curl, CURLOPT_COOKIEFILE, "");
    network::watchSockets(_curl);  // stopAll wakes a transfer waiting on a silent server
    // A redirect never leaves https for plain http: the body and cookies
    // would travel in clear.
    curl_easy_setopt(_curl, CURLOPT_REDIR_PROTOCOLS_STR, startsWithHttps(_transferUrl) ? "https" : "http,https");

    {
        // Recorded before the thread starts, so stopAll can always find a live worker.
        std::lock_guard<std::mutex> lock(s_runningMutex);
        running().insert(this);
    }
    // The director's purge cancels and joins the transfer at exit.
    CoreServices::addWorkerStop(&HTTPRequest::stopAll);
    _worker = std::thread(&HTTPRequest::onRequest, this);
    // update then runs every frame on the main thread until the outcome has been reported.
    Director::getInstance()->getScheduler()->scheduleUpdate(this, 0, false);
    return true;
}

void HTTPRequest::cancel() {
    // Drops the delegate at once so it gets no callback. Only the idle and in-progress states
    // change; completed or failed stay as they are. A running worker sees Cancelled in onProgress
    // and aborts.
    setDelegate(nullptr);
    int state = _state.load();
    if (state == kCCHTTPRequestStateIdle || state == kCCHTTPRequestStateInProgress) {
        _cancelledWhileRunning = state == kCCHTTPRequestStateInProgress;
        _state = kCCHTTPRequestStateCancelled;
    }
}

std::string HTTPRequest::getResponseHeadersString() const {
    std::string joined;
    if (!resultsReady()) {
        return joined;
    }
    // Header lines are joined as curl delivered them, each ending with its own line break.
    for (const std::string& line : _responseHeaders) {
        joined += line;
    }
    return joined;
}

std::string HTTPRequest::getResponseString() const {
    if (!resultsReady()) {
        return {};
    }
    // Nothing received (never started, cancelled, refused, timed out, an
    // empty answer): the buffer may have no storage at all.
    if (_responseData.empty()) {
        return {};
    }
    const char* begin = _responseData.data();
    // Stops at the first NUL byte: a body "ab\0cd" gives "ab", while getResponseData keeps every
    // byte.
    const void* zero = std::memchr(begin, '\0', _responseData.size());
    size_t n = zero ? static_cast<size_t>(static_cast<const char*>(zero) - begin) : _responseData.size();
    return std::string(begin, n);
}

std::string HTTPRequest::getResponseData() const {
    return resultsReady() ? std::string(_responseData.begin(), _responseData.end()) : std::string();
}

int HTTPRequest::getResponseDataLua(lua_State* L) const {
    // Empties the Lua stack and leaves exactly one string on it, counted by length so embedded
    // NULs survive.
    lua_settop(L, 0);
    if (resultsReady()) {
        lua_pushlstring(L, _responseData.empty() ? "" : _responseData.data(), _responseData.size());
    } else {
        lua_pushstring(L, "");
    }
    return 1;
}

// Returns the number of bytes written, or -1. An empty body still creates or truncates the file.
int HTTPRequest::saveResponseData(const char* path) const {
    if (!resultsReady()) {
        log("HTTPRequest: the response is not complete; nothing saved");
        return -1;
    }
    std::string full = confinedToWritable(path);
    if (full.empty()) {
        log("HTTPRequest: not saving the response to '%s': files go inside the writable folder", path ? path : "");
        return -1;
    }
    FILE* file = std::fopen(full.c_str(), "wb");
    if (!file) {
        log("HTTPRequest: cannot open '%s' for writing", full.c_str());
        return -1;
    }
    bool ok = _responseData.empty() ||
              std::fwrite(_responseData.data(), 1, _responseData.size(), file) == _responseData.size();
    // fclose is checked as well, since buffered data may fail to reach the file only at close.
    ok = std::fclose(file) == 0 && ok;
    if (!ok) {
        log("HTTPRequest: writing '%s' failed", full.c_str());
        return -1;
    }
    return static_cast<int>(_responseData.size());
}

// Runs on the worker thread. Any key–value fields are URL-encoded into pairs joined in container
// order, each followed by '&'; for example, a=x y becomes "a=x%20y&". That encoded body replaces a
// raw body set before the fields.
void HTTPRequest::onRequest() {
    if (!_postFields.empty()) {
        std::string body;
        for (const auto& field : _postFields) {
            char* key = curl_easy_escape(_curl, field.first.c_str(), static_cast<int>(field.first.size()));
            char* value = curl_easy_escape(_curl, field.second.c_str(), static_cast<int>(field.second.size()));
            body += key ? key : "";
            body += '=';
            body += value ? value : "";
            body += '&';
            curl_free(key);
            curl_free(value);
        }
        curl_easy_setopt(_curl, CURLOPT_POST, 1L);
        // The size of earlier raw data must not cut the encoded values.
        curl_easy_setopt(_curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(-1));
        curl_easy_setopt(_curl, CURLOPT_COPYPOSTFIELDS, body.c_str());
    }
    // The header list is built here and freed only after perform, once curl no longer reads it.
    curl_slist* headers = nullptr;
    for (const std::string& header : _headers) {
        headers = curl_slist_append(headers, header.c_str());
    }
    if (_form) {
        curl_easy_setopt(_curl, CURLOPT_MIMEPOST, _form);
    }
    curl_easy_setopt(_curl, CURLOPT_HTTPHEADER, headers);
    CURLcode code = curl_easy_perform(_curl);

    long status = 0;
    curl_easy_getinfo(_curl, CURLINFO_RESPONSE_CODE, &status);
    _responseCode = status;
    curl_slist* cookies = nullptr;
    // The cookies the engine gathered, one per line, are copied out before the handle is freed.
    curl_easy_getinfo(_curl, CURLINFO_COOKIELIST, &cookies);
    if (cookies) {
        std::string text;
        for (curl_slist* c = cookies; c; c = c->next) {
            text += c->data;
            text += '\n';
        }
        _cookies = text;
        curl_slist_free_all(cookies);
    }
    // The handle and form are freed here on the worker, after the last callback has run.
    curl_easy_cleanup(_curl);
    _curl = nullptr;
    curl_mime_free(_form);
    _form = nullptr;
    curl_slist_free_all(headers);

    _errorCode = static_cast<int>(code);
    // _bodyTooLong picks a clearer message than the write error curl reports when onWrite refuses
    // data.
    if (code == CURLE_OK) {
        _errorMessage.clear();
    } else if (_bodyTooLong) {
        _errorMessage = "Response body larger than " + std::to_string(_maxResponseSize) + " bytes";
    } else {
        _errorMessage = curl_easy_strerror(code);
    }
    _state = code == CURLE_OK ? kCCHTTPRequestStateCompleted : kCCHTTPRequestStateFailed;
    // Stored last: checkCURLState waits for 2 before joining, and by then the outcome state above
    // is final.
    _workerState = 2;
}

size_t HTTPRequest::onWrite(char* data, size_t size, size_t count, void* self) {
    auto* request = static_cast<HTTPRequest*>(self);
    const size_t n = size * count;
    std::vector<char>& body = request->_responseData;
    // The test cannot wrap: n is compared with the limit first, so limit minus n never goes below
    // zero. With a limit of 100, 90 bytes held and 20 arriving, 90 > 80 refuses the write.
    if (n > request->_maxResponseSize || body.size() > request->_maxResponseSize - n) {
        request->_bodyTooLong = true;
        return 0;  // fails the transfer
    }
    // Capacity grows in 32768-byte steps until it covers the body, the new bytes and one spare
    // byte. With 32760 held, 10 new and a capacity of 32768, the need is 32771, so capacity
    // becomes 65536.
    if (body.capacity() < body.size() + n + 1) {
        size_t capacity = body.capacity();
        while (capacity < body.size() + n + 1) {
            capacity += kGrowStep;
        }
        body.reserve(capacity);
    }
    body.insert(body.end(), data, data + n);
    return n;
}

size_t HTTPRequest::onHeader(char* data, size_t size, size_t count, void* self) {
    auto* request = static_cast<HTTPRequest*>(self);
    const size_t n = size * count;
    // Each header line is stored up to any NUL inside it.
    const void* zero = std::memchr(data, '\0', n);
    request->_responseHeaders.emplace_back(data, zero ? static_cast<size_t>(static_cast<const char*>(zero) - data) : n);
    return n;
}

// Runs on the worker during the transfer. A non-zero return makes libcurl abort, which is how
// cancel and stopAll end a live transfer.
int HTTPRequest::onProgress(void* self, long long dltotal, long long dlnow, long long ultotal, long long ulnow) {
    auto* request = static_cast<HTTPRequest*>(self);
    request->_dltotal = static_cast<double>(dltotal);
    request->_dlnow = static_cast<double>(dlnow);
    request->_ultotal = static_cast<double>(ultotal);
    request->_ulnow = static_cast<double>(ulnow);
    return request->_state.load() == kCCHTTPRequestStateCancelled ? 1 : 0;
}

// Calls the Lua handler with one table holding the name and the request. For progress it also
// holds "total", the expected download size, and "dltotal", the bytes received so far, both cut to
// 32 bits. Nothing happens when there is no listener or no Lua stack.
void HTTPRequest::callListener(const char* name, bool withProgress) {
    if (_listener == 0) {
        return;
    }
    LuaEngine* engine = LuaEngine::peekInstance();
    LuaStack* stack = engine ? engine->getLuaStack() : nullptr;
    if (!stack) {
        return;
    }
    lua_State* L = stack->getLuaState();
    stack->enter([&] {
        stack->clean();
        lua_newtable(L);
        lua_pushstring(L, name);
        lua_setfield(L, -2, "name");
        if (withProgress) {
            lua_pushinteger(L, static_cast<int32_t>(static_cast<int64_t>(_dltotal.load())));
            lua_setfield(L, -2, "total");
            lua_pushinteger(L, static_cast<int32_t>(static_cast<int64_t>(_dlnow.load())));
            lua_setfield(L, -2, "dltotal");
        }
        object_to_luaval<HTTPRequest>(L, "HTTPRequest", this);
        lua_setfield(L, -2, "request");
        return stack->executeFunctionByHandler(_listener, 1);
    });
}

// Runs each frame on the main thread. While the transfer is in progress it only sends progress;
// afterwards it reports exactly once, guarded by _reported, which stopAll also sets.
void HTTPRequest::update(float) {
    const int state = _state.load();
    if (state == kCCHTTPRequestStateInProgress) {
        callListener("progress", true);
        return;
    }
    if (_reported) {
        return;
    }
    _reported = true;
    Scheduler* scheduler = Director::getInstance()->getScheduler();
    scheduler->unscheduleAllForTarget(this);
    // Hands over from update to checkCURLState, which waits for the worker; a request whose worker
    // never started has nothing to join.
    if (_workerState.load() != 0) {
        scheduler->schedule([this](float dt) { checkCURLState(dt); }, this, 0, false, kCheckKey);
    }
    // Keep this request alive through the calls below, whatever they release.
    retain();
    // A cancel made while the transfer ran counts as cancelled even after the worker stores
    // completed or failed over it.
    const bool cancelled = _cancelledWhileRunning || state == kCCHTTPRequestStateCancelled;
    if (HTTPRequestDelegate* delegate = _delegate) {
        if (state == kCCHTTPRequestStateCompleted && !cancelled) {
            delegate->requestFinished(this);
        } else {
            delegate->requestFailed(this);
        }
        // The delegate served its one outcome; this also breaks a delegate's
        // own hold on the request.
        setDelegate(nullptr);
    }
    // A cancel outranks the transfer's own result, so a cancelled request that completed is still
    // named "cancelled".
    const char* name = cancelled                                  ? "cancelled"
                       : state == kCCHTTPRequestStateCompleted    ? "completed"
                       : state == kCCHTTPRequestStateFailed       ? "failed"
                                                                  : "unknown";
    callListener(name, false);
    release();
}

void HTTPRequest::checkCURLState(float) {
    // Polls each frame until the worker stores 2, then joins it.
    if (_workerState.load() == 1) {
        return;
    }
    Director::getInstance()->getScheduler()->unscheduleAllForTarget(this);
    if (_worker.joinable()) {
        _worker.join();
    }
    bool wasRunning = false;
    {
        std::lock_guard<std::mutex> lock(s_runningMutex);
        // Only one of this method and stopAll finds the request in the set, so the start retain is
        // released exactly once.
        wasRunning = running().erase(this) > 0;
    }
    if (wasRunning) {
        release();  // balances the retain of start
    }
}

void HTTPRequest::cleanup() {
    // Marks the request cleared, releases the memory of both buffers, and frees any remaining form
    // and handle.
    _state = kCCHTTPRequestStateCleared;
    _postData.clear();
    _postData.shrink_to_fit();
    _responseData.clear();
    _responseData.shrink_to_fit();
    if (_form) {
        curl_mime_free(_form);
        _form = nullptr;
    }
    if (_curl) {
        curl_easy_cleanup(_curl);
        _curl = nullptr;
    }
}

// initWithUrl reads this path, so it applies to requests created afterwards.
void HTTPRequest::setCABundlePath(const std::string& path) {
    std::lock_guard<std::mutex> lock(s_settingsMutex);
    s_caBundlePath = path;
}

std::string HTTPRequest::getCABundlePath() {
    std::lock_guard<std::mutex> lock(s_settingsMutex);
    return s_caBundlePath;
}

void HTTPRequest::setDefaultMaxResponseSize(size_t bytes) {
    std::lock_guard<std::mutex> lock(s_settingsMutex);
    s_defaultMaxResponseSize = bytes;
}

size_t HTTPRequest::getDefaultMaxResponseSize() {
    std::lock_guard<std::mutex> lock(s_settingsMutex);
    return s_defaultMaxResponseSize;
}

void HTTPRequest::stopAll() {
    std::set<HTTPRequest*> requests;
    {
        std::lock_guard<std::mutex> lock(s_runningMutex);
        // One swap empties the shared set under the lock, so checkCURLState finds nothing and does
        // not release a second time.
        requests.swap(running());
    }
    if (!requests.empty()) {
        // Wakes transfers that are waiting on sockets, so the joins below do not sit out a
        // timeout.
        network::wakeTransfers();
    }
    for (HTTPRequest* request : requests) {
        // A transfer that already ended keeps how it ended.
        int inProgress = kCCHTTPRequestStateInProgress;
        request->_state.compare_exchange_strong(inProgress, kCCHTTPRequestStateCancelled);
        if (request->_worker.joinable()) {
            request->_worker.join();
        }
        // Marking the request reported and unscheduling it keeps update from reporting once the
        // exit has begun.
        request->_reported = true;
        if (Director* director = Director::peekInstance()) {
            director->getScheduler()->unscheduleAllForTarget(request);
        }
        // A script that kept the request in flight never gets to release it:
        // the exit ends its transfer, so the request goes with it.
        bind::dropScriptRetains(request);
        request->release();
    }
}

} // namespace kiln::extra
