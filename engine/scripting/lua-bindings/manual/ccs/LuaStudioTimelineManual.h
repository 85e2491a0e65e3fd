#pragma once

struct lua_State;

namespace kilnstudio::timeline {
class ActionTimeline;
}

namespace kiln::bind {

// setLastFrameCallFunc of "ccs.ActionTimeline": the timeline's last-frame
// callback runs the function kept under `handler` (0 runs nothing).
void setTimelineLastFrameCall(lua_State* L, kilnstudio::timeline::ActionTimeline* timeline, int handler);

// destroyInstance of "ccs.ActionTimelineCache": the cache goes, and so does
// what its userdata held.
void destroyActionTimelineCache(lua_State* L);

} // namespace kiln::bind

// The timeline additions of the studio module: the timeline cache's
// getInstance and the action's frame-event callback (called by
// register_all_kiln_editor_studio_manual).
int register_all_kiln_studio_timeline_manual(lua_State* L);
