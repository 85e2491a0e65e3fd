/*
 * Implements the console's built-in commands and the reader for "upload" lines. Commands run on
 * the console's own thread. Anything that touches the director, the view, the caches or FileUtils
 * goes to the main thread through `post` or `postReply`. Work that changes director values ends
 * with `shared->refresh()`, so the snapshot that fps, projection and resolution queries read from
 * stays current. Uploads are a per-client state machine: `uploadByte` collects a file name up to
 * the first space, `startUploadData` opens a temporary file, base64 groups are decoded into it,
 * and the newline hands it to `finishUpload`, which renames it into place. `failUpload` and
 * `checkStalledUploads` abandon an upload and remove its temporary file.
 */
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <chrono>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <utility>

#include "core/Base64.h"
#include "core/Configuration.h"
#include "core/EngineUtils.h"
#include "core/Scheduler.h"
#include "director/Console.h"
#include "director/ConsoleShared.h"
#include "director/Director.h"
#include "director/GLView.h"
#include "platform/FileUtils.h"
#include "renderer/TextureCache.h"
#include "scene/Node.h"
#include "scene/Scene.h"

namespace kiln {

using namespace console_detail;

namespace {

// Longest accepted upload name in bytes: with 511 bytes collected, any further name byte fails the
// upload.
constexpr size_t kMaxUploadNameLength = 511;
// An upload whose data stops coming for this long fails.
constexpr std::chrono::seconds kUploadStall(2);
const char* const kUploadPrompt = "> ";
const char* const kUploadInvalidName = "upload: invalid file name!\n";
const char* const kUploadCantCreate = "can't create file!\n";
const char* const kUploadWriteFailed = "upload: the file could not be written; nothing was saved\n";
const char* const kUploadStalled = "upload: the data stopped coming; nothing was saved\n";
// Caps the interpolated Move events of one swipe, so a swipe across 100000 units posts 4096 moves
// plus Begin and End.
constexpr int kMaxSwipeMoves = 4096;

const char* const kDirectorHelp =
    "available director directives:\n"
    "\tpause, pause all scheduled timers, the draw rate will be 4 FPS to reduce CPU consumption\n"
    "\tend, exit this app.\n"
    "\tresume, resume all scheduled timers\n"
    "\tstop, Stops the animation. Nothing will be drawn.\n"
    "\tstart, Restart the animation again, Call this function only if [director stop] was called "
    "earlier\n";

const char* const kTouchHelp =
    "available touch directives:\n"
    "\ttap x y: simulate touch tap at (x,y)\n"
    "\tswipe x1 y1 x2 y2: simulate touch swipe from (x1,y1) to (x2,y2).\n";


// A word that reads entirely as a floating-point number.
bool isNumber(const std::string& word) {
    // Leading whitespace is refused because strtod would skip it, so " 5" would otherwise pass.
    if (word.empty() || std::isspace(static_cast<unsigned char>(word[0]))) {
        return false;
    }
    char* end = nullptr;
    errno = 0;
    std::strtod(word.c_str(), &end);
    // True only if strtod consumed something and stopped at the terminator: "12.5" passes and
    // "12x" fails; forms strtod accepts such as "1e3" or "inf" also pass.
    return end != word.c_str() && *end == '\0';
}

// A word that reads entirely as a decimal integer within int range.
bool readInt(const std::string& word, int* value) {
    if (word.empty() || std::isspace(static_cast<unsigned char>(word[0]))) {
        return false;
    }
    char* end = nullptr;
    errno = 0;
    long v = std::strtol(word.c_str(), &end, 10);
    // ERANGE catches values beyond long; the explicit bounds catch values that fit a long but not
    // an int where long is 64 bits, such as "3000000000".
    if (end == word.c_str() || *end != '\0' || errno == ERANGE || v < INT32_MIN || v > INT32_MAX) {
        return false;
    }
    *value = static_cast<int>(v);
    return true;
}

// Null when there is no director or it has no view; callers then do nothing.
GLView* currentView() {
    Director* director = Director::peekInstance();
    return director ? director->getOpenGLView() : nullptr;
}

enum class TouchKind { Begin, Move, End };

// Feeds one finger's event to the view as arrays of length one; it is dropped when no view exists.
// Runs on the main thread, posted from commandTouch.
void simulateTouch(TouchKind kind, intptr_t id, float x, float y) {
    GLView* view = currentView();
    if (!view) {
        return;
    }
    intptr_t ids[1] = {id};
    float xs[1] = {x};
    float ys[1] = {y};
    switch (kind) {
    case TouchKind::Begin: view->handleTouchesBegin(1, ids, xs, ys); break;
    case TouchKind::Move: view->handleTouchesMove(1, ids, xs, ys); break;
    case TouchKind::End: view->handleTouchesEnd(1, ids, xs, ys); break;
    }
}

// Depth-first walk in which parents come before their children; each node is prefixed by `depth`
// dashes and adds one to `count`. For example, a scene with one child gives " scene" and then "-
// child", and a count of 2.
void appendNode(const Node* node, int depth, std::string* out, int* count) {
    *out += std::string(static_cast<size_t>(depth), '-');
    *out += format(" %s\n", node->getDescription().c_str());
    ++*count;
    for (const Node* child : node->getChildren()) {
        appendNode(child, depth + 1, out, count);
    }
}

bool isForbiddenNameByte(char c) {
    // Path separators and the characters that are not portable in file names;
    // control bytes (the zero byte included) are refused as well.
    static const char kForbidden[] = ":/\\?%*<>\"|\r\n\t";
    const unsigned char u = static_cast<unsigned char>(c);
    // Subtracting one keeps the string's terminating zero out of the searched set; the zero byte
    // is caught by the `u < 0x20` test instead.
    return u < 0x20 || u == 0x7f || std::memchr(kForbidden, c, sizeof(kForbidden) - 1) != nullptr;
}

} // namespace

// Wraps each table entry in a Command whose callback calls the member function on this console,
// then hands it to addCommand. The help listing follows the map's key order, not this table's
// order.
void Console::registerBuiltinCommands() {
    using Member = void (Console::*)(int, const std::string&);
    struct Builtin {
        const char* name;
        const char* help;
        Member member;
    };
    static const Builtin kBuiltins[] = {
        {"config", "Print the Configuration object", &Console::commandConfig},
        {"debugmsg", "Whether or not to forward the debug messages on the console. Args: [on | off]",
         &Console::commandDebugMsg},
        {"exit", "Close connection to the console", &Console::commandExit},
        {"fileutils", "Flush or print the FileUtils info. Args: [flush | ] ", &Console::commandFileUtils},
        {"fps", "Turn on / off the FPS. Args: [on | off] ", &Console::commandFps},
        {"help", "Print this message", &Console::commandHelp},
        {"projection", "Change or print the current projection. Args: [2d | 3d]", &Console::commandProjection},
        {"resolution", "Change or print the window resolution. Args: [width height resolution_policy | ]",
         &Console::commandResolution},
        {"scenegraph", "Print the scene graph", &Console::commandSceneGraph},
        {"texture", "Flush or print the TextureCache info. Args: [flush | ] ", &Console::commandTexture},
        {"director", "director commands, type -h or [director help] to list supported directives",
         &Console::commandDirector},
        {"touch", "simulate touch event via console, type -h or [touch help] to list supported directives",
         &Console::commandTouch},
        // The line reader hands "upload " lines to the upload reader before the
        // table is consulted; this entry exists for "help".
        {"upload", "upload file. Args: [filename base64_encoded_data]", nullptr},
        {"version", "print version string ", &Console::commandVersion},
    };
    for (const Builtin& builtin : kBuiltins) {
        Command command;
        command.name = builtin.name;
        command.help = builtin.help;
        if (builtin.member) {
            Member member = builtin.member;
            command.callback = [this, member](int fd, const std::string& args) { (this->*member)(fd, args); };
        } else {
            // Only reached if an "upload" line gets past the upload reader to the command table;
            // it answers as for bad arguments.
            command.callback = [](int fd, const std::string&) {
                sendWithZero(fd, "upload: invalid args! Type 'help' for options\n");
            };
        }
        addCommand(command);
    }
}

void Console::commandConfig(int fd, const std::string&) {
    // The text is built on the main thread; the reply is empty when no Configuration instance
    // exists.
    postReply(fd, []() {
        Configuration* conf = Configuration::getInstance();
        return conf ? conf->getInfo() : std::string();
    });
}

// Only an exact "on" or "off" changes the flag; anything else, the empty string included, just
// reports it. The flag is atomic because log() reads it from any thread.
void Console::commandDebugMsg(int fd, const std::string& args) {
    if (args == "on" || args == "off") {
        _sendDebugStrings = (args == "on");
    } else {
        sendFormatted(fd, "Debug message is: %s\n", _sendDebugStrings.load() ? "on" : "off");
    }
}

void Console::commandExit(int fd, const std::string&) {
    // The loop drops the client once this line is done, so nothing else
    // (not even the prompt) goes to it.
    _closing.push_back(fd);
}

// With no argument, the listing is built on the main thread. "flush" posts the purge with no
// reply, and any other argument is answered at once from this thread.
void Console::commandFileUtils(int fd, const std::string& args) {
    if (args.empty()) {
        postReply(fd, []() {
            std::string out;
            FileUtils* fileUtils = FileUtils::getInstance();
            if (!fileUtils) {
                return out;
            }
            out += "\nSearch Paths:\n";
            for (const std::string& path : fileUtils->getSearchPaths()) {
                out += format("%s\n", path.c_str());
            }
            out += "\nResolution Order:\n";
            for (const std::string& order : fileUtils->getSearchResolutionsOrder()) {
                out += format("%s\n", order.c_str());
            }
            out += "\nWriteble Path:\n";
            out += format("%s\n", fileUtils->getWritablePath().c_str());
            out += "\nFull Path Cache:\n";
            for (const auto& entry : fileUtils->getFullPathCache()) {
                out += format("%s -> %s\n", entry.first.c_str(), entry.second.c_str());
            }
            return out;
        });
    } else if (args == "flush") {
        post([]() {
            if (FileUtils* fileUtils = FileUtils::getInstance()) {
                fileUtils->purgeCachedEntries();
            }
        });
    } else {
        sendFormatted(fd, "Unsupported argument: '%s'. Supported arguments: 'flush' or nothing", args.c_str());
    }
}

void Console::commandFps(int fd, const std::string& args) {
    if (args == "on" || args == "off") {
        const bool on = (args == "on");
        std::shared_ptr<Shared> shared = _shared;
        // The change is applied on the main thread, while a query reads the snapshot. So "fps on"
        // followed at once by "fps" can still report off until this work has run.
        post([shared, on]() {
            if (Director* director = Director::peekInstance()) {
                director->setDisplayStats(on);
            }
            // Refreshing after the change lets later snapshot queries see the new value.
            shared->refresh();
        });
    } else {
        sendFormatted(fd, "FPS is: %s\n", _shared->snapshot().displayStats ? "on" : "off");
    }
}

// The header goes out with sendWithZero and the list with sendText. The list is built under
// _commandsMutex, and the lock is released before anything is sent.
void Console::commandHelp(int fd, const std::string&) {
    sendWithZero(fd, "\nAvailable commands:\n");
    std::string out;
    {
        std::lock_guard<std::mutex> lock(_commandsMutex);
        for (const auto& entry : _commands) {
            const Command& command = entry.second;
            out += '\t';
            out += command.name;
            // Aligns the help column on 8-column tabs: names under 8 characters get 3 tabs, 8 to
            // 15 get 2, and 16 to 23 get 1. For example, "scenegraph" (10 characters) gets 2 tabs.
            int tabs = 3 - static_cast<int>(command.name.size() / 8);
            if (tabs > 0) {
                out.append(static_cast<size_t>(tabs), '\t');
            }
            out += command.help;
            out += '\n';
        }
    }
    sendText(fd, out);
}

void Console::commandProjection(int fd, const std::string& args) {
    if (args.empty()) {
        const char* name = "unknown";
        // Snapshot values 0, 1 and 2 have names; any other value prints "unknown".
        switch (_shared->snapshot().projection) {
        case 0: name = "2d"; break;
        case 1: name = "3d"; break;
        case 2: name = "custom"; break;
        default: break;
        }
        sendFormatted(fd, "Current projection: %s\n", name);
    } else if (args == "2d" || args == "3d") {
        // Only 2d and 3d can be set; "custom" can only be reported.
        const Director::Projection projection = args == "2d" ? Director::Projection::_2D : Director::Projection::_3D;
        std::shared_ptr<Shared> shared = _shared;
        post([shared, projection]() {
            if (Director* director = Director::peekInstance()) {
                director->setProjection(projection);
            }
            shared->refresh();
        });
    } else {
        sendFormatted(fd, "Unsupported argument: '%s'. Supported arguments: '2d' or '3d'\n", args.c_str());
    }
}

void Console::commandResolution(int fd, const std::string& args) {
    if (args.empty()) {
        // One copy of the snapshot keeps every printed field from the same refresh. Pixels are
        // points times contentScale: 480 x 320 at scale 2 prints 960 x 640. All values are
        // truncated to int.
        const DirectorState s = _shared->snapshot();
        sendFormatted(fd,
                      "Window Size:\n\t%d x %d (points)\n\t%d x %d (pixels)\n\t%d x %d (design resolution)\n"
                      "Resolution Policy: %d\nVisible Rect:\n\torigin: %d x %d\n\tsize: %d x %d\n",
                      static_cast<int>(s.winWidth), static_cast<int>(s.winHeight),
                      static_cast<int>(s.winWidth * s.contentScale), static_cast<int>(s.winHeight * s.contentScale),
                      static_cast<int>(s.designWidth), static_cast<int>(s.designHeight), s.policy,
                      static_cast<int>(s.visibleX), static_cast<int>(s.visibleY),
                      static_cast<int>(s.visibleWidth), static_cast<int>(s.visibleHeight));
        return;
    }
    // Only three whole integers, a positive size and a known policy reach the view.
    const std::vector<std::string> words = split(args);
    int width = 0, height = 0, policy = -1;
    // "1024 768 2" passes. "1024 768" fails on the word count, "1024.5 768 2" fails readInt, and
    // the policy must be below ResolutionPolicy::UNKNOWN's value.
    if (words.size() != 3 || !readInt(words[0], &width) || !readInt(words[1], &height) ||
        !readInt(words[2], &policy) || width <= 0 || height <= 0 || policy < 0 ||
        policy >= static_cast<int>(ResolutionPolicy::UNKNOWN)) {
        sendFormatted(fd,
                      "Unsupported argument: '%s'. Supported arguments: 'width height resolution_policy' or "
                      "nothing\n",
                      args.c_str());
        return;
    }
    std::shared_ptr<Shared> shared = _shared;
    post([shared, width, height, policy]() {
        // The view is looked up again on the main thread rather than captured, since it may have
        // gone by the time the work runs.
        if (GLView* view = currentView()) {
            view->setDesignResolutionSize(static_cast<float>(width), static_cast<float>(height),
                                          static_cast<ResolutionPolicy>(policy));
        }
        shared->refresh();
    });
}

void Console::commandSceneGraph(int fd, const std::string&) {
    // The tree is walked on the main thread; with no running scene the reply is just the blank
    // line and "Total Nodes: 0".
    postReply(fd, []() {
        std::string out = "\n";
        int count = 0;
        Director* director = Director::peekInstance();
        if (Scene* scene = director ? director->getRunningScene() : nullptr) {
            appendNode(scene, 0, &out, &count);
        }
        out += format("Total Nodes: %d\n", count);
        return out;
    });
}

void Console::commandTexture(int fd, const std::string& args) {
    if (args.empty()) {
        // Same split as fileutils: the info is gathered on the main thread, "flush" is posted with
        // no reply, and other arguments are answered at once.
        postReply(fd, []() {
            Director* director = Director::peekInstance();
            TextureCache* cache = director ? director->getTextureCache() : nullptr;
            return cache ? cache->getCachedTextureInfo() : std::string();
        });
    } else if (args == "flush") {
        post([]() {
            Director* director = Director::peekInstance();
            if (TextureCache* cache = director ? director->getTextureCache() : nullptr) {
                cache->removeAllTextures();
            }
        });
    } else {
        sendFormatted(fd, "Unsupported argument: '%s'. Supported arguments: 'flush' or nothing", args.c_str());
    }
}

void Console::commandDirector(int fd, const std::string& args) {
    if (args == "help" || args == "-h") {
        sendText(fd, kDirectorHelp);
        return;
    }
    // Captureless lambdas convert to this plain function pointer, so the chosen action can be
    // copied into the posted work. Unknown directives, the empty one included, leave it null, and
    // nothing is posted or replied.
    void (*action)(Director*) = nullptr;
    if (args == "pause") {
        action = [](Director* d) { d->pause(); };
    } else if (args == "resume") {
        action = [](Director* d) { d->resume(); };
    } else if (args == "stop") {
        action = [](Director* d) { d->stopAnimation(); };
    } else if (args == "start") {
        action = [](Director* d) { d->startAnimation(); };
    } else if (args == "end") {
        action = [](Director* d) { d->end(); };
    }
    if (action) {
        std::shared_ptr<Shared> shared = _shared;
        post([shared, action]() {
            if (Director* director = Director::peekInstance()) {
                action(director);
            }
            // The refresh runs even when no director exists, so the snapshot still reflects the
            // current state.
            shared->refresh();
        });
    }
}

void Console::commandTouch(int fd, const std::string& args) {
    const std::vector<std::string> words = split(args);
    // Empty arguments and unknown directives are ignored silently; only a wrong word count or a
    // non-numeric coordinate gets an error reply.
    if (words.empty()) {
        return;
    }
    const std::string& directive = words[0];
    if (directive == "help" || directive == "-h") {
        sendText(fd, kTouchHelp);
        return;
    }
    const bool tap = directive == "tap";
    const bool swipe = directive == "swipe";
    if (!tap && !swipe) {
        return;
    }
    // A tap needs the directive plus x and y; a swipe needs the directive plus x1, y1, x2 and y2.
    const size_t expected = tap ? 3 : 5;
    bool valid = words.size() == expected;
    for (size_t i = 1; valid && i < words.size(); ++i) {
        valid = isNumber(words[i]);
    }
    if (!valid) {
        sendText(fd, "touch: invalid arguments.\n");
        return;
    }

    srand(static_cast<unsigned>(time(nullptr)));
    // Draws the identifier that getTouchId returns. Each posted event reads shared->touchId when
    // it runs on the main thread, not when it is posted.
    _shared->touchId = rand();
    std::shared_ptr<Shared> shared = _shared;
    // Each event is posted on its own, so the main thread receives Begin, then every Move, then
    // End, in that order.
    auto postTouch = [this, shared](TouchKind kind, float x, float y) {
        post([shared, kind, x, y]() { simulateTouch(kind, shared->touchId.load(), x, y); });
    };

    const float x1 = static_cast<float>(utils::atof(words[1].c_str()));
    const float y1 = static_cast<float>(utils::atof(words[2].c_str()));
    if (tap) {
        postTouch(TouchKind::Begin, x1, y1);
        postTouch(TouchKind::End, x1, y1);
        return;
    }

    const float x2 = static_cast<float>(utils::atof(words[3].c_str()));
    const float y2 = static_cast<float>(utils::atof(words[4].c_str()));
    postTouch(TouchKind::Begin, x1, y1);
    // A swipe steps one unit per move along the axis with the larger distance, while more than one
    // unit remains and within the cap. For example, (0,0) to (10,0) posts moves at x = 1 through
    // 9, and the End at 10 is posted after the loop. When both distances are 1 or less, no moves
    // are posted.
    float dx = std::fabs(x1 - x2);
    float dy = std::fabs(y1 - y2);
    float x = x1;
    float y = y1;
    // At most kMaxSwipeMoves moves: past 2^24 a float no longer counts down
    // by one, and a long swipe never ended.
    int moves = 0;
    if (dx > dy) {
        while (dx > 1 && moves++ < kMaxSwipeMoves) {
            if (x1 < x2) x += 1;
            if (x1 > x2) x -= 1;
            if (y1 < y2) y += dy / dx;
            if (y1 > y2) y -= dy / dx;
            postTouch(TouchKind::Move, x, y);
            dx -= 1;
        }
    } else {
        while (dy > 1 && moves++ < kMaxSwipeMoves) {
            if (x1 < x2) x += dx / dy;
            if (x1 > x2) x -= dx / dy;
            if (y1 < y2) y += 1;
            if (y1 > y2) y -= 1;
            postTouch(TouchKind::Move, x, y);
            dy -= 1;
        }
    }
    // The End always lands exactly on the target, whatever point the stepping reached.
    postTouch(TouchKind::End, x2, y2);
}

// Answered at once from the console thread, with no main-thread work.
void Console::commandVersion(int fd, const std::string&) { sendFormatted(fd, "%s\n", kilnVersion()); }

// --- uploads: "upload NAME BASE64" up to the line's end ---

void Console::uploadByte(int fd, ClientState& client, char c) {
    // Called once per input byte of an upload line; the client's mode decides whether the byte
    // extends the name or is base64 data.
    if (client.mode == ClientState::Mode::UploadName) {
        if (c == ' ') {
            startUploadData(fd, client);
            return;
        }
        if (c == '\n') {
            // No data part: the line ended within the name.
            sendWithZero(fd, kUploadInvalidName);
            sendText(fd, kUploadPrompt);
            client.mode = ClientState::Mode::Line;
            return;
        }
        // A forbidden byte, or a name already at the length limit, fails the upload; the rest of
        // the line is then discarded.
        if (isForbiddenNameByte(c) || client.uploadName.size() >= kMaxUploadNameLength) {
            failUpload(fd, client, kUploadInvalidName);
            return;
        }
        client.uploadName += c;
        return;
    }
    if (c == '\n') {
        finishUpload(fd, client);
        return;
    }
    // Data bytes fill a four-byte group. Each full group is decoded and written at once, so no
    // more than three undecoded bytes are ever held.
    client.group[client.groupLength++] = static_cast<unsigned char>(c);
    if (client.groupLength < 4) {
        return;
    }
    client.groupLength = 0;
    unsigned char* decoded = nullptr;
    const int length = base64Decode(client.group, 4, &decoded);
    bool written = true;
    if (decoded) {
        ssize_t done = 0;
        // Loops over short writes and retries on EINTR. A zero or failed write ends the upload
        // through failUpload, which deletes the temporary file.
        while (done < length) {
            ssize_t n = write(client.uploadFile, decoded + done, static_cast<size_t>(length - done));
            if (n < 0 && errno == EINTR) {
                continue;
            }
            if (n <= 0) {
                written = false;
                break;
            }
            done += n;
        }
        free(decoded);
    }
    if (!written) {
        failUpload(fd, client, kUploadWriteFailed);
    }
}

void Console::startUploadData(int fd, ClientState& client) {
    const std::string& name = client.uploadName;
    // Without separators the name cannot leave the folder; "." and ".." would
    // still name the folder itself or its parent.
    if (name.empty() || name.find("..") != std::string::npos || name == "." || _writablePath.empty()) {
        failUpload(fd, client, kUploadInvalidName);
        return;
    }
    // Only a plain file (or no file) is replaced: not a folder, not a link.
    struct stat info {};
    if (lstat((_writablePath + name).c_str(), &info) == 0 && !S_ISREG(info.st_mode)) {
        failUpload(fd, client, kUploadCantCreate);
        return;
    }
    // Data goes to a uniquely named file in the writable folder, and the target is only replaced
    // by the rename in finishUpload. A failed upload therefore leaves any earlier file of that
    // name untouched. mkostemp fills in the X characters and creates the file exclusively;
    // O_CLOEXEC keeps the descriptor out of child processes.
    std::string temp = _writablePath + ".upload-XXXXXX";
    const int file = mkostemp(&temp[0], O_CLOEXEC);
    if (file < 0) {
        failUpload(fd, client, kUploadCantCreate);
        return;
    }
    client.uploadTemp = temp;
    client.uploadFile = file;
    client.groupLength = 0;
    client.mode = ClientState::Mode::UploadData;
}

void Console::finishUpload(int fd, ClientState& client) {
    // A group cut short by the line's end is dropped.
    const bool closed = close(client.uploadFile) == 0;
    client.uploadFile = -1;
    const std::string path = _writablePath + client.uploadName;
    // A failed close counts as a failure as well. On failure the temporary file is removed and an
    // error is sent; on success only the prompt follows.
    if (!closed || rename(client.uploadTemp.c_str(), path.c_str()) != 0) {
        unlink(client.uploadTemp.c_str());
        sendWithZero(fd, kUploadWriteFailed);
    }
    client.uploadTemp.clear();
    client.mode = ClientState::Mode::Line;
    sendText(fd, kUploadPrompt);
}

void Console::failUpload(int fd, ClientState& client, const char* reply) {
    // Can be called at any stage: the file is closed and unlinked only if startUploadData opened
    // one, so a failure during the name just clears state and replies.
    if (client.uploadFile >= 0) {
        close(client.uploadFile);
        unlink(client.uploadTemp.c_str());
        client.uploadFile = -1;
    }
    client.uploadTemp.clear();
    client.groupLength = 0;
    sendWithZero(fd, reply);
    // The rest of the line is the upload's data, never commands.
    client.mode = ClientState::Mode::DiscardQuiet;
}

// Fails every client still in the name or data stage whose lastInput is more than two seconds old.
// For example, a client whose last byte came 3 s before this check is failed with kUploadStalled.
void Console::checkStalledUploads() {
    const auto now = std::chrono::steady_clock::now();
    for (const auto& entry : _clients) {
        ClientState& client = *entry.second;
        const bool uploading =
            client.mode == ClientState::Mode::UploadName || client.mode == ClientState::Mode::UploadData;
        if (uploading && now - client.lastInput > kUploadStall) {
            failUpload(entry.first, client, kUploadStalled);
        }
    }
}

} // namespace kiln
