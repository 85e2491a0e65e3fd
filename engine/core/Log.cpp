/*
 * Formats a line, prints it to stdout with a flush, then passes the same text to any installed
 * forwarder.
 */
#include "core/Log.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace kiln {

namespace {
std::atomic<LogForwarder> s_forwarder{nullptr};
std::atomic<void*> s_forwarderData{nullptr};
} // namespace

void setLogForwarder(LogForwarder forwarder, void* userData) {
    // The data is stored before the forwarder, so a thread that loads the new forwarder then loads
    // its data or newer.
    s_forwarderData.store(userData);
    s_forwarder.store(forwarder);
}

void log(const char* format, ...) {
    // vsnprintf writes at most kMaxLogLength characters plus the terminator, so the newline always
    // fits. Longer messages are cut off.
    char buf[kMaxLogLength + 4];
    va_list args;
    va_start(args, format);
    vsnprintf(buf, kMaxLogLength + 1, format, args);
    va_end(args);
    std::strcat(buf, "\n");
    std::fputs(buf, stdout);
    std::fflush(stdout);
    if (LogForwarder fwd = s_forwarder.load()) {
        fwd(buf, s_forwarderData.load());
    }
}

} // namespace kiln
