/*
 * Sets up libcurl once, keeps the CA bundle path under a lock, checks URL schemes, and configures
 * each transfer through setSafeTransfer, which applies its options in order and stops at the first
 * one refused. Transfers set up this way open and close their sockets through callbacks that keep
 * a locked registry, so wakeTransfers can shut down every live socket. Once the workers stop, new
 * sockets are refused and the progress hook aborts running transfers.
 */
#include "network/CurlSupport.h"

#include <curl/curl.h>

#include <sys/socket.h>
#include <unistd.h>

#include <cctype>
#include <mutex>
#include <set>

#include "network/WorkerThreads.h"

namespace kiln::network {

namespace {

std::mutex s_settingsMutex;
std::string s_caBundle;

// The sockets of watched transfers; closed under the lock, so that a wake
// never shuts down a number the system has given to something else.
std::mutex s_socketsMutex;
std::set<curl_socket_t> s_sockets;

// Checking stopping() under the registry lock means no socket is created while wakeTransfers walks
// the set. SOCK_CLOEXEC keeps the socket out of any program started by exec.
curl_socket_t openWatchedSocket(void*, curlsocktype, struct curl_sockaddr* address) {
    std::lock_guard<std::mutex> lock(s_socketsMutex);
    if (WorkerThreads::stopping()) {
        return CURL_SOCKET_BAD;  // no new connection while the workers stop
    }
    curl_socket_t fd = ::socket(address->family, address->socktype | SOCK_CLOEXEC, address->protocol);
    if (fd != CURL_SOCKET_BAD) {
        s_sockets.insert(fd);
    }
    return fd;
}

int closeWatchedSocket(void*, curl_socket_t fd) {
    std::lock_guard<std::mutex> lock(s_socketsMutex);
    s_sockets.erase(fd);
    return ::close(fd);
}

bool startsWithNoCase(const std::string& text, const char* prefix) {
    size_t i = 0;
    for (; prefix[i] != '\0'; ++i) {
        if (i >= text.size() ||
            std::tolower(static_cast<unsigned char>(text[i])) != static_cast<unsigned char>(prefix[i])) {
            return false;
        }
    }
    return true;
}

} // namespace

void initCurl() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

void setCaBundle(const std::string& path) {
    std::lock_guard<std::mutex> lock(s_settingsMutex);
    s_caBundle = path;
}

std::string caBundle() {
    std::lock_guard<std::mutex> lock(s_settingsMutex);
    return s_caBundle;
}

bool isHttpUrl(const std::string& url) {
    return startsWithNoCase(url, "http://") || startsWithNoCase(url, "https://");
}

bool isHttpsUrl(const std::string& url) {
    return startsWithNoCase(url, "https://");
}

bool hasLineBreak(const std::string& text) {
    return text.find_first_of("\r\n") != std::string::npos;
}

void watchSockets(CURL* handle) {
    curl_easy_setopt(handle, CURLOPT_OPENSOCKETFUNCTION, &openWatchedSocket);
    curl_easy_setopt(handle, CURLOPT_CLOSESOCKETFUNCTION, &closeWatchedSocket);
}

void wakeTransfers() {
    std::lock_guard<std::mutex> lock(s_socketsMutex);
    for (curl_socket_t fd : s_sockets) {
        ::shutdown(fd, SHUT_RDWR);
    }
}

// Any non-zero return makes libcurl stop the transfer with an error.
int abortWhenStopping(void*, long long, long long, long long, long long) {
    return WorkerThreads::stopping() ? 1 : 0;
}

bool setSafeTransfer(CURL* handle, const std::string& url, long maxRedirects, std::string* error) {
    if (!isHttpUrl(url)) {
        *error = "only http and https URLs are fetched: " + url;
        return false;
    }
    // Read once into a local copy, so a concurrent setCaBundle cannot change the path halfway
    // through setup.
    std::string ca = caBundle();
    CURLcode code = curl_easy_setopt(handle, CURLOPT_URL, url.c_str());
    if (code == CURLE_OK) {
        code = curl_easy_setopt(handle, CURLOPT_PROTOCOLS_STR, "http,https");
    }
    if (code == CURLE_OK) {
        // An https transfer is never redirected to plain http.
        code = curl_easy_setopt(handle, CURLOPT_REDIR_PROTOCOLS_STR, isHttpsUrl(url) ? "https" : "http,https");
    }
    if (code == CURLE_OK) {
        code = curl_easy_setopt(handle, CURLOPT_FOLLOWLOCATION, maxRedirects > 0 ? 1L : 0L);
    }
    // The redirect limit matters only when redirects are followed.
    if (code == CURLE_OK && maxRedirects > 0) {
        code = curl_easy_setopt(handle, CURLOPT_MAXREDIRS, maxRedirects);
    }
    if (code == CURLE_OK) {
        code = curl_easy_setopt(handle, CURLOPT_SSL_VERIFYPEER, 1L);
    }
    if (code == CURLE_OK) {
        // A value of 2 requires the certificate to name the host being contacted.
        code = curl_easy_setopt(handle, CURLOPT_SSL_VERIFYHOST, 2L);
    }
    if (code == CURLE_OK && !ca.empty()) {
        code = curl_easy_setopt(handle, CURLOPT_CAINFO, ca.c_str());
    }
    if (code == CURLE_OK) {
        // Transfers run on worker threads, so libcurl must not use signals, for example for DNS
        // timeouts.
        code = curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);
    }
    if (code == CURLE_OK) {
        // Without this option libcurl never calls the progress hook.
        code = curl_easy_setopt(handle, CURLOPT_NOPROGRESS, 0L);
    }
    if (code == CURLE_OK) {
        // A lambda with no captures converts to the curl_off_t function pointer the option needs.
        // abortWhenStopping itself is declared with long long parameters.
        curl_xferinfo_callback hook = [](void* p, curl_off_t a, curl_off_t b, curl_off_t c, curl_off_t d) {
            return abortWhenStopping(p, a, b, c, d);
        };
        code = curl_easy_setopt(handle, CURLOPT_XFERINFOFUNCTION, hook);
    }
    if (code != CURLE_OK) {
        *error = curl_easy_strerror(code);
        return false;
    }
    // The socket callbacks are installed only after every option has been accepted.
    watchSockets(handle);
    return true;
}

} // namespace kiln::network
