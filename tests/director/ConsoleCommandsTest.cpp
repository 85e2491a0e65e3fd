/*
 * Exercises the console's built-in commands against a live director. The fixture makes a temporary
 * writable folder, sets a 960x640 exact-fit design resolution, starts a Console on an OS-chosen
 * TCP port and connects one client. Each test sends a line, reads the reply by exact byte count,
 * and then steps the scheduler so that work handed to the main thread runs. Queries that the
 * server thread can answer reply at once. Commands that change engine state reply with only the
 * prompt and take effect at the next update. Replies are compared byte for byte, including the NUL
 * some messages end with.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/Configuration.h"
#include "core/EventListenerTouchOneByOne.h"
#include "core/Scheduler.h"
#include "core/StringUtils.h"
#include "core/Touch.h"
#include "director/Console.h"
#include "director/Director.h"
#include "director/GLView.h"
#include "director/GLViewImpl.h"
#include "platform/FileUtils.h"
#include "platform/Image.h"
#include "renderer/TextureCache.h"
#include "scene/EventDispatcher.h"
#include "scene/Node.h"
#include "scene/Scene.h"
#include "support/ConsoleTestClient.h"
#include "support/DirectorTestEnv.h"

namespace kiln {
namespace {

using test::ConsoleTestClient;

const std::string kPrompt = "> ";
// Built by concatenation so that the NUL the console sends after the message stays in the string;
// a single literal would end the std::string at the NUL.
const std::string kUnknown = std::string("Unknown command. Type 'help' for options\n") + '\0' + "> ";
// Carries no prompt; the upload cases append kPrompt themselves where one follows.
const std::string kBadName = std::string("upload: invalid file name!\n") + '\0';
const std::string kCantCreate = std::string("can't create file!\n") + '\0';
const std::string kVersionReply = "quick-kiln 3.3\n> ";
// Has no prompt because a stalled upload sends its prompt only once the rest of the line has
// arrived.
const std::string kStalled = std::string("upload: the data stopped coming; nothing was saved\n") + '\0';

// Reads the whole file as bytes; a missing or unreadable file yields an empty string, which the
// upload checks compare against.
std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

bool exists(const std::string& path) {
    struct stat st;
    // lstat does not follow links, so a symlink counts as existing even when its target does not.
    return lstat(path.c_str(), &st) == 0;
}

// A director with a GL view, a console serving on an ephemeral port and one
// connected client. Main-thread work is run by stepping the scheduler.
class ConsoleCommandsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp rewrites the XXXXXX in place, so the pattern must be a writable array rather
        // than a literal.
        char pattern[] = "/tmp/kiln-console-cmd-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        root = pattern;
        // The trailing slash lets tests append file names directly, e.g. writable + "a.txt".
        writable = root + "/writable/";
        ASSERT_EQ(mkdir(writable.c_str(), 0755), 0);
        FileUtils::getInstance()->setWritablePath(writable.c_str());
        // This 960-wide baseline is what the refused-resolution test expects to still find after a
        // step.
        env.glView()->setDesignResolutionSize(960, 640, ResolutionPolicy::EXACT_FIT);

        console = new Console();
        // listenOnTCP prints a listening line to stdout; capturing and discarding it keeps test
        // output quiet. Port 0 lets the OS pick a free port, read back through getListeningPort.
        testing::internal::CaptureStdout();
        ASSERT_TRUE(console->listenOnTCP(0));
        testing::internal::GetCapturedStdout();
        connect(client);
    }
    void TearDown() override {
        // Released before the writable path is cleared and the folder removed.
        console->release();
        FileUtils::getInstance()->setWritablePath("");
        // The path comes from mkdtemp, so wrapping it in single quotes is enough for the shell.
        std::system(("rm -rf '" + root + "'").c_str());
    }

    void connect(ConsoleTestClient& c) {
        ASSERT_TRUE(c.connectTo(console->getListeningPort()));
        // The greeting is exactly the two prompt bytes, consumed here so later reads start at a
        // reply.
        ASSERT_EQ(c.readBytes(2), kPrompt);
    }
    // Sends a line and returns the immediate reply up to and including its prompt.
    std::string command(const std::string& line, size_t expectedSize) {
        // expectedSize must be the reply's exact length; a smaller count leaves bytes that the
        // next read then returns ahead of its own reply.
        EXPECT_TRUE(client.send(line + "\n"));
        return client.readBytes(expectedSize);
    }
    // Advances only the scheduler by one 60 Hz tick; tests that need whole director frames use
    // env.step instead.
    void step() { director->getScheduler()->update(1.0f / 60); }

    test::DirectorTestEnv env;
    // Members initialize in declaration order, so env is built before director reads from it.
    Director* director = env.director();
    std::string root;
    std::string writable;
    Console* console = nullptr;
    ConsoleTestClient client;
};

// Names of eight or more characters (debugmsg, fileutils) get two tabs and shorter ones (fps,
// version) three, so descriptions line up; entries come in name order after a NUL-terminated
// header.
TEST_F(ConsoleCommandsTest, HelpListsTheCommandsInNameOrderWithAlignedTabs) {
    const std::string expected = std::string("\nAvailable commands:\n") + '\0' +
        "\tconfig\t\t\tPrint the Configuration object\n"
        "\tdebugmsg\t\tWhether or not to forward the debug messages on the console. Args: [on | off]\n"
        "\tdirector\t\tdirector commands, type -h or [director help] to list supported directives\n"
        "\texit\t\t\tClose connection to the console\n"
        "\tfileutils\t\tFlush or print the FileUtils info. Args: [flush | ] \n"
        "\tfps\t\t\tTurn on / off the FPS. Args: [on | off] \n"
        "\thelp\t\t\tPrint this message\n"
        "\tprojection\t\tChange or print the current projection. Args: [2d | 3d]\n"
        "\tresolution\t\tChange or print the window resolution. Args: [width height resolution_policy | ]\n"
        "\tscenegraph\t\tPrint the scene graph\n"
        "\ttexture\t\t\tFlush or print the TextureCache info. Args: [flush | ] \n"
        "\ttouch\t\t\tsimulate touch event via console, type -h or [touch help] to list supported directives\n"
        "\tupload\t\t\tupload file. Args: [filename base64_encoded_data]\n"
        "\tversion\t\t\tprint version string \n"
        "> ";
    EXPECT_EQ(command("help", expected.size()), expected);
}

TEST_F(ConsoleCommandsTest, ServerThreadRepliesAndRefusals) {
    const std::string directorHelp =
        "available director directives:\n"
        "\tpause, pause all scheduled timers, the draw rate will be 4 FPS to reduce CPU consumption\n"
        "\tend, exit this app.\n"
        "\tresume, resume all scheduled timers\n"
        "\tstop, Stops the animation. Nothing will be drawn.\n"
        "\tstart, Restart the animation again, Call this function only if [director stop] was called earlier\n";
    const std::string touchHelp =
        "available touch directives:\n"
        "\ttap x y: simulate touch tap at (x,y)\n"
        "\tswipe x1 y1 x2 y2: simulate touch swipe from (x1,y1) to (x2,y2).\n";
    // Locks the lengths of the help texts, since the reads below use those sizes as byte counts.
    ASSERT_EQ(directorHelp.size(), 329u);
    ASSERT_EQ(touchHelp.size(), 132u);
    const std::string badTouch = "touch: invalid arguments.\n";

    // Each reply here excludes the prompt, so the read size is the reply length plus two.
    struct Case {
        std::string line;
        std::string reply;  // before the prompt
    } cases[] = {
        {"version", "quick-kiln 3.3\n"},
        {"version ignored words", "quick-kiln 3.3\n"},
        {"debugmsg", "Debug message is: off\n"},
        {"debugmsg maybe", "Debug message is: off\n"},
        {"fps", "FPS is: off\n"},
        {"fps maybe", "FPS is: off\n"},
        {"projection", "Current projection: 3d\n"},
        {"projection 4d", "Unsupported argument: '4d'. Supported arguments: '2d' or '3d'\n"},
        {"fileutils list", "Unsupported argument: 'list'. Supported arguments: 'flush' or nothing"},
        {"texture list", "Unsupported argument: 'list'. Supported arguments: 'flush' or nothing"},
        {"director help", directorHelp},
        {"director -h", directorHelp},
        {"director bogus", ""},
        {"touch help", touchHelp},
        {"touch -h", touchHelp},
        {"touch", ""},
        {"touch poke 1 2", ""},
        {"touch tap 10", badTouch},
        {"touch tap 10 abc", badTouch},
        {"touch tap 10 20 30", badTouch},
        {"touch tap 10 2x", badTouch},
        {"touch swipe 1 2 3", badTouch},
        {"resolution 480 320", "Unsupported argument: '480 320'. Supported arguments: 'width height "
                               "resolution_policy' or nothing\n"},
        {"resolution 480 abc 0", "Unsupported argument: '480 abc 0'. Supported arguments: 'width height "
                                 "resolution_policy' or nothing\n"},
        {"resolution 480 320 9", "Unsupported argument: '480 320 9'. Supported arguments: 'width height "
                                 "resolution_policy' or nothing\n"},
    };
    // Unknown arguments to debugmsg and fps fall back to printing the state; director and touch
    // with an unknown or missing directive send nothing before the prompt.
    for (const Case& c : cases) {
        EXPECT_EQ(command(c.line, c.reply.size() + 2), c.reply + kPrompt) << c.line;
    }
    // Refused resolutions never reached the view.
    step();
    // The width is still the 960 set in SetUp after a step, so none of the refused resolution
    // lines were queued for the main thread.
    EXPECT_EQ(env.glView()->getDesignResolutionSize().width, 960);
}

TEST_F(ConsoleCommandsTest, EngineChangesRunOnTheMainThreadAtTheNextUpdate) {
    struct Case {
        std::string line;
        // Predicate that is true once the command's effect is in place.
        std::function<bool()> applied;
        std::string query;       // answered from the server afterwards
        std::string queryReply;
    } cases[] = {
        {"fps on", [&] { return director->isDisplayStats(); }, "fps", "FPS is: on\n"},
        {"fps off", [&] { return !director->isDisplayStats(); }, "fps", "FPS is: off\n"},
        {"projection 2d", [&] { return director->getProjection() == Director::Projection::_2D; }, "projection",
         "Current projection: 2d\n"},
        {"projection 3d", [&] { return director->getProjection() == Director::Projection::_3D; }, "projection",
         "Current projection: 3d\n"},
        {"director pause", [&] { return director->isPaused(); }, "", ""},
        {"director resume", [&] { return !director->isPaused(); }, "", ""},
        {"resolution 480 320 0",
         [&] {
             // Policy argument 0 is expected to select EXACT_FIT, the same policy SetUp used.
             return env.glView()->getDesignResolutionSize().equals(Size(480, 320)) &&
                    env.glView()->getResolutionPolicy() == ResolutionPolicy::EXACT_FIT;
         },
         "", ""},
    };
    for (Case& c : cases) {
        // Reaching the wanted state only through the step proves it ran there.
        const bool before = c.applied();
        // Only the prompt comes back, so the change was not made on the server thread. Each
        // predicate is false beforehand in this order, e.g. fps off follows fps on, so the check
        // below is meaningful.
        EXPECT_EQ(command(c.line, 2), kPrompt) << c.line;
        EXPECT_EQ(c.applied(), before) << c.line;
        step();
        EXPECT_TRUE(c.applied()) << c.line;
        // Cases with an empty query have no server-side report to check.
        if (!c.query.empty()) {
            EXPECT_EQ(command(c.query, c.queryReply.size() + 2), c.queryReply + kPrompt) << c.line;
        }
    }

    const Size win = director->getWinSize();
    // Pixel sizes are points times this factor, truncated by the int casts, e.g. a factor of 2
    // turns 480 points into 960 pixels.
    const float scale = director->getContentScaleFactor();
    const Rect visible = env.glView()->getVisibleRect();
    const std::string report = StringUtils::format(
        "Window Size:\n\t%d x %d (points)\n\t%d x %d (pixels)\n\t480 x 320 (design resolution)\n"
        "Resolution Policy: 0\nVisible Rect:\n\torigin: %d x %d\n\tsize: %d x %d\n",
        int(win.width), int(win.height), int(win.width * scale), int(win.height * scale), int(visible.origin.x),
        int(visible.origin.y), int(visible.size.width), int(visible.size.height));
    // Policy 0 and the 480 x 320 design size reflect the last case above, read back without a
    // step.
    EXPECT_EQ(command("resolution", report.size() + 2), report + kPrompt);
}

// A paused director skips the scheduler's update, where console work once
// ran only: "director resume" (and "end") then never came. Whole frames of
// the director here, not bare scheduler updates.
TEST_F(ConsoleCommandsTest, ConsoleWorkIsCarriedOutWhileTheDirectorIsPaused) {
    // A running scene makes env.step run real director frames, where the pause actually skips
    // work.
    director->runWithScene(Scene::create());
    env.step();
    EXPECT_EQ(command("director pause", 2), kPrompt);
    env.step();
    ASSERT_TRUE(director->isPaused());
    EXPECT_EQ(command("director resume", 2), kPrompt);
    env.step();
    EXPECT_FALSE(director->isPaused());
    EXPECT_EQ(command("director pause", 2), kPrompt);
    env.step();
    ASSERT_TRUE(director->isPaused());
    // Applied while still paused, which shows queued console work runs even though the scheduler
    // update is skipped.
    EXPECT_EQ(command("fps on", 2), kPrompt);
    env.step();
    EXPECT_TRUE(director->isDisplayStats());
    // Leaves the director unpaused after the test.
    director->resume();
}

TEST_F(ConsoleCommandsTest, ReportsArriveAfterThePromptFromTheMainThread) {
    Scene* scene = Scene::create();
    Node* a = Node::create();
    a->setTag(1);
    Node* b = Node::create();
    b->setTag(2);
    Node* c = Node::create();
    c->setTag(3);
    a->addChild(b);
    scene->addChild(a);
    scene->addChild(c);

    // With no running scene nothing is walked.
    EXPECT_EQ(command("scenegraph", 2), kPrompt);
    step();
    EXPECT_EQ(client.readUntil("> "), "\nTotal Nodes: 0\n> ");

    director->runWithScene(scene);
    env.step();
    ASSERT_EQ(director->getRunningScene(), scene);
    // The scene's own children (its default camera) come first, then ours.
    std::string graph = "\n " + scene->getDescription() + "\n";
    const auto& children = scene->getChildren();
    // Three children: the scene's default camera, then a, then c.
    ASSERT_EQ(children.size(), 3u);
    ASSERT_EQ(children.at(1), a);
    graph += "- " + children.at(0)->getDescription() + "\n";
    graph += "- " + a->getDescription() + "\n-- " + b->getDescription() + "\n- " + c->getDescription() + "\n";
    // Five nodes: the scene, its camera, a, b and c.
    graph += "Total Nodes: 5\n> ";
    EXPECT_EQ(command("scenegraph", 2), kPrompt);
    step();
    EXPECT_EQ(client.readBytes(graph.size()), graph);

    const std::string config = Configuration::getInstance()->getInfo() + kPrompt;
    EXPECT_EQ(command("config", 2), kPrompt);
    step();
    EXPECT_EQ(client.readBytes(config.size()), config);

    const std::string textures = director->getTextureCache()->getCachedTextureInfo() + kPrompt;
    EXPECT_EQ(command("texture", 2), kPrompt);
    step();
    EXPECT_EQ(client.readBytes(textures.size()), textures);

    EXPECT_EQ(command("fileutils", 2), kPrompt);
    step();
    // Reads only up to the cache section, because the cache content varies; the earlier sections
    // must come in this order.
    const std::string files = client.readUntil("\nFull Path Cache:\n");
    const size_t search = files.find("\nSearch Paths:\n");
    const size_t order = files.find("\nResolution Order:\n");
    const size_t path = files.find("\nWriteble Path:\n" + writable + "\n");
    EXPECT_EQ(search, 0u);
    EXPECT_TRUE(search < order && order < path && path != std::string::npos) << files;
    // The remainder is read until the prompt, which must end it.
    const std::string rest = client.readUntil("> ");
    ASSERT_GE(rest.size(), 2u);
    EXPECT_EQ(rest.substr(rest.size() - 2), kPrompt);
}

TEST_F(ConsoleCommandsTest, FlushCommandsEmptyTheCachesAtTheNextUpdate) {
    Image* image = new Image();
    // 2x2 pixels at four bytes each makes the 16 bytes given with 8 bits per component.
    const unsigned char pixels[16] = {255, 0, 0, 255, 255, 0, 0, 255, 255, 0, 0, 255, 255, 0, 0, 255};
    ASSERT_TRUE(image->initWithRawData(pixels, sizeof(pixels), 2, 2, 8));
    TextureCache* cache = director->getTextureCache();
    ASSERT_NE(cache->addImage(image, "red"), nullptr);
    // The cache still counts the texture after this release, as the next check shows.
    image->release();
    ASSERT_EQ(cache->getTextureCount(), 1u);

    EXPECT_EQ(command("texture flush", 2), kPrompt);
    // The flush is only queued; the count drops after the step.
    EXPECT_EQ(cache->getTextureCount(), 1u);
    EXPECT_EQ(command("fileutils flush", 2), kPrompt);
    step();
    EXPECT_EQ(cache->getTextureCount(), 0u);
    // Nothing but the prompts was sent for the flushes.
    EXPECT_EQ(command("version", kVersionReply.size()), kVersionReply);
}

// One delivered touch event: its phase, touch id and location in view coordinates.
struct TouchRecord {
    std::string phase;
    int id;
    float x;
    float y;
};

TEST_F(ConsoleCommandsTest, SimulatedTapsAndSwipesReachTheView) {
    std::vector<TouchRecord> touches;
    auto* listener = EventListenerTouchOneByOne::create();
    // Returning true claims the touch, so the moved and ended events for it are delivered to this
    // listener.
    listener->onTouchBegan = [&](Touch* t, Event*) {
        touches.push_back({"began", t->getID(), t->getLocationInView().x, t->getLocationInView().y});
        return true;
    };
    listener->onTouchMoved = [&](Touch* t, Event*) {
        touches.push_back({"moved", t->getID(), t->getLocationInView().x, t->getLocationInView().y});
    };
    listener->onTouchEnded = [&](Touch* t, Event*) {
        touches.push_back({"ended", t->getID(), t->getLocationInView().x, t->getLocationInView().y});
    };
    director->getEventDispatcher()->addEventListenerWithFixedPriority(listener, 1);

    struct Case {
        std::string line;
        size_t moves;
        float lastMoveX, lastMoveY;
        float beganX, beganY, endX, endY;
    } cases[] = {
        {"touch tap 10 20", 0, 0, 0, 10, 20, 10, 20},
        {"touch swipe 0 0 10 0", 9, 9, 0, 0, 0, 10, 0},
        {"touch swipe 0 0 10 5", 9, 9, 9.6448f, 0, 0, 10, 5},
        {"touch swipe 10 5 0 0", 9, 1, -4.6448f, 10, 5, 0, 0},
        {"touch swipe 0 0 0.5 0.5", 0, 0, 0, 0, 0, 0.5f, 0.5f},
        {"touch swipe 0 0 3 6", 5, 4.35f, 5, 0, 0, 3, 6},
    };
    for (const Case& c : cases) {
        touches.clear();
        EXPECT_EQ(command(c.line, 2), kPrompt) << c.line;
        // Nothing is dispatched until the main thread runs the simulated touch.
        EXPECT_TRUE(touches.empty());
        step();
        // moves counts the moved events between began and ended; a tap has none.
        ASSERT_EQ(touches.size(), c.moves + 2) << c.line;
        EXPECT_EQ(touches.front().phase, "began") << c.line;
        EXPECT_FLOAT_EQ(touches.front().x, c.beganX) << c.line;
        EXPECT_FLOAT_EQ(touches.front().y, c.beganY) << c.line;
        EXPECT_EQ(touches.back().phase, "ended") << c.line;
        EXPECT_FLOAT_EQ(touches.back().x, c.endX) << c.line;
        EXPECT_FLOAT_EQ(touches.back().y, c.endY) << c.line;
        // Each event of one gesture carries the same touch id.
        for (size_t i = 1; i + 1 < touches.size(); ++i) {
            EXPECT_EQ(touches[i].phase, "moved") << c.line;
            EXPECT_EQ(touches[i].id, touches.front().id) << c.line;
        }
        EXPECT_EQ(touches.back().id, touches.front().id) << c.line;
        if (c.moves > 0) {
            // The last move is the record just before ended.
            const TouchRecord& last = touches[touches.size() - 2];
            EXPECT_NEAR(last.x, c.lastMoveX, 1e-3) << c.line;
            EXPECT_NEAR(last.y, c.lastMoveY, 1e-3) << c.line;
        }
    }
    // Every unit step along the longer axis is one move.
    touches.clear();
    command("touch swipe 0 0 10 0", 2);
    step();
    // Along a 10-point horizontal swipe the nine moves sit at x = 1 through 9.
    for (size_t i = 1; i <= 9; ++i) {
        EXPECT_FLOAT_EQ(touches[i].x, float(i));
        EXPECT_FLOAT_EQ(touches[i].y, 0);
    }
    // A swipe too long for one move per point (it once never ended) is cut
    // to a bounded number of moves and still ends where it was asked to.
    struct Long {
        const char* line;
        float endX, endY;
    } longSwipes[] = {{"touch swipe 0 0 100000000 0", 1e8f, 0}, {"touch swipe 0 0 0 -100000000", 0, -1e8f}};
    for (const Long& c : longSwipes) {
        touches.clear();
        EXPECT_EQ(command(c.line, 2), kPrompt) << c.line;
        step();
        ASSERT_GE(touches.size(), 2u) << c.line;
        // A 1e8-point swipe stays within 4096 moves plus its began and ended events.
        EXPECT_LE(touches.size(), 4096u + 2) << c.line;
        EXPECT_EQ(touches.back().phase, "ended") << c.line;
        EXPECT_FLOAT_EQ(touches.back().x, c.endX) << c.line;
        EXPECT_FLOAT_EQ(touches.back().y, c.endY) << c.line;
    }
    // The listener's callbacks hold a reference to the local vector, so it is removed before that
    // vector goes away.
    director->getEventDispatcher()->removeEventListener(listener);
}

TEST_F(ConsoleCommandsTest, UploadWritesOnlyInsideTheWritableFolder) {
    ASSERT_EQ(mkdir((writable + "adir").c_str(), 0755), 0);
    const std::string outside = root + "/outside.txt";
    { std::ofstream(outside) << "keep"; }
    // A link in the writable folder pointing outside it, which uploads must not write through.
    ASSERT_EQ(symlink(outside.c_str(), (writable + "link").c_str()), 0);

    struct Case {
        std::string sent;
        std::string reply;
        std::string file;     // created in the writable folder, or empty
        std::string content;
    } cases[] = {
        {"upload a.txt aGVsbG8=\n", kPrompt, "a.txt", "hello"},
        // The group cut short by the line feed is dropped.
        {"upload b.txt aGVsbG8\n", kPrompt, "b.txt", "hel"},
        {"upload empty.txt \n", kPrompt, "empty.txt", ""},
        // A refused name fails the upload; the rest of the line is its data,
        // never a command (it once ran as one).
        {"upload ../x aGVsbG8=\n", kBadName + kPrompt, "", ""},
        {"upload /tmp/x aGVsbG8=\n", kBadName + kPrompt, "", ""},
        {"upload a\\b aGVsbG8=\n", kBadName + kPrompt, "", ""},
        {"upload a:b aGVsbG8=\n", kBadName + kPrompt, "", ""},
        {"upload .. aGVsbG8=\n", kBadName + kPrompt, "", ""},
        {"upload  aGVsbG8=\n", kBadName + kPrompt, "", ""},
        {"upload adir aGVsbG8=\n", kCantCreate + kPrompt, "", ""},
        {"upload link aGVsbG8=\n", kCantCreate + kPrompt, "", ""},
        {"upload noData\n", kBadName + kPrompt, "", ""},
    };
    // Base64 is decoded in groups of four characters: "aGVsbG8" gives "hel" from its first group
    // and drops the three-character tail. A directory or link of the same name yields "can't
    // create" rather than being overwritten.
    for (const Case& c : cases) {
        ASSERT_TRUE(client.send(c.sent));
        EXPECT_EQ(client.readBytes(c.reply.size()), c.reply) << c.sent;
        if (!c.file.empty()) {
            EXPECT_EQ(readFile(writable + c.file), c.content) << c.sent;
        }
    }
    // Nothing escaped the folder: no x next to it, no hello in /tmp/x, and the link target still
    // holds keep.
    EXPECT_FALSE(exists(root + "/x"));
    EXPECT_FALSE(exists("/tmp/x") && readFile("/tmp/x") == "hello");
    EXPECT_EQ(readFile(outside), "keep");

    // A client that breaks off mid-data leaves nothing; the server goes on.
    {
        // Destroyed at the end of this block with its upload data unfinished.
        ConsoleTestClient partial;
        connect(partial);
        ASSERT_TRUE(partial.send("upload c.txt aGVsbG8"));
    }
    EXPECT_EQ(command("version", kVersionReply.size()), kVersionReply);
    ConsoleTestClient probe;
    connect(probe);
    // This round trip lets the server pass over the broken connection before c.txt is checked.
    ASSERT_TRUE(probe.send("exit\n"));
    ASSERT_TRUE(probe.waitForClose());
    EXPECT_FALSE(exists(writable + "c.txt"));

    // An upload that stalls fails and says so; what comes later up to the
    // line's end is dropped, not run as commands.
    ASSERT_TRUE(client.send("upload d.txt aGVs"));
    // The longer second argument gives the server time to decide the data stopped arriving.
    EXPECT_EQ(client.readBytes(kStalled.size(), 5000), kStalled);
    // The rest of the base64 and its line feed are dropped; the prompt then comes at that line
    // end, followed by the version reply.
    ASSERT_TRUE(client.send("bG8=\nversion\n"));
    EXPECT_EQ(client.readBytes(kPrompt.size() + kVersionReply.size()), kPrompt + kVersionReply);
    EXPECT_FALSE(exists(writable + "d.txt"));
    // Only the files uploaded above: no temporary file is left.
    for (const auto& entry : std::filesystem::directory_iterator(writable)) {
        const std::string name = entry.path().filename().string();
        EXPECT_EQ(name.rfind(".upload-", 0), std::string::npos) << name;
    }
}

TEST_F(ConsoleCommandsTest, RepliesForAClientThatLeftAreDropped) {
    ConsoleTestClient gone;
    connect(gone);
    // config is answered from the main thread, so only the prompt comes now and the report stays
    // queued.
    ASSERT_TRUE(gone.send("config\n"));
    ASSERT_EQ(gone.readBytes(2), kPrompt);
    gone.close();
    // Two round trips on another client: the pass that saw the close is over,
    // so the next client is handed the same (lowest free) descriptor number.
    for (int i = 0; i < 2; ++i) {
        // Each round trip is one more server pass, so the closed client's descriptor is free
        // before the next connect.
        ASSERT_EQ(command("version", kVersionReply.size()), kVersionReply);
    }
    ConsoleTestClient next;
    connect(next);
    ASSERT_TRUE(next.send("version\n"));
    ASSERT_EQ(next.readBytes(kVersionReply.size()), kVersionReply);
    // Runs the stale config reply, aimed at a descriptor number the new client may now hold.
    step();
    ASSERT_TRUE(next.send("version\n"));
    // Receiving exactly the version reply shows no config text reached the new client.
    EXPECT_EQ(next.readBytes(kVersionReply.size()), kVersionReply);
}

TEST_F(ConsoleCommandsTest, PostedWorkOutlivingTheConsoleIsHarmless) {
    // Both commands only queue main-thread work before the console is released.
    EXPECT_EQ(command("touch tap 1 2", 2), kPrompt);
    EXPECT_EQ(command("config", 2), kPrompt);
    console->release();
    // A fresh console gives TearDown something to release.
    console = new Console();
    step();  // the touches and the reply of the old console run with it gone
    // No bytes within the short wait, so the old console's queued reply went nowhere.
    EXPECT_EQ(client.readBytes(1, 200), "");
}

} // namespace
} // namespace kiln
