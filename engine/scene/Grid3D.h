#pragma once

#include <GLES2/gl2.h>

#include "core/math/Vec3.h"
#include "scene/GridArrays.h"
#include "scene/GridBase.h"

namespace kiln {

// A grid whose neighbouring cells share corners: smooth deformations.
// Point (x, y) is element x * (height + 1) + y.
class Grid3D : public GridBase {
public:
    static Grid3D* create(const Size& gridSize);
    static Grid3D* create(const Size& gridSize, Texture2D* texture, bool flipped);

    ~Grid3D() override;

    // The point's coordinates are whole numbers.
    Vec3 getVertex(const Vec2& pos) const;
    Vec3 getOriginalVertex(const Vec2& pos) const;
    void setVertex(const Vec2& pos, const Vec3& vertex);

    void setNeedDepthTestForBlit(bool neededDepthTest) { _needDepthTestForBlit = neededDepthTest; }
    bool getNeedDepthTestForBlit() const { return _needDepthTestForBlit; }

    void beforeBlit() override;
    void afterBlit() override;
    void blit() override;
    void reuse() override;
    void calculateVertexPoints() override;

    const GLfloat* getTexCoordinates() const { return _arrays.texCoordinates; }
    const GLfloat* getVertices() const { return _arrays.vertices; }
    const GLushort* getIndices() const { return _arrays.indices; }

protected:
    friend class GridBase;  // its creation helper calls the constructor
    Grid3D() = default;

    // The flat index of point (x, y), or -1 outside the grid.
    int pointIndex(const Vec2& pos) const;

    GridArrays _arrays;
    bool _needDepthTestForBlit = false;
    bool _oldDepthTestValue = false;
};

}  // namespace kiln
