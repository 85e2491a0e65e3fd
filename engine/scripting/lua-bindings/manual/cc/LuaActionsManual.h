#pragma once

struct lua_State;

// Hand-written additions for actions, menus and script timers: what takes
// argument lists, tables of actions or points, or Lua functions. Each writes
// into the class tables the registry holds (a missing class gets nothing) and
// leaves the stack as it was. They belong with the other hand-written core
// additions, run by register_all_kiln_manual after the generated "cc" module.
namespace kiln::manual {

// cc.Sequence, cc.Spawn, cc.CallFunc, the spline and Bezier creates,
// cc.ActionCamera:reverse, cc.OrbitCamera:sphericalRadius.
void registerActionAdditions(lua_State* L);
// Menu item and menu creates, tap handlers, row and column alignment.
void registerMenuAdditions(lua_State* L);
// cc.Scheduler:scheduleScriptFunc and unscheduleScriptEntry.
void registerSchedulerAdditions(lua_State* L);

} // namespace kiln::manual
