#pragma once

#include <GLES2/gl2.h>

#include "core/math/Vec3.h"
#include "scene/GridArrays.h"
#include "scene/GridBase.h"

namespace kiln {

// The four corners of one tile: bottom-left, bottom-right, top-left, top-right.
struct Quad3 {
    Vec3 bl;
    Vec3 br;
    Vec3 tl;
    Vec3 tr;
};

// A grid whose cells each own four corners: tile effects. Cell (x, y) is
// cell number x * height + y.
class TiledGrid3D : public GridBase {
public:
    static TiledGrid3D* create(const Size& gridSize);
    static TiledGrid3D* create(const Size& gridSize, Texture2D* texture, bool flipped);

    ~TiledGrid3D() override;

    Quad3 getTile(const Vec2& pos) const;
    Quad3 getOriginalTile(const Vec2& pos) const;
    void setTile(const Vec2& pos, const Quad3& coords);

    void blit() override;
    void reuse() override;
    void calculateVertexPoints() override;

    const GLfloat* getTexCoordinates() const { return _arrays.texCoordinates; }
    const GLfloat* getVertices() const { return _arrays.vertices; }
    const GLushort* getIndices() const { return _arrays.indices; }

protected:
    friend class GridBase;  // its creation helper calls the constructor
    TiledGrid3D() = default;

    // The flat index of cell (x, y), or -1 outside the grid.
    int tileIndex(const Vec2& pos) const;

    GridArrays _arrays;
};

}  // namespace kiln
