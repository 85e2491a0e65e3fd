/*
 * Destroying the application object shuts down the script engine manager, then the autorelease
 * pool manager.
 */
#include "platform/ApplicationProtocol.h"

#include "core/AutoreleasePool.h"
#include "core/ScriptEngineManager.h"

namespace kiln {

ApplicationProtocol::~ApplicationProtocol() {
    ScriptEngineManager::destroyInstance();
    PoolManager::destroyInstance();
}

} // namespace kiln
