// Fuzz target: the debug console's line protocol. A console serves on an
// ephemeral port of 127.0.0.1 with a writable folder of its own; each input
// is sent as it is, then a line end and a marker command, whose numbered reply
// shows that the server took everything and is still serving.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "core/EngineUtils.h"
#include "core/Log.h"
#include "director/Console.h"
#include "director/ConsoleShared.h"
#include "platform/FileUtils.h"

namespace {

unsigned s_mark = 0;
kiln::Console* s_console = nullptr;

int connectTo(int port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (fd < 0 || ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0) {
        std::fprintf(stderr, "fuzz console: cannot connect\n");
        std::abort();
    }
    return fd;
}

bool sendAll(int fd, const char* data, size_t size) {
    while (size > 0) {
        const ssize_t n = ::send(fd, data, size, MSG_NOSIGNAL);
        if (n <= 0) {
            return false;
        }
        data += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

// Reads until the marker's reply ends the stream read so far; false when the
// server closed the connection ("exit"). Aborts when the server goes silent.
bool awaitMark(int fd, const std::string& tail) {
    std::string seen;
    for (;;) {
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, 5000) <= 0) {
            std::fprintf(stderr, "fuzz console: no answer\n");
            std::abort();
        }
        char buf[4096];
        const ssize_t n = ::recv(fd, buf, sizeof(buf), 0);
        if (n <= 0) {
            return false;
        }
        seen.append(buf, static_cast<size_t>(n));
        if (seen.size() > 65536) {
            seen.erase(0, seen.size() - 1024);
        }
        if (seen.size() >= tail.size() && seen.compare(seen.size() - tail.size(), tail.size(), tail) == 0) {
            return true;
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool started = [] {
        kiln::setLogForwarder([](const char*, void*) {}, nullptr);
        char pattern[] = "/tmp/kiln-fuzz-console-XXXXXX";
        const char* folder = ::mkdtemp(pattern);
        if (folder == nullptr) {
            std::abort();
        }
        kiln::FileUtils::getInstance()->setWritablePath((std::string(folder) + "/").c_str());
        s_console = new kiln::Console(nullptr);
        s_console->addCommand({"fuzz-mark", "", [](int client, const std::string& args) {
                              const std::string reply = "mark " + args + "\n";
                              kiln::console_detail::sendText(client, reply);
                          }});
        if (!s_console->listenOnTCP(0)) {
            std::abort();
        }
        // The server thread ends before the program's statics go.
        std::atexit([] { s_console->stop(); });
        return true;
    }();
    (void)started;
    static int fd = -1;
    if (fd < 0) {
        fd = connectTo(s_console->getListeningPort());
    }
    const std::string mark = std::to_string(++s_mark) + "-" + std::to_string(::getpid());
    const std::string line = "\nfuzz-mark " + mark + "\n";
    const bool sent = sendAll(fd, reinterpret_cast<const char*>(data), size) && sendAll(fd, line.data(), line.size());
    if (!sent || !awaitMark(fd, "mark " + mark + "\n> ")) {
        // The input ended the connection: the next one connects again.
        ::close(fd);
        fd = -1;
    }
    return 0;
}
