#pragma once

#include <string>

typedef void CURL;

namespace kiln::network {

// What every transfer of the network classes shares: one library set-up, the
// trust store setting, and the options that keep a transfer safe.

// Initialises the transfer library once. Main thread, before any worker.
void initCurl();

// The CA bundle that verifies TLS peers; empty for the system's trust store.
// Any thread reads it; the main thread sets it.
void setCaBundle(const std::string& path);
std::string caBundle();

// "http" or "https" (any letter case) followed by "://".
bool isHttpUrl(const std::string& url);
bool isHttpsUrl(const std::string& url);
// A header name or value that holds CR or LF would split into more lines.
bool hasLineBreak(const std::string& text);

// Sets the URL with only http and https allowed, redirects limited to
// `maxRedirects` (0: not followed) that never leave https for http, peer and
// host verification on with the CA bundle, no signals, and a progress hook
// that aborts when the workers stop. False, with the reason in `error`, when
// the URL is not http or https or an option is refused.
bool setSafeTransfer(CURL* handle, const std::string& url, long maxRedirects, std::string* error);

// Has the transfer open and close its sockets through a registry that
// wakeTransfers reaches (setSafeTransfer does it itself).
void watchSockets(CURL* handle);
// Shuts down every socket of a watched transfer: a transfer waiting on a
// silent server returns at once (failed) instead of at its next progress
// check, which libcurl makes about once a second. Any thread.
void wakeTransfers();

// The progress hook setSafeTransfer installs: non-zero aborts the transfer.
int abortWhenStopping(void* clientp, long long dltotal, long long dlnow, long long ultotal, long long ulnow);

} // namespace kiln::network
