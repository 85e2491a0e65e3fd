#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <poll.h>
#include <chrono>
#include <filesystem>
#include <cstdlib>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "core/Configuration.h"
#include "core/Log.h"
#include "core/Value.h"
#include "director/Console.h"
#include "director/Director.h"
#include "platform/FileUtils.h"
#include "support/ConsoleTestClient.h"
#include "support/DirectorHooksGuard.h"
#include "support/DirectorTestEnv.h"

namespace kiln {
namespace {

using test::ConsoleTestClient;

const std::string kPrompt = "> ";
const std::string kUnknown = std::string("Unknown command. Type 'help' for options\n") + '\0' + "> ";
const std::string kVersionReply = "quick-kiln 3.3\n> ";

// A console serving on an ephemeral port of 127.0.0.1, with no director.
class ConsoleTest : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/kiln-console-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        tmp = pattern;
        FileUtils::getInstance()->setWritablePath(tmp.c_str());
        console = new Console(nullptr);
        testing::internal::CaptureStdout();
        ASSERT_TRUE(console->listenOnTCP(0));
        listenOutput = testing::internal::GetCapturedStdout();
        port = console->getListeningPort();
        ASSERT_GT(port, 0);
    }
    void TearDown() override {
        console->release();
        FileUtils::getInstance()->setWritablePath("");
        std::system(("rm -rf '" + tmp + "'").c_str());
        Configuration::destroyInstance();
    }

    // Connects and consumes the greeting prompt.
    void connect(ConsoleTestClient& client) {
        ASSERT_TRUE(client.connectTo(port));
        ASSERT_EQ(client.readBytes(2), kPrompt);
    }

    std::string tmp;
    Console* console = nullptr;
    std::string listenOutput;
    int port = -1;
};

TEST(LogTest, WritesOneLineToStdoutAndCutsLongText) {
    const std::string longText(20000, 'x');
    struct Case {
        std::string message;
        std::string expected;
    } cases[] = {
        {"7", "7\n"},
        {"", "\n"},
        {longText, std::string(kMaxLogLength, 'x') + "\n"},
    };
    for (const Case& c : cases) {
        testing::internal::CaptureStdout();
        kiln::log("%s", c.message.c_str());
        EXPECT_EQ(testing::internal::GetCapturedStdout(), c.expected) << c.message.size();
    }
}

TEST_F(ConsoleTest, ListensOnLoopbackByDefaultAndGreetsWithPrompt) {
    EXPECT_EQ(listenOutput, "Console: listening on  127.0.0.1 : " + std::to_string(port) + "\n");
    ConsoleTestClient client;
    connect(client);
    // The prompt came from the server thread, which is running by now.
    EXPECT_TRUE(console->isRunning());

    // Stopped, it serves no one: the port is closed and the client is let go.
    console->stop();
    EXPECT_FALSE(console->isRunning());
    EXPECT_EQ(console->getListeningPort(), -1);
    EXPECT_TRUE(client.waitForClose());
    ConsoleTestClient late;
    EXPECT_FALSE(late.connectTo(port));
}

TEST_F(ConsoleTest, ConfiguredAddressIsUsedAndABadOneRefused) {
    console->stop();
    Configuration::getInstance()->setValue(Console::ADDRESS_KEY, Value("0.0.0.0"));
    testing::internal::CaptureStdout();
    ASSERT_TRUE(console->listenOnTCP(0));
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "Console: listening on  0.0.0.0 : " + std::to_string(console->getListeningPort()) + "\n");
    console->stop();

    // Names are not resolved: only numeric addresses are accepted.
    Configuration::getInstance()->setValue(Console::ADDRESS_KEY, Value("localhost.invalid"));
    testing::internal::CaptureStderr();
    EXPECT_FALSE(console->listenOnTCP(0));
    EXPECT_NE(testing::internal::GetCapturedStderr().find("net_listen error for 0: "), std::string::npos);
    EXPECT_EQ(console->getListeningPort(), -1);
}

TEST_F(ConsoleTest, LineProtocolReplies) {
    const std::string help = std::string("\nAvailable commands:\n") + '\0';
    struct Case {
        std::string sent;
        std::string expectedPrefix;  // what the reply starts with
        std::string expectedEnd;     // and what it ends with
    } cases[] = {
        {"version\n", kVersionReply, kVersionReply},
        {"version\r\n", kVersionReply, kVersionReply},
        {"help\n", help, "print version string \n> "},
        {"help\r\n", help, "print version string \n> "},
        {" help\n", kUnknown, kUnknown},
        {"\n", kUnknown, kUnknown},
        {"\r\n", kUnknown, kUnknown},
        {"nosuchcommand\n", kUnknown, kUnknown},
        {"upload\n", std::string("upload: invalid args! Type 'help' for options\n") + '\0' + "> ",
         std::string("upload: invalid args! Type 'help' for options\n") + '\0' + "> "},
    };
    ConsoleTestClient client;
    connect(client);
    for (const Case& c : cases) {
        ASSERT_TRUE(client.send(c.sent));
        const std::string reply = client.readUntil(c.expectedEnd);
        EXPECT_EQ(reply.substr(0, c.expectedPrefix.size()), c.expectedPrefix) << c.sent;
        ASSERT_GE(reply.size(), c.expectedEnd.size()) << c.sent;
        EXPECT_EQ(reply.substr(reply.size() - c.expectedEnd.size()), c.expectedEnd) << c.sent;
    }
}

// An over-long line was cut into 511-byte pieces that each ran as a
// command (here the tail would have run "version"); it is discarded whole,
// up to its end, and refused once.
TEST_F(ConsoleTest, OverLongLinesAreDiscardedWholeAndTheClientStays) {
    const std::string tooLong = std::string("command too long: the line was discarded\n") + '\0' + "> ";
    ConsoleTestClient client;
    connect(client);
    for (const std::string& line : {std::string(511, 'a') + "version\n", std::string(5000, 'b') + "\n",
                                    std::string(512, ' ') + "version\n"}) {
        ASSERT_TRUE(client.send(line));
        EXPECT_EQ(client.readBytes(tooLong.size()), tooLong);
        EXPECT_EQ(client.readBytes(1, 200), "") << "nothing more for that line";
    }
    // A line at the limit still runs.
    ASSERT_TRUE(client.send(std::string("version") + std::string(504, ' ') + "\n"));
    EXPECT_EQ(client.readUntil(kVersionReply), kVersionReply);
}

// A raw client whose receive buffer is tiny and which never reads.
int connectWithoutReading(int port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    const int small = 4096;
    setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &small, sizeof(small));
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

long long millisecondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
}

// A client that sent half a line (once read byte by byte with a blocking
// read) held every other client for its whole time-out; one that never reads
// blocked the sends. Others are now served at once, the silent client is
// dropped once too much is queued for it, and stop returns promptly.
TEST_F(ConsoleTest, SlowAndSilentClientsHoldNobody) {
    ConsoleTestClient halfLine;
    connect(halfLine);
    ASSERT_TRUE(halfLine.send("vers"));
    ConsoleTestClient uploading;
    connect(uploading);
    ASSERT_TRUE(uploading.send("upload slow.txt aGVs"));
    const int silent = connectWithoutReading(port);
    ASSERT_GE(silent, 0);
    ASSERT_EQ(::send(silent, "debugmsg on\n", 12, MSG_NOSIGNAL), 12);

    ConsoleTestClient other;
    auto start = std::chrono::steady_clock::now();
    connect(other);
    ASSERT_TRUE(other.send("version\n"));
    EXPECT_EQ(other.readUntil(kVersionReply), kVersionReply);
    EXPECT_LT(millisecondsSince(start), 1000);

    // Far more log text than the silent client's queue may hold. Nothing
    // holds the logging up (a blocked send once held it for good): its bound
    // lies far past what it takes, even under a sanitizer on a busy machine.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    const std::string text(300, 'x');
    testing::internal::CaptureStdout();
    auto logging = std::async(std::launch::async, [&text] {
        for (int i = 0; i < 20000; ++i) {
            kiln::log("%s", text.c_str());
            if (i % 2000 == 0) {
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            }
        }
    });
    const bool logged = logging.wait_for(std::chrono::seconds(60)) == std::future_status::ready;
    if (!logged) {
        // Frees a send blocked on the silent client, so that the logging ends.
        ::shutdown(silent, SHUT_RDWR);
    }
    logging.wait();
    testing::internal::GetCapturedStdout();
    ASSERT_TRUE(logged) << "the silent client held the logging up";
    // The silent client was dropped: once its socket is drained the stream ends.
    bool ended = false;
    char buf[65536];
    start = std::chrono::steady_clock::now();
    while (millisecondsSince(start) < 30000) {
        pollfd p{silent, POLLIN, 0};
        if (::poll(&p, 1, 100) > 0) {
            const ssize_t n = ::recv(silent, buf, sizeof(buf), 0);
            if (n <= 0) {
                ended = true;
                break;
            }
        }
    }
    EXPECT_TRUE(ended);
    ::close(silent);

    start = std::chrono::steady_clock::now();
    console->stop();
    EXPECT_LT(millisecondsSince(start), 500);
    EXPECT_FALSE(console->isRunning());
    // The upload that was under way left nothing behind.
    for (const auto& entry : std::filesystem::directory_iterator(tmp)) {
        ADD_FAILURE() << "left behind: " << entry.path();
    }
}

TEST_F(ConsoleTest, LogLinesReachEveryClientOnlyWhileDebugMsgIsOn) {
    ConsoleTestClient a, b;
    connect(a);
    connect(b);

    testing::internal::CaptureStdout();
    kiln::log("hidden %d", 1);
    testing::internal::GetCapturedStdout();

    ASSERT_TRUE(a.send("debugmsg on\n"));
    ASSERT_EQ(a.readBytes(2), kPrompt);
    EXPECT_TRUE(console->isForwardingLog());

    testing::internal::CaptureStdout();
    kiln::log("shown %d", 2);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "shown 2\n");
    // The hidden line was never queued: the first bytes after the prompt are the new line.
    EXPECT_EQ(a.readUntil("shown 2\n"), "shown 2\n");
    EXPECT_EQ(b.readUntil("shown 2\n"), "shown 2\n");

    ASSERT_TRUE(b.send("debugmsg off\n"));
    ASSERT_EQ(b.readBytes(2), kPrompt);
    testing::internal::CaptureStdout();
    kiln::log("hidden again");
    ASSERT_TRUE(b.send("debugmsg on\n"));
    ASSERT_EQ(b.readBytes(2), kPrompt);
    kiln::log("last");
    std::thread([] { kiln::log("from a worker"); }).join();
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(a.readUntil("from a worker\n"), "last\nfrom a worker\n");
    EXPECT_EQ(b.readUntil("from a worker\n"), "last\nfrom a worker\n");
}

TEST_F(ConsoleTest, ListenWhileRunningIsRefusedAndStopAllowsListeningAgain) {
    int fds[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0);
    testing::internal::CaptureStdout();
    EXPECT_FALSE(console->listenOnFileDescriptor(fds[0]));
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "Console already started. 'stop' it before calling 'listen' again\n");
    close(fds[0]);
    close(fds[1]);

    ConsoleTestClient client;
    connect(client);
    console->stop();
    EXPECT_FALSE(console->isRunning());
    EXPECT_TRUE(client.waitForClose());
    ConsoleTestClient refused;
    EXPECT_FALSE(refused.connectTo(port));

    testing::internal::CaptureStdout();
    ASSERT_TRUE(console->listenOnTCP(0));
    testing::internal::GetCapturedStdout();
    port = console->getListeningPort();
    ConsoleTestClient again;
    connect(again);
    ASSERT_TRUE(again.send("version\n"));
    EXPECT_EQ(again.readUntil(kVersionReply), kVersionReply);
}

TEST_F(ConsoleTest, PortTakenWithoutReuseFailsWithReason) {
    console->stop();
    int other = socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_GE(other, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(bind(other, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)), 0);
    ASSERT_EQ(listen(other, 1), 0);
    socklen_t length = sizeof(addr);
    ASSERT_EQ(getsockname(other, reinterpret_cast<sockaddr*>(&addr), &length), 0);

    testing::internal::CaptureStderr();
    EXPECT_FALSE(console->listenOnTCP(ntohs(addr.sin_port)));
    EXPECT_EQ(testing::internal::GetCapturedStderr().rfind("net_listen:: ", 0), 0u);
    EXPECT_FALSE(console->isRunning());
    close(other);
}

TEST_F(ConsoleTest, ExitClosesOnlyThatClient) {
    ConsoleTestClient leaving, staying;
    connect(leaving);
    connect(staying);
    ASSERT_TRUE(leaving.send("exit\n"));
    EXPECT_EQ(leaving.readBytes(1, 2000), "");  // not even a prompt
    EXPECT_TRUE(leaving.waitForClose());
    ASSERT_TRUE(staying.send("version\n"));
    EXPECT_EQ(staying.readUntil(kVersionReply), kVersionReply);
}

TEST_F(ConsoleTest, ClientsThatVanishMidCommandAreDroppedQuietly) {
    {
        ConsoleTestClient partial;
        connect(partial);
        ASSERT_TRUE(partial.send("hel"));  // no line end, then gone
    }
    ConsoleTestClient next;
    connect(next);
    ASSERT_TRUE(next.send("version\n"));
    EXPECT_EQ(next.readUntil(kVersionReply), kVersionReply);
}

TEST_F(ConsoleTest, SendingToAPeerThatResetDoesNotEndTheProcess) {
    // The command holds the server thread while the client goes away, so the
    // prompt and the forwarded line that follow both meet the reset socket.
    std::promise<void> clientGone;
    std::shared_future<void> gone = clientGone.get_future().share();
    console->addCommand({"hold", "", [gone](int, const std::string&) {
                             gone.wait_for(std::chrono::seconds(5));
                         }});
    ConsoleTestClient peer;
    connect(peer);
    ASSERT_TRUE(peer.send("debugmsg on\n"));
    ASSERT_EQ(peer.readBytes(2), kPrompt);
    ASSERT_TRUE(peer.send("hold\n"));
    peer.closeWithReset();
    testing::internal::CaptureStdout();
    kiln::log("after the reset");
    testing::internal::GetCapturedStdout();
    clientGone.set_value();

    // The forwarded line may reach this client too; the reply comes last.
    ConsoleTestClient next;
    connect(next);
    ASSERT_TRUE(next.send("version\n"));
    const std::string reply = next.readUntil(kVersionReply);
    ASSERT_GE(reply.size(), kVersionReply.size());
    EXPECT_EQ(reply.substr(reply.size() - kVersionReply.size()), kVersionReply);
}

TEST_F(ConsoleTest, AddedCommandsAreDispatchedListedAndReplaceBuiltins) {
    console->addCommand({"echo", "repeat the arguments", [](int fd, const std::string& args) {
                             const std::string reply = "[" + args + "]\n";
                             send(fd, reply.data(), reply.size(), MSG_NOSIGNAL);
                         }});
    console->addCommand({"version", "my own version", [](int fd, const std::string&) {
                             send(fd, "mine\n", 5, MSG_NOSIGNAL);
                         }});
    struct Case {
        std::string sent;
        std::string expected;
    } cases[] = {
        {"echo a b\n", "[a b]\n> "},
        {"echo\n", "[]\n> "},
        {"echo  a\t b\r\n", "[ a b]\n> "},
        // Past the first six bytes the line keeps its line feed, which trims
        // to an empty last word.
        {"echo a \n", "[a ]\n> "},
        {"ech a\n", std::string("Unknown command. Type 'help' for options\n") + '\0' + "> "},
        {"version\n", "mine\n> "},
    };
    ConsoleTestClient client;
    connect(client);
    for (const Case& c : cases) {
        ASSERT_TRUE(client.send(c.sent));
        EXPECT_EQ(client.readUntil(c.expected), c.expected) << c.sent;
    }
    ASSERT_TRUE(client.send("help\n"));
    const std::string help = client.readUntil("> ");
    EXPECT_NE(help.find("\techo\t\t\trepeat the arguments\n"), std::string::npos);
    EXPECT_NE(help.find("\tversion\t\t\tmy own version\n"), std::string::npos);
    EXPECT_EQ(help.find("print version string"), std::string::npos);
}

TEST(ConsoleDirectorTest, DirectorOwnsOneConsoleAndStopsItWhenDestroyed) {
    test::DirectorHooksGuard hooks;
    Console::installDirectorHooks();
    ConsoleTestClient client;
    {
        test::DirectorTestEnv env(false);
        Console* console = env.director()->getConsole();
        ASSERT_NE(console, nullptr);
        testing::internal::CaptureStdout();
        ASSERT_TRUE(console->listenOnTCP(0));
        testing::internal::GetCapturedStdout();
        ASSERT_TRUE(client.connectTo(console->getListeningPort()));
        ASSERT_EQ(client.readBytes(2), kPrompt);
        ASSERT_TRUE(client.send("debugmsg on\n"));
        ASSERT_EQ(client.readBytes(2), kPrompt);
        testing::internal::CaptureStdout();
        kiln::log("from the engine %d", 42);
        testing::internal::GetCapturedStdout();
        EXPECT_EQ(client.readUntil("from the engine 42\n"), "from the engine 42\n");
    }
    // The director's teardown stopped the server and closed its clients.
    EXPECT_TRUE(client.waitForClose());
}

} // namespace
} // namespace kiln
