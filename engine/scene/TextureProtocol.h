#pragma once

#include "scene/BlendProtocol.h"

namespace kiln {

class Texture2D;

// Nodes that draw with one texture (and a blend function).
class TextureProtocol : public BlendProtocol {
public:
    ~TextureProtocol() override = default;

    virtual Texture2D* getTexture() const = 0;
    virtual void setTexture(Texture2D* texture) = 0;
};

} // namespace kiln
