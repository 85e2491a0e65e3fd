#include "director/Console.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "core/Configuration.h"
#include "core/Log.h"
#include "core/Scheduler.h"
#include "core/Value.h"
#include "director/ConsoleShared.h"
#include "director/Director.h"
#include "director/GLView.h"
#include "platform/FileUtils.h"

namespace kiln {

const char* const Console::ADDRESS_KEY = "kiln.console.address";
const char* const Console::DEFAULT_ADDRESS = "127.0.0.1";

namespace {

constexpr int kBacklog = 50;
constexpr long kSelectTimeoutUsec = 16000;
// A client that stops reading or stops mid-line must not hold the server (and
// so `stop`) for ever.
constexpr long kSocketTimeoutSec = 2;
constexpr size_t kCommandPrefixLength = 6;   // "upload"
constexpr size_t kRestOfLineLength = 505;

const char* const kPrompt = "> ";
const char* const kUnknownCommand = "Unknown command. Type 'help' for options\n";
const char* const kUnknownError = "Unknown error!\n";
const char* const kUploadInvalidArgs = "upload: invalid args! Type 'help' for options\n";

// Every live console receives the engine's log lines. The registry lock also
// keeps a console from being destroyed while a logging thread forwards to it.
std::mutex s_consolesMutex;
std::vector<Console*> s_consoles;

void forwardLogLine(const char* line, void*) {
    std::lock_guard<std::mutex> lock(s_consolesMutex);
    for (Console* console : s_consoles) {
        console->log(line);
    }
}

// recv of one byte, retried on EINTR: 1, 0 at end of stream, -1 on error.
int recvByte(int fd, char* out) {
    for (;;) {
        ssize_t n = recv(fd, out, 1, 0);
        if (n >= 0) {
            return static_cast<int>(n);
        }
        if (errno != EINTR) {
            return -1;
        }
    }
}

void setSocketTimeouts(int fd) {
    timeval tv{};
    tv.tv_sec = kSocketTimeoutSec;
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof(tv));
    setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof(tv));
    // Replies go out in small pieces (text, zero byte, prompt); without this
    // each piece after the first waits for the client's delayed ack.
    const int on = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof(on));
}

} // namespace

// --- shared state and helpers ---

uint64_t Console::Shared::generationOf(int fd) {
    std::lock_guard<std::mutex> lock(mutex);
    auto it = clients.find(fd);
    return it == clients.end() ? 0 : it->second;
}

void Console::Shared::sendIfConnected(int fd, uint64_t generation, const std::string& data) {
    std::lock_guard<std::mutex> lock(mutex);
    auto it = clients.find(fd);
    if (generation != 0 && it != clients.end() && it->second == generation) {
        console_detail::sendBytes(fd, data.data(), data.size());
    }
}

Console::DirectorState Console::Shared::snapshot() {
    std::lock_guard<std::mutex> lock(mutex);
    return state;
}

namespace console_detail {

bool sendBytes(int fd, const void* data, size_t length) {
    const char* p = static_cast<const char*>(data);
    while (length > 0) {
        ssize_t n = send(fd, p, length, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return false;
        }
        p += n;
        length -= static_cast<size_t>(n);
    }
    return true;
}

void sendText(int fd, const std::string& text) { sendBytes(fd, text.data(), text.size()); }

void sendWithZero(int fd, const char* text) { sendBytes(fd, text, std::strlen(text) + 1); }

static std::string vformat(const char* fmt, va_list args) {
    char buf[Console::kMaxReplyLength + 1];
    int n = vsnprintf(buf, sizeof(buf), fmt, args);
    if (n < 0) {
        return std::string();
    }
    return std::string(buf, std::min(n, Console::kMaxReplyLength));
}

std::string format(const char* fmt, ...) {
    va_list args;
    va_start(args, fmt);
    std::string text = vformat(fmt, args);
    va_end(args);
    return text;
}

void sendFormatted(int fd, const char* fmt, ...) {
    va_list args;
    va_start(args, fmt);
    std::string text = vformat(fmt, args);
    va_end(args);
    sendText(fd, text);
}

std::vector<std::string> split(const std::string& text) {
    std::vector<std::string> words;
    size_t start = 0;
    while (start < text.size()) {
        size_t blank = text.find(' ', start);
        if (blank == std::string::npos) {
            words.push_back(text.substr(start));
            break;
        }
        words.push_back(text.substr(start, blank - start));
        start = blank + 1;
    }
    return words;
}

std::string trim(const std::string& text) {
    const char* space = " \t\n\v\f\r";
    size_t first = text.find_first_not_of(space);
    if (first == std::string::npos) {
        return std::string();
    }
    size_t last = text.find_last_not_of(space);
    return text.substr(first, last - first + 1);
}

} // namespace console_detail

using namespace console_detail;

// --- life cycle ---

Console::Console(Scheduler* scheduler) : _shared(std::make_shared<Shared>()) {
    FD_ZERO(&_read_set);
    if (!scheduler) {
        if (Director* director = Director::peekInstance()) {
            scheduler = director->getScheduler();
        }
    }
    _scheduler = scheduler;
    KILN_SAFE_RETAIN(_scheduler);

    if (FileUtils* fileUtils = FileUtils::getInstance()) {
        _writablePath = fileUtils->getWritablePath();
    }
    // Uploads append the name straight to this path; without the separator a
    // name would land beside the folder instead of inside it.
    if (!_writablePath.empty() && _writablePath.back() != '/') {
        _writablePath += '/';
    }

    registerBuiltinCommands();
    refreshDirectorState();

    std::lock_guard<std::mutex> lock(s_consolesMutex);
    s_consoles.push_back(this);
    setLogForwarder(&forwardLogLine, nullptr);
}

Console::~Console() {
    {
        std::lock_guard<std::mutex> lock(s_consolesMutex);
        s_consoles.erase(std::remove(s_consoles.begin(), s_consoles.end(), this), s_consoles.end());
    }
    stop();
    KILN_SAFE_RELEASE(_scheduler);
}

void Console::installDirectorHooks() {
    Director::hooks().createConsole = [](Director* director) -> Console* {
        return new (std::nothrow) Console(director->getScheduler());
    };
    Director::hooks().destroyConsole = [](Console* console) {
        console->stop();
        console->release();
    };
}

// --- listening ---

bool Console::listenOnTCP(int port) {
    char serv[30];
    snprintf(serv, sizeof(serv), "%d", port);

    std::string address = DEFAULT_ADDRESS;
    if (Configuration* conf = Configuration::getInstance()) {
        // A copy: the lookup hands back the default itself when the key is missing.
        const Value configured = conf->getValue(ADDRESS_KEY);
        if (!configured.isNull() && !configured.asString().empty()) {
            address = configured.asString();
        }
    }

    addrinfo hints{};
    // Numeric only: the address comes from the configuration, never from DNS.
    hints.ai_flags = AI_PASSIVE | AI_NUMERICHOST;
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* res = nullptr;
    int n = getaddrinfo(address.c_str(), serv, &hints, &res);
    if (n != 0) {
        fprintf(stderr, "net_listen error for %s: %s", serv, gai_strerror(n));
        return false;
    }

    int listenfd = -1;
    for (addrinfo* r = res; r != nullptr; r = r->ai_next) {
        listenfd = socket(r->ai_family, r->ai_socktype | SOCK_CLOEXEC, r->ai_protocol);
        if (listenfd < 0) {
            continue;
        }
        const int on = 1;
        setsockopt(listenfd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof(on));
        if (bind(listenfd, r->ai_addr, r->ai_addrlen) == 0) {
            break;
        }
        close(listenfd);
        listenfd = -1;
    }
    if (listenfd < 0) {
        perror("net_listen:");
        freeaddrinfo(res);
        return false;
    }
    if (listen(listenfd, kBacklog) != 0) {
        perror("net_listen:");
        close(listenfd);
        freeaddrinfo(res);
        return false;
    }

    sockaddr_in bound{};
    socklen_t boundLength = sizeof(bound);
    char buf[INET_ADDRSTRLEN] = "";
    if (getsockname(listenfd, reinterpret_cast<sockaddr*>(&bound), &boundLength) == 0 &&
        inet_ntop(AF_INET, &bound.sin_addr, buf, sizeof(buf)) != nullptr) {
        kiln::log("Console: listening on  %s : %d", buf, ntohs(bound.sin_port));
    } else {
        perror("inet_ntop");
    }
    freeaddrinfo(res);

    if (!listenOnFileDescriptor(listenfd)) {
        close(listenfd);
        return false;
    }
    return true;
}

bool Console::listenOnFileDescriptor(int fd) {
    if (_active.exchange(true)) {
        kiln::log("Console already started. 'stop' it before calling 'listen' again");
        return false;
    }
    if (fd < 0 || fd >= FD_SETSIZE) {
        _active = false;
        kiln::log("Console: descriptor %d cannot be watched", fd);
        return false;
    }
    // A thread left from a loop that ended must be joined before a new one.
    if (_thread.joinable()) {
        _thread.join();
    }
    _listenfd = fd;
    _endThread = false;
    _thread = std::thread(&Console::loop, this);
    return true;
}

void Console::stop() {
    if (_thread.joinable()) {
        _endThread = true;
        // A command callback that stops the console runs on the server thread
        // itself: the loop ends after it, and the thread is joined later.
        if (std::this_thread::get_id() == _thread.get_id()) {
            return;
        }
        _thread.join();
    }
    _active = false;
    // Lines queued for clients that are gone would otherwise pile up.
    std::lock_guard<std::mutex> lock(_DebugStringsMutex);
    _DebugStrings.clear();
}

int Console::getListeningPort() const {
    if (!_active.load() || _listenfd < 0) {
        return -1;
    }
    sockaddr_in bound{};
    socklen_t length = sizeof(bound);
    if (getsockname(_listenfd, reinterpret_cast<sockaddr*>(&bound), &length) != 0 ||
        bound.sin_family != AF_INET) {
        return -1;
    }
    return ntohs(bound.sin_port);
}

void Console::addCommand(const Command& command) {
    std::lock_guard<std::mutex> lock(_commandsMutex);
    _commands[command.name] = command;
}

bool Console::sendToClient(int fd, const std::string& text) {
    // Under the shared lock, so the descriptor cannot be closed (and handed
    // out again) between the check and the write.
    std::lock_guard<std::mutex> lock(_shared->mutex);
    if (_shared->clients.count(fd) == 0) {
        return false;
    }
    return console_detail::sendBytes(fd, text.data(), text.size());
}

void Console::log(const char* line) {
    // Only a serving console queues: a stopped one has nobody to send to.
    if (!line || !_sendDebugStrings.load() || !_active.load()) {
        return;
    }
    std::lock_guard<std::mutex> lock(_DebugStringsMutex);
    _DebugStrings.emplace_back(line);
}

long Console::getTouchId() const { return _shared->touchId.load(); }

// --- server thread ---

void Console::loop() {
    _running = true;
    FD_ZERO(&_read_set);
    FD_SET(_listenfd, &_read_set);
    _maxfd = _listenfd;

    while (!_endThread.load()) {
        fd_set copySet = _read_set;
        timeval timeout{};
        timeout.tv_sec = 0;
        timeout.tv_usec = kSelectTimeoutUsec;
        int nready = select(_maxfd + 1, &copySet, nullptr, nullptr, &timeout);

        if (nready == -1) {
            if (errno != EINTR) {
                log("Abnormal error in select()\n");
            }
        } else if (nready > 0) {
            bool onlyListener = false;
            if (FD_ISSET(_listenfd, &copySet)) {
                acceptClient();
                onlyListener = (nready == 1);
            }
            if (!onlyListener) {
                std::vector<int> toRemove;
                const std::vector<int> clients = _clients;
                for (int fd : clients) {
                    if (!FD_ISSET(fd, &copySet)) {
                        continue;
                    }
                    int pending = 0;
                    // A readable socket with nothing to read: the peer closed it.
                    if (ioctl(fd, FIONREAD, &pending) != 0 || pending <= 0 || !parseCommand(fd)) {
                        toRemove.push_back(fd);
                    }
                }
                toRemove.insert(toRemove.end(), _closing.begin(), _closing.end());
                _closing.clear();
                for (int fd : toRemove) {
                    closeClient(fd);
                }
            }
        }
        sendPendingLogLines();
        requestRefresh();
    }

    for (int fd : std::vector<int>(_clients)) {
        closeClient(fd);
    }
    close(_listenfd);
    _listenfd = -1;
    _clients.clear();
    FD_ZERO(&_read_set);
    _maxfd = -1;
    _running = false;
    _active = false;
}

void Console::acceptClient() {
    sockaddr_in client{};
    socklen_t length = sizeof(client);
    int fd = accept4(_listenfd, reinterpret_cast<sockaddr*>(&client), &length, SOCK_CLOEXEC);
    if (fd < 0) {
        return;
    }
    // select cannot watch it: refuse the client rather than corrupt the set.
    if (fd >= FD_SETSIZE) {
        close(fd);
        return;
    }
    setSocketTimeouts(fd);
    FD_SET(fd, &_read_set);
    _clients.push_back(fd);
    _maxfd = std::max(_maxfd, fd);
    {
        std::lock_guard<std::mutex> lock(_shared->mutex);
        _shared->clients[fd] = _shared->nextGeneration++;
    }
    sendText(fd, kPrompt);
}

void Console::closeClient(int fd) {
    auto it = std::find(_clients.begin(), _clients.end(), fd);
    if (it == _clients.end()) {
        return;
    }
    _clients.erase(it);
    FD_CLR(fd, &_read_set);
    // Closed under the shared lock so that no posted reply can reach a
    // descriptor number that has been handed out again.
    std::lock_guard<std::mutex> lock(_shared->mutex);
    _shared->clients.erase(fd);
    close(fd);
}

bool Console::parseCommand(int fd) {
    char buf[kCommandPrefixLength + kRestOfLineLength + 1];
    size_t got = 0;
    bool newline = false;
    while (got < kCommandPrefixLength) {
        char c = 0;
        int n = recvByte(fd, &c);
        if (n < 0) {
            return false;
        }
        if (n == 0) {
            // End of stream within the first bytes counts as an empty line.
            got = 0;
            break;
        }
        buf[got++] = c;
        if (c == '\n') {
            newline = true;
            break;
        }
    }

    if (got == kCommandPrefixLength && std::memcmp(buf, "upload", kCommandPrefixLength) == 0) {
        char c = 0;
        if (recvByte(fd, &c) == 1 && c == ' ') {
            commandUpload(fd);
        } else {
            sendWithZero(fd, kUploadInvalidArgs);
        }
        sendText(fd, kPrompt);
        return true;
    }

    if (newline) {
        --got;  // drop the line feed
    } else if (got == kCommandPrefixLength) {
        size_t rest = 0;
        while (rest < kRestOfLineLength) {
            char c = 0;
            int n = recvByte(fd, &c);
            if (n < 0) {
                sendText(fd, kPrompt);
                sendWithZero(fd, kUnknownError);
                return false;
            }
            if (n == 0) {
                break;
            }
            buf[got + rest++] = c;
            if (c == '\n') {
                break;
            }
        }
        got += rest;
    }
    const std::string line(buf, got);

    std::vector<std::string> words = split(line);
    if (words.empty()) {
        sendWithZero(fd, kUnknownCommand);
    } else {
        const std::string name = trim(words[0]);
        std::function<void(int, const std::string&)> callback;
        {
            std::lock_guard<std::mutex> lock(_commandsMutex);
            auto it = _commands.find(name);
            if (it != _commands.end()) {
                callback = it->second.callback;
            }
        }
        if (callback) {
            std::string args;
            for (size_t i = 1; i < words.size(); ++i) {
                if (i > 1) {
                    args += ' ';
                }
                args += trim(words[i]);
            }
            callback(fd, args);
        } else {
            sendWithZero(fd, kUnknownCommand);
        }
    }
    // "exit" asked for the connection to end: nothing more is sent on it.
    if (std::find(_closing.begin(), _closing.end(), fd) != _closing.end()) {
        return true;
    }
    sendText(fd, kPrompt);
    return true;
}

void Console::sendPendingLogLines() {
    std::vector<std::string> lines;
    {
        std::lock_guard<std::mutex> lock(_DebugStringsMutex);
        if (_DebugStrings.empty()) {
            return;
        }
        lines.swap(_DebugStrings);
    }
    // A client that fails a send (gone, or not reading for the send time-out)
    // gets no more of this batch, so one stalled client cannot hold the loop
    // for the whole queue.
    std::vector<int> failed;
    for (const std::string& line : lines) {
        for (int fd : _clients) {
            if (std::find(failed.begin(), failed.end(), fd) == failed.end() &&
                !sendBytes(fd, line.data(), line.size())) {
                failed.push_back(fd);
            }
        }
    }
}

// --- main-thread work ---

void Console::requestRefresh() {
    // Keeps the reported director values at most a frame or so old, with at
    // most one refresh waiting in the scheduler.
    if (!_scheduler || _shared->refreshPending.exchange(true)) {
        return;
    }
    std::shared_ptr<Shared> shared = _shared;
    _scheduler->performFunctionInKilnThread([shared]() {
        shared->refreshPending = false;
        shared->refresh();
    });
}

void Console::post(std::function<void()> work) {
    if (_scheduler) {
        _scheduler->performFunctionInKilnThread(work);
    }
}

bool Console::postReply(int fd, std::function<std::string()> makeReply) {
    if (!_scheduler) {
        return false;
    }
    std::shared_ptr<Shared> shared = _shared;
    const uint64_t generation = shared->generationOf(fd);
    _scheduler->performFunctionInKilnThread([shared, fd, generation, makeReply]() {
        shared->sendIfConnected(fd, generation, makeReply() + kPrompt);
    });
    return true;
}

void Console::refreshDirectorState() { _shared->refresh(); }

void Console::Shared::refresh() {
    DirectorState fresh;
    if (Director* director = Director::peekInstance()) {
        fresh.displayStats = director->isDisplayStats();
        fresh.projection = static_cast<int>(director->getProjection());
        fresh.winWidth = director->getWinSize().width;
        fresh.winHeight = director->getWinSize().height;
        fresh.contentScale = director->getContentScaleFactor();
        if (GLView* view = director->getOpenGLView()) {
            fresh.hasView = true;
            fresh.designWidth = view->getDesignResolutionSize().width;
            fresh.designHeight = view->getDesignResolutionSize().height;
            fresh.policy = static_cast<int>(view->getResolutionPolicy());
            Rect visible = view->getVisibleRect();
            fresh.visibleX = visible.origin.x;
            fresh.visibleY = visible.origin.y;
            fresh.visibleWidth = visible.size.width;
            fresh.visibleHeight = visible.size.height;
        }
    }
    std::lock_guard<std::mutex> lock(mutex);
    this->state = fresh;
}

} // namespace kiln
