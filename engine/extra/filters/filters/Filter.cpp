/*
 * Implements the shared filter lifecycle. initProgram finds or builds the program once and wraps
 * it in a retained state of the filter's own. initSprite then lets the subclass write its uniforms
 * into that state, and the destructor drops it.
 */
#include "extra/filters/filters/Filter.h"

#include "renderer/GLProgram.h"
#include "renderer/GLProgramCache.h"
#include "renderer/GLProgramState.h"

namespace kiln::extension {

float clampFilterValue(float value, float lo, float hi) {
    if (value < lo) {
        value = lo;
    }
    // clamp(3, 0, 2) gives 2 and clamp(-1, 0, 2) gives 0; if lo exceeds hi, the result is always
    // hi.
    if (!(value < hi)) {
        value = hi;
    }
    return value;
}

Filter::~Filter() {
    if (_programState) {
        _programState->release();
    }
}

void Filter::initProgram() {
    // One state per filter for its life: later calls do nothing, even when the shaders or key have
    // changed.
    if (_programState) {
        return;
    }
    // On a cache hit, filters sharing a key share one program and skip loadShader.
    GLProgram* program = _shaderName ? GLProgramCache::getInstance()->getGLProgram(_shaderName) : nullptr;
    if (!program) {
        program = loadShader();
        // A failed load leaves the state null, and the next call tries again.
        if (!program) {
            return;
        }
        // Unnamed programs are not cached, so each such filter loads its own.
        if (_shaderName) {
            GLProgramCache::getInstance()->addGLProgram(program, _shaderName);
        }
    }
    // A state of this filter's own: filters of one kind on different sprites
    // keep their own values.
    _programState = GLProgramState::create(program);
    // Retained here and released in the destructor.
    if (_programState) {
        _programState->retain();
    }
}

GLProgram* Filter::getProgram() const {
    return _programState ? _programState->getGLProgram() : nullptr;
}

void Filter::initSprite(FilteredSprite*) {
    initProgram();
    // Skipped when no program could be built, since setUniforms writes through the state.
    if (_programState) {
        setUniforms(nullptr);
    }
}

void Filter::setAttributes(GLProgram*) {}

void Filter::bindStandardAttributes(GLProgram* program, bool withColor) {
    if (!program) {
        return;
    }
    program->bindAttribLocation(GLProgram::ATTRIBUTE_NAME_POSITION, GLProgram::VERTEX_ATTRIB_POSITION);
    if (withColor) {
        program->bindAttribLocation(GLProgram::ATTRIBUTE_NAME_COLOR, GLProgram::VERTEX_ATTRIB_COLOR);
    }
    program->bindAttribLocation(GLProgram::ATTRIBUTE_NAME_TEX_COORD, GLProgram::VERTEX_ATTRIB_TEX_COORD);
}

SingleFloatParamFilter* SingleFloatParamFilter::create() {
    return createFilter<SingleFloatParamFilter>();
}

void SingleFloatParamFilter::setParameter(float param) {
    // Stores without writing the uniform; the value reaches the state when setUniforms runs.
    _param = param;
    initProgram();
}

BlurBaseFilter* BlurBaseFilter::create() {
    return createFilter<BlurBaseFilter>();
}

void BlurBaseFilter::setParameter(float param) {
    // Unclamped: a negative radius mirrors the taps.
    _radius = param;
    initProgram();
}

void BlurBaseFilter::setAttributes(GLProgram* program) {
    bindStandardAttributes(program, true);
}

void BlurBaseFilter::setUniforms(GLProgram*) {
    _programState->setUniformFloat("u_radius", _radius);
}

} // namespace kiln::extension
