/*
 * Mirrors some GL state in file-level variables so repeated requests skip redundant GL calls. The
 * mirrored state is the current program, the texture on each unit, the active unit, the blend
 * factors, the enabled attribute arrays and the VAO. Each setter compares with its mirror and
 * calls GL only on a change. Deleting a program or texture clears the mirrors that match it, so a
 * reused name gets bound again. invalidateStateCache resets the mirrors so later calls reach GL,
 * for use when GL state has changed behind these functions.
 */
#include "renderer/GLStateCache.h"

#include "renderer/GLExtensions.h"
#include "renderer/RenderServices.h"

namespace kiln {
namespace GL {

namespace {

// "None": no GL name has this value, so the next request always reaches GL.
constexpr GLuint kNone = 0xFFFFFFFFu;

GLuint s_currentShaderProgram = kNone;
GLuint s_currentBoundTexture[MAX_ACTIVE_TEXTURE] = {
    kNone, kNone, kNone, kNone, kNone, kNone, kNone, kNone,
    kNone, kNone, kNone, kNone, kNone, kNone, kNone, kNone,
};
GLenum s_blendingSource = kNone;
GLenum s_blendingDest = kNone;
GLenum s_activeTexture = kNone;
uint32_t s_attributeFlags = 0;
GLuint s_VAO = 0;

} // namespace

void invalidateStateCache() {
    if (RenderServices* director = RenderServices::peek()) {
        director->resetMatrixStack();
    }
    // Zero flags mean every attribute array is taken to be disabled.
    s_attributeFlags = 0;
    s_currentShaderProgram = kNone;
    for (GLuint& texture : s_currentBoundTexture) {
        texture = kNone;
    }
    s_blendingSource = kNone;
    s_blendingDest = kNone;
    s_VAO = 0;
}

void deleteProgram(GLuint program) {
    if (program == s_currentShaderProgram) {
        s_currentShaderProgram = kNone;
    }
    glDeleteProgram(program);
}

void useProgram(GLuint program) {
    if (program != s_currentShaderProgram) {
        s_currentShaderProgram = program;
        glUseProgram(program);
    }
}

void setProjectionMatrixDirty() {}

void blendFunc(GLenum sfactor, GLenum dfactor) {
    if (sfactor == s_blendingSource && dfactor == s_blendingDest) {
        return;
    }
    s_blendingSource = sfactor;
    s_blendingDest = dfactor;
    // GL_ONE with GL_ZERO simply overwrites the destination, so blending is switched off instead
    // of being set.
    if (sfactor == GL_ONE && dfactor == GL_ZERO) {
        glDisable(GL_BLEND);
    } else {
        glEnable(GL_BLEND);
        glBlendFunc(sfactor, dfactor);
    }
}

void bindTexture2D(GLuint textureId) { bindTexture2DN(0, textureId); }

void bindTexture2DN(GLuint textureUnit, GLuint textureId) {
    // Units past the remembered range still bind, uncached.
    if (textureUnit < static_cast<GLuint>(MAX_ACTIVE_TEXTURE)) {
        if (s_currentBoundTexture[textureUnit] == textureId) {
            return;
        }
        s_currentBoundTexture[textureUnit] = textureId;
    }
    activeTexture(GL_TEXTURE0 + textureUnit);
    glBindTexture(GL_TEXTURE_2D, textureId);
}

void activeTexture(GLenum texture) {
    if (s_activeTexture != texture) {
        s_activeTexture = texture;
        glActiveTexture(texture);
    }
}

void deleteTexture(GLuint textureId) {
    for (GLuint& bound : s_currentBoundTexture) {
        if (bound == textureId) {
            bound = kNone;
        }
    }
    glDeleteTextures(1, &textureId);
}

void bindVAO(GLuint vaoId) {
    if (glext::supportsVAO() && s_VAO != vaoId) {
        s_VAO = vaoId;
        glext::bindVertexArray(vaoId);
    }
}

void enableVertexAttribs(uint32_t flags) {
    // VAO 0 is bound first, so the enable changes apply to the default vertex array that the
    // mirror tracks.
    bindVAO(0);
    // Only indices 0 to 15 are compared. For example, a mirror of 0b011 with flags 0b110 disables
    // index 0, enables index 2 and leaves index 1 alone.
    for (int i = 0; i < 16; ++i) {
        const uint32_t bit = 1u << i;
        const bool wanted = (flags & bit) != 0;
        const bool enabled = (s_attributeFlags & bit) != 0;
        if (wanted != enabled) {
            if (wanted) {
                glEnableVertexAttribArray(i);
            } else {
                glDisableVertexAttribArray(i);
            }
        }
    }
    s_attributeFlags = flags;
}

} // namespace GL
} // namespace kiln
