#pragma once

#include <string>

struct lua_State;

namespace kiln {
class CSLoader;
class Node;
} // namespace kiln

namespace kiln::bind {

// createNodeWithFlatBuffersFile of cc.CSLoader: logs the name, then loads.
Node* createNodeWithFlatBuffersFileLogged(lua_State* L, CSLoader* loader, const std::string& fileName);
// destroyInstance of cc.CSLoader: the singleton and the timeline cache it
// takes along go, and so do the userdata scripts hold for them.
void destroyCSLoader(lua_State* L);

} // namespace kiln::bind
