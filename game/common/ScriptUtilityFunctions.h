#pragma once

#include <string>

struct lua_State;

// Registers the global script functions "createDownloadDir",
// "deleteDownloadDir" and "addSearchPath". Answers 0.
int register_assetsmanager_test_sample(lua_State* L);

namespace kiln {

// Whether `path` names something strictly inside the writable folder (after
// resolving ".." and symbolic links of the existing part); only such paths
// may be deleted from scripts.
bool isInsideWritableFolder(const std::string& path);

} // namespace kiln
