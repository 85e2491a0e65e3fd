#pragma once

#include "core/Ref.h"

namespace kiln {

// The object a script function for armature events is kept under (handler
// kind ARMATURE_EVENT). Whoever calls back holds the wrapper: the animation's
// callback keeps it in a vector, the asynchronous loader retains it as its
// target. The function is let go when the wrapper dies.
class LuaArmatureWrapper : public Ref {
public:
    static LuaArmatureWrapper* create();

    LuaArmatureWrapper() = default;
    ~LuaArmatureWrapper() override;

    // Progress of an asynchronous armature load: the share of queued loads done.
    virtual void addArmatureFileInfoAsyncCallback(float percent);
};

} // namespace kiln
