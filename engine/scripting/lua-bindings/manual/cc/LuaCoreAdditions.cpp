// The console's script commands, asynchronous texture loading with a Lua
// callback, the platform query, the view's touches, camera unprojection and
// a batch node's sprites.
#include <algorithm>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "core/Log.h"
#include "core/Touch.h"
#include "core/Value.h"
#include "director/Application.h"
#include "director/Console.h"
#include "director/GLView.h"
#include "renderer/Texture2D.h"
#include "renderer/TextureCache.h"
#include "scene/Camera.h"
#include "scene/Sprite.h"
#include "scene/SpriteBatchNode.h"
#include "scripting/lua-bindings/manual/cc/LuaCoreManual.h"
#include "scripting/lua-bindings/manual/host/LuaBindingFrame.h"
#include "scripting/lua-bindings/manual/host/LuaEngine.h"
#include "scripting/lua-bindings/manual/host/LuaStack.h"
#include "scripting/lua-bindings/manual/host/ScriptHandlerMgr.h"
#include "scripting/lua-bindings/manual/host/tolua_fix.h"

namespace {

using kiln::bind::BindError;
using kiln::bind::kCountInstance;
using kiln::bind::kCountOverloaded;
using kiln::bind::withSelf;

// The longest a script may put the main thread to sleep: nothing is drawn
// and no input is taken meanwhile.
constexpr int kMaxWaitSeconds = 3;

// wait(10) logs the request and sleeps 3 seconds. wait(0) or a negative count returns at once, and
// the script gets no result in every case.
int consoleWait(lua_State* L) {
    return withSelf<kiln::Console>(L, "cc.Console", "lua_kiln_Console_wait", [&](kiln::Console*, int argc,
                                                                                  BindError& err) {
        if (argc != 1) {
            return err.count("cc.Console:wait", argc, 1, kCountOverloaded);
        }
        int seconds = 0;
        // A value that does not convert to an integer ends the call with no sleep and no error
        // raised here.
        if (!luaval_to_int32(L, 2, &seconds)) {
            return 0;
        }
        if (seconds > kMaxWaitSeconds) {
            kiln::log("cc.Console:wait: %d seconds asked; waiting %d", seconds, kMaxWaitSeconds);
            seconds = kMaxWaitSeconds;
        }
        if (seconds > 0) {
            std::this_thread::sleep_for(std::chrono::seconds(seconds));
        }
        return 0;
    });
}

// The text, zero bytes included, goes only to one of the console's own
// client connections (the descriptor a command handler received).
int consoleSend(lua_State* L) {
    return withSelf<kiln::Console>(L, "cc.Console", "lua_kiln_Console_send", [&](kiln::Console* console, int argc,
                                                                                  BindError& err) {
        if (argc != 2) {
            return err.count("cc.Console:send", argc, 2, kCountOverloaded);
        }
        int fd = 0;
        std::string text;
        // A failed conversion of either argument ends the call with nothing sent.
        if (!luaval_to_int32(L, 2, &fd) || !luaval_to_std_string(L, 3, &text)) {
            return 0;
        }
        // A refused send is only logged; the script gets no result either way.
        if (!console->sendToClient(fd, text)) {
            kiln::log("cc.Console:send: %d is none of the console's connections; nothing sent", fd);
        }
        return 0;
    });
}

// Runs a script command's function on the main thread.
void callConsoleCommand(int handler, int fd, const std::string& args) {
    // The script function is called with two arguments, the connection descriptor and the argument
    // text.
    kiln::LuaStack* stack = kiln::LuaEngine::getInstance()->getLuaStack();
    stack->enter([&] {
        stack->pushInt(fd);
        // The length is passed explicitly, so argument text containing zero bytes reaches the
        // script whole.
        stack->pushString(args.c_str(), static_cast<int>(args.size()));
        return stack->executeFunctionByHandler(handler, 2);
    });
    // clean runs after enter returns, however the script function ended.
    stack->clean();
}

// addCommand({name = ..., help = ...}, function): the console calls back on
// its own thread, which hands the call of the script function to the main
// thread. The callback lives in the console's command table, so the console
// it points at outlives it.
int consoleAddCommand(lua_State* L) {
    return withSelf<kiln::Console>(L, "cc.Console", "lua_kiln_Console_addCommand", [&](kiln::Console* console,
                                                                                        int argc, BindError& err) {
        if (argc != 2) {
            return err.count("cc.Console:addCommand", argc, 2, kCountOverloaded);
        }
        kiln::ValueMap definition;
        if (!luaval_to_ccvaluemap(L, 2, &definition)) {
            return 0;
        }
        const auto name = definition.find("name");
        // A missing or empty name stops the call before the function is pinned, so no registry
        // reference is taken.
        if (name == definition.end() || name->second.asString().empty()) {
            kiln::log("cc.Console:addCommand: a command needs a name; nothing added");
            return 0;
        }
        const auto help = definition.find("help");
        const int handler = toluafix_ref_function(L, 3, 0);
        // The pinned function is recorded under the console object in ScriptHandlerMgr.
        kiln::ScriptHandlerMgr::getInstance()->addCustomHandler(console, handler);
        kiln::Console::Command command;
        command.name = name->second.asString();
        // help is optional; without it the command's help text is empty.
        command.help = help == definition.end() ? std::string() : help->second.asString();
        // handler, fd and args are captured by value because the inner call runs later on the main
        // thread, after this call and its Lua arguments are gone.
        command.callback = [console, handler](int fd, const std::string& args) {
            console->runOnMainThread([handler, fd, args]() { callConsoleCommand(handler, fd, args); });
        };
        console->addCommand(command);
        return 0;
    });
}

// addImageAsync(path, function): the function is called once, on the main
// thread, with the texture (nil when loading failed), then released.
int textureCacheAddImageAsync(lua_State* L) {
    return withSelf<kiln::TextureCache>(L, "cc.TextureCache", "lua_kiln_TextureCache_addImageAsync",
                                        [&](kiln::TextureCache* cache, int argc, BindError& err) {
                                            if (argc != 2) {
                                                return err.count("cc.TextureCache:addImageAsync", argc, 2,
                                                                 "%s function of TextureCache has wrong number of "
                                                                 "arguments: %d, was expecting %d\n");
                                            }
                                            // The count is checked before the types. Because
                                            // lua_isstring also accepts numbers, addImageAsync(5,
                                            // f) passes the check with the path "5".
                                            if (!lua_isstring(L, 2) || !lua_isfunction(L, 3)) {
                                                return err.invalid("lua_kiln_TextureCache_addImageAsync");
                                            }
                                            const std::string path = lua_tostring(L, 2);
                                            // The reference is taken now and released inside the
                                            // callback, after its single run; it lasts until the
                                            // load completes.
                                            const int handler = toluafix_ref_function(L, 3, 0);
                                            cache->addImageAsync(path, [handler](kiln::Texture2D* texture) {
                                                kiln::LuaStack* stack = kiln::LuaEngine::getInstance()->getLuaStack();
                                                stack->enter([&] {
                                                    if (texture) {
                                                        stack->pushObject(texture, "cc.Texture2D");
                                                    } else {
                                                        stack->pushNil();
                                                    }
                                                    return stack->executeFunctionByHandler(handler, 1);
                                                });
                                                stack->clean();
                                                // Removing the handler after the call makes any
                                                // later call with this id find nothing.
                                                stack->removeScriptHandler(handler);
                                            });
                                            return 0;
                                        });
}

// The phone and tablet platform codes: always one of them here.
int applicationIsIOS64bit(lua_State* L) {
    return kiln::bind::framed(L, [&](BindError& err) -> int {
        // Index 1 holds the receiver, so the arguments start at index 2 and argc excludes it.
        const int argc = lua_gettop(L) - 1;
        if (argc != 0) {
            return err.count("cc.Application:isIOS64bit", argc, 0, kCountInstance);
        }
        kiln::Application* application = kiln::Application::getInstance();
        // Without an application the code falls back to 4, one of the two accepted values, so the
        // result is true.
        const auto platform = application ? static_cast<int>(application->getTargetPlatform()) : 4;
        lua_pushboolean(L, platform == 4 || platform == 5);
        return 1;
    });
}

int glViewGetAllTouches(lua_State* L) {
    return withSelf<kiln::GLView>(L, "cc.GLView", "lua_kiln_GLView_getAllTouches", [&](kiln::GLView* view, int argc,
                                                                                         BindError& err) {
        if (argc != 0) {
            return err.count("cc.GLView:getAllTouches", argc, 0, kCountInstance);
        }
        // Null touches are skipped while the table is filled, and the indices stay dense. For
        // example, a list of touch, null, touch gives a table with entries 1 and 2 only.
        const std::vector<kiln::Touch*> touches = view->getAllTouches();
        // The size passed to lua_createtable is only a preallocation hint; the table's length is
        // set by the entries actually stored.
        lua_createtable(L, static_cast<int>(touches.size()), 0);
        int index = 1;
        for (kiln::Touch* touch : touches) {
            if (touch) {
                kiln::bind::pushObject<kiln::Touch>(L, "cc.Touch", touch);
                lua_rawseti(L, -2, index++);
            }
        }
        return 1;
    });
}

int cameraUnproject(lua_State* L) {
    return withSelf<kiln::Camera>(L, "cc.Camera", "lua_kiln_Camera_unproject", [&](kiln::Camera* camera, int argc,
                                                                                    BindError& err) {
        if (argc != 3) {
            return err.count("cc.Camera:unproject", argc, 3, kCountInstance);
        }
        kiln::Size viewport;
        kiln::Vec3 source;
        kiln::Vec3 destination;
        // All three are tried, whichever fails.
        const bool ok = luaval_to_size(L, 2, &viewport) & luaval_to_vec3(L, 3, &source) &
                        luaval_to_vec3(L, 4, &destination);
        if (!ok) {
            return 0;
        }
        // unproject receives source and destination by pointer. Destination as it stands after the
        // call is the value returned.
        camera->unproject(viewport, &source, &destination);
        vec3_to_luaval(L, destination);
        return 1;
    });
}

int spriteBatchNodeGetDescendants(lua_State* L) {
    return withSelf<kiln::SpriteBatchNode>(
        L, "cc.SpriteBatchNode", "tolua_kiln_SpriteBatchNode_getDescendants",
        [&](kiln::SpriteBatchNode* batch, int argc, BindError& err) {
            if (argc != 0) {
                return err.count("cc.SpriteBatchNode:getDescendants", argc, 0, kCountInstance);
            }
            // Null sprites are skipped in the same way as null touches, so the returned table has
            // no gaps.
            const std::vector<kiln::Sprite*> sprites = batch->getDescendants();
            lua_createtable(L, static_cast<int>(sprites.size()), 0);
            int index = 1;
            for (kiln::Sprite* sprite : sprites) {
                if (sprite) {
                    kiln::bind::pushObject<kiln::Sprite>(L, "cc.Sprite", sprite);
                    lua_rawseti(L, -2, index++);
                }
            }
            return 1;
        });
}

}  // namespace

namespace kiln::manual {

// Each class gets its own table, ending with the null entry; a class table that is missing
// receives nothing.
void registerCoreAdditions(lua_State* L) {
    const luaL_Reg console[] = {
        {"wait", consoleWait}, {"send", consoleSend}, {"addCommand", consoleAddCommand}, {nullptr, nullptr}};
    const luaL_Reg textureCache[] = {{"addImageAsync", textureCacheAddImageAsync}, {nullptr, nullptr}};
    const luaL_Reg application[] = {{"isIOS64bit", applicationIsIOS64bit}, {nullptr, nullptr}};
    const luaL_Reg view[] = {{"getAllTouches", glViewGetAllTouches}, {nullptr, nullptr}};
    const luaL_Reg camera[] = {{"unproject", cameraUnproject}, {nullptr, nullptr}};
    const luaL_Reg batch[] = {{"getDescendants", spriteBatchNodeGetDescendants}, {nullptr, nullptr}};
    bind::addFunctions(L, "cc.Console", console);
    bind::addFunctions(L, "cc.TextureCache", textureCache);
    bind::addFunctions(L, "cc.Application", application);
    bind::addFunctions(L, "cc.GLView", view);
    bind::addFunctions(L, "cc.Camera", camera);
    bind::addFunctions(L, "cc.SpriteBatchNode", batch);
}

}  // namespace kiln::manual
