/*
 * Builds the colour-adjusting filters on top of Filter. Each one names a fragment shader that runs
 * with the no-MVP vertex shader, binds the standard attributes and pushes its fields as uniforms.
 * The setters store their values, passing most of them through clampFilterValue, and then call
 * initProgram. The five one-value filters get these methods from one macro.
 */
#include "extra/filters/filters/ColorFilters.h"

#include <cmath>

#include "extra/filters/filters/FilterShaders.h"
#include "core/math/KilnMath.h"
#include "renderer/GLProgram.h"
#include "renderer/GLProgramState.h"
#include "renderer/shaders/BuiltinShaders.h"

namespace kiln::extension {
namespace {

// Every filter here uses the no-MVP vertex shader, so only the fragment shader varies.
GLProgram* noMvpProgram(const char* fragment) {
    return GLProgram::createWithByteArrays(ccPositionTextureColor_noMVP_vert, fragment);
}

} // namespace

// --- grey ---

GrayFilter* GrayFilter::create() {
    // Unlike the other plain create() forms here, the plain grey filter calls initProgram at once.
    GrayFilter* filter = createFilter<GrayFilter>();
    if (filter) {
        filter->initProgram();
    }
    return filter;
}

GrayFilter* GrayFilter::create(const Color4F& weights) {
    GrayFilter* filter = createFilter<GrayFilter>();
    if (filter) {
        filter->setParameter(weights);
    }
    return filter;
}

GrayFilter* GrayFilter::create(float r, float g, float b, float a) {
    return create(Color4F(r, g, b, a));
}

void GrayFilter::setParameter(const Color4F& weights) {
    _grayParam = weights;
    initProgram();
}

void GrayFilter::setParameter(float r, float g, float b, float a) {
    setParameter(Color4F(r, g, b, a));
}

GLProgram* GrayFilter::loadShader() {
    return noMvpProgram(ccFilterShader_gray_frag);
}

void GrayFilter::setAttributes(GLProgram* program) {
    bindStandardAttributes(program, true);
}

void GrayFilter::setUniforms(GLProgram*) {
    // The four weights go as one vec4, from red to alpha.
    _programState->setUniformVec4("u_grayParam", Vec4(_grayParam.r, _grayParam.g, _grayParam.b, _grayParam.a));
}

// --- single-value filters ---

#define KILN_SINGLE_VALUE_FILTER(Class, fragment, uniform, lo, hi)        \
    void Class::setParameter(float param) {                                    \
        _param = clampFilterValue(param, lo, hi);                              \
        initProgram();                                                         \
    }                                                                          \
    GLProgram* Class::loadShader() { return noMvpProgram(fragment); }          \
    void Class::setAttributes(GLProgram* program) {                            \
        bindStandardAttributes(program, false);                                \
    }                                                                          \
    void Class::setUniforms(GLProgram*) { _programState->setUniformFloat(uniform, _param); }

// Each line expands to setParameter, loadShader, setAttributes and setUniforms for one class. Its
// setParameter passes the value, with that line's two bounds, through clampFilterValue before
// calling initProgram.
KILN_SINGLE_VALUE_FILTER(SaturationFilter, ccFilterShader_saturation_frag,
                         "u_saturation", 0.0f, 2.0f)
KILN_SINGLE_VALUE_FILTER(BrightnessFilter, ccFilterShader_brightness_frag,
                         "u_brightness", -1.0f, 1.0f)
KILN_SINGLE_VALUE_FILTER(ContrastFilter, ccFilterShader_contrast_frag, "u_contrast",
                         0.0f, 4.0f)
KILN_SINGLE_VALUE_FILTER(ExposureFilter, ccFilterShader_exposure_frag, "u_exposure",
                         -10.0f, 10.0f)
KILN_SINGLE_VALUE_FILTER(GammaFilter, ccFilterShader_gamma_frag, "u_gamma", 0.0f, 3.0f)

#undef KILN_SINGLE_VALUE_FILTER

void HueFilter::setParameter(float degrees) {
    // fmod keeps the sign, and the degrees then become radians: 450 gives 90 and about 1.571,
    // while -30 gives about -0.524.
    _param = static_cast<float>(static_cast<double>(std::fmod(degrees, 360.0f)) * M_PI / 180.0);
    initProgram();
}

GLProgram* HueFilter::loadShader() {
    return noMvpProgram(ccFilterShader_hue_frag);
}

void HueFilter::setAttributes(GLProgram* program) {
    bindStandardAttributes(program, false);
}

void HueFilter::setUniforms(GLProgram*) {
    _programState->setUniformFloat("u_hueAdjust", _param);
}

// --- haze ---

HazeFilter* HazeFilter::create() {
    return createFilter<HazeFilter>();
}

HazeFilter* HazeFilter::create(float hazeDistance, float slope) {
    HazeFilter* filter = create();
    if (filter) {
        filter->setParameter(hazeDistance, slope);
    }
    return filter;
}

void HazeFilter::setParameter(float hazeDistance, float slope) {
    // Both haze values go through clampFilterValue with the same bounds, -0.5 and 0.5.
    _hazeDistance = clampFilterValue(hazeDistance, -0.5f, 0.5f);
    _slope = clampFilterValue(slope, -0.5f, 0.5f);
    initProgram();
}

GLProgram* HazeFilter::loadShader() {
    return noMvpProgram(ccFilterShader_haze_frag);
}

void HazeFilter::setAttributes(GLProgram* program) {
    bindStandardAttributes(program, false);
}

void HazeFilter::setUniforms(GLProgram*) {
    _programState->setUniformFloat("u_hazeDistance", _hazeDistance);
    _programState->setUniformFloat("u_slope", _slope);
}

// --- RGB ---

RGBFilter* RGBFilter::create() {
    return createFilter<RGBFilter>();
}

RGBFilter* RGBFilter::create(float r, float g, float b) {
    RGBFilter* filter = create();
    if (filter) {
        filter->setParameter(r, g, b);
    }
    return filter;
}

void RGBFilter::setParameter(float r, float g, float b) {
    // The RGB adjustments are stored as given, with no bounds.
    _redAdj = r;
    _greenAdj = g;
    _blueAdj = b;
    initProgram();
}

GLProgram* RGBFilter::loadShader() {
    return noMvpProgram(ccFilterShader_rgb_frag);
}

void RGBFilter::setAttributes(GLProgram* program) {
    bindStandardAttributes(program, false);
}

void RGBFilter::setUniforms(GLProgram*) {
    _programState->setUniformFloat("u_redAdj", _redAdj);
    _programState->setUniformFloat("u_greenAdj", _greenAdj);
    _programState->setUniformFloat("u_blueAdj", _blueAdj);
}

// --- sepia ---

SepiaFilter* SepiaFilter::create() {
    return createFilter<SepiaFilter>();
}

SepiaFilter* SepiaFilter::create(float) {
    SepiaFilter* filter = create();
    if (filter) {
        filter->setParameter();
    }
    return filter;
}

// Sepia has no value of its own to store, so setParameter only runs initProgram.
void SepiaFilter::setParameter() {
    initProgram();
}

GLProgram* SepiaFilter::loadShader() {
    return noMvpProgram(ccFilterShader_sepia_frag);
}

void SepiaFilter::setAttributes(GLProgram* program) {
    // Like the grey filter, and unlike the others here, sepia passes true to
    // bindStandardAttributes.
    bindStandardAttributes(program, true);
}

} // namespace kiln::extension
