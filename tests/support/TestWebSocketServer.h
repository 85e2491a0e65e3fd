#pragma once

#include <string>
#include <vector>

#include "support/TestSocketServer.h"

namespace kiln::test {

// A data frame a client sent (opcode 1 text, 2 binary, 0 continuation).
struct TestWsFrame {
    int opcode = 0;
    bool fin = false;
    std::string payload;
};

// A WebSocket server for tests (plain, or TLS with the test authority's
// certificate). It echoes each message the client sends, as a single frame
// of the same kind, except these text commands:
//   "two"        the text messages "first" and "second", in one write
//   "fragments"  one text message "abcdef" in three frames "ab", "cd", "ef"
//   "binary"     the binary message 00 01 FF
//   "zero"       the text message "a", 0, "b"
//   "big N"      a binary message of N bytes 'x'
//   "close"      a close frame, then the connection ends
class TestWebSocketServer : public TestSocketServer {
public:
    ~TestWebSocketServer() override;

    // "ws://127.0.0.1:PORT" or "wss://127.0.0.1:PORT", plus `path`.
    std::string url(const std::string& path = "/") const;

    // Every data frame clients sent, in order.
    std::vector<TestWsFrame> frames() const;
    // The head of each upgrade request.
    std::vector<std::string> handshakes() const;
    // Connections whose WebSocket session is still running.
    int liveSessions() const;

    // Answer upgrades with 404 instead.
    void setRejectUpgrades(bool reject) { _reject = reject; }

protected:
    void serve(TestConnection& connection) override;

private:
    bool handshake(TestConnection& connection);
    void session(TestConnection& connection);
    void answer(TestConnection& connection, int opcode, const std::string& message);

    mutable std::mutex _recordMutex;
    std::vector<TestWsFrame> _frames;
    std::vector<std::string> _handshakes;
    int _live = 0;
    bool _reject = false;
};

// Encodes one unmasked frame (server to client).
std::string encodeWsFrame(int opcode, bool fin, const std::string& payload);

} // namespace kiln::test
