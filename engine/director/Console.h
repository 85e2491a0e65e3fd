#pragma once

#include <sys/select.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "core/Ref.h"

namespace kiln {

class Scheduler;

// The debug console: a small line-based TCP server. Clients send one command
// per line and get plain-text replies; while "debugmsg" is on every log line
// is forwarded to all of them. The server runs on a thread of its own; work
// that touches the engine is posted to the main thread through the scheduler.
//
// The console listens on 127.0.0.1 unless the configuration key
// "kiln.console.address" (`ADDRESS_KEY`) names another IPv4 address (for
// instance "0.0.0.0" to accept other machines).
class Console : public Ref {
public:
    // Configuration key naming the address to listen on.
    static const char* const ADDRESS_KEY;
    static const char* const DEFAULT_ADDRESS;

    struct Command {
        std::string name;
        std::string help;
        std::function<void(int fd, const std::string& args)> callback;
    };

    // Posts main-thread work to `scheduler` (retained); null means the
    // scheduler of the director that exists at construction, if any.
    explicit Console(Scheduler* scheduler = nullptr);
    ~Console() override;

    // Makes every director create its console when it initialises and free it
    // when it is destroyed. Called once at start-up.
    static void installDirectorHooks();

    bool listenOnTCP(int port);
    bool listenOnFileDescriptor(int fd);
    // Ends the server loop and joins its thread; the console can listen again.
    void stop();
    void addCommand(const Command& command);
    // Writes `text` to one of this console's own client connections; false,
    // with nothing written, for any other descriptor.
    bool sendToClient(int fd, const std::string& text);
    // Hands work to the main thread through the scheduler the console keeps
    // (command callbacks run on the console's own thread).
    void runOnMainThread(std::function<void()> work) { post(std::move(work)); }
    // Queues a log line (newline included) for the clients while forwarding is
    // on and the server is serving (a stopped console has nobody to send to).
    // Any thread.
    void log(const char* line);

    bool isRunning() const { return _running.load(); }
    bool isForwardingLog() const { return _sendDebugStrings.load(); }
    // Port of the listening socket (useful after listening on port 0); -1 when
    // not listening.
    int getListeningPort() const;
    const std::string& getWritablePath() const { return _writablePath; }
    // Re-reads the director values that queries answer from; main thread.
    void refreshDirectorState();

    // Last identifier drawn for a simulated touch.
    long getTouchId() const;

    // Replies built from a format are cut to this many characters.
    static constexpr int kMaxReplyLength = 16385;

    // Director values that the server thread reports without touching the
    // director (which belongs to the main thread).
    struct DirectorState {
        bool displayStats = false;
        int projection = 1;
        float winWidth = 0, winHeight = 0;
        float contentScale = 1.0f;
        bool hasView = false;
        float designWidth = 0, designHeight = 0;
        int policy = 5;
        float visibleX = 0, visibleY = 0, visibleWidth = 0, visibleHeight = 0;
    };

    // State shared with work posted to the main thread, so that posted replies
    // and touches stay safe after the console or a client has gone.
    struct Shared;

private:
    using CommandMap = std::map<std::string, Command>;

    void loop();
    void acceptClient();
    bool parseCommand(int fd);
    void closeClient(int fd);
    void sendPendingLogLines();
    void registerBuiltinCommands();
    void post(std::function<void()> work);
    void requestRefresh();
    bool postReply(int fd, std::function<std::string()> makeReply);

    void commandConfig(int fd, const std::string& args);
    void commandDebugMsg(int fd, const std::string& args);
    void commandExit(int fd, const std::string& args);
    void commandFileUtils(int fd, const std::string& args);
    void commandFps(int fd, const std::string& args);
    void commandHelp(int fd, const std::string& args);
    void commandProjection(int fd, const std::string& args);
    void commandResolution(int fd, const std::string& args);
    void commandSceneGraph(int fd, const std::string& args);
    void commandTexture(int fd, const std::string& args);
    void commandDirector(int fd, const std::string& args);
    void commandTouch(int fd, const std::string& args);
    void commandVersion(int fd, const std::string& args);
    void commandUpload(int fd);

    int _listenfd = -1;
    int _maxfd = -1;
    std::vector<int> _clients;
    std::thread _thread;
    fd_set _read_set;
    std::atomic<bool> _running{false};
    std::atomic<bool> _endThread{false};
    std::atomic<bool> _active{false};  // starting or running
    std::string _writablePath;
    CommandMap _commands;
    mutable std::mutex _commandsMutex;
    std::atomic<bool> _sendDebugStrings{false};
    std::mutex _DebugStringsMutex;
    std::vector<std::string> _DebugStrings;
    std::vector<int> _closing;  // clients that asked to leave during this pass
    Scheduler* _scheduler = nullptr;
    std::shared_ptr<Shared> _shared;
};

} // namespace kiln
