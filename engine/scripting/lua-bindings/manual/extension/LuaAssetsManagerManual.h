#pragma once

#include "core/Ref.h"
#include "network/AssetsManager.h"

struct lua_State;

// The asset-updater script module ("cc.AssetsManager", "cc.AssetsManagerEx"
// and their manifest, event and listener) registered from its descriptions,
// and the hand-written additions through which scripts hear the updaters.
int register_all_kiln_assetsmanager(lua_State* L);
// The additions: "setDelegate" of "cc.AssetsManager" and "create" of
// "cc.EventListenerAssetsManagerEx", set on the class tables that exist
// (register_all_kiln_extension_manual runs them with the controls' rows).
int register_all_kiln_assetsmanager_manual(lua_State* L);

namespace kiln {

// The delegate a script installs on a package updater: it calls the script
// functions kept under the assets-manager handler kinds on this object
// (progress with the percentage, success without arguments, error with the
// error code). Held by the updater as its user object.
class LuaAssetsManagerDelegateProtocol : public Ref, public extension::AssetsManagerDelegateProtocol {
public:
    ~LuaAssetsManagerDelegateProtocol() override;

    // The updater's Lua delegate, made (and installed as its user object and
    // delegate) when it has none yet.
    static LuaAssetsManagerDelegateProtocol* installOn(extension::AssetsManager* manager);

    void onProgress(int percent) override;
    void onSuccess() override;
    void onError(extension::AssetsManager::ErrorCode errorCode) override;
};

namespace bind {

// create of "cc.AssetsManager": the updater with a Lua delegate that calls
// the three script functions (handler ids; 0 for none).
extension::AssetsManager* createAssetsManager(lua_State* L, const char* packageUrl, const char* versionFileUrl,
                                              const char* storagePath, int errorHandler, int progressHandler,
                                              int successHandler);

} // namespace bind
} // namespace kiln
