/*
 * Owns a grid's four malloc'd arrays: allocate replaces them together, release frees and clears
 * them, and draw binds them as client memory for one indexed triangle draw.
 */
#include "scene/GridArrays.h"

#include <cstdlib>

#include "renderer/GLProgram.h"
#include "renderer/GLStateCache.h"

namespace kiln {

bool GridArrays::allocate(size_t vertexCount, size_t indexCount) {
    // The old arrays are freed first, so a failed allocation leaves none of them behind and leaves
    // columns and rows at zero.
    release();
    vertices = static_cast<GLfloat*>(std::malloc(vertexCount * 3 * sizeof(GLfloat)));
    originalVertices = static_cast<GLfloat*>(std::malloc(vertexCount * 3 * sizeof(GLfloat)));
    texCoordinates = static_cast<GLfloat*>(std::malloc(vertexCount * 2 * sizeof(GLfloat)));
    indices = static_cast<GLushort*>(std::malloc(indexCount * sizeof(GLushort)));
    // A single failure releases all four, so callers see either every array or none.
    if (vertices == nullptr || originalVertices == nullptr || texCoordinates == nullptr ||
        indices == nullptr) {
        release();
        return false;
    }
    return true;
}

void GridArrays::release() {
    // free of null does nothing, so release can run on arrays that are already empty.
    std::free(texCoordinates);
    std::free(vertices);
    std::free(originalVertices);
    std::free(indices);
    texCoordinates = nullptr;
    vertices = nullptr;
    originalVertices = nullptr;
    indices = nullptr;
    columns = 0;
    rows = 0;
}

void GridArrays::draw(GLProgram* program, GLsizei indexCount) const {
    program->use();
    program->setUniformsForBuiltins();
    GL::enableVertexAttribs(GL::VERTEX_ATTRIB_FLAG_POSITION | GL::VERTEX_ATTRIB_FLAG_TEX_COORD);
    // Client arrays: no buffer may stay bound from earlier commands.
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    // Stride 0 means tightly packed data: 3 floats per position and 2 per texture coordinate.
    glVertexAttribPointer(GLProgram::VERTEX_ATTRIB_POSITION, 3, GL_FLOAT, GL_FALSE, 0, vertices);
    glVertexAttribPointer(GLProgram::VERTEX_ATTRIB_TEX_COORD, 2, GL_FLOAT, GL_FALSE, 0, texCoordinates);
    glDrawElements(GL_TRIANGLES, indexCount, GL_UNSIGNED_SHORT, indices);
}

}  // namespace kiln
