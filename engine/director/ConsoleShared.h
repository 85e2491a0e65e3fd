#pragma once

// Internal to the console's sources: the state that work posted to the main
// thread shares with the server, and the small socket and text helpers.

#include <atomic>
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

namespace console_detail {

// Writes everything it can; false when the peer left or stopped reading (never
// raises SIGPIPE).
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
