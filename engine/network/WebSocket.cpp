/*
 * Runs one libwebsockets client connection on a worker thread and relays its events to the main
 * thread through WsThreadHelper queues. On the main thread, init starts the worker, and send
 * queues a message and wakes the worker through lws_cancel_service. The worker writes queued
 * messages in pieces whenever the socket is writable. Received fragments build up in _currentData
 * until a frame's payload is complete; they are then posted to the main thread, where
 * onUIThreadReceiveMessage calls the delegate. An atomic state changed by compare-and-swap, plus
 * once-only flags, keeps the error and close events from being posted twice.
 */
#include "network/WebSocket.h"

#include <libwebsockets.h>

#include <algorithm>
#include <cstring>
#include <mutex>

#include "core/Log.h"
#include "network/CurlSupport.h"
#include "network/WsThreadHelper.h"

namespace kiln::network {

namespace {

// Outgoing messages go out in frames of at most this many bytes.
constexpr size_t kFramePiece = 2048;
// Default limit 16 << 20 = 16777216 bytes. init copies it into each connection, so a later change
// affects only connections started afterwards.
size_t s_maxMessageSize = 16u << 20;

void emitLibraryLog(int, const char* line) {
    kiln::log("libwebsockets: %s", line);
}

// Finds the WebSocket through the context's user pointer, which onSubThreadStarted sets to `this`;
// a callback with no socket or no owner returns 0 and does nothing.
int callbackWrapper(lws* wsi, lws_callback_reasons reason, void* user, void* in, size_t len) {
    if (!wsi) {
        return 0;
    }
    lws_context* context = lws_get_context(wsi);
    auto* ws = context ? static_cast<WebSocket*>(lws_context_user(context)) : nullptr;
    if (!ws) {
        return 0;
    }
    return ws->onSocketCallback(wsi, static_cast<int>(reason), user, in, static_cast<ssize_t>(len));
}

} // namespace

WebSocket::Address WebSocket::parseUrl(const std::string& url) {
    Address address;
    std::string rest = url;
    if (rest.rfind("ws://", 0) == 0) {
        rest = rest.substr(5);
    }
    if (rest.rfind("wss://", 0) == 0) {
        rest = rest.substr(6);
        address.tls = true;
    }
    size_t colon = rest.find(':');
    size_t slash = rest.find('/');
    if (colon != std::string::npos) {
        unsigned long port = 0;
        // Digits are read up to the first non-digit and clamped to 0xffffffff, so a long run of
        // digits cannot overflow.
        for (size_t i = colon + 1; i < rest.size() && rest[i] >= '0' && rest[i] <= '9'; ++i) {
            port = std::min<unsigned long>(port * 10 + static_cast<unsigned long>(rest[i] - '0'), 0xffffffffUL);
        }
        address.port = static_cast<unsigned int>(port);
    }
    address.path = slash != std::string::npos ? "/" + rest.substr(slash + 1) : "/";
    if (colon != std::string::npos) {
        address.host = rest.substr(0, colon);
    } else if (slash != std::string::npos) {
        address.host = rest.substr(0, slash);
    } else {
        address.host = rest;
    }
    return address;
}

void WebSocket::setMaxMessageSize(size_t bytes) {
    s_maxMessageSize = bytes;
}

size_t WebSocket::getMaxMessageSize() {
    return s_maxMessageSize;
}

WebSocket::WebSocket() = default;

WebSocket::~WebSocket() {
    // close runs first so the worker is stopped before the helper's pointer back to this object is
    // cleared. _wsProtocols is deleted only after the worker has been joined.
    close();
    if (_wsHelper) {
        _wsHelper->joinThread();
        _wsHelper->_ws = nullptr;
        _wsHelper->release();
        _wsHelper = nullptr;
    }
    delete[] _wsProtocols;
}

bool WebSocket::init(const Delegate& delegate, const std::string& url, const std::vector<std::string>* protocols) {
    if (_wsHelper) {
        kiln::log("WebSocket: init called twice; the second call is ignored");
        return false;
    }
    static std::once_flag logSetUp;
    // Library logging is set up once per process, however many sockets are created.
    std::call_once(logSetUp, [] { lws_set_log_level(LLL_ERR, &emitLibraryLog); });

    // The delegate is held by pointer, not copied, so it must stay alive while events can reach
    // it.
    _delegate = const_cast<Delegate*>(&delegate);
    Address address = parseUrl(url);
    _host = address.host;
    _port = address.port;
    _path = address.path;
    _SSLConnection = address.tls ? 1 : 0;

    if (protocols && !protocols->empty()) {
        _protocolNames = *protocols;
    } else {
        _protocolNames = {"default-protocol"};
    }
    // One entry per name plus a zeroed terminator; the trailing () zero-fills every entry. Names
    // point into _protocolNames, which must stay unchanged while they are in use.
    _wsProtocols = new lws_protocols[_protocolNames.size() + 1]();
    for (size_t i = 0; i < _protocolNames.size(); ++i) {
        _wsProtocols[i].name = _protocolNames[i].c_str();
        _wsProtocols[i].callback = &callbackWrapper;
    }
    _maxMessageSize = s_maxMessageSize;

    _wsHelper = new WsThreadHelper();
    _wsHelper->createThread(*this);
    return true;
}

void WebSocket::send(const std::string& message) {
    // Messages sent before OPEN or after closing starts are dropped silently.
    if (_readyState.load() != State::OPEN) {
        return;
    }
    auto* data = new Data();
    // A trailing zero byte is added but not counted in len.
    data->bytes = new char[message.size() + 1];
    std::memcpy(data->bytes, message.data(), message.size());
    data->bytes[message.size()] = '\0';
    data->len = static_cast<ssize_t>(message.size());
    auto* msg = new WsMessage();
    msg->what = WsMessage::SEND_STRING;
    msg->obj = data;
    _wsHelper->sendMessageToSubThread(msg);
    // Wakes the worker out of lws_service so it notices the new message.
    wake();
}

void WebSocket::send(const unsigned char* binaryMsg, unsigned int len) {
    if (_readyState.load() != State::OPEN) {
        return;
    }
    auto* data = new Data();
    // At least one byte is allocated so an empty binary message still has storage.
    data->bytes = new char[len > 0 ? len : 1];
    if (len > 0) {
        std::memcpy(data->bytes, binaryMsg, len);
    }
    data->len = static_cast<ssize_t>(len);
    auto* msg = new WsMessage();
    msg->what = WsMessage::SEND_BINARY;
    msg->obj = data;
    _wsHelper->sendMessageToSubThread(msg);
    wake();
}

void WebSocket::close() {
    if (!_wsHelper) {
        return;
    }
    _wsHelper->unschedulePump();
    State previous = _readyState.load();
    // A connection already closing or closed is left to its own close path, so onClose is not
    // delivered from here.
    if (previous == State::CLOSING || previous == State::CLOSED) {
        return;
    }
    // onSubThreadLoop reads CLOSED as the signal to stop; wake ends the current lws_service wait
    // so that check comes soon.
    _readyState = State::CLOSED;
    wake();
    _wsHelper->joinThread();
    deliverClose();
}

void WebSocket::wake() {
    // The lock guards against destroyContext clearing the pointer on the worker, so
    // lws_cancel_service never gets a destroyed context.
    std::lock_guard<std::mutex> lock(_contextMutex);
    if (_wsContext) {
        lws_cancel_service(_wsContext);
    }
}

void WebSocket::deliverClose() {
    // Main thread only: onClose fires once, whichever of close() or a posted CLOSED message gets
    // here first.
    if (_closeDelivered) {
        return;
    }
    _closeDelivered = true;
    if (_delegate) {
        _delegate->onClose(this);
    }
}

void WebSocket::postToUI(int what, Data* data) {
    auto* msg = new WsMessage();
    msg->what = what;
    msg->obj = data;
    _wsHelper->sendMessageToUIThread(msg);
}

void WebSocket::postError() {
    // exchange returns the old flag, so only the first caller posts; a connection reports at most
    // one error.
    if (!_errorPosted.exchange(true)) {
        postToUI(WsMessage::ERROR);
    }
}

void WebSocket::postClose() {
    if (!_closePosted.exchange(true)) {
        postToUI(WsMessage::CLOSED);
    }
}

// Moves the state from `from` to `to`; false when it was elsewhere.
static bool moveState(std::atomic<WebSocket::State>& state, WebSocket::State from, WebSocket::State to) {
    // Writes `to` only when the state equals `from`; the local copy of `from` absorbs the actual
    // value on failure.
    return state.compare_exchange_strong(from, to);
}

void WebSocket::onSubThreadStarted() {
    lws_context_creation_info info;
    std::memset(&info, 0, sizeof(info));
    info.port = CONTEXT_PORT_NO_LISTEN;
    info.protocols = _wsProtocols;
    info.gid = -1;
    info.uid = -1;
    info.user = this;
    // The TLS client context (and its trust store) only for "wss://".
    std::string ca = caBundle();
    // `ca` is declared outside this block so the pointer stored in info stays valid through
    // lws_create_context.
    if (_SSLConnection) {
        info.options = LWS_SERVER_OPTION_DO_SSL_GLOBAL_INIT;
        if (!ca.empty()) {
            info.client_ssl_ca_filepath = ca.c_str();
        }
    }
    lws_context* context = lws_create_context(&info);
    if (!context) {
        // Without a context there is nothing to poll: report and end.
        kiln::log("WebSocket: cannot create the connection context for %s", _host.c_str());
        moveState(_readyState, State::CONNECTING, State::CLOSING);
        postError();
        postClose();
        return;
    }
    {
        std::lock_guard<std::mutex> lock(_contextMutex);
        _wsContext = context;
    }
    // close may have run while the context was being made; in that case no connection is opened.
    if (_readyState.load() != State::CONNECTING) {
        return;
    }
    std::string names;
    for (const std::string& name : _protocolNames) {
        // All names are offered as one comma-separated list, e.g. "a, b".
        names += (names.empty() ? "" : ", ") + name;
    }
    lws_client_connect_info connect;
    std::memset(&connect, 0, sizeof(connect));
    connect.context = context;
    connect.address = _host.c_str();
    connect.port = static_cast<int>(_port);
    connect.ssl_connection = _SSLConnection ? LCCSCF_USE_SSL : 0;
    connect.path = _path.c_str();
    connect.host = _host.c_str();
    connect.origin = _host.c_str();
    connect.protocol = names.c_str();
    connect.ietf_version_or_minus_one = -1;
    if (!lws_client_connect_via_info(&connect)) {
        postError();
        // The CLOSING state then makes onSubThreadLoop return 1, and destroyContext posts the
        // close.
        moveState(_readyState, State::CONNECTING, State::CLOSING);
    }
}

int WebSocket::onSubThreadLoop() {
    State state = _readyState.load();
    if (state == State::CLOSING || state == State::CLOSED || !_wsContext) {
        // Returning 1 also covers a context that failed to be created.
        return 1;
    }
    // Sleeps until the connection has work or another thread wakes it.
    lws_service(_wsContext, 0);
    return 0;
}

void WebSocket::onSubThreadEnded() {}

void WebSocket::destroyContext() {
    lws_context* context = nullptr;
    {
        std::lock_guard<std::mutex> lock(_contextMutex);
        context = _wsContext;
        _wsContext = nullptr;
    }
    if (context) {
        lws_context_destroy(context);
    }
    _wsInstance = nullptr;
    // A connection that failed reports its close once, after its error.
    if (_readyState.load() == State::CLOSING) {
        postClose();
    }
}

int WebSocket::onSocketCallback(lws* wsi, int reason, void*, void* in, ssize_t len) {
    switch (reason) {
    case LWS_CALLBACK_CLIENT_CONNECTION_ERROR:
        if (in && len > 0) {
            kiln::log("WebSocket: connection to %s failed: %.*s", _host.c_str(), static_cast<int>(len),
                      static_cast<const char*>(in));
        }
        postError();
        // Either state may be current when the error arrives; at most one of the two moves
        // succeeds.
        moveState(_readyState, State::CONNECTING, State::CLOSING);
        moveState(_readyState, State::OPEN, State::CLOSING);
        break;
    case LWS_CALLBACK_CLIENT_ESTABLISHED:
        // ESTABLISHED counts only when the state is still CONNECTING; if close() got there first,
        // the socket is not adopted.
        if (moveState(_readyState, State::CONNECTING, State::OPEN)) {
            _wsInstance = wsi;
            lws_callback_on_writable(wsi);
            postToUI(WsMessage::OPENED);
        }
        break;
    case LWS_CALLBACK_CLOSED:
    case LWS_CALLBACK_CLIENT_CLOSED:
        _wsInstance = nullptr;
        _wsHelper->quitSubThread();
        // Posts a close only when no other path, such as close() on the main thread, had already
        // set CLOSED.
        if (_readyState.exchange(State::CLOSED) != State::CLOSED) {
            postClose();
        }
        break;
    case LWS_CALLBACK_CLIENT_RECEIVE:
        return receiveChunk(wsi, static_cast<const char*>(in), len);
    case LWS_CALLBACK_CLIENT_WRITEABLE:
        if (_readyState.load() == State::OPEN) {
            return writeQueued(wsi);
        }
        break;
    case LWS_CALLBACK_EVENT_WAIT_CANCELLED:
        // Wake-ups from wake() arrive here on the worker. A write callback is requested only for a
        // live connection with queued messages.
        if (_readyState.load() == State::OPEN && _wsInstance && _wsHelper->hasMessagesForSubThread()) {
            lws_callback_on_writable(_wsInstance);
        }
        break;
    case LWS_CALLBACK_PROTOCOL_DESTROY:
    case LWS_CALLBACK_WSI_DESTROY:
        if (wsi == _wsInstance) {
            _wsInstance = nullptr;
        }
        // A socket destroyed before it ever opened counts as a failed connection.
        if (_readyState.load() == State::CONNECTING && reason == LWS_CALLBACK_WSI_DESTROY) {
            postError();
            moveState(_readyState, State::CONNECTING, State::CLOSING);
        }
        break;
    default:
        break;
    }
    return 0;
}

int WebSocket::receiveChunk(lws* wsi, const char* in, ssize_t len) {
    // The frame is complete when no payload bytes remain.
    size_t remaining = lws_remaining_packet_payload(wsi);
    if (!in || len <= 0) {
        // An empty frame is an empty message; anything else without bytes is not a frame.
        if (!(len == 0 && remaining == 0 && _currentData.empty())) {
            return 0;
        }
        len = 0;
    }
    // The check adds the bytes held, the bytes in this chunk and the bytes still announced, so an
    // oversized frame fails at its first chunk. With a 16 MiB limit, a 2048-byte first chunk that
    // announces 20 MiB more fails at once.
    if (_currentData.size() + static_cast<size_t>(len) + remaining > _maxMessageSize) {
        kiln::log("WebSocket: a received frame exceeds %zu bytes; the connection is closed", _maxMessageSize);
        _currentData.clear();
        _currentData.shrink_to_fit();
        postError();
        moveState(_readyState, State::OPEN, State::CLOSING);
        // -1 tells the library to drop the connection.
        return -1;
    }
    if (len > 0) {
        _currentData.insert(_currentData.end(), in, in + len);
    }
    if (remaining != 0) {
        return 0;
    }
    auto* data = new Data();
    size_t size = _currentData.size();
    data->isBinary = lws_frame_is_binary(wsi) != 0;
    data->bytes = new char[size + 1];
    if (size > 0) {  // an empty buffer may have no storage to copy from
        std::memcpy(data->bytes, _currentData.data(), size);
    }
    data->bytes[size] = '\0';
    data->len = static_cast<ssize_t>(size);
    _currentData.clear();
    // Capacity above 1 << 16 = 65536 bytes is released after each frame, so one large message does
    // not pin its buffer for the connection's lifetime.
    if (_currentData.capacity() > (1u << 16)) {
        _currentData.shrink_to_fit();
    }
    postToUI(WsMessage::RECEIVED, data);
    return 0;
}

int WebSocket::writeQueued(lws* wsi) {
    // The helper's queue mutex is held throughout, so send cannot append while the front message
    // is being written.
    std::lock_guard<std::mutex> lock(_wsHelper->_subThreadWsMessageQueueMutex);
    std::list<WsMessage*>& queue = _wsHelper->_subThreadWsMessageQueue;
    std::vector<unsigned char> buffer;
    while (!queue.empty()) {
        WsMessage* msg = queue.front();
        auto* data = static_cast<Data*>(msg->obj);
        size_t remaining = static_cast<size_t>(data->len - data->issued);
        size_t piece = std::min(remaining, kFramePiece);
        // lws_write needs LWS_PRE bytes of headroom before the payload for the frame header.
        buffer.assign(LWS_PRE + piece, 0);
        std::memcpy(buffer.data() + LWS_PRE, data->bytes + data->issued, piece);
        bool last = piece == remaining;
        int flags = 0;
        if (data->issued == 0) {
            flags = msg->what == WsMessage::SEND_STRING ? LWS_WRITE_TEXT : LWS_WRITE_BINARY;
            // A 5000-byte text message goes out as 2048 bytes with TEXT|NO_FIN, then 2048 with
            // CONTINUATION|NO_FIN, then 904 with CONTINUATION and FIN. A message of exactly 2048
            // bytes is one final frame.
            if (static_cast<size_t>(data->len) > kFramePiece) {
                flags |= LWS_WRITE_NO_FIN;
            }
        } else {
            flags = LWS_WRITE_CONTINUATION | (last ? 0 : LWS_WRITE_NO_FIN);
        }
        int written = lws_write(wsi, buffer.data() + LWS_PRE, piece, static_cast<lws_write_protocol>(flags));
        if (written < 0) {
            // The library gives up on a connection whose write failed.
            kiln::log("WebSocket: writing to %s failed; the connection is closed", _host.c_str());
            postError();
            moveState(_readyState, State::OPEN, State::CLOSING);
            return -1;
        }
        if (!last) {
            data->issued += static_cast<ssize_t>(piece);
            // After a partial piece the loop stops, and the rest waits for the next writable
            // callback requested below.
            break;
        }
        queue.pop_front();
        deleteWsMessage(msg);
    }
    if (!queue.empty()) {
        lws_callback_on_writable(wsi);
    }
    return 0;
}

void WebSocket::onUIThreadReceiveMessage(WsMessage* msg) {
    switch (msg->what) {
    case WsMessage::OPENED:
        if (_delegate) {
            _delegate->onOpen(this);
        }
        break;
    case WsMessage::RECEIVED:
        if (_delegate) {
            _delegate->onMessage(this, *static_cast<Data*>(msg->obj));
        }
        break;
    case WsMessage::ERROR:
        if (_delegate) {
            _delegate->onError(this, ErrorCode::CONNECTION_FAILURE);
        }
        break;
    case WsMessage::CLOSED:
        // The worker has already posted its close, so this join waits only for it to finish before
        // onClose runs.
        _wsHelper->joinThread();
        deliverClose();
        break;
    default:
        break;
    }
}

} // namespace kiln::network
