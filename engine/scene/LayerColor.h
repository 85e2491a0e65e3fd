#pragma once

#include <GLES2/gl2.h>

#include "core/Types.h"
#include "core/math/Vec2.h"
#include "core/math/Vec3.h"
#include "renderer/CustomCommand.h"
#include "scene/BlendProtocol.h"
#include "scene/Layer.h"

namespace kiln {

// A layer that fills its content rectangle with one colour (each corner may
// carry its own colour; subclasses use that for gradients).
class LayerColor : public Layer, public BlendProtocol {
public:
    // Transparent black over the window.
    static LayerColor* create();
    static LayerColor* create(const Color4B& color, GLfloat width, GLfloat height);
    static LayerColor* create(const Color4B& color);

    bool init() override;
    virtual bool initWithColor(const Color4B& color, GLfloat width, GLfloat height);
    virtual bool initWithColor(const Color4B& color);

    std::string getDescription() const override;
    void setContentSize(const Size& size) override;
    void draw(Renderer* renderer, const Mat4& transform, uint32_t flags) override;

    void changeWidthAndHeight(GLfloat width, GLfloat height);
    void changeWidth(GLfloat width);
    void changeHeight(GLfloat height);

    const BlendFunc& getBlendFunc() const override { return _blendFunc; }
    void setBlendFunc(const BlendFunc& blendFunc) override { _blendFunc = blendFunc; }

    // Corners in the order bottom-left, bottom-right, top-left, top-right.
    const Vec2* getSquareVertices() const { return _squareVertices; }
    const Color4F* getSquareColors() const { return _squareColors; }

protected:
    LayerColor();
    ~LayerColor() override;

    void updateColor() override;
    // Runs at render time with the transform the node was drawn with.
    void onDraw(Renderer* renderer, const Mat4& transform, uint32_t flags);

    BlendFunc _blendFunc = BlendFunc::ALPHA_PREMULTIPLIED;
    Vec2 _squareVertices[4];
    Color4F _squareColors[4];
    CustomCommand _customCommand;
    Vec3 _noMVPVertices[4];
};

} // namespace kiln
