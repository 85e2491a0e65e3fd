/*
 * Declares the base grid: its creation functions, the size, step and reuse-count accessors, the
 * beforeDraw and afterDraw hooks, and the virtual blit steps that a subclass fills in, whose base
 * versions do nothing.
 */
#pragma once

#include <new>

#include "core/Geometry.h"
#include "core/Ref.h"
#include "core/math/Vec2.h"
#include "scene/SceneServices.h"

namespace kiln {

class GLProgram;
class Grabber;
class Node;
class Texture2D;

// The mesh a grid effect draws a subtree's picture through: the subtree is
// drawn into the grid's texture, then the texture is drawn over movable cells.
class GridBase : public Ref {
public:
    static GridBase* create(const Size& gridSize);
    static GridBase* create(const Size& gridSize, Texture2D* texture, bool flipped);

    ~GridBase() override;

    bool initWithSize(const Size& gridSize);
    bool initWithSize(const Size& gridSize, Texture2D* texture, bool flipped);

    bool isActive() const { return _active; }
    void setActive(bool active);

    int getReuseGrid() const { return _reuseGrid; }
    // The number of upcoming reuse calls that copy deformed positions over the originals; see
    // Grid3D::reuse.
    void setReuseGrid(int reuseGrid) { _reuseGrid = reuseGrid; }

    const Size& getGridSize() const { return _gridSize; }
    // Only stores the size; the step and the mesh stay as they were until initWithSize or
    // calculateVertexPoints runs.
    void setGridSize(const Size& gridSize) { _gridSize = gridSize; }

    const Vec2& getStep() const { return _step; }
    void setStep(const Vec2& step) { _step = step; }

    bool isTextureFlipped() const { return _isTextureFlipped; }
    void setTextureFlipped(bool flipped);

    Texture2D* getTexture() const { return _texture; }
    Grabber* getGrabber() const { return _grabber; }

    void beforeDraw();
    void afterDraw(Node* target);
    virtual void beforeBlit() {}
    virtual void afterBlit() {}
    virtual void blit() {}
    virtual void reuse() {}
    virtual void calculateVertexPoints() {}

    void set2DProjection();

protected:

    // Protected: objects come from create, which runs initWithSize.
    GridBase() = default;

    bool _active = false;
    int _reuseGrid = 0;
    Size _gridSize;
    Texture2D* _texture = nullptr;
    Vec2 _step;
    Grabber* _grabber = nullptr;
    bool _isTextureFlipped = false;
    GLProgram* _shaderProgram = nullptr;
    // Saved by beforeDraw and restored by afterDraw.
    SceneServices::Projection _directorProjection = SceneServices::Projection::DEFAULT;
};

}  // namespace kiln
