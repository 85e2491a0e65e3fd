#pragma once

#include <GLES2/gl2.h>
#include <cstdint>

namespace kiln {
namespace GL {

// Attribute masks: 1 shifted by the fixed attribute location.
enum {
    VERTEX_ATTRIB_FLAG_NONE = 0,
    VERTEX_ATTRIB_FLAG_POSITION = 1 << 0,
    VERTEX_ATTRIB_FLAG_COLOR = 1 << 1,
    VERTEX_ATTRIB_FLAG_TEX_COORD = 1 << 2,
    VERTEX_ATTRIB_FLAG_NORMAL = 1 << 6,
    VERTEX_ATTRIB_FLAG_BLEND_WEIGHT = 1 << 7,
    VERTEX_ATTRIB_FLAG_BLEND_INDEX = 1 << 8,
    VERTEX_ATTRIB_FLAG_POS_COLOR_TEX =
        VERTEX_ATTRIB_FLAG_POSITION | VERTEX_ATTRIB_FLAG_COLOR | VERTEX_ATTRIB_FLAG_TEX_COORD,
};

// Texture units whose binding is remembered.
constexpr int MAX_ACTIVE_TEXTURE = 16;

// Each function skips the GL call when the state asked for is already current.
// Code that changes this state behind their back calls invalidateStateCache.
void invalidateStateCache();
void deleteProgram(GLuint program);
void useProgram(GLuint program);
void setProjectionMatrixDirty();
void enableVertexAttribs(uint32_t flags);
void bindTexture2D(GLuint textureId);
void bindTexture2DN(GLuint textureUnit, GLuint textureId);
void deleteTexture(GLuint textureId);
void activeTexture(GLenum texture);
void bindVAO(GLuint vaoId);
void blendFunc(GLenum sfactor, GLenum dfactor);

} // namespace GL
} // namespace kiln
