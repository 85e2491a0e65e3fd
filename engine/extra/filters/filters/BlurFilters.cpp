/*
 * Gives each blur filter its shader pair and its uniforms. Each loadShader pairs a vertex shader
 * with a blur fragment shader, and setUniforms copies the filter's fields into _programState. The
 * filters whose values depend on the sprite set them in initSprite before handing the sprite to
 * Filter::initSprite. The parameter setters store values, and the zoom blur also calls initProgram
 * afterwards.
 */
#include "extra/filters/filters/BlurFilters.h"

#include <cmath>

#include "extra/filters/filters/FilterShaders.h"
#include "extra/filters/nodes/FilteredSprite.h"
#include "renderer/GLProgram.h"
#include "renderer/GLProgramState.h"
#include "renderer/shaders/BuiltinShaders.h"

namespace kiln::extension {

GLProgram* HBlurFilter::loadShader() {
    // Both directional box blurs share one fragment shader; only the vertex shader differs.
    return GLProgram::createWithByteArrays(ccFilterShader_hblur_vert, ccFilterShader_blur_frag);
}

GLProgram* VBlurFilter::loadShader() {
    return GLProgram::createWithByteArrays(ccFilterShader_vblur_vert, ccFilterShader_blur_frag);
}

void GaussianHBlurFilter::initSprite(FilteredSprite* sprite) {
    // Replaces the 800 default before the base attach, so an attached Gaussian filter works with a
    // resolution of 1024.
    _resolution = 1024;
    Filter::initSprite(sprite);
}

GLProgram* GaussianHBlurFilter::loadShader() {
    return GLProgram::createWithByteArrays(ccPositionTextureColor_noMVP_vert, ccFilterShader_gaussian_hblur_frag);
}

void GaussianHBlurFilter::setUniforms(GLProgram*) {
    // Radius and resolution both go to the shader, which spaces the taps by their ratio: radius 2
    // with resolution 1024 gives steps of about 0.002.
    _programState->setUniformFloat("u_radius", _radius);
    _programState->setUniformFloat("u_resolution", _resolution);
}

void GaussianVBlurFilter::initSprite(FilteredSprite* sprite) {
    _resolution = 1024;
    Filter::initSprite(sprite);
}

GLProgram* GaussianVBlurFilter::loadShader() {
    return GLProgram::createWithByteArrays(ccPositionTextureColor_noMVP_vert, ccFilterShader_gaussian_vblur_frag);
}

void GaussianVBlurFilter::setUniforms(GLProgram*) {
    _programState->setUniformFloat("u_radius", _radius);
    _programState->setUniformFloat("u_resolution", _resolution);
}

// --- zoom ---

ZoomBlurFilter* ZoomBlurFilter::create() {
    // Keeps the defaults (size 1, centre 0.5, 0.5) and does not call initProgram.
    return createFilter<ZoomBlurFilter>();
}

ZoomBlurFilter* ZoomBlurFilter::create(float blurSize, float centerX, float centerY) {
    ZoomBlurFilter* filter = create();
    if (filter) {
        filter->setParameter(blurSize, centerX, centerY);
    }
    return filter;
}

void ZoomBlurFilter::setParameter(float blurSize, float centerX, float centerY) {
    _blurSize = blurSize;
    _centerX = centerX;
    _centerY = centerY;
    initProgram();
}

GLProgram* ZoomBlurFilter::loadShader() {
    return GLProgram::createWithByteArrays(ccPositionTextureColor_noMVP_vert, ccFilterShader_zoom_blur_frag);
}

void ZoomBlurFilter::setAttributes(GLProgram* program) {
    bindStandardAttributes(program, false);
}

void ZoomBlurFilter::setUniforms(GLProgram*) {
    _programState->setUniformFloat("u_blurSize", _blurSize);
    // The centre is sent as one vec2 in texture coordinates.
    _programState->setUniformVec2("u_blurCenter", Vec2(_centerX, _centerY));
}

// --- motion ---

MotionBlurFilter* MotionBlurFilter::create() {
    return createFilter<MotionBlurFilter>();
}

MotionBlurFilter* MotionBlurFilter::create(float blurSize, float blurAngle) {
    MotionBlurFilter* filter = create();
    if (filter) {
        filter->setParameter(blurSize, blurAngle);
    }
    return filter;
}

void MotionBlurFilter::setParameter(float blurSize, float blurAngle) {
    // Negative sizes become 0, which later gives a zero step.
    _blurSize = blurSize < 0 ? 0 : blurSize;
    // The step is not derived here but in initSprite, so new values take effect on the next
    // attach.
    _blurAngle = blurAngle;
}

void MotionBlurFilter::initSprite(FilteredSprite* sprite) {
    double width = sprite ? sprite->getContentSize().width : 0;
    double angle = _blurAngle * M_PI / 180.0;
    // Without a sprite, or with zero width, the previous steps stay. For example, size 2, angle 90
    // degrees and width 200 give steps near 0 and 0.01; the width divides both axes.
    if (width > 0) {
        _texelStepX = static_cast<float>(_blurSize * std::cos(angle) / width);
        _texelStepY = static_cast<float>(_blurSize * std::sin(angle) / width);
    }
    Filter::initSprite(sprite);
}

GLProgram* MotionBlurFilter::loadShader() {
    return GLProgram::createWithByteArrays(ccFilterShader_motion_blur_vert, ccFilterShader_motion_blur_frag);
}

void MotionBlurFilter::setAttributes(GLProgram* program) {
    bindStandardAttributes(program, false);
}

void MotionBlurFilter::setUniforms(GLProgram*) {
    // The two steps travel as one vec2.
    _programState->setUniformVec2("u_directionalTexelStep", Vec2(_texelStepX, _texelStepY));
}

} // namespace kiln::extension
