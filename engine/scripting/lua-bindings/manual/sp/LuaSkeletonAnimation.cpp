/*
 * Builds skeleton animations for scripts: createWithFile hands a nothrow-allocated node and its
 * initWithFile step to createAutoreleased, passing empty strings for null file names. The
 * destructor removes every script handler stored under the node.
 */
#include "scripting/lua-bindings/manual/sp/LuaSkeletonAnimation.h"

#include <new>

#include "core/CreateAutoreleased.h"
#include "scripting/lua-bindings/manual/host/ScriptHandlerMgr.h"

namespace kiln {

LuaSkeletonAnimation* LuaSkeletonAnimation::createWithFile(const char* skeletonDataFile, const char* atlasFile,
                                                           float scale) {
    return createAutoreleased(new (std::nothrow) LuaSkeletonAnimation(),
                              [&](LuaSkeletonAnimation* node) { return node->initWithFile(skeletonDataFile ? skeletonDataFile : "", atlasFile ? atlasFile : "", scale); });
}

LuaSkeletonAnimation::LuaSkeletonAnimation() = default;

LuaSkeletonAnimation::~LuaSkeletonAnimation() { ScriptHandlerMgr::getInstance()->removeObjectAllHandlers(this); }

} // namespace kiln
