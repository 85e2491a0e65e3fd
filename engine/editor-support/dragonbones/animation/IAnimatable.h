#pragma once

namespace dragonBones {

// Something a clock or a node advances by a time step, in seconds.
class IAnimatable {
public:
    virtual ~IAnimatable() = default;
    virtual void advanceTime(float passedTime) = 0;
};

} // namespace dragonBones
