#pragma once

#include "core/Types.h"

namespace kiln {

// Nodes that draw with a source and destination blend factor.
class BlendProtocol {
public:
    virtual ~BlendProtocol() = default;

    virtual void setBlendFunc(const BlendFunc& blendFunc) = 0;
    virtual const BlendFunc& getBlendFunc() const = 0;
};

} // namespace kiln
