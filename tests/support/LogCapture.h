#pragma once

#include <cstddef>
#include <mutex>
#include <string>
#include <vector>

namespace kiln::test {

// Collects the engine's log lines written while it lives, from any thread.
class LogCapture {
public:
    LogCapture();
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    bool contains(const std::string& part) const;
    // Lines holding `part`.
    int count(const std::string& part) const;
    size_t size() const;
    // Read it once no other thread logs any more.
    const std::vector<std::string>& lines() const { return _lines; }

private:
    static void forward(const char* line, void* self);
    mutable std::mutex _mutex;
    std::vector<std::string> _lines;
};

} // namespace kiln::test
