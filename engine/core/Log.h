#pragma once

namespace kiln {

// Largest formatted log line, without the appended newline.
constexpr int kMaxLogLength = 16380;

// One printf-style line to standard output (with a newline, no prefix), then to
// the log forwarder (the debug console) when one is installed. Any thread.
void log(const char* format, ...)
#if defined(__GNUC__)
    __attribute__((format(printf, 1, 2)))
#endif
    ;

// Receives every formatted line, newline included. Installed by the debug
// console; called on the logging thread.
using LogForwarder = void (*)(const char* line, void* userData);
void setLogForwarder(LogForwarder forwarder, void* userData);

} // namespace kiln
