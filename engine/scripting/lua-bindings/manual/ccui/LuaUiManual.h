#pragma once

#include <cstddef>

struct lua_State;

namespace kiln {

class Ref;

// Calls the Lua function of `handler` with the sender (under its registered
// class, else "cc.Ref") and the event's number, then empties the Lua stack.
// Handler 0 calls nothing.
void handleUIEvent(int handler, Ref* sender, int eventType);

} // namespace kiln

// The hand-written part of the "ccui" module: listeners and margins.
int register_all_kiln_ui_manual(lua_State* L);

namespace kiln::ui {
class ListView;
}

namespace kiln::bind {

// The generated "addEventListener" of "ccui.ListView": the list-view events'
// member (the scroll view's, which the list view also declares, is not
// meant) receives an empty callback.
void clearListViewEvents(lua_State* L, ui::ListView* view, std::nullptr_t);

} // namespace kiln::bind
