/*
 * Drives the WebSocket client against a local TestWebSocketServer, running director frames through
 * NetworkTest's pumpUntil so the socket's callbacks reach a Recorder delegate. Each test opens one
 * socket with the fixture's open(), waits for recorded event strings such as "open", "text:hello"
 * or "error:1", and compares the whole event list, so an extra or missing callback fails the test.
 * Peer-side cases are driven by what the server answers to particular sent texts ("close", "two",
 * "fragments", "big 4096"). TearDown restores the process-wide CA bundle and message size cap that
 * some tests change.
 */
#include <memory>
#include <string>
#include <vector>

#include "NetworkTestSupport.h"
#include "network/CurlSupport.h"
#include "network/WebSocket.h"
#include "support/NullBufferProbe.h"
#include "support/TestWebSocketServer.h"

namespace kiln::test {
namespace {

using network::WebSocket;

// Records what the delegate heard, in order.
class Recorder : public WebSocket::Delegate {
public:
    void onOpen(WebSocket*) override { events.push_back("open"); }
    // Binary payloads may hold zero bytes, so the string is built from len rather than up to a
    // terminator; for text the byte at bytes[len] is also read and must be zero, and a single miss
    // keeps zeroAfterText false for the rest of the test.
    void onMessage(WebSocket*, const WebSocket::Data& data) override {
        std::string bytes(data.bytes, static_cast<size_t>(data.len));
        events.push_back(std::string(data.isBinary ? "binary:" : "text:") + bytes);
        if (!data.isBinary) {
            zeroAfterText = zeroAfterText && data.bytes[data.len] == '\0';
        }
    }
    void onClose(WebSocket*) override { events.push_back("close"); }
    void onError(WebSocket*, const WebSocket::ErrorCode& code) override {
        // The code is recorded by its integer value, so tests match strings such as "error:1".
        events.push_back("error:" + std::to_string(static_cast<int>(code)));
    }
    // A linear search over every recorded event, used to wait for one event regardless of what
    // came before it.
    bool has(const std::string& event) const {
        for (const auto& e : events) {
            if (e == event) {
                return true;
            }
        }
        return false;
    }
    std::vector<std::string> events;
    bool zeroAfterText = true;
};

class WebSocketTest : public NetworkTest {
protected:
    void SetUp() override {
        NetworkTest::SetUp();
        ASSERT_TRUE(_server.start());
    }
    void TearDown() override {
        // The socket is destroyed before the engine ends, so NetworkTest's check that no worker
        // thread remains runs after the socket is gone; the server is stopped only after that.
        _socket.reset();
        NetworkTest::TearDown();
        _server.stop();
        // Both settings are process-wide, so they are reset for the next test: the CA bundle to
        // empty and the cap to 16u << 20, that is 16,777,216 bytes.
        network::setCaBundle("");
        WebSocket::setMaxMessageSize(16u << 20);
    }

    // Replaces any earlier socket, which the unique_ptr destroys; the recorder is shared, so its
    // events keep accumulating unless a test clears them.
    WebSocket* open(const std::string& url, const std::vector<std::string>* protocols = nullptr) {
        _socket = std::make_unique<WebSocket>();
        _socket->init(_recorder, url, protocols);
        return _socket.get();
    }

    bool waitFor(const std::string& event) {
        return pumpUntil([&] { return _recorder.has(event); });
    }

    TestWebSocketServer _server;
    Recorder _recorder;
    std::unique_ptr<WebSocket> _socket;
};

TEST(WebSocketUrlTest, UrlsGiveHostPortPathAndTls) {
    struct Case {
        std::string url;
        std::string host;
        unsigned int port;
        std::string path;
        bool tls;
    };
    // The cases show the parser's rules: no scheme counts as plain ws, the port defaults to 80
    // even for wss, a colon with no digits gives port 0, and the path keeps its query and defaults
    // to "/".
    const Case cases[] = {
        {"ws://example:9000/chat?room=1", "example", 9000, "/chat?room=1", false},
        {"ws://example", "example", 80, "/", false},
        {"example:81", "example", 81, "/", false},
        {"wss://example/x", "example", 80, "/x", true},
        {"ws://example:/x", "example", 0, "/x", false},
    };
    for (const Case& c : cases) {
        WebSocket::Address a = WebSocket::parseUrl(c.url);
        EXPECT_EQ(a.host, c.host) << c.url;
        EXPECT_EQ(a.port, c.port) << c.url;
        EXPECT_EQ(a.path, c.path) << c.url;
        EXPECT_EQ(a.tls, c.tls) << c.url;
    }
}

TEST_F(WebSocketTest, OpensExchangesMessagesAndClosesOnce) {
    std::vector<std::string> protocols = {"chat", "superchat"};
    WebSocket* ws = open(_server.url("/room?id=7"), &protocols);
    EXPECT_EQ(ws->getReadyState(), WebSocket::State::CONNECTING);
    // Sent while still CONNECTING; the loop at the end checks that the server never saw it.
    ws->send("ignored before open");
    ASSERT_TRUE(waitFor("open"));
    EXPECT_EQ(ws->getReadyState(), WebSocket::State::OPEN);
    ASSERT_EQ(_server.handshakes().size(), 1u);
    const std::string head = _server.handshakes()[0];
    EXPECT_EQ(head.rfind("GET /room?id=7 HTTP/1.1", 0), 0u) << head;
    // The offered subprotocols go out joined by ", " in a single header.
    EXPECT_NE(head.find("Sec-WebSocket-Protocol: chat, superchat"), std::string::npos) << head;

    ws->send("hello");
    const unsigned char bytes[] = {0, 1, 2, 255};
    ws->send(bytes, 4);
    ws->send("");
    // Each message comes back as one event; the binary entry is 11 bytes, 7 for "binary:" plus the
    // four sent bytes including the zero and 255, which a literal cut at the first NUL would lose.
    ASSERT_TRUE(pumpUntil([&] { return _recorder.events.size() == 4; }));
    EXPECT_EQ(_recorder.events, (std::vector<std::string>{"open", "text:hello", std::string("binary:\0\1\2\xff", 11),
                                                          "text:"}));
    EXPECT_TRUE(_recorder.zeroAfterText);

    // close() reports "close" and moves to CLOSED before returning, without running a frame; the
    // second close() and the later send do nothing, so after 0.2 seconds the count is still 5.
    ws->close();
    EXPECT_EQ(ws->getReadyState(), WebSocket::State::CLOSED);
    EXPECT_EQ(_recorder.events.back(), "close");
    ws->close();
    ws->send("after close");
    pumpFor(0.2);
    EXPECT_EQ(_recorder.events.size(), 5u);
    // Nothing sent before the open or after the close reached the server.
    for (const TestWsFrame& f : _server.frames()) {
        EXPECT_NE(f.payload, "ignored before open");
        EXPECT_NE(f.payload, "after close");
    }
}

TEST_F(WebSocketTest, LongMessagesGoOutInFramesOf2048Bytes) {
    WebSocket* ws = open(_server.url());
    ASSERT_TRUE(waitFor("open"));
    std::string exact(2048, 'e');
    std::vector<unsigned char> big(5000);
    for (size_t i = 0; i < big.size(); ++i) {
        big[i] = static_cast<unsigned char>(i);
    }
    ws->send(exact);
    ws->send(big.data(), static_cast<unsigned int>(big.size()));
    ASSERT_TRUE(pumpUntil([&] { return _server.frames().size() == 4; }));
    std::vector<TestWsFrame> frames = _server.frames();
    struct Expected {
        int opcode;
        bool fin;
        size_t size;
    };
    // 5000 bytes split at 2048 give 2048 + 2048 + 904; only the first frame carries the binary
    // opcode 2, the rest are continuations with opcode 0, and only the last sets fin. The
    // 2048-byte text exactly fills one frame, so it goes out whole with fin set.
    const Expected expected[] = {{1, true, 2048}, {2, false, 2048}, {0, false, 2048}, {0, true, 904}};
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(frames[i].opcode, expected[i].opcode) << i;
        EXPECT_EQ(frames[i].fin, expected[i].fin) << i;
        EXPECT_EQ(frames[i].payload.size(), expected[i].size) << i;
    }
    EXPECT_EQ(frames[1].payload + frames[2].payload + frames[3].payload,
              std::string(big.begin(), big.end()));
}

TEST_F(WebSocketTest, EachReceivedFrameIsOneMessageOnAFrameOfItsOwn) {
    WebSocket* ws = open(_server.url());
    ASSERT_TRUE(waitFor("open"));
    ws->send("two");
    ASSERT_TRUE(pumpUntil([&] { return _server.frames().size() == 1; }));
    // Give the answers time to be queued, then count deliveries per frame.
    pumpUntil([] { return false; }, 0.0);
    // The server answers "two" with two messages; once they have had 200 ms to arrive, each single
    // step must deliver exactly one, so queued messages are not all drained in one frame.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    size_t before = _recorder.events.size();
    step();
    EXPECT_EQ(_recorder.events.size(), before + 1);
    step();
    EXPECT_EQ(_recorder.events.size(), before + 2);
    ws->send("fragments");
    ws->send("binary");
    ws->send("zero");
    ASSERT_TRUE(pumpUntil([&] { return _recorder.events.size() == 8; }));
    // The server sends "fragments" as three frames and each is delivered as its own message; the
    // binary reply is 10 bytes (7 + 3) and the zero reply 8 bytes (5 + 3), with a zero byte inside
    // the text.
    EXPECT_EQ(_recorder.events,
              (std::vector<std::string>{"open", "text:first", "text:second", "text:ab", "text:cd", "text:ef",
                                        std::string("binary:\0\1\xff", 10), std::string("text:a\0b", 8)}));
    EXPECT_TRUE(_recorder.zeroAfterText);
}

// Empty frames, echoed by the server, are empty messages (copying the empty
// text went through a null buffer, reported by the sanitizer build).
TEST_F(WebSocketTest, EmptyFramesAreEmptyMessages) {
    WebSocket* ws = open(_server.url());
    ASSERT_TRUE(waitFor("open"));
    // Takes the probe's count before the empty frames, so the check at the end sees only calls
    // made while they were handled.
    const int nullCopies = test::nullBufferCalls();
    ws->send("");
    ASSERT_TRUE(waitFor("text:"));
    ws->send(reinterpret_cast<const unsigned char*>(""), 0);
    ASSERT_TRUE(waitFor("binary:"));
    // A normal message after the empty ones shows the connection still delivers as usual.
    ws->send("after");
    ASSERT_TRUE(waitFor("text:after"));
    EXPECT_EQ(_recorder.events, (std::vector<std::string>{"open", "text:", "binary:", "text:after"}));
    EXPECT_TRUE(_recorder.zeroAfterText);
    // The messages came out right either way: what the mend changed is the
    // copy from the empty buffer's null storage.
    EXPECT_EQ(test::nullBufferCalls(), nullCopies) << "an empty frame was copied from a null buffer";
}

TEST_F(WebSocketTest, PeerCloseAndFailuresReportCloseExactlyOnce) {
    struct Case {
        const char* name;
        std::function<std::string()> url;
        std::function<void()> prepare;
        std::vector<std::string> events;
    };
    TestWebSocketServer rejecting;
    ASSERT_TRUE(rejecting.start());
    // One server refuses the upgrade; the other is started only to obtain a URL and then stopped,
    // so nothing listens there.
    rejecting.setRejectUpgrades(true);
    TestWebSocketServer gone;
    ASSERT_TRUE(gone.start());
    std::string goneUrl = gone.url();
    gone.stop();

    // A connection that cannot be made: error, then one close.
    for (const std::string& url : {rejecting.url(), goneUrl}) {
        _recorder.events.clear();
        WebSocket* ws = open(url);
        ASSERT_TRUE(waitFor("close")) << url;
        pumpFor(0.2);
        // Either failure reports error 1, then close, and nothing more within 0.2 seconds; the
        // later close() adds no second close.
        EXPECT_EQ(_recorder.events, (std::vector<std::string>{"error:1", "close"})) << url;
        EXPECT_NE(ws->getReadyState(), WebSocket::State::OPEN);
        ws->close();
        EXPECT_EQ(_recorder.events.size(), 2u);
    }

    // The peer ends the session.
    _recorder.events.clear();
    WebSocket* ws = open(_server.url());
    ASSERT_TRUE(waitFor("open"));
    // Sending "close" makes the server end the session; the socket reports close with no error
    // before it and ends up CLOSED.
    ws->send("close");
    ASSERT_TRUE(waitFor("close"));
    pumpFor(0.2);
    EXPECT_EQ(_recorder.events, (std::vector<std::string>{"open", "close"}));
    EXPECT_EQ(ws->getReadyState(), WebSocket::State::CLOSED);
    ws->close();
    EXPECT_EQ(_recorder.events.size(), 2u);
}

TEST_F(WebSocketTest, AFrameOverTheCapFailsTheConnection) {
    // The cap is process-wide; TearDown puts it back.
    WebSocket::setMaxMessageSize(4096);
    WebSocket* ws = open(_server.url());
    ASSERT_TRUE(waitFor("open"));
    ws->send("big 4096");
    // The 4096-byte binary reply equals the cap and is delivered; the 4097-byte one is one byte
    // over, so the connection ends with error 1 then close, four events in all.
    ASSERT_TRUE(pumpUntil([&] { return _recorder.events.size() == 2; }));
    ws->send("big 4097");
    ASSERT_TRUE(waitFor("close"));
    pumpFor(0.2);
    ASSERT_EQ(_recorder.events.size(), 4u);
    EXPECT_EQ(_recorder.events[1], "binary:" + std::string(4096, 'x'));
    EXPECT_EQ(_recorder.events[2], "error:1");
    EXPECT_EQ(_recorder.events[3], "close");
}

TEST_F(WebSocketTest, SecureSocketsVerifyTheServer) {
    TestWebSocketServer secure;
    ASSERT_TRUE(secure.start(&authority()));
    // The client verifies the server against the authority's CA file; the second connection uses
    // the stranger CA's file, so verification fails with error 1 and close, and the server keeps
    // no live session.
    network::setCaBundle(authority().caFile());
    WebSocket* ws = open(secure.url("/secure"));
    ASSERT_TRUE(waitFor("open"));
    ws->send("over tls");
    ASSERT_TRUE(waitFor("text:over tls"));
    ws->close();
    // Destroying the first socket before reopening leaves a single socket reporting to the shared
    // recorder.
    _socket.reset();

    _recorder.events.clear();
    network::setCaBundle(authority().strangerCaFile());
    open(secure.url("/secure"));
    ASSERT_TRUE(waitFor("close"));
    EXPECT_EQ(_recorder.events, (std::vector<std::string>{"error:1", "close"}));
    EXPECT_EQ(secure.liveSessions(), 0);
}

TEST_F(WebSocketTest, EndingTheEngineStopsOpenConnections) {
    WebSocket* ws = open(_server.url());
    ASSERT_TRUE(waitFor("open"));
    ASSERT_EQ(_server.liveSessions(), 1);
    size_t heard = _recorder.events.size();
    // Ends the engine while the connection is open; NetworkTest checks that this joins every
    // worker thread.
    endEngine();
    // The worker is gone: the server saw the connection end.
    for (int i = 0; i < 100 && _server.liveSessions() > 0; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // The server gets about one second (100 waits of 10 ms) to notice the end; no frames run here,
    // since the director is gone.
    EXPECT_EQ(_server.liveSessions(), 0);
    EXPECT_NE(ws->getReadyState(), WebSocket::State::OPEN);
    // Destroying the socket afterwards reports nothing and waits for nothing.
    _socket.reset();
    // The count taken before endEngine is unchanged: neither ending the engine nor destroying the
    // socket reported anything.
    EXPECT_EQ(_recorder.events.size(), heard);
}

} // namespace
} // namespace kiln::test
