// The video player's events from scripts: addEventListener gives the
// function the player and the event number (playing, paused, stopped,
// completed) each time the movie view reports one.
extern "C" {
#include <lua.h>
}
#include <tolua++.h>

#include "scripting/lua-bindings/manual/host/LuaBindingFrame.h"
#include "scripting/lua-bindings/manual/host/LuaEngine.h"
#include "scripting/lua-bindings/manual/host/LuaModules.h"
#include "scripting/lua-bindings/manual/host/ScriptHandlerMgr.h"
#include "scripting/lua-bindings/manual/host/tolua_fix.h"
#include "ui/VideoPlayer.h"

namespace kiln::videobind {

using bind::BindError;
using experimental::ui::VideoPlayer;

int addEventListener(lua_State* L) {
    return bind::withSelf<VideoPlayer>(
        L, "ccexp.VideoPlayer", "lua_kiln_experimental_video_VideoPlayer_addEventListener",
        [&](VideoPlayer* player, int argc, BindError& err) {
            if (argc != 1) {
                return err.count("ccexp.VideoPlayer:addEventListener", argc, 1, bind::kCountStatic);
            }
            int handler = toluafix_ref_function(L, 2, 0);
            // The handler lives with the player: the registry drops it when the player goes.
            ScriptHandlerMgr::getInstance()->addCustomHandler(player, handler);
            player->addEventListener([handler](Ref* sender, VideoPlayer::EventType event) {
                LuaEngine* engine = LuaEngine::peekInstance();
                if (!engine || !handler) {
                    return;
                }
                LuaStack* stack = engine->getLuaStack();
                stack->enter([&] {
                    stack->pushObject(sender, "cc.Ref");
                    stack->pushInt(static_cast<int>(event));
                    return stack->executeFunctionByHandler(handler, 2);
                });
                stack->clean();
            });
            return 0;
        });
}

} // namespace kiln::videobind

int register_all_kiln_experimental_video_manual(lua_State* L) {
    if (!L) {
        return 0;
    }
    static const luaL_Reg player[] = {
        {"addEventListener", kiln::videobind::addEventListener},
        {nullptr, nullptr},
    };
    kiln::bind::addFunctions(L, "ccexp.VideoPlayer", player);
    return 0;
}
