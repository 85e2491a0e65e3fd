/*
 * Builds and edits a deformable mesh of (columns + 1) × (rows + 1) points held in a GridArrays,
 * where neighbouring cells share corner points. calculateVertexPoints fills positions, texture
 * coordinates and triangle indices from the grid size, step and texture, then copies the positions
 * as originals. getVertex, getOriginalVertex and setVertex address points through pointIndex.
 * reuse copies the current positions over the originals, and blit draws the mesh between
 * beforeBlit and afterBlit.
 */
#include "scene/Grid3D.h"

#include <cstring>
#include <new>

#include "core/CreateAutoreleased.h"
#include "renderer/Texture2D.h"

namespace kiln {

Grid3D* Grid3D::create(const Size& gridSize) {
    return createAutoreleased(new (std::nothrow) Grid3D(),
                              [&](Grid3D* grid) { return grid->initWithSize(gridSize); });
}

Grid3D* Grid3D::create(const Size& gridSize, Texture2D* texture, bool flipped) {
    return createAutoreleased(new (std::nothrow) Grid3D(), [&](Grid3D* grid) {
        return grid->initWithSize(gridSize, texture, flipped);
    });
}

Grid3D::~Grid3D() = default;

// Coordinates are truncated to int and checked against the filled arrays' columns and rows, not
// the current grid size. The bounds are inclusive because a w × h grid has w + 1 points across.
// Example on a 2 × 3 grid: (1, 2) gives 1 * 4 + 2 = 6, and (3, 0) gives -1.
int Grid3D::pointIndex(const Vec2& pos) const {
    const int w = _arrays.columns;
    const int h = _arrays.rows;
    const int x = static_cast<int>(pos.x);
    const int y = static_cast<int>(pos.y);
    if (_arrays.vertices == nullptr || x < 0 || y < 0 || x > w || y > h) {
        return -1;
    }
    return x * (h + 1) + y;
}

Vec3 Grid3D::getVertex(const Vec2& pos) const {
    const int index = pointIndex(pos);
    if (index < 0) {
        return Vec3();
    }
    const GLfloat* v = _arrays.vertices + index * 3;
    return Vec3(v[0], v[1], v[2]);
}

Vec3 Grid3D::getOriginalVertex(const Vec2& pos) const {
    const int index = pointIndex(pos);
    if (index < 0) {
        return Vec3();
    }
    const GLfloat* v = _arrays.originalVertices + index * 3;
    return Vec3(v[0], v[1], v[2]);
}

void Grid3D::setVertex(const Vec2& pos, const Vec3& vertex) {
    const int index = pointIndex(pos);
    if (index < 0) {
        return;
    }
    GLfloat* v = _arrays.vertices + index * 3;
    v[0] = vertex.x;
    v[1] = vertex.y;
    v[2] = vertex.z;
}

void Grid3D::beforeBlit() {
    // The depth state read here is written back only by afterBlit, so the two calls must bracket
    // the same blit.
    if (_needDepthTestForBlit) {
        _oldDepthTestValue = glIsEnabled(GL_DEPTH_TEST) == GL_TRUE;
        glEnable(GL_DEPTH_TEST);
    }
}

void Grid3D::afterBlit() {
    if (_needDepthTestForBlit) {
        if (_oldDepthTestValue) {
            glEnable(GL_DEPTH_TEST);
        } else {
            glDisable(GL_DEPTH_TEST);
        }
    }
}

void Grid3D::blit() {
    if (_shaderProgram == nullptr || _arrays.indices == nullptr) {
        return;
    }
    // Each cell is two triangles of three indices, so a 10 × 10 grid draws 600 indices.
    const int n = _arrays.columns * _arrays.rows;
    _arrays.draw(_shaderProgram, static_cast<GLsizei>(n * 6));
}

void Grid3D::reuse() {
    // Each call made while the count is positive turns the current, deformed positions into the
    // new originals and counts down once; at zero the call does nothing.
    if (_reuseGrid > 0 && _arrays.vertices) {
        const size_t points = static_cast<size_t>(_arrays.columns + 1) * static_cast<size_t>(_arrays.rows + 1);
        std::memcpy(_arrays.originalVertices, _arrays.vertices, points * 3 * sizeof(GLfloat));
        --_reuseGrid;
    }
}

void Grid3D::calculateVertexPoints() {
    // Releasing first means every early return leaves empty arrays, which blit and pointIndex
    // treat as nothing to draw or address.
    _arrays.release();
    // 16-bit indices address at most 65536 points.
    if (!_texture || !(_gridSize.width >= 1 && _gridSize.height >= 1) ||
        (_gridSize.width + 1) * (_gridSize.height + 1) > 65536) {
        return;
    }
    // Sizes are truncated to whole cells. The check above admits 255 × 255 (256 × 256 = 65536
    // points) but rejects 256 × 255.
    const int w = static_cast<int>(_gridSize.width);
    const int h = static_cast<int>(_gridSize.height);
    const float width = static_cast<float>(_texture->getPixelsWide());
    const float height = static_cast<float>(_texture->getPixelsHigh());
    const float imageH = _texture->getContentSizeInPixels().height;

    const size_t points = static_cast<size_t>(w + 1) * static_cast<size_t>(h + 1);
    if (!_arrays.allocate(points, static_cast<size_t>(w * h) * 6)) {
        return;
    }

    for (int x = 0; x < w; ++x) {
        for (int y = 0; y < h; ++y) {
            // idx numbers cells row by row, while a, b, c and d number points column by column.
            // Example with w = 2, h = 3, cell (0, 0): a = 0, b = 4, c = 5, d = 1, giving triangles
            // a-b-d and b-c-d. Corners shared with neighbouring cells are rewritten with equal
            // values.
            const int idx = y * w + x;
            const float x1 = static_cast<float>(x) * _step.x;
            const float x2 = x1 + _step.x;
            const float y1 = static_cast<float>(y) * _step.y;
            const float y2 = y1 + _step.y;

            const auto a = static_cast<GLushort>(x * (h + 1) + y);
            const auto b = static_cast<GLushort>((x + 1) * (h + 1) + y);
            const auto c = static_cast<GLushort>((x + 1) * (h + 1) + (y + 1));
            const auto d = static_cast<GLushort>(x * (h + 1) + (y + 1));

            const GLushort tempIdx[6] = {a, b, d, b, c, d};
            std::memcpy(&_arrays.indices[6 * idx], tempIdx, sizeof(tempIdx));

            const int l1[4] = {a * 3, b * 3, c * 3, d * 3};
            const float e[3] = {x1, y1, 0};
            const float f[3] = {x2, y1, 0};
            const float g[3] = {x2, y2, 0};
            const float hh[3] = {x1, y2, 0};
            const float* l2[4] = {e, f, g, hh};
            const int tex1[4] = {a * 2, b * 2, c * 2, d * 2};
            const float texX[4] = {x1, x2, x2, x1};
            const float texY[4] = {y1, y1, y2, y2};
            for (int i = 0; i < 4; ++i) {
                _arrays.vertices[l1[i]] = l2[i][0];
                _arrays.vertices[l1[i] + 1] = l2[i][1];
                _arrays.vertices[l1[i] + 2] = l2[i][2];
                // Texture coordinates are positions divided by the texture's pixel width and
                // height. When flipped, y is measured down from the content height: with content
                // height 480 and pixel height 512, y = 0 maps to 480 / 512 = 0.9375.
                _arrays.texCoordinates[tex1[i]] = texX[i] / width;
                _arrays.texCoordinates[tex1[i] + 1] =
                    _isTextureFlipped ? (imageH - texY[i]) / height : texY[i] / height;
            }
        }
    }
    std::memcpy(_arrays.originalVertices, _arrays.vertices, points * 3 * sizeof(GLfloat));
    // The size is recorded only after a full fill; a failed allocation leaves columns and rows at
    // zero through release.
    _arrays.columns = w;
    _arrays.rows = h;
}

}  // namespace kiln
