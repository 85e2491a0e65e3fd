#pragma once

struct lua_State;

namespace kiln::manual {

// "createWithTTF" of cc.Label: the text form and the configuration form.
void registerLabelAdditions(lua_State* L);

} // namespace kiln::manual
