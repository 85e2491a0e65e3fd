#pragma once

#include <GLES2/gl2.h>

#include <cstddef>

namespace kiln {

class GLProgram;

// The client-side arrays a 3D grid draws from: positions (3 floats a vertex), an untouched copy of
// them, texture coordinates (2 floats a vertex) and triangle indices.
class GridArrays {
public:
    GridArrays() = default;
    ~GridArrays() { release(); }
    GridArrays(const GridArrays&) = delete;
    GridArrays& operator=(const GridArrays&) = delete;

    // Replaces the arrays with uninitialised room for `vertexCount` vertices and `indexCount`
    // indices; false, with every array released, when memory runs out.
    bool allocate(size_t vertexCount, size_t indexCount);
    void release();

    // Draws `indexCount` indices as triangles with `program`, the arrays bound as client memory.
    void draw(GLProgram* program, GLsizei indexCount) const;

    // The columns and rows the arrays were filled for: a grid's size may be
    // changed later, the arrays keep theirs until the grid fills them again.
    int columns = 0;
    int rows = 0;

    GLfloat* texCoordinates = nullptr;
    GLfloat* vertices = nullptr;
    GLfloat* originalVertices = nullptr;
    GLushort* indices = nullptr;
};

}  // namespace kiln
