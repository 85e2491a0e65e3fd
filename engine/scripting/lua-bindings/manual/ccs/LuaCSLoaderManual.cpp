// The node loader's hand-written parts: the logged binary load, the
// singleton's destruction and createTimeline, which hands out a timeline
// action (generated bindings leave it out).
#include "scripting/lua-bindings/manual/ccs/LuaCSLoaderManual.h"

#include <string>

extern "C" {
#include <lua.h>
}

#include "core/Log.h"
#include "editor-support/studio-files/node/CSLoader.h"
#include "editor-support/studio/timeline/ActionTimeline.h"
#include "editor-support/studio/timeline/ActionTimelineCache.h"
#include "scripting/lua-bindings/manual/host/LuaBindingFrame.h"
#include "scripting/lua-bindings/manual/host/LuaModules.h"

namespace kiln {

namespace bind {

// The file name is logged before the load starts, so it is printed even when loading the file
// fails; the lua_State argument is not used.
Node* createNodeWithFlatBuffersFileLogged(lua_State*, CSLoader* loader, const std::string& fileName) {
    log("----createNode---------%s--", fileName.c_str());
    return loader->createNodeWithFlatBuffersFile(fileName);
}

// Both singletons are looked up and their userdata forgotten while they still exist, because the
// forgetting is keyed by their addresses; only then is the loader destroyed, taking the cache with
// it.
void destroyCSLoader(lua_State* L) {
    forgetPlainObject(L, CSLoader::getInstance(), "cc.CSLoader");
    forgetPlainObject(L, kilnstudio::timeline::ActionTimelineCache::getInstance(), "ccs.ActionTimelineCache");
    CSLoader::destroyInstance();
}

} // namespace bind

namespace {

int csloaderCreateTimeline(lua_State* L) {
    return bind::run(L, "lua_kiln_csloader_CSLoader_createTimeline", [&](bind::BindError& err) -> int {
        // Index 1 holds the class table of this static call, so
        // cc.CSLoader:createTimeline("a.csb") gives a top of 2 and an argc of 1.
        const int argc = lua_gettop(L) - 1;
        if (argc != 1) {
            return err.count("cc.CSLoader:createTimeline", argc, 1, bind::kCountStatic);
        }
        std::string fileName;
        // When the argument is not a file name, nothing is loaded and no value is returned.
        if (!bind::arg(L, 2, &fileName)) {
            return 0;
        }
        kilnstudio::timeline::ActionTimeline* action = CSLoader::createTimeline(fileName);
        return bind::resultBy<true>(L, err, [&](lua_State* s) {
            bind::pushObject<kilnstudio::timeline::ActionTimeline>(s, "ccs.ActionTimeline", action);
        });
    });
}

} // namespace

} // namespace kiln

// The function is added to the cc.CSLoader table made by the generated bindings, so this has to
// run after them.
int register_all_kiln_csloader_manual(lua_State* L) {
    if (!L) {
        return 0;
    }
    static const luaL_Reg loader[] = {
        {"createTimeline", kiln::csloaderCreateTimeline},
        {nullptr, nullptr},
    };
    kiln::bind::addFunctions(L, "cc.CSLoader", loader);
    return 0;
}
