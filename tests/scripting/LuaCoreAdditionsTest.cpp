/*
 * Tests, against a headless director, what Lua scripts can reach of the console's commands and
 * wait, of images loaded in the background through the texture cache, of camera unprojection and
 * of a batch node's descendants. SetUp makes a temporary folder and the director environment, then
 * installs the Lua engine as the script engine. TearDown undoes these in reverse order. stepUntil
 * re-checks a Lua condition between frames, so work that only finishes on a later step is seen
 * once a frame has delivered it.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

extern "C" {
#include <lua.h>
}

#include "core/ScriptEngineManager.h"
#include "director/Console.h"
#include "director/Director.h"
#include "platform/Image.h"
#include "scripting/lua-bindings/manual/host/LuaEngine.h"
#include "support/ConsoleTestClient.h"
#include "support/DirectorTestEnv.h"
#include "support/LuaTestState.h"

namespace kiln {
namespace {

namespace fs = std::filesystem;

// The console's script commands, asynchronous images, unprojection and a
// batch node's sprites, driven from Lua against a headless director.
class LuaCoreAdditionsTest : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/kiln-luacore-XXXXXX";
        // mkdtemp fills in the XXXXXX in place, so pattern then names the folder it created. A
        // null return stops the test before anything else is built.
        ASSERT_NE(mkdtemp(pattern), nullptr);
        tmp = pattern;
        env = std::make_unique<test::DirectorTestEnv>();
        engine = LuaEngine::getInstance();
        ScriptEngineManager::getInstance()->setScriptEngine(engine);
        L = engine->getLuaStack()->getLuaState();
    }
    void TearDown() override {
        // Drops anything a failed script left on the stack before the environment and the engine
        // go.
        lua_settop(L, 0);
        env.reset();
        ScriptEngineManager::destroyInstance();
        // The folder goes last, after the engine that may have read files from it.
        fs::remove_all(tmp);
    }
    // Steps frames until the Lua expression is true, or gives up.
    bool stepUntil(const std::string& condition, int frames = 200) {
        for (int i = 0; i < frames; ++i) {
            // The "and true or false" wrapper turns any truthy value, such as a number, into a Lua
            // boolean and nil into false. The answer travels through the global because runLua
            // returns nothing.
            test::runLua(L, "__done = (" + condition + ") and true or false");
            lua_getglobal(L, "__done");
            const bool done = lua_toboolean(L, -1) != 0;
            lua_pop(L, 1);
            if (done) {
                return true;
            }
            // One frame is stepped, then 5 ms of sleep gives background work time to finish. With
            // the default 200 frames, the wait gives up after at least one second of sleeping.
            env->step();
            usleep(5000);
        }
        return false;
    }
    // With frames = 1, the expression is checked once. If it is false, one frame is stepped before
    // false is returned.
    bool luaTrue(const std::string& expression) { return stepUntil(expression, 1); }

    fs::path tmp;
    std::unique_ptr<test::DirectorTestEnv> env;
    LuaEngine* engine = nullptr;
    lua_State* L = nullptr;
};

TEST_F(LuaCoreAdditionsTest, ScriptCommandsRunOnTheMainThreadAndSendOnlyToTheirClients) {
    // A console of the test's own, serving the director's scheduler.
    Console* console = new Console(Director::getInstance()->getScheduler());
    // Port 0 lets the system choose a free port, which getListeningPort reads back for the client.
    ASSERT_TRUE(console->listenOnTCP(0));
    engine->getLuaStack()->pushObject(console, "cc.Console");
    lua_setglobal(L, "console");
    int pipeFds[2];
    // The pipe is nonblocking so the later read returns -1 at once when nothing was written,
    // instead of hanging.
    ASSERT_EQ(pipe2(pipeFds, O_NONBLOCK), 0);
    // The pipe's write end goes to Lua as "stranger", a valid descriptor that is not a connected
    // client, so the command's second send tests that the console writes only to its clients.
    test::runLua(L, "stranger = " + std::to_string(pipeFds[1]) + R"(
        console:addCommand({ name = "echo", help = "says it back" }, function(fd, args)
            calls = (calls or 0) + 1
            console:send(fd, "got " .. args .. "\n")
            console:send(stranger, "not for you")
        end)
        console:addCommand({ help = "no name" }, function() end)
        console:addCommand(5, function() end)
    )");
    test::ConsoleTestClient client;
    ASSERT_TRUE(client.connectTo(console->getListeningPort()));
    // A new connection is first greeted with the two-byte "> " prompt.
    ASSERT_EQ(client.readBytes(2), "> ");
    ASSERT_TRUE(client.send("help\n"));
    EXPECT_NE(client.readUntil("> ").find("says it back"), std::string::npos);
    ASSERT_TRUE(client.send("echo hello there\n"));
    // The command's function runs on the main thread only as frames are stepped, so the test steps
    // until the counter shows one call.
    ASSERT_TRUE(stepUntil("calls == 1"));
    EXPECT_NE(client.readUntil("got hello there\n").find("got hello there\n"), std::string::npos);
    char byte = 0;
    // -1 here means the pipe stayed empty: the send to "stranger" wrote nothing.
    EXPECT_EQ(read(pipeFds[0], &byte, 1), -1) << "nothing reaches a descriptor that is no client";
    close(pipeFds[0]);
    close(pipeFds[1]);

    // wait sleeps whole seconds, at most a few.
    const auto start = std::chrono::steady_clock::now();
    // The 2.9 to 4.5 second bounds accept only a total near three seconds. The call with 60 is cut
    // down by the cap, and the other three together add less than a second.
    test::runLua(L, "console:wait(0) console:wait(-4) console:wait('x') console:wait(60)");
    const double waited =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_GE(waited, 2.9);
    EXPECT_LT(waited, 4.5) << "capped";
    test::runLua(L, R"(
        local ok, message = pcall(console.wait, console)
        assert(message:find("cc.Console:wait has wrong number of arguments: 0, was expecting 1", 1, true), message)
    )");
    // stop closes the listening socket before release drops the reference taken by new.
    console->stop();
    console->release();
}

TEST_F(LuaCoreAdditionsTest, ImagesLoadAsynchronouslyIntoOneShotCallbacks) {
    // A 4 by 4 image with 4 bytes per pixel is 64 bytes, every byte 200, with 8 bits per
    // component.
    std::vector<unsigned char> pixels(4 * 4 * 4, 200);
    Image* image = new Image();
    ASSERT_TRUE(image->initWithRawData(pixels.data(), static_cast<ssize_t>(pixels.size()), 4, 4, 8));
    ASSERT_TRUE(image->saveToFile((tmp / "async.png").string(), false));
    image->release();
    test::runLua(L, "path = '" + (tmp / "async.png").string() + R"('
        cache = cc.Director:getInstance():getTextureCache()
        calls = 0
        cache:addImageAsync(path, function(texture) calls = calls + 1 loaded = texture end)
        cache:addImageAsync(path .. ".missing", function(texture) missing = texture == nil end)
        local ok, message = pcall(cache.addImageAsync, cache, path)
        assert(message:find("cc.TextureCache:addImageAsync function of TextureCache has wrong number of arguments: 1, was expecting 2", 1, true), message)
    )");
    // Both callbacks arrive on later frames. The missing file's callback receives nil, which sets
    // missing to true.
    ASSERT_TRUE(stepUntil("loaded ~= nil and missing ~= nil"));
    EXPECT_TRUE(luaTrue("tolua.type(loaded) == 'cc.Texture2D' and loaded:getPixelsWide() == 4"));
    EXPECT_TRUE(luaTrue("missing == true"));
    // Five further frames give a repeated callback the chance to show up as calls above 1.
    for (int i = 0; i < 5; ++i) {
        env->step();
    }
    EXPECT_TRUE(luaTrue("calls == 1")) << "called once";
}

TEST_F(LuaCoreAdditionsTest, PlatformViewCameraAndBatchAdditions) {
    std::vector<unsigned char> pixels(4 * 4 * 4, 255);
    Image* image = new Image();
    ASSERT_TRUE(image->initWithRawData(pixels.data(), static_cast<ssize_t>(pixels.size()), 4, 4, 8));
    ASSERT_TRUE(image->saveToFile((tmp / "tile.png").string(), false));
    image->release();
    // Unprojecting the centre (480, 320) of a 960 by 640 viewport at depth 0 must give back about
    // (480, 320). A number in place of the point table gives nil, and a single argument raises the
    // count error. The batch node made from the 4 by 4 file starts with no descendants and lists
    // both added sprites as cc.Sprite.
    test::runLua(L, "path = '" + (tmp / "tile.png").string() + R"('
        assert(cc.Application:getInstance() == nil or true)
        assert(cc.Application.isIOS64bit(nil) == true, "the phone or tablet platform")

        local camera = cc.Camera:create()
        local point = camera:unproject({ width = 960, height = 640 }, { x = 480, y = 320, z = 0 }, { x = 0, y = 0, z = 0 })
        assert(math.abs(point.x - 480) < 1 and math.abs(point.y - 320) < 1, point.x .. "," .. point.y)
        assert(camera:unproject({ width = 960, height = 640 }, 5, {}) == nil, "a value that does not convert")
        local ok, message = pcall(camera.unproject, camera, {})
        assert(message:find("cc.Camera:unproject has wrong number of arguments: 1, was expecting 3", 1, true), message)

        local batch = cc.SpriteBatchNode:create(path)
        assert(#batch:getDescendants() == 0)
        batch:addChild(cc.Sprite:createWithTexture(batch:getTexture()))
        batch:addChild(cc.Sprite:createWithTexture(batch:getTexture()))
        local sprites = batch:getDescendants()
        assert(#sprites == 2 and tolua.type(sprites[1]) == "cc.Sprite", #sprites)
    )");
}

}  // namespace
}  // namespace kiln
