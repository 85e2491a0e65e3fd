#pragma once

#include <sys/types.h>

#include "scene/Camera.h"
#include "scene/Sprite.h"
#include "scene/SpriteBatchNode.h"

struct lua_State;

// Frame helpers (via=) of the generated scene rows.
namespace kiln::bind {

// The camera whose pass is being visited, or null. The engine hands it out
// read-only; a script holds it like any camera object.
inline Camera* visitingCamera(lua_State*) { return const_cast<Camera*>(Camera::getVisitingCamera()); }

// A batch node keeps raw pointers to the sprites it draws, which their
// parents keep alive. From scripts these two take only a sprite of the
// batch's own subtree: another sprite could die while the batch points at it
// (appendChild also refuses a sprite the batch draws already).
bool inBatchSubtree(const SpriteBatchNode* batch, const Sprite* sprite);
void batchAppendChild(lua_State* L, SpriteBatchNode* batch, Sprite* sprite);
void batchInsertQuadFromSprite(lua_State* L, SpriteBatchNode* batch, Sprite* sprite, ssize_t index);

} // namespace kiln::bind
