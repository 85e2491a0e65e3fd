#pragma once

#include <vector>

#include "core/Ref.h"

namespace kiln {

class LuaEventNode;
class Touch;

// One target of the running gesture: the event node (retained), the touch
// mode it had when the gesture found it, and in single mode its touch id.
class LuaTouchTargetNode : public Ref {
public:
    static LuaTouchTargetNode* create(LuaEventNode* node);
    ~LuaTouchTargetNode() override;

    LuaEventNode* getNode() const { return _node; }
    int getTouchMode() const { return _touchMode; }
    int getTouchId() const { return _touchId; }
    void setTouchId(int touchId) { _touchId = touchId; }
    // The touch of the list that this target follows, or null.
    Touch* findTouch(const std::vector<Touch*>& touches) const;

private:
    explicit LuaTouchTargetNode(LuaEventNode* node);

    LuaEventNode* _node;
    int _touchMode;
    int _touchId = 0;
};

} // namespace kiln
