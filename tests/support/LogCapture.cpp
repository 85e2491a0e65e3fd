#include "support/LogCapture.h"

#include "core/Log.h"

namespace kiln::test {

LogCapture::LogCapture() { setLogForwarder(&LogCapture::forward, this); }

LogCapture::~LogCapture() { setLogForwarder(nullptr, nullptr); }

void LogCapture::forward(const char* line, void* self) {
    static_cast<LogCapture*>(self)->_lines.emplace_back(line);
}

bool LogCapture::contains(const std::string& part) const {
    for (const std::string& line : _lines) {
        if (line.find(part) != std::string::npos) {
            return true;
        }
    }
    return false;
}

} // namespace kiln::test
