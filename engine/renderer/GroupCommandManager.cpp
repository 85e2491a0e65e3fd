/*
 * Maps render-queue ids to an in-use flag. Ids are only marked free and then reused, never erased,
 * and a new queue is made only when every known id is in use.
 */
#include "renderer/GroupCommandManager.h"

#include "renderer/Renderer.h"

namespace kiln {

GroupCommandManager::GroupCommandManager(Renderer* renderer) : _renderer(renderer) {}

GroupCommandManager::~GroupCommandManager() = default;

int GroupCommandManager::getGroupID() {
    // Scans ids in ascending order: with {1: used, 2: free} it returns 2.
    for (auto& entry : _groupMapping) {
        if (!entry.second) {
            entry.second = true;
            return entry.first;
        }
    }
    const int groupID = _renderer->createRenderQueue();
    _groupMapping[groupID] = true;
    return groupID;
}

void GroupCommandManager::releaseGroupID(int groupID) {
    auto it = _groupMapping.find(groupID);
    if (it != _groupMapping.end()) {
        it->second = false;
    }
}

} // namespace kiln
