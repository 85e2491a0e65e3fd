/*
 * Installs forward as the engine's log forwarder, with this object as its context, for the
 * capture's lifetime, and stores each line it gets. forward and the queries share one mutex, so
 * logging threads and the test can use it at the same time.
 */
#include "support/LogCapture.h"

#include "core/Log.h"

namespace kiln::test {

LogCapture::LogCapture() { setLogForwarder(&LogCapture::forward, this); }

LogCapture::~LogCapture() { setLogForwarder(nullptr, nullptr); }

void LogCapture::forward(const char* line, void* self) {
    auto* capture = static_cast<LogCapture*>(self);
    std::lock_guard<std::mutex> lock(capture->_mutex);
    capture->_lines.emplace_back(line);
}

bool LogCapture::contains(const std::string& part) const { return count(part) > 0; }

// A line that holds part several times still counts once.
int LogCapture::count(const std::string& part) const {
    std::lock_guard<std::mutex> lock(_mutex);
    int found = 0;
    for (const std::string& line : _lines) {
        found += line.find(part) != std::string::npos ? 1 : 0;
    }
    return found;
}

size_t LogCapture::size() const {
    std::lock_guard<std::mutex> lock(_mutex);
    return _lines.size();
}

} // namespace kiln::test
