#pragma once

struct lua_State;

namespace spine {
struct spEvent;
class SkeletonAnimation;
} // namespace spine

// The "sp" module: the generated classes (register_all_kiln_spine) and the
// hand-written additions to "sp.SkeletonAnimation".
int register_all_kiln_spine(lua_State* L);
int register_all_kiln_spine_manual(lua_State* L);

namespace kiln {

// Calls the script function `handler` with one table describing the event:
// "type", "trackIndex", "animation", "loopCount" and, for events, "eventData".
void executeSpineEvent(spine::SkeletonAnimation* node, int handler, int kind, int trackIndex, int loopCount,
                       spine::spEvent* event);

} // namespace kiln
