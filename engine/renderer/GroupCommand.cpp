/*
 * Ties each group command to a render-queue id from the renderer's group command manager. The
 * constructor takes an id, init swaps it for a free or new one, and the destructor marks it free
 * again.
 */
#include "renderer/GroupCommand.h"

#include "renderer/GroupCommandManager.h"
#include "renderer/RenderServices.h"
#include "renderer/Renderer.h"

namespace kiln {

namespace {
// The destructor must not bring a director back to life at exit.
GroupCommandManager* manager(bool create) {
    // peek is used when create is false, so that releasing an id never creates a services object.
    RenderServices* director = create ? RenderServices::get() : RenderServices::peek();
    Renderer* renderer = director ? director->getRenderer() : nullptr;
    return renderer ? renderer->getGroupCommandManager() : nullptr;
}
} // namespace

GroupCommand::GroupCommand() : _renderQueueID(0) {
    _type = Type::GROUP_COMMAND;
    if (GroupCommandManager* m = manager(true)) {
        _renderQueueID = m->getGroupID();
    }
}

GroupCommand::~GroupCommand() {
    if (GroupCommandManager* m = manager(false)) {
        m->releaseGroupID(_renderQueueID);
    }
}

void GroupCommand::init(float globalOrder) {
    _globalOrder = globalOrder;
    if (GroupCommandManager* m = manager(true)) {
        // The old id is released first, so the ascending scan in getGroupID may hand this same id
        // back.
        m->releaseGroupID(_renderQueueID);
        _renderQueueID = m->getGroupID();
    }
}

} // namespace kiln
