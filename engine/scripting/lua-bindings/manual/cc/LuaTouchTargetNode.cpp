/*
 * Builds the record for one node a gesture found. Creation autoreleases it, the node stays
 * retained until the record is destroyed, and the touch mode is read once here, so later mode
 * changes on the node do not reach the running gesture.
 */
#include "scripting/lua-bindings/manual/cc/LuaTouchTargetNode.h"

#include <new>

#include "core/Touch.h"
#include "scripting/lua-bindings/manual/cc/LuaEventNode.h"

namespace kiln {

LuaTouchTargetNode* LuaTouchTargetNode::create(LuaEventNode* node) {
    auto* target = new (std::nothrow) LuaTouchTargetNode(node);
    if (target) {
        target->autorelease();
    }
    return target;
}

LuaTouchTargetNode::LuaTouchTargetNode(LuaEventNode* node) : _node(node), _touchMode(node->getTouchMode()) {
    _node->retain();
}

LuaTouchTargetNode::~LuaTouchTargetNode() { _node->release(); }

Touch* LuaTouchTargetNode::findTouch(const std::vector<Touch*>& touches) const {
    for (Touch* touch : touches) {
        // A linear scan where the first touch with a matching id wins; null means this batch has
        // no touch for the target.
        if (touch->getID() == _touchId) {
            return touch;
        }
    }
    return nullptr;
}

} // namespace kiln
