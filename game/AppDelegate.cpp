/*
 * Runs the game's application life cycle on top of the engine. Launch creates a window from the
 * launch configuration if none exists, installs the Lua engine, registers the script modules in a
 * fixed order, sets the script key and runs the entry script chosen by entryFile. Going to the
 * background and returning pause and resume the director and the audio, then tell the scripts
 * through custom events. Audio calls go through a replaceable set of hooks kept in a
 * function-local static, and a second static lets the entry script be replaced before launch.
 */
#include "tarn/AppDelegate.h"

#include <sys/stat.h>

extern "C" {
#include <lua.h>
}

#include "audio/SimpleAudioEngine.h"
#include "core/ScriptEngineManager.h"
#include "director/Director.h"
#include "director/GLView.h"
#include "director/GLViewImpl.h"
#include "scene/EventDispatcher.h"
#include "scripting/lua-bindings/manual/host/LuaEngine.h"
#include "scripting/lua-bindings/manual/host/LuaModules.h"
#include "tarn/ConfigParser.h"
#include "tarn/common/GameCommon.h"
#include "tarn/common/GameSettings.h"
#include "tarn/common/ScriptUtilityFunctions.h"
#include "tarn/gameNet/VelkNetDataBindings.h"
#include "tarn/lua-modules/AesHelperModule.h"
#include "tarn/lua-modules/ShakeModule.h"
#include "tarn/platform/CommonApiForLua.h"
#include "tarn/platform/PlatformManager.h"

// The game's shake action, in the launch's list of modules.
int register_all_Shake(lua_State* L) {
    lua_register_Shake(L);
    return 0;
}

namespace kiln {

namespace {

AppDelegate::SimpleAudioHooks& audioHooks() {
    // Built on first use from engineAudioHooks, so the engine's audio is used unless
    // setSimpleAudioHooks replaced it first.
    static AppDelegate::SimpleAudioHooks s_hooks = AppDelegate::engineAudioHooks();
    return s_hooks;
}

std::string& entryOverride() {
    // Empty means no override; entryFile then asks the launch configuration.
    static std::string s_entry;
    return s_entry;
}

void call(const std::function<void()>& hook) {
    // An unset hook is skipped rather than called, since calling an empty std::function throws.
    if (hook) {
        hook();
    }
}

bool isFile(const std::string& path) {
    struct stat info;
    // Only a regular file counts: a missing path or a directory of that name gives false.
    return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

} // namespace

// Always answers 1, whatever the modules did.
int lua_module_register(lua_State* L) {
    tolua_MyLuaModule_open(L);
    register_kilnaudio_module(L);
    register_network_module(L);
    register_kilnbuilder_module(L);
    register_kilnstudio_module(L);
    register_ui_moudle(L);
    register_extension_module(L);
    register_spine_module(L);
    register_kiln3d_module(L);
    register_audioengine_module(L);
    return 1;
}

AppDelegate::AppDelegate() {
    // The platform knows its classes from the start; scripts reach these
    // through the class-method bridge.
    PlatformManager::registerClass();
    CommonApiForLua::registerClass();
}

AppDelegate::~AppDelegate() {
    call(audioHooks().end);
    // After this purge, a later ConfigParser::getInstance would read config.json again.
    ConfigParser::purge();
    PlatformManager::destroy();
}

void AppDelegate::setSimpleAudioHooks(const SimpleAudioHooks& hooks) {
    // Replaces all five hooks at once; hooks left empty in the argument are skipped from then on.
    audioHooks() = hooks;
}

AppDelegate::SimpleAudioHooks AppDelegate::engineAudioHooks() {
    using KilnAudio::SimpleAudioEngine;
    SimpleAudioHooks hooks;
    hooks.pauseBackgroundMusic = [] { SimpleAudioEngine::getInstance()->pauseBackgroundMusic(); };
    hooks.pauseAllEffects = [] { SimpleAudioEngine::getInstance()->pauseAllEffects(); };
    hooks.resumeBackgroundMusic = [] { SimpleAudioEngine::getInstance()->resumeBackgroundMusic(); };
    hooks.resumeAllEffects = [] { SimpleAudioEngine::getInstance()->resumeAllEffects(); };
    hooks.end = [] { SimpleAudioEngine::end(); };
    return hooks;
}

void AppDelegate::setEntryOverride(const std::string& entry) {
    entryOverride() = entry;
}

std::string AppDelegate::entryFile() {
    // ConfigParser::getInstance reads config.json on its first call, so asking for the entry file
    // can trigger that read.
    return entryOverride().empty() ? ConfigParser::getInstance()->getEntryFile() : entryOverride();
}

bool AppDelegate::hasGame(const std::string& resourceRoot, const std::string& entry) {
    if (resourceRoot.empty()) {
        return false;
    }
    // Adds the trailing slash only when missing; "res" and "res/" both become "res/".
    std::string root = resourceRoot.back() == '/' ? resourceRoot : resourceRoot + "/";
    // A configuration file alone is enough to count as a game.
    if (isFile(root + "config.json")) {
        return true;
    }
    std::string base = entry;
    // Strips one script ending: "src/main.luac" becomes "src/main"; a name that is only ".lua"
    // keeps it, because its size must exceed the ending's. ".luac" is tested first and the loop
    // stops at the first match.
    for (const char* ending : {".luac", ".lua"}) {
        size_t n = std::char_traits<char>::length(ending);
        if (base.size() > n && base.compare(base.size() - n, n, ending) == 0) {
            base.erase(base.size() - n);
            break;
        }
    }
    // With root "res/" and entry "src/main.luac" this looks for res/src/main.luac, then
    // res/src/main.lua, then res/src/main.luac again.
    return isFile(root + entry) || isFile(root + base + ".lua") || isFile(root + base + ".luac");
}

void AppDelegate::initGLContextAttrs() {
    GLContextAttrs attrs = {8, 8, 8, 8, 24, 8};
    GLView::setGLContextAttrs(attrs);
}

bool AppDelegate::applicationDidFinishLaunching() {
    Director* director = Director::getInstance();
    // A view already set is kept; only otherwise do the configuration's name and size build a
    // window at scale 1.
    if (!director->getOpenGLView()) {
        ConfigParser* config = ConfigParser::getInstance();
        Size size = config->getInitViewSize();
        GLViewImpl* view = GLViewImpl::createWithRect(config->getInitViewName(),
                                                      Rect(0, 0, size.width, size.height), 1.0f);
        director->setOpenGLView(view);
        director->startAnimation();
    }

    GameCommon::CheckApkRes();

    LuaEngine* engine = LuaEngine::getInstance();
    // The Lua engine becomes the script engine before any module is registered on its state.
    ScriptEngineManager::getInstance()->setScriptEngine(engine);
    LuaStack* stack = engine->getLuaStack();
    lua_State* L = stack->getLuaState();

    lua_module_register(L);
    register_assetsmanager_test_sample(L);
    register_all_VelkNetData(L);
    register_all_dragonbones(L);
    register_all_Shake(L);
    luaopen_lua_extensions_more(L);

    // lua_getglobal pushes _G whether or not it is a table, so the pop below runs in both cases to
    // keep the stack balanced.
    lua_getglobal(L, "_G");
    // These bindings are registered only when the globals table is reachable.
    if (lua_istable(L, -1)) {
        register_all_quick_manual(L);
        luaopen_kiln_extra_luabinding(L);
        register_all_kiln_extension_filter(L);
        register_all_kiln_extension_nanovg(L);
        register_all_kiln_extension_nanovg_manual(L);
        luaopen_HelperFunc_luabinding(L);
        luaopen_kiln_extra_ios_iap_luabinding(L);
    }
    lua_pop(L, 1);

    const std::string& key = GameSettings::getInstance()->getScriptKey();
    // Set before the entry script runs, so the key and sign are in place for that script and for
    // whatever it loads.
    stack->setXXTEAKeyAndSign(key.c_str(), static_cast<int>(key.size()), GameSettings::getScriptSign(), 5);

    // An entry script that fails with nobody to report it to ends the
    // program (non-zero exit) instead of leaving it running with nothing.
    std::string entry = entryFile();
    // The result of running the entry script becomes the launch's result.
    return stack->executeEntryScript(entry.c_str());
}

void AppDelegate::applicationDidEnterBackground() {
    Director* director = Director::getInstance();
    // Animation stops and the director pauses before the audio, and only then are scripts told
    // through APP_ENTER_BACKGROUND_EVENT.
    director->stopAnimation();
    director->pause();
    call(audioHooks().pauseBackgroundMusic);
    call(audioHooks().pauseAllEffects);
    director->getEventDispatcher()->dispatchCustomEvent("APP_ENTER_BACKGROUND_EVENT");
}

void AppDelegate::applicationWillEnterForeground() {
    Director* director = Director::getInstance();
    // Mirrors applicationDidEnterBackground: director first, then audio, then
    // APP_ENTER_FOREGROUND_EVENT for the scripts.
    director->resume();
    director->startAnimation();
    call(audioHooks().resumeBackgroundMusic);
    call(audioHooks().resumeAllEffects);
    director->getEventDispatcher()->dispatchCustomEvent("APP_ENTER_FOREGROUND_EVENT");
}

} // namespace kiln
