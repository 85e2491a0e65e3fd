#pragma once

#include <string>
#include <vector>

namespace kiln::test {

// Collects the engine's log lines written while it lives.
class LogCapture {
public:
    LogCapture();
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    bool contains(const std::string& part) const;
    const std::vector<std::string>& lines() const { return _lines; }

private:
    static void forward(const char* line, void* self);
    std::vector<std::string> _lines;
};

} // namespace kiln::test
