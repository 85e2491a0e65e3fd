/*
 * Serves the script-facing native calls: the activity indicator and alert calls go straight to the
 * shared NativeHost, while URL opening and the device queries first try the matching NativeHost
 * hook and otherwise fall back to built-in behaviour. A URL must pass isWellFormedURL before
 * either the hook or the spawned xdg-open sees it. Spawned openers are remembered and reaped
 * without blocking on the next open. The device identifier lives in a file in the writable folder
 * and is remade from random bytes whenever its first line is not 40 characters long.
 */
#include "extra/platform/Native.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <vector>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include "core/Log.h"
#include "extra/platform/NativeHost.h"
#include "platform/FileUtils.h"

// The current process environment, handed unchanged to posix_spawnp so the opener sees the game's
// environment.
extern char** environ;

namespace kiln::extra {
namespace {

constexpr const char* kDeviceIdFile = "kiln-device-id";

// Openers started earlier: reaped when they are done, so none stays a zombie.
std::mutex s_openersMutex;
// Process ids of spawned openers not yet reaped, guarded by s_openersMutex.
std::vector<pid_t> s_openers;

void reapOpeners() {
    std::lock_guard<std::mutex> lock(s_openersMutex);
    for (auto it = s_openers.begin(); it != s_openers.end();) {
        int status = 0;
        // With WNOHANG, waitpid answers 0 while the child still runs, so it is kept; a reaped pid
        // or an error such as -1 for an unknown child drops it from the list.
        pid_t done = waitpid(*it, &status, WNOHANG);
        it = done == 0 ? it + 1 : s_openers.erase(it);
    }
}

// The system opener gets the URL as its single argument; no shell reads it.
bool openWithSystem(const std::string& url) {
    reapOpeners();
    // argv needs non-const char pointers, so both the program name and the URL are copied into
    // writable, NUL-terminated buffers.
    char opener[] = "xdg-open";
    std::vector<char> argument(url.begin(), url.end());
    argument.push_back('\0');
    char* argv[] = {opener, argument.data(), nullptr};
    pid_t pid = 0;
    // posix_spawnp searches PATH for the opener; success only means it started, not that the URL
    // was opened.
    if (posix_spawnp(&pid, opener, nullptr, nullptr, argv, environ) != 0) {
        log("Native: no system URL opener (xdg-open) could be started");
        return false;
    }
    // The lock is taken only now because reapOpeners above takes and releases the same mutex.
    std::lock_guard<std::mutex> lock(s_openersMutex);
    s_openers.push_back(pid);
    return true;
}

// Two hex digits per byte, so randomHex(20) gives the 40 characters getOpenUDID checks for; when
// /dev/urandom cannot be opened or read, each missing byte comes from std::rand masked to 0..255.
std::string randomHex(size_t bytes) {
    std::string hex;
    FILE* random = std::fopen("/dev/urandom", "rb");
    for (size_t i = 0; i < bytes; ++i) {
        int c = random ? std::fgetc(random) : EOF;
        if (c == EOF) {
            c = std::rand() & 0xFF;
        }
        char pair[3];
        // c is always 0..255 here, so "%02x" writes exactly two digits plus the terminator into
        // the 3-byte buffer.
        std::snprintf(pair, sizeof(pair), "%02x", c);
        hex += pair;
    }
    if (random) {
        std::fclose(random);
    }
    return hex;
}

} // namespace

void Native::showActivityIndicator() {
    NativeHost::sharedInstance()->showActivityIndicator(0);
}

void Native::hideActivityIndicator() {
    NativeHost::sharedInstance()->hideActivityIndicator();
}

void Native::createAlert(const char* title, const char* message, const char* cancelButtonTitle) {
    // Title and message never reach the host as null; the cancel title is passed as is, so null
    // still means no cancel button.
    NativeHost::sharedInstance()->createAlertView(title ? title : "", message ? message : "", cancelButtonTitle);
}

int Native::addAlertButton(const char* buttonTitle) {
    return NativeHost::sharedInstance()->addAlertButton(buttonTitle ? buttonTitle : "Button");
}

void Native::cancelAlert() {
    NativeHost::sharedInstance()->cancelAlertView();
}

void Native::showAlertLua(int listener) {
    NativeHost::sharedInstance()->showAlertViewWithLuaListener(listener);
}

bool Native::isWellFormedURL(const std::string& url) {
    // The scheme needs at least one character, must start with a letter and needs something after
    // the colon: "mailto:x" passes, while ":x", "http:" and "1a:b" fail.
    size_t colon = url.find(':');
    if (colon == std::string::npos || colon == 0 || colon + 1 >= url.size() ||
        !std::isalpha(static_cast<unsigned char>(url[0]))) {
        return false;
    }
    // Only the part before the first colon is held to scheme characters (letters, digits, '+',
    // '-', '.').
    for (size_t i = 0; i < colon; ++i) {
        unsigned char c = static_cast<unsigned char>(url[i]);
        if (!std::isalnum(c) && c != '+' && c != '-' && c != '.') {
            return false;
        }
    }
    for (unsigned char c : url) {
        if (c <= 0x20 || c == 0x7F) {
            return false;
        }
    }
    return true;
}

bool Native::openURL(const char* url) {
    if (!url) {
        return false;
    }
    std::string text = url;
    if (!isWellFormedURL(text)) {
        log("Native: not opening a text that is no URL");
        return false;
    }
    // A set hook replaces xdg-open entirely, and it only ever sees URLs that passed the check
    // above.
    const auto& hook = NativeHost::hooks().openURL;
    return hook ? hook(text) : openWithSystem(text);
}

std::string Native::getOpenUDID() {
    // A set hook decides the identifier alone; the file is then neither read nor written.
    if (const auto& hook = NativeHost::hooks().deviceIdentifier) {
        return hook();
    }
    std::string path = FileUtils::getInstance()->getWritablePath() + kDeviceIdFile;
    std::string kept;
    // Only the first line is read; a missing file leaves kept empty.
    if (std::ifstream in{path}) {
        std::getline(in, kept);
    }
    // 40 is the length randomHex(20) writes, so an empty, shortened or edited file falls through
    // and is replaced with a new identifier.
    if (kept.size() == 40) {
        // A copy, not a move: GCC 12 misreads the move of a string whose size
        // it knows as a copy out of the short-string buffer (-Warray-bounds).
        return std::string(kept.begin(), kept.end());
    }
    const std::string made = randomHex(20);
    std::ofstream out(path, std::ios::trunc);
    out << made << '\n';
    return made;
}

std::string Native::getDeviceName() {
    if (const auto& hook = NativeHost::hooks().deviceName) {
        return hook();
    }
    char name[256] = {};
    // One byte less than the zeroed buffer is offered, so the name stays NUL-terminated even if
    // gethostname truncates it.
    if (gethostname(name, sizeof(name) - 1) != 0) {
        return "";
    }
    return name;
}

void Native::vibrate() {
    // Without a hook vibrating does nothing.
    if (const auto& hook = NativeHost::hooks().vibrate) {
        hook();
    }
}

std::string Native::getInputText(const char* title, const char* message, const char* defaultValue) {
    std::string fallback = defaultValue ? defaultValue : "";
    const auto& hook = NativeHost::hooks().inputText;
    std::string text;
    // The default value comes back both when no hook is set and when the hook answers false; null
    // title and message become "".
    if (hook && hook(title ? title : "", message ? message : "", fallback, &text)) {
        return text;
    }
    return fallback;
}

} // namespace kiln::extra
