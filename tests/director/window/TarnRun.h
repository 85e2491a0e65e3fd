#pragma once

#include <string>
#include <sys/types.h>
#include <vector>

namespace kiln::test {

// The `tarn` program run as a player runs it, in a folder of its own: its
// output (both streams) is kept in a file the test reads while it runs.
// Waits are bounded generously; a program still running at the end is killed.
class TarnRun {
public:
    TarnRun();
    ~TarnRun();
    TarnRun(const TarnRun&) = delete;
    TarnRun& operator=(const TarnRun&) = delete;

    // The folder the run works in (its game, writable folder and output).
    const std::string& folder() const { return _folder; }
    // Writes a file under the folder, making its folders.
    void write(const std::string& relativePath, const std::string& text) const;

    bool start(const std::vector<std::string>& arguments);
    // Until the output holds the text; false when the program ended first or
    // the wait ran out.
    bool waitForOutput(const std::string& text, int seconds = 120);
    // The exit status (128 + the signal when a signal ended it); -1 when it
    // had not ended after `seconds`.
    int wait(int seconds = 120);
    void signal(int number) const;
    std::string output() const;

    static std::string program();

private:
    std::string _folder;
    pid_t _pid = -1;
    int _status = -1;
};

} // namespace kiln::test
