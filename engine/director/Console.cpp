#include "director/Console.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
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
constexpr int kPollTimeoutMs = 16;
// The longest command line; a longer one is discarded whole.
constexpr size_t kMaxLineLength = 511;

const char* const kPrompt = "> ";
const char* const kUnknownCommand = "Unknown command. Type 'help' for options\n";
const char* const kUploadInvalidArgs = "upload: invalid args! Type 'help' for options\n";
const char* const kLineTooLong = "command too long: the line was discarded\n";

// The output queues of served clients (see openOutbox).
struct Outbox {
    std::string bytes;
    bool overflowed = false;
};
// Never destroyed: a console still serving while the program exits must not
// meet a destroyed registry.
std::mutex& s_outboxMutex = *new std::mutex;
std::map<int, Outbox>& s_outboxes = *new std::map<int, Outbox>;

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

void setNoDelay(int fd) {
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
    {
        std::lock_guard<std::mutex> lock(s_outboxMutex);
        auto it = s_outboxes.find(fd);
        if (it != s_outboxes.end()) {
            Outbox& box = it->second;
            if (box.overflowed || box.bytes.size() + length > kMaxQueuedBytes) {
                box.overflowed = true;
                return false;
            }
            box.bytes.append(static_cast<const char*>(data), length);
            return true;
        }
    }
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

void openOutbox(int fd) {
    std::lock_guard<std::mutex> lock(s_outboxMutex);
    s_outboxes[fd] = Outbox();
}

void closeOutbox(int fd) {
    std::lock_guard<std::mutex> lock(s_outboxMutex);
    s_outboxes.erase(fd);
}

bool hasQueuedOutput(int fd) {
    std::lock_guard<std::mutex> lock(s_outboxMutex);
    auto it = s_outboxes.find(fd);
    return it != s_outboxes.end() && (!it->second.bytes.empty() || it->second.overflowed);
}

bool flushOutbox(int fd) {
    std::lock_guard<std::mutex> lock(s_outboxMutex);
    auto it = s_outboxes.find(fd);
    if (it == s_outboxes.end()) {
        return true;
    }
    Outbox& box = it->second;
    if (box.overflowed) {
        return false;
    }
    size_t sent = 0;
    while (sent < box.bytes.size()) {
        ssize_t n = send(fd, box.bytes.data() + sent, box.bytes.size() - sent, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n > 0) {
            sent += static_cast<size_t>(n);
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            break;
        } else {
            return false;
        }
    }
    box.bytes.erase(0, sent);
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
    if (fd < 0) {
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
    std::vector<pollfd> fds;
    while (!_endThread.load()) {
        fds.clear();
        fds.push_back({_listenfd, POLLIN, 0});
        for (const auto& entry : _clients) {
            const short events = static_cast<short>(POLLIN | (hasQueuedOutput(entry.first) ? POLLOUT : 0));
            fds.push_back({entry.first, events, 0});
        }
        const int nready = poll(fds.data(), fds.size(), kPollTimeoutMs);
        if (nready < 0 && errno != EINTR) {
            log("Abnormal error in poll()\n");
        }
        std::vector<int> toRemove;
        if (nready > 0) {
            for (size_t i = 1; i < fds.size(); ++i) {
                const int fd = fds[i].fd;
                auto it = _clients.find(fd);
                if (it == _clients.end()) {
                    continue;
                }
                const short revents = fds[i].revents;
                if ((revents & (POLLIN | POLLHUP | POLLERR)) != 0 && !readClient(fd, *it->second)) {
                    toRemove.push_back(fd);
                } else if ((revents & POLLNVAL) != 0) {
                    toRemove.push_back(fd);
                }
            }
            if ((fds[0].revents & POLLIN) != 0) {
                acceptClient();
            }
        }
        checkStalledUploads();
        sendPendingLogLines();
        // Whatever the clients can take now; a client that let its queue
        // overflow is dropped.
        for (const auto& entry : _clients) {
            if (!flushOutbox(entry.first)) {
                toRemove.push_back(entry.first);
            }
        }
        toRemove.insert(toRemove.end(), _closing.begin(), _closing.end());
        _closing.clear();
        for (int fd : toRemove) {
            closeClient(fd);
        }
        requestRefresh();
    }

    std::vector<int> remaining;
    for (const auto& entry : _clients) {
        remaining.push_back(entry.first);
    }
    for (int fd : remaining) {
        closeClient(fd);
    }
    close(_listenfd);
    _listenfd = -1;
    _running = false;
    _active = false;
}

void Console::acceptClient() {
    sockaddr_in client{};
    socklen_t length = sizeof(client);
    int fd = accept4(_listenfd, reinterpret_cast<sockaddr*>(&client), &length, SOCK_CLOEXEC | SOCK_NONBLOCK);
    if (fd < 0) {
        return;
    }
    setNoDelay(fd);
    _clients[fd] = std::make_unique<ClientState>();
    {
        std::lock_guard<std::mutex> lock(_shared->mutex);
        openOutbox(fd);
        _shared->clients[fd] = _shared->nextGeneration++;
    }
    sendText(fd, kPrompt);
}

void Console::closeClient(int fd) {
    auto it = _clients.find(fd);
    if (it == _clients.end()) {
        return;
    }
    ClientState& client = *it->second;
    if (client.uploadFile >= 0) {
        close(client.uploadFile);
        unlink(client.uploadTemp.c_str());
    }
    _clients.erase(it);
    // Closed under the shared lock so that no posted reply can reach a
    // descriptor number that has been handed out again.
    std::lock_guard<std::mutex> lock(_shared->mutex);
    _shared->clients.erase(fd);
    closeOutbox(fd);
    close(fd);
}

bool Console::readClient(int fd, ClientState& client) {
    char buf[4096];
    ssize_t n;
    do {
        n = recv(fd, buf, sizeof(buf), 0);
    } while (n < 0 && errno == EINTR);
    if (n == 0) {
        return false;  // the peer closed
    }
    if (n < 0) {
        return errno == EAGAIN || errno == EWOULDBLOCK;
    }
    client.lastInput = std::chrono::steady_clock::now();
    for (ssize_t i = 0; i < n; ++i) {
        takeByte(fd, client, buf[i]);
        // "exit" ends the connection: nothing after it is read.
        if (std::find(_closing.begin(), _closing.end(), fd) != _closing.end()) {
            break;
        }
    }
    return true;
}

void Console::takeByte(int fd, ClientState& client, char c) {
    using Mode = ClientState::Mode;
    switch (client.mode) {
    case Mode::UploadName:
    case Mode::UploadData:
        uploadByte(fd, client, c);
        return;
    case Mode::Discard:
    case Mode::DiscardQuiet:
        if (c == '\n') {
            if (client.mode == Mode::Discard) {
                sendWithZero(fd, kLineTooLong);
            }
            sendText(fd, kPrompt);
            client.mode = Mode::Line;
        }
        return;
    case Mode::Line:
        break;
    }
    if (c == '\n') {
        std::string line;
        line.swap(client.line);
        // A line past its first six bytes keeps its line feed (its last word
        // then trims to an empty one), as clients of this protocol expect.
        if (line.size() >= 6) {
            line += '\n';
        }
        runLine(fd, line);
        return;
    }
    client.line += c;
    if (client.line == "upload ") {
        client.line.clear();
        client.uploadName.clear();
        client.mode = Mode::UploadName;
        return;
    }
    if (client.line.size() > kMaxLineLength) {
        client.line.clear();
        client.mode = Mode::Discard;
    }
}

void Console::runLine(int fd, const std::string& line) {
    if (line.compare(0, 6, "upload") == 0) {
        // "upload" without its blank, name and data.
        sendWithZero(fd, kUploadInvalidArgs);
        sendText(fd, kPrompt);
        return;
    }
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
        return;
    }
    sendText(fd, kPrompt);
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
    // Queued per client; a client whose queue overflows is dropped by the loop.
    for (const std::string& line : lines) {
        for (const auto& entry : _clients) {
            sendBytes(entry.first, line.data(), line.size());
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
