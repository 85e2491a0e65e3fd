/*
 * Drives a grid effect's shared state. Initialisation takes or makes a texture, derives the cell
 * step, creates a Grabber on that texture, picks the position-texture shader and asks the subclass
 * for its mesh through calculateVertexPoints. beforeDraw saves the projection, switches to a 2D
 * one and starts capture into the texture. afterDraw ends capture, restores the projection and
 * draws the texture through the blit steps.
 */
#include "scene/GridBase.h"

#include <cstdlib>
#include <new>

#include "core/CreateAutoreleased.h"
#include "core/EngineUtils.h"
#include "core/math/Mat4.h"
#include "renderer/GLProgram.h"
#include "renderer/GLProgramCache.h"
#include "renderer/GLStateCache.h"
#include "renderer/Texture2D.h"
#include "scene/Grabber.h"

namespace kiln {

GridBase* GridBase::create(const Size& gridSize) {
    return createAutoreleased(new (std::nothrow) GridBase(),
                              [&](GridBase* grid) { return grid->initWithSize(gridSize); });
}

GridBase* GridBase::create(const Size& gridSize, Texture2D* texture, bool flipped) {
    return createAutoreleased(new (std::nothrow) GridBase(), [&](GridBase* grid) {
        return grid->initWithSize(gridSize, texture, flipped);
    });
}

GridBase::~GridBase() {
    KILN_SAFE_RELEASE(_texture);
    KILN_SAFE_RELEASE(_grabber);
}

bool GridBase::initWithSize(const Size& gridSize) {
    SceneServices* director = SceneServices::get();
    const Size size = director->getWinSizeInPixels();
    // Makes a zeroed texture whose sizes are the ccNextPOT values of the window's pixel size, at 4
    // bytes per RGBA8888 pixel, with the window size as its content size. The buffer is needed
    // only during initWithData.
    const int potWide = ccNextPOT(static_cast<int>(size.width));
    const int potHigh = ccNextPOT(static_cast<int>(size.height));
    const size_t dataLen = static_cast<size_t>(potWide) * static_cast<size_t>(potHigh) * 4;
    void* data = std::calloc(dataLen, 1);
    if (data == nullptr) {
        return false;
    }
    auto* texture = new (std::nothrow) Texture2D();
    if (texture == nullptr) {
        std::free(data);
        return false;
    }
    const bool made = texture->initWithData(data, static_cast<ssize_t>(dataLen),
                                            Texture2D::PixelFormat::RGBA8888, potWide, potHigh, size);
    std::free(data);
    if (!made) {
        texture->release();
        return false;
    }
    const bool ok = initWithSize(gridSize, texture, false);
    // The grid holds the only reference from here on.
    texture->release();
    return ok;
}

bool GridBase::initWithSize(const Size& gridSize, Texture2D* texture, bool flipped) {
    if (texture == nullptr) {
        return false;
    }
    _active = false;
    _reuseGrid = 0;
    _gridSize = gridSize;
    // Retaining before releasing keeps a texture that is passed in again, and already held, from
    // being freed in between.
    KILN_SAFE_RETAIN(texture);
    KILN_SAFE_RELEASE(_texture);
    _texture = texture;
    _isTextureFlipped = flipped;

    const Size texSize = _texture->getContentSize();
    // The step is one cell's size in texture content units: a 480 × 320 texture on a 10 × 8 grid
    // gives 48 × 40.
    _step.x = texSize.width / _gridSize.width;
    _step.y = texSize.height / _gridSize.height;

    KILN_SAFE_RELEASE_NULL(_grabber);
    _grabber = new (std::nothrow) Grabber();
    if (_grabber == nullptr) {
        return false;
    }
    _grabber->grab(_texture);

    _shaderProgram = GLProgramCache::getInstance()->getGLProgram(GLProgram::SHADER_NAME_POSITION_TEXTURE);
    // This runs on an already constructed object, so a subclass's override is called; on GridBase
    // itself it does nothing.
    calculateVertexPoints();
    return true;
}

void GridBase::setActive(bool active) {
    _active = active;
    // Turning the grid off re-applies the director's current projection, so its matrices replace
    // any that set2DProjection left behind.
    if (!active) {
        SceneServices* director = SceneServices::get();
        director->setProjection(director->getProjection());
    }
}

void GridBase::setTextureFlipped(bool flipped) {
    if (_isTextureFlipped != flipped) {
        _isTextureFlipped = flipped;
        calculateVertexPoints();
    }
}

void GridBase::set2DProjection() {
    SceneServices* director = SceneServices::get();
    const Size size = director->getWinSizeInPixels();
    // The viewport and the orthographic projection both span the window in pixels, with an
    // identity model-view matrix, so one unit maps to one pixel while capturing.
    glViewport(0, 0, static_cast<GLsizei>(size.width), static_cast<GLsizei>(size.height));
    director->loadIdentityMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_PROJECTION);
    Mat4 orthoMatrix;
    Mat4::createOrthographicOffCenter(0, size.width, 0, size.height, -1, 1, &orthoMatrix);
    director->multiplyMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_PROJECTION, orthoMatrix);
    director->loadIdentityMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_MODELVIEW);
    GL::setProjectionMatrixDirty();
}

void GridBase::beforeDraw() {
    // A grid made without a texture (a script's "new") has nothing to draw into.
    if (!_grabber || !_texture) {
        return;
    }
    _directorProjection = SceneServices::get()->getProjection();
    set2DProjection();
    _grabber->beforeRender(_texture);
}

void GridBase::afterDraw(Node* target) {
    (void)target;
    if (!_grabber || !_texture) {
        return;
    }
    // Capture ends before the saved projection is restored and the texture is bound, so blit draws
    // the finished picture.
    _grabber->afterRender(_texture);
    SceneServices::get()->setProjection(_directorProjection);
    GL::bindTexture2D(_texture->getName());
    beforeBlit();
    blit();
    afterBlit();
}

}  // namespace kiln
