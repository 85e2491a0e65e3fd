/*
 * Serves the WebSocket side of tests over the connections the base server accepts. serve() runs
 * handshake(), which records the request head and answers with 101 or 404. It then runs session(),
 * which reads client frames until a close or an error and hands each complete data message to
 * answer(). Upgrade heads, client data frames and _live share _recordMutex; _live counts sessions
 * from just before their 101 reply until they end. Every reply is an unmasked frame from
 * encodeWsFrame.
 */
#include "support/TestWebSocketServer.h"

#include <openssl/evp.h>
#include <openssl/sha.h>
#include <strings.h>

#include <cstdint>
#include <cstring>
#include <sstream>

namespace kiln::test {

namespace {

// Appends the fixed suffix the WebSocket handshake defines, hashes the result with SHA-1 and
// base64-encodes the 20-byte digest; that gives 28 characters, well within the 64-byte buffer.
std::string acceptKey(const std::string& key) {
    std::string text = key + "258EAFA5-E914-47DA-95CA-C5AB0DC85B11";
    unsigned char digest[SHA_DIGEST_LENGTH];
    SHA1(reinterpret_cast<const unsigned char*>(text.data()), text.size(), digest);
    unsigned char out[64];
    int n = EVP_EncodeBlock(out, digest, SHA_DIGEST_LENGTH);
    return std::string(reinterpret_cast<char*>(out), static_cast<size_t>(n));
}

// Returns the first line whose name matches case-insensitively and is followed directly by a
// colon, so "Sec-WebSocket-Key2: x" does not match "Sec-WebSocket-Key". Spaces after the colon are
// dropped; an absent header or an empty value gives an empty string.
std::string headerValue(const std::string& head, const char* name) {
    std::istringstream lines(head);
    std::string line;
    size_t nameLength = std::strlen(name);
    while (std::getline(lines, line)) {
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        if (line.size() > nameLength && line[nameLength] == ':' &&
            strncasecmp(line.c_str(), name, nameLength) == 0) {
            size_t start = line.find_first_not_of(' ', nameLength + 1);
            return start == std::string::npos ? "" : line.substr(start);
        }
    }
    return std::string();
}

} // namespace

// The first byte holds FIN in bit 7 and the opcode in the low four bits. The length takes one byte
// below 126, or 126 and two big-endian bytes below 65536, or 127 and eight big-endian bytes. A
// 200-byte payload, for example, gives 126, 0x00, 0xC8. The mask bit is never set.
std::string encodeWsFrame(int opcode, bool fin, const std::string& payload) {
    std::string frame;
    frame += static_cast<char>((fin ? 0x80 : 0) | (opcode & 0x0f));
    uint64_t size = payload.size();
    if (size < 126) {
        frame += static_cast<char>(size);
    } else if (size < 65536) {
        frame += static_cast<char>(126);
        frame += static_cast<char>(size >> 8);
        frame += static_cast<char>(size & 0xff);
    } else {
        frame += static_cast<char>(127);
        for (int shift = 56; shift >= 0; shift -= 8) {
            frame += static_cast<char>((size >> shift) & 0xff);
        }
    }
    return frame + payload;
}

TestWebSocketServer::~TestWebSocketServer() {
    stop();
}

std::string TestWebSocketServer::url(const std::string& path) const {
    return std::string(isTls() ? "wss" : "ws") + "://127.0.0.1:" + std::to_string(port()) + path;
}

std::vector<TestWsFrame> TestWebSocketServer::frames() const {
    std::lock_guard<std::mutex> lock(_recordMutex);
    return _frames;
}

std::vector<std::string> TestWebSocketServer::handshakes() const {
    std::lock_guard<std::mutex> lock(_recordMutex);
    return _handshakes;
}

int TestWebSocketServer::liveSessions() const {
    std::lock_guard<std::mutex> lock(_recordMutex);
    return _live;
}

// A failed handshake never counted the session, so _live is decremented only for sessions that got
// their 101 reply, once session() returns for any reason.
void TestWebSocketServer::serve(TestConnection& connection) {
    if (!handshake(connection)) {
        return;
    }
    session(connection);
    std::lock_guard<std::mutex> lock(_recordMutex);
    --_live;
}

bool TestWebSocketServer::handshake(TestConnection& connection) {
    std::string head;
    if (!connection.readHead(&head)) {
        return false;
    }
    {
        std::lock_guard<std::mutex> lock(_recordMutex);
        _handshakes.push_back(head);
    }
    std::string key = headerValue(head, "Sec-WebSocket-Key");
    // A rejection set by setRejectUpgrades, or a request without a key, gets a 404 and no session;
    // the head was recorded above either way.
    if (_reject || key.empty()) {
        connection.write("HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
        return false;
    }
    std::string reply = "HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
                         "Sec-WebSocket-Accept: " + acceptKey(key) + "\r\n";
    std::string protocols = headerValue(head, "Sec-WebSocket-Protocol");
    if (!protocols.empty()) {
        // Only the first offered subprotocol is echoed: "chat, superchat" gives "chat".
        reply += "Sec-WebSocket-Protocol: " + protocols.substr(0, protocols.find(',')) + "\r\n";
    }
    // Live before the client hears the answer: a client that saw the socket
    // open finds the session counted.
    {
        std::lock_guard<std::mutex> lock(_recordMutex);
        ++_live;
    }
    // A failed write undoes the count taken above, because serve() returns early and never reaches
    // its own decrement.
    if (!connection.write(reply + "\r\n")) {
        std::lock_guard<std::mutex> lock(_recordMutex);
        --_live;
        return false;
    }
    return true;
}

// Reads one frame at a time: two header bytes, an optional 2- or 8-byte big-endian length, an
// optional 4-byte mask, then the payload. A short read, or a length over 64 MiB (64 << 20 bytes),
// ends the session without a reply.
void TestWebSocketServer::session(TestConnection& connection) {
    std::string message;
    int messageOpcode = 0;
    for (;;) {
        unsigned char head[2];
        if (!connection.readExact(head, 2)) {
            return;
        }
        bool fin = (head[0] & 0x80) != 0;
        int opcode = head[0] & 0x0f;
        bool masked = (head[1] & 0x80) != 0;
        uint64_t size = head[1] & 0x7f;
        if (size == 126 || size == 127) {
            unsigned char extended[8];
            int count = size == 126 ? 2 : 8;
            if (!connection.readExact(extended, static_cast<size_t>(count))) {
                return;
            }
            size = 0;
            for (int i = 0; i < count; ++i) {
                size = (size << 8) | extended[i];
            }
        }
        if (size > (64u << 20)) {
            return;
        }
        // An unmasked frame keeps the zero mask, so the XOR below leaves its payload as read.
        unsigned char mask[4] = {0, 0, 0, 0};
        if (masked && !connection.readExact(mask, 4)) {
            return;
        }
        std::string payload(static_cast<size_t>(size), '\0');
        if (size > 0 && !connection.readExact(&payload[0], payload.size())) {
            return;
        }
        for (size_t i = 0; i < payload.size(); ++i) {
            payload[i] = static_cast<char>(payload[i] ^ mask[i % 4]);
        }
        // A close is answered with a close frame carrying the first two payload bytes (none for an
        // empty payload), and the session ends.
        if (opcode == 8) {
            connection.write(encodeWsFrame(8, true, payload.substr(0, 2)));
            return;
        }
        // Pings get a pong with the same payload. Neither pings nor pongs go into _frames or join
        // a message.
        if (opcode == 9) {
            connection.write(encodeWsFrame(10, true, payload));
            continue;
        }
        if (opcode == 10) {
            continue;
        }
        {
            std::lock_guard<std::mutex> lock(_recordMutex);
            _frames.push_back(TestWsFrame{opcode, fin, payload});
        }
        // A nonzero opcode starts a new message and sets its kind; continuation frames append to
        // it. A fragmented text message is therefore echoed as one text frame once its FIN frame
        // arrives.
        if (opcode != 0) {
            message.clear();
            messageOpcode = opcode;
        }
        message += payload;
        if (fin) {
            answer(connection, messageOpcode, message);
            if (messageOpcode == 1 && message == "close") {
                return;
            }
        }
    }
}

// Each reply is a single write call, so "two" and "fragments" send several frames together; "big
// N" reads N with std::stoul from the text after the space.
void TestWebSocketServer::answer(TestConnection& connection, int opcode, const std::string& message) {
    if (opcode == 1 && message == "two") {
        connection.write(encodeWsFrame(1, true, "first") + encodeWsFrame(1, true, "second"));
    } else if (opcode == 1 && message == "fragments") {
        connection.write(encodeWsFrame(1, false, "ab") + encodeWsFrame(0, false, "cd") + encodeWsFrame(0, true, "ef"));
    } else if (opcode == 1 && message == "binary") {
        connection.write(encodeWsFrame(2, true, std::string("\x00\x01\xff", 3)));
    } else if (opcode == 1 && message == "zero") {
        connection.write(encodeWsFrame(1, true, std::string("a\0b", 3)));
    } else if (opcode == 1 && message.rfind("big ", 0) == 0) {
        connection.write(encodeWsFrame(2, true, std::string(std::stoul(message.substr(4)), 'x')));
    } else if (opcode == 1 && message == "close") {
        connection.write(encodeWsFrame(8, true, std::string("\x03\xe8", 2)));
    } else {
        connection.write(encodeWsFrame(opcode, true, message));
    }
}

} // namespace kiln::test
