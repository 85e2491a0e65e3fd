#pragma once

#include <atomic>
#include <cstddef>
#include <mutex>
#include <string>
#include <sys/types.h>
#include <vector>

struct lws;
struct lws_context;
struct lws_protocols;

namespace kiln::network {

class WsThreadHelper;
struct WsMessage;

// A client of one WebSocket connection. The connection lives on a worker
// thread; the delegate hears open, message, close and error on the main
// thread, one event per frame.
class WebSocket {
public:
    enum class State { CONNECTING, OPEN, CLOSING, CLOSED };
    enum class ErrorCode { TIME_OUT, CONNECTION_FAILURE, UNKNOWN };

    // One message: the bytes (a received text frame has a zero byte after
    // them), their count, what was sent of them, and whether it is binary.
    struct Data {
        char* bytes = nullptr;
        ssize_t len = 0;
        ssize_t issued = 0;
        bool isBinary = false;
    };

    class Delegate {
    public:
        virtual ~Delegate() = default;
        virtual void onOpen(WebSocket* ws) = 0;
        virtual void onMessage(WebSocket* ws, const Data& data) = 0;
        virtual void onClose(WebSocket* ws) = 0;
        virtual void onError(WebSocket* ws, const ErrorCode& error) = 0;
    };

    // What init reads from a URL.
    struct Address {
        std::string host;
        unsigned int port = 80;
        std::string path;
        bool tls = false;
    };
    static Address parseUrl(const std::string& url);

    // Largest received frame; a bigger one fails the connection. Main thread,
    // read when a connection starts.
    static void setMaxMessageSize(size_t bytes);
    static size_t getMaxMessageSize();

    WebSocket();
    virtual ~WebSocket();

    // Starts connecting; always true. With no protocol names, one named
    // "default-protocol" is offered.
    bool init(const Delegate& delegate, const std::string& url,
              const std::vector<std::string>* protocols = nullptr);

    // Queue one text or binary message; ignored unless OPEN.
    void send(const std::string& message);
    void send(const unsigned char* binaryMsg, unsigned int len);

    // Ends the connection and waits for the worker; the delegate's onClose
    // runs here unless it ran already.
    void close();

    State getReadyState() const { return _readyState.load(); }

    // The worker's steps (worker thread) and the main thread's delivery.
    virtual void onSubThreadStarted();
    virtual int onSubThreadLoop();
    virtual void onSubThreadEnded();
    virtual void onUIThreadReceiveMessage(WsMessage* msg);

    // The library's callback for this socket (worker thread).
    int onSocketCallback(lws* wsi, int reason, void* user, void* in, ssize_t len);

private:
    friend class WsThreadHelper;

    void postToUI(int what, Data* data = nullptr);
    void postError();
    void postClose();
    int receiveChunk(lws* wsi, const char* in, ssize_t len);
    int writeQueued(lws* wsi);
    void destroyContext();
    void wake();
    void deliverClose();

    std::atomic<State> _readyState{State::CONNECTING};
    std::string _host;
    unsigned int _port = 80;
    std::string _path;
    std::vector<char> _currentData;
    WsThreadHelper* _wsHelper = nullptr;
    lws* _wsInstance = nullptr;
    lws_context* _wsContext = nullptr;
    std::mutex _contextMutex;  // the context pointer, against wake-ups from the main thread
    Delegate* _delegate = nullptr;
    int _SSLConnection = 0;
    std::vector<std::string> _protocolNames;
    lws_protocols* _wsProtocols = nullptr;
    size_t _maxMessageSize = 0;
    std::atomic<bool> _errorPosted{false};
    std::atomic<bool> _closePosted{false};
    bool _closeDelivered = false;  // main thread
};

} // namespace kiln::network
