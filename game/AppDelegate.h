#pragma once

#include <functional>
#include <string>

#include "director/Application.h"

struct lua_State;

namespace kiln {

// The game's application: prepares the script host, registers every script
// module in a fixed order and runs the entry script; tells the scripts when
// the application leaves for the background and comes back.
class AppDelegate : public Application {
public:
    // Where the simple audio engine plugs in: each is called at its place in
    // the life cycle; unset ones are skipped. They start as `engineAudioHooks`.
    struct SimpleAudioHooks {
        std::function<void()> pauseBackgroundMusic;
        std::function<void()> pauseAllEffects;
        std::function<void()> resumeBackgroundMusic;
        std::function<void()> resumeAllEffects;
        std::function<void()> end;
    };

    AppDelegate();
    ~AppDelegate() override;

    void initGLContextAttrs() override;
    bool applicationDidFinishLaunching() override;
    void applicationDidEnterBackground() override;
    void applicationWillEnterForeground() override;

    static void setSimpleAudioHooks(const SimpleAudioHooks& hooks);
    // Hooks that reach the engine's simple audio engine.
    static SimpleAudioHooks engineAudioHooks();

    // An entry script named on the command line replaces the one of the
    // launch configuration; empty restores it.
    static void setEntryOverride(const std::string& entry);
    // The entry script the launch runs.
    static std::string entryFile();

    // Whether `resourceRoot` holds a game to run: a "config.json" or the
    // entry script (plain or precompiled) named by `entry`.
    static bool hasGame(const std::string& resourceRoot, const std::string& entry);
};

// Registers the game's own script module and the engine's optional modules,
// in launch order. Answers 1.
int lua_module_register(lua_State* L);

} // namespace kiln
