/*
 * Builds a Lua-facing skeleton animation node from skeleton and atlas files, returning it
 * autoreleased or null on failure; destroying the node unregisters every script handler attached
 * to it.
 */
#include "scripting/lua-bindings/manual/LuaSkeletonAnimation.h"

#include <new>

#include "scripting/lua-bindings/manual/ScriptHandlerMgr.h"

namespace kiln {

LuaSkeletonAnimation* LuaSkeletonAnimation::createWithFile(const char* skeletonDataFile, const char* atlasFile,
                                                           float scale) {
    auto* node = new (std::nothrow) LuaSkeletonAnimation();
    // Null file names are passed as empty strings; a failed allocation or init frees the node and
    // yields null.
    if (node && node->initWithFile(skeletonDataFile ? skeletonDataFile : "", atlasFile ? atlasFile : "", scale)) {
        node->autorelease();
        return node;
    }
    delete node;
    return nullptr;
}

LuaSkeletonAnimation::LuaSkeletonAnimation() = default;

LuaSkeletonAnimation::~LuaSkeletonAnimation() { ScriptHandlerMgr::getInstance()->removeObjectAllHandlers(this); }

} // namespace kiln
