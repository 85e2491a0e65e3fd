/*
 * Checks that guard the script calls through which a SpriteBatchNode is handed a sprite to draw.
 * Each refuses a sprite outside the batch's subtree, with a log line and no change.
 */
#include "scripting/lua-bindings/manual/cc/LuaSceneHelpers.h"

#include <algorithm>

#include "core/Log.h"

namespace kiln::bind {

bool inBatchSubtree(const SpriteBatchNode* batch, const Sprite* sprite) {
    // The walk starts at the sprite's parent, so the batch itself never counts as its own subtree,
    // and a null sprite answers false.
    for (const Node* node = sprite ? sprite->getParent() : nullptr; node; node = node->getParent()) {
        if (node == batch) {
            return true;
        }
    }
    return false;
}

void batchAppendChild(lua_State*, SpriteBatchNode* batch, Sprite* sprite) {
    if (!inBatchSubtree(batch, sprite)) {
        log("SpriteBatchNode:appendChild: the sprite is not in this batch node's subtree");
        return;
    }
    const auto& drawn = batch->getDescendants();
    // This is a linear search of the sprites the batch draws, run before appending so that no
    // sprite is added twice.
    if (std::find(drawn.begin(), drawn.end(), sprite) != drawn.end()) {
        log("SpriteBatchNode:appendChild: the sprite is drawn by the batch already");
        return;
    }
    batch->appendChild(sprite);
}

void batchInsertQuadFromSprite(lua_State*, SpriteBatchNode* batch, Sprite* sprite, ssize_t index) {
    if (!inBatchSubtree(batch, sprite)) {
        log("SpriteBatchNode:insertQuadFromSprite: the sprite is not in this batch node's subtree");
        return;
    }
    batch->insertQuadFromSprite(sprite, index);
}

} // namespace kiln::bind
