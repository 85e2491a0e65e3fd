#pragma once

// Internal to the console's sources: the state that work posted to the main
// thread shares with the server, and the small socket and text helpers.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "director/Console.h"

namespace kiln {

struct Console::Shared {
    std::mutex mutex;
    // Connected clients and a generation per connection: a reply posted for a
    // client is dropped when its descriptor was closed (and perhaps reused).
    std::map<int, uint64_t> clients;
    uint64_t nextGeneration = 1;
    DirectorState state;
    std::atomic<long> touchId{0};
    std::atomic<bool> refreshPending{false};

    uint64_t generationOf(int fd);
    // Sends to the client only while it is still the same connection.
    void sendIfConnected(int fd, uint64_t generation, const std::string& data);
    DirectorState snapshot();
    // Re-reads the director's values; main thread only.
    void refresh();
};

// What the server keeps per client between reads.
struct Console::ClientState {
    enum class Mode {
        Line,          // reading a command line
        Discard,       // an over-long line: dropped up to its end, then refused
        DiscardQuiet,  // the rest of a failed upload's line: dropped, then a prompt
        UploadName,    // "upload " came: the file name, up to a blank
        UploadData,    // base64 groups, up to the line's end
    };
    Mode mode = Mode::Line;
    std::string line;
    std::string uploadName;
    std::string uploadTemp;  // the temporary file being written
    int uploadFile = -1;
    unsigned char group[4] = {0, 0, 0, 0};
    int groupLength = 0;
    std::chrono::steady_clock::time_point lastInput = std::chrono::steady_clock::now();
};

namespace console_detail {

// Bytes queued for one client are capped; past this the client is dropped.
constexpr size_t kMaxQueuedBytes = 1u << 20;

// Served clients get an output queue: replies and log lines sent to them
// (from any thread) are queued, and the server thread writes them out as the
// socket takes them. Other descriptors are written at once.
void openOutbox(int fd);
void closeOutbox(int fd);
bool hasQueuedOutput(int fd);
// Writes what the socket takes now; false when the client must go (its
// queue overflowed, or it failed).
bool flushOutbox(int fd);

// Queues the bytes for a served client (false once its queue overflowed);
// writes them at once to any other descriptor (false when the peer left;
// never raises SIGPIPE).
bool sendBytes(int fd, const void* data, size_t length);
void sendText(int fd, const std::string& text);
// A fixed reply followed by one zero byte.
void sendWithZero(int fd, const char* text);
// printf-style reply, cut at Console::kMaxReplyLength characters.
std::string format(const char* fmt, ...)
#if defined(__GNUC__)
    __attribute__((format(printf, 1, 2)))
#endif
    ;
void sendFormatted(int fd, const char* fmt, ...)
#if defined(__GNUC__)
    __attribute__((format(printf, 2, 3)))
#endif
    ;

// Splits at every single blank: consecutive blanks give empty words, a
// trailing blank gives none.
std::vector<std::string> split(const std::string& text);
std::string trim(const std::string& text);

} // namespace console_detail

} // namespace kiln
