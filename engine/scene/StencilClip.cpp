/*
 * Draws nested stencil clips, one stencil bit per level, with the file-wide counter s_layer giving
 * each level its bit. beginMask saves the GL stencil and depth-write state, claims bit s_layer,
 * clears it (inverted: sets it) over the whole screen with a full-screen quad, then sets the
 * stencil so the mask drawn next writes the opposite value and colours nothing. beginContent
 * restores depth writes and passes only pixels where this bit and every lower bit are set. end
 * restores the saved state and lowers the counter. Each level must call beginMask, beginContent
 * and end in that order on one object, nested strictly inside any enclosing level.
 */
#include "scene/StencilClip.h"

#include "core/Log.h"
#include "renderer/GLProgram.h"
#include "renderer/GLProgramCache.h"
#include "renderer/GLStateCache.h"
#include "renderer/Renderer.h"
#include "scene/SceneServices.h"

namespace kiln {

namespace {

// The bit of the innermost level whose commands are running; -1 outside any.
GLint s_layer = -1;

// The value is reinterpreted as unsigned, so an all-ones mask comes back as ~0u rather than -1.
GLuint readUnsigned(GLenum name) {
    GLint value = 0;
    glGetIntegerv(name, &value);
    return static_cast<GLuint>(value);
}

} // namespace

GLint StencilClip::stencilBits() {
    // The count is cached only once a context reports a positive value; until then every call
    // queries again and returns -1.
    static GLint bits = -1;
    if (bits <= 0) {
        GLint value = 0;
        glGetIntegerv(GL_STENCIL_BITS, &value);
        // Without a current context nothing is written; ask again later.
        if (value > 0) {
            bits = value;
        }
    }
    return bits;
}

void StencilClip::beginMask(bool inverted, const char* owner) {
    // The counter rises before any check, so an inactive level still holds a depth and must still
    // call end to give it back.
    ++s_layer;

    _stencilEnabled = glIsEnabled(GL_STENCIL_TEST);
    _writeMask = readUnsigned(GL_STENCIL_WRITEMASK);
    _func = readUnsigned(GL_STENCIL_FUNC);
    glGetIntegerv(GL_STENCIL_REF, &_ref);
    _valueMask = readUnsigned(GL_STENCIL_VALUE_MASK);
    _fail = readUnsigned(GL_STENCIL_FAIL);
    _passDepthFail = readUnsigned(GL_STENCIL_PASS_DEPTH_FAIL);
    _passDepthPass = readUnsigned(GL_STENCIL_PASS_DEPTH_PASS);
    glGetBooleanv(GL_DEPTH_WRITEMASK, &_depthWriteMask);

    glEnable(GL_STENCIL_TEST);
    glDepthMask(GL_FALSE);

    const GLint bits = stencilBits();
    // 31 is the limit because 1 << s_layer must stay a positive GLint. Example: with 8 stencil
    // bits, levels 0 to 7 are active and level 8 is not.
    _active = bits > 0 && s_layer < bits && s_layer < 31;
    if (!_active) {
        // No bit left: the mask writes nothing and the content keeps the
        // enclosing levels' test, so the outer clip still holds.
        static bool s_warned = false;  // once, not every frame
        if (!s_warned) {
            s_warned = true;
            log("%s: stencil clipping nested deeper than %d levels clips to the enclosing levels only", owner,
                static_cast<int>(bits));
        }
        glStencilMask(0);
        glStencilFunc(GL_NEVER, 0, 0);
        glStencilOp(GL_KEEP, GL_KEEP, GL_KEEP);
        return;
    }

    const GLint maskLayer = 1 << s_layer;
    // This bit and every lower one: level 2 gives 4 | 3 = 7, its own bit plus the bits of levels 0
    // and 1.
    _maskLayerLe = maskLayer | (maskLayer - 1);
    glStencilMask(static_cast<GLuint>(maskLayer));

    // GL_NEVER fails every fragment, so only the fail op writes, limited by the write mask to this
    // bit: GL_ZERO clears it, GL_REPLACE sets it from the reference value.
    glStencilFunc(GL_NEVER, maskLayer, static_cast<GLuint>(maskLayer));
    glStencilOp(inverted ? GL_REPLACE : GL_ZERO, GL_KEEP, GL_KEEP);
    clearBitOverScreen();

    glStencilFunc(GL_NEVER, maskLayer, static_cast<GLuint>(maskLayer));
    // The mask geometry drawn next applies the opposite op wherever it covers.
    glStencilOp(inverted ? GL_ZERO : GL_REPLACE, GL_KEEP, GL_KEEP);
}

void StencilClip::beginContent() {
    glDepthMask(_depthWriteMask);
    // An inactive level only puts back the enclosing level's test.
    if (!_active) {
        restoreStencil();
        return;
    }
    glStencilFunc(GL_EQUAL, _maskLayerLe, static_cast<GLuint>(_maskLayerLe));
    glStencilOp(GL_KEEP, GL_KEEP, GL_KEEP);
}

void StencilClip::end() {
    restoreStencil();
    --s_layer;
}

void StencilClip::restoreStencil() const {
    glStencilMask(_writeMask);
    glStencilFunc(_func, _ref, _valueMask);
    glStencilOp(_fail, _passDepthFail, _passDepthPass);
    if (!_stencilEnabled) {
        glDisable(GL_STENCIL_TEST);
    }
}

void StencilClip::clearBitOverScreen() {
    SceneServices* services = SceneServices::get();
    // Identity modelview and projection make the quad's -1 to 1 corners cover all of clip space.
    services->pushMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_MODELVIEW);
    services->loadIdentityMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_MODELVIEW);
    services->pushMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_PROJECTION);
    services->loadIdentityMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_PROJECTION);

    GLProgram* program = GLProgramCache::getInstance()->getGLProgram(GLProgram::SHADER_NAME_POSITION_U_COLOR);
    if (program) {
        const GLint colorLocation = glGetUniformLocation(program->getProgram(), "u_color");
        program->use();
        program->setUniformsForBuiltins();
        // The colour never reaches the colour buffer, because every fragment fails the stencil
        // test.
        program->setUniformLocationWith4f(colorLocation, 1.0f, 1.0f, 1.0f, 1.0f);

        static const GLfloat vertices[] = {-1.0f, -1.0f, 1.0f, -1.0f, 1.0f, 1.0f, -1.0f, 1.0f};
        GL::enableVertexAttribs(GL::VERTEX_ATTRIB_FLAG_POSITION);
        GL::bindVAO(0);
        // With no array buffer bound, the attribute pointer below reads the static client-side
        // vertices.
        glBindBuffer(GL_ARRAY_BUFFER, 0);
        glVertexAttribPointer(GLProgram::VERTEX_ATTRIB_POSITION, 2, GL_FLOAT, GL_FALSE, 0, vertices);
        glDrawArrays(GL_TRIANGLE_FAN, 0, 4);

        if (Renderer* renderer = services->getRenderer()) {
            renderer->addDrawnBatches(1);
            renderer->addDrawnVertices(4);
        }
    }

    services->popMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_PROJECTION);
    services->popMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_MODELVIEW);
}

} // namespace kiln
