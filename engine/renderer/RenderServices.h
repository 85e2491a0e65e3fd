#pragma once

#include "core/CoreServices.h"
#include "core/Geometry.h"
#include "core/math/Mat4.h"

namespace kiln {

class Renderer;
class TextureCache;

// Which of the three matrix stacks an operation acts on.
enum class MATRIX_STACK_TYPE : int {
    MATRIX_STACK_MODELVIEW = 0,
    MATRIX_STACK_PROJECTION = 1,
    MATRIX_STACK_TEXTURE = 2,
};

// What the renderer and the areas above it need from the director: its
// renderer and texture cache, the window in points and pixels, the frame clock
// that shaders read, and the matrix stacks that draw code pushes and pops.
class RenderServices : public CoreServices {
public:
    static RenderServices* get();
    static RenderServices* peek();
    static void setCurrent(RenderServices* services);

    virtual Renderer* getRenderer() const = 0;
    virtual TextureCache* getTextureCache() const = 0;
    virtual float getContentScaleFactor() const = 0;
    virtual const Size& getWinSize() const = 0;
    virtual Size getWinSizeInPixels() const = 0;
    virtual unsigned int getTotalFrames() const = 0;
    virtual double getAnimationInterval() const = 0;
    // False while a camera other than the running scene's default one visits:
    // the renderer then skips its off-screen test.
    virtual bool isCullingEnabled() const = 0;

    virtual void pushMatrix(MATRIX_STACK_TYPE type) = 0;
    virtual void popMatrix(MATRIX_STACK_TYPE type) = 0;
    virtual void loadIdentityMatrix(MATRIX_STACK_TYPE type) = 0;
    virtual void loadMatrix(MATRIX_STACK_TYPE type, const Mat4& mat) = 0;
    virtual void multiplyMatrix(MATRIX_STACK_TYPE type, const Mat4& mat) = 0;
    virtual const Mat4& getMatrix(MATRIX_STACK_TYPE type) const = 0;
    virtual void resetMatrixStack() = 0;

protected:
    ~RenderServices() override = default;
};

// The current projection x model-view matrix (the clip transform).
Mat4 GLToClipTransform();

} // namespace kiln
