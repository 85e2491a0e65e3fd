/*
 * Builds and edits the vertex arrays of a grid in which each cell owns four corners, so tiles can
 * move apart. calculateVertexPoints frees the old arrays, fills positions, texture coordinates and
 * two triangles of indices for each cell, then copies the positions into originalVertices. getTile
 * and setTile read and write the current corners, getOriginalTile reads that copy, reuse copies
 * the current corners into it while _reuseGrid lasts, and blit draws every cell. The tile
 * accessors go through tileIndex, which rejects cells outside the grid and any call before the
 * arrays exist.
 */
#include "scene/TiledGrid3D.h"

#include <cstring>
#include <new>

#include "core/CreateAutoreleased.h"
#include "renderer/Renderer.h"
#include "renderer/Texture2D.h"

namespace kiln {

namespace {

// Reads 12 floats in the order bl, br, tl, tr, the layout written by calculateVertexPoints and
// setTile.
Quad3 quadAt(const GLfloat* v) {
    Quad3 quad;
    quad.bl = Vec3(v[0], v[1], v[2]);
    quad.br = Vec3(v[3], v[4], v[5]);
    quad.tl = Vec3(v[6], v[7], v[8]);
    quad.tr = Vec3(v[9], v[10], v[11]);
    return quad;
}

}  // namespace

static_assert(sizeof(Quad3) == 48, "a tile is four packed Vec3 corners");

TiledGrid3D* TiledGrid3D::create(const Size& gridSize) {
    return createAutoreleased(new (std::nothrow) TiledGrid3D(),
                              [&](TiledGrid3D* grid) { return grid->initWithSize(gridSize); });
}

TiledGrid3D* TiledGrid3D::create(const Size& gridSize, Texture2D* texture, bool flipped) {
    return createAutoreleased(new (std::nothrow) TiledGrid3D(), [&](TiledGrid3D* grid) {
        return grid->initWithSize(gridSize, texture, flipped);
    });
}

TiledGrid3D::~TiledGrid3D() = default;

int TiledGrid3D::tileIndex(const Vec2& pos) const {
    // columns and rows come from the last successful calculateVertexPoints, not from _gridSize.
    // Example: in a 3 by 2 grid, cell (2, 1) is index 2 * 2 + 1 = 5, starting at float 60.
    const int w = _arrays.columns;
    const int h = _arrays.rows;
    // The cast truncates toward zero, so (1.7, 0.2) is cell (1, 0) and -0.5 becomes 0.
    const int x = static_cast<int>(pos.x);
    const int y = static_cast<int>(pos.y);
    if (_arrays.vertices == nullptr || x < 0 || y < 0 || x >= w || y >= h) {
        return -1;
    }
    return x * h + y;
}

Quad3 TiledGrid3D::getTile(const Vec2& pos) const {
    // Outside the grid, a default-constructed Quad3 is returned.
    Quad3 quad;
    const int index = tileIndex(pos);
    if (index >= 0) {
        quad = quadAt(_arrays.vertices + index * 12);
    }
    return quad;
}

Quad3 TiledGrid3D::getOriginalTile(const Vec2& pos) const {
    Quad3 quad;
    const int index = tileIndex(pos);
    if (index >= 0) {
        quad = quadAt(_arrays.originalVertices + index * 12);
    }
    return quad;
}

void TiledGrid3D::setTile(const Vec2& pos, const Quad3& coords) {
    const int index = tileIndex(pos);
    if (index >= 0) {
        const Vec3* corners[4] = {&coords.bl, &coords.br, &coords.tl, &coords.tr};
        GLfloat* v = _arrays.vertices + index * 12;
        for (const Vec3* corner : corners) {
            *v++ = corner->x;
            *v++ = corner->y;
            *v++ = corner->z;
        }
    }
}

void TiledGrid3D::blit() {
    if (_shaderProgram == nullptr || _arrays.indices == nullptr) {
        return;
    }
    const int n = _arrays.columns * _arrays.rows;
    // Each cell draws two triangles, six indices.
    _arrays.draw(_shaderProgram, static_cast<GLsizei>(n * 6));
    if (SceneServices* director = SceneServices::peek()) {
        if (Renderer* renderer = director->getRenderer()) {
            renderer->addDrawnBatches(1);
            renderer->addDrawnVertices(n * 6);
        }
    }
}

void TiledGrid3D::reuse() {
    // _reuseGrid counts how many more calls turn the current corners into the original ones.
    if (_reuseGrid > 0 && _arrays.vertices) {
        const size_t cells = static_cast<size_t>(_arrays.columns) * static_cast<size_t>(_arrays.rows);
        std::memcpy(_arrays.originalVertices, _arrays.vertices, cells * 12 * sizeof(GLfloat));
        --_reuseGrid;
    }
}

void TiledGrid3D::calculateVertexPoints() {
    // The old arrays are freed first, so a rebuild that stops early leaves none, and every
    // accessor then returns its empty case.
    _arrays.release();
    // 16-bit indices address at most 65536 corners, four a tile.
    if (!_texture || !(_gridSize.width >= 1 && _gridSize.height >= 1) ||
        _gridSize.width * _gridSize.height > 65536 / 4) {
        // A 64 by 64 grid is exactly 4096 cells and passes; one cell more fails.
        return;
    }
    const int w = static_cast<int>(_gridSize.width);
    const int h = static_cast<int>(_gridSize.height);
    // Texture coordinates are divided by the full texture size in pixels, while flipping mirrors y
    // within the content height.
    const float width = static_cast<float>(_texture->getPixelsWide());
    const float height = static_cast<float>(_texture->getPixelsHigh());
    const float imageH = _texture->getContentSizeInPixels().height;

    const size_t cells = static_cast<size_t>(w) * static_cast<size_t>(h);
    if (!_arrays.allocate(cells * 4, cells * 6)) {
        return;
    }

    GLfloat* vertArray = _arrays.vertices;
    GLfloat* texArray = _arrays.texCoordinates;
    for (int x = 0; x < w; ++x) {
        for (int y = 0; y < h; ++y) {
            const float x1 = static_cast<float>(x) * _step.x;
            const float x2 = x1 + _step.x;
            const float y1 = static_cast<float>(y) * _step.y;
            const float y2 = y1 + _step.y;
            // Flipped, y is measured down from the top of the content: with a content height of
            // 100, y1 = 0 gives ty1 = 100.
            const float ty1 = _isTextureFlipped ? imageH - y1 : y1;
            const float ty2 = _isTextureFlipped ? imageH - y2 : y2;

            const float corners[12] = {x1, y1, 0, x2, y1, 0, x1, y2, 0, x2, y2, 0};
            std::memcpy(vertArray, corners, sizeof(corners));
            vertArray += 12;

            const float tex[8] = {x1 / width, ty1 / height, x2 / width, ty1 / height,
                                  x1 / width, ty2 / height, x2 / width, ty2 / height};
            std::memcpy(texArray, tex, sizeof(tex));
            texArray += 8;
        }
    }
    for (size_t k = 0; k < cells; ++k) {
        // Cell k owns corners 4k to 4k+3 and draws triangles (bl, br, tl) and (br, tl, tr). The
        // cell limit keeps base within GLushort: the last base is at most 4 * 4095 = 16380.
        const auto base = static_cast<GLushort>(k * 4);
        GLushort* idx = _arrays.indices + k * 6;
        idx[0] = base;
        idx[1] = static_cast<GLushort>(base + 1);
        idx[2] = static_cast<GLushort>(base + 2);
        idx[3] = static_cast<GLushort>(base + 1);
        idx[4] = static_cast<GLushort>(base + 2);
        idx[5] = static_cast<GLushort>(base + 3);
    }
    // The untouched copy read by getOriginalTile.
    std::memcpy(_arrays.originalVertices, _arrays.vertices, cells * 12 * sizeof(GLfloat));
    _arrays.columns = w;
    _arrays.rows = h;
}

}  // namespace kiln
