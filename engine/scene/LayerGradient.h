#pragma once

#include "scene/LayerColor.h"

namespace kiln {

// A colour layer filled with a linear gradient from the node's colour (the
// start) to an end colour along a direction vector.
class LayerGradient : public LayerColor {
public:
    // Opaque black to opaque black.
    static LayerGradient* create();
    static LayerGradient* create(const Color4B& start, const Color4B& end);
    static LayerGradient* create(const Color4B& start, const Color4B& end, const Vec2& v);

    bool init() override;
    virtual bool initWithColor(const Color4B& start, const Color4B& end);
    virtual bool initWithColor(const Color4B& start, const Color4B& end, const Vec2& v);
    using LayerColor::initWithColor;

    std::string getDescription() const override;

    void setStartColor(const Color3B& color);
    const Color3B& getStartColor() const { return _realColor; }
    void setEndColor(const Color3B& color);
    const Color3B& getEndColor() const { return _endColor; }
    void setStartOpacity(GLubyte opacity);
    GLubyte getStartOpacity() const { return _startOpacity; }
    void setEndOpacity(GLubyte opacity);
    GLubyte getEndOpacity() const { return _endOpacity; }
    void setVector(const Vec2& alongVector);
    const Vec2& getVector() const { return _alongVector; }
    // Scales the direction so that the extreme corners reach the full start
    // and end colours whatever the angle.
    void setCompressedInterpolation(bool compressed);
    bool isCompressedInterpolation() const { return _compressedInterpolation; }

protected:
    LayerGradient();
    ~LayerGradient() override;

    void updateColor() override;

    Color3B _startColor = Color3B::BLACK;
    Color3B _endColor = Color3B::BLACK;
    GLubyte _startOpacity = 255;
    GLubyte _endOpacity = 255;
    Vec2 _alongVector = Vec2(0.0f, -1.0f);
    bool _compressedInterpolation = true;
};

} // namespace kiln
