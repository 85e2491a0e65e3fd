/*
 * Declares colour filters that each name their cached program key in the constructor and supply
 * the hooks Filter calls to load the shader, bind attributes and write uniforms. Filters with one
 * value derive from ClampedParamFilter, a base over the concrete type whose static creators return
 * that type and route the value through its own setParameter. Gray, haze, RGB and sepia keep their
 * own fields and creators. Each default is a no-change value of its shader where one exists:
 * saturation, contrast and gamma 1, brightness and exposure 0, RGB gains 1, haze distance and
 * slope 0.
 */
#pragma once

#include "core/Types.h"
#include "extra/filters/filters/Filter.h"

namespace kiln::extension {

// Grey by weights: grey = dot(texel, weights), times the vertex colour.
class GrayFilter : public Filter {
public:
    GrayFilter() { _shaderName = "ccFilterShader_gray"; }
    // These creators build the program at once.
    static GrayFilter* create();
    static GrayFilter* create(const Color4F& weights);
    // a defaults to 0, so alpha adds nothing to the grey sum; the shader keeps the texel's alpha
    // separately.
    static GrayFilter* create(float r, float g, float b, float a = 0);
    void setParameter(const Color4F& weights);
    void setParameter(float r, float g, float b, float a = 0);
    const Color4F& getParameter() const { return _grayParam; }

protected:
    GLProgram* loadShader() override;
    void setAttributes(GLProgram* program) override;
    void setUniforms(GLProgram* program) override;
    // The luma weights: a texel (1, 0, 0) becomes grey 0.299, and white stays white because they
    // sum to 1.
    Color4F _grayParam{0.299f, 0.587f, 0.114f, 0.0f};
};

// One float, clamped to the filter's range on every set, handed to one uniform.
template <class Self>
class ClampedParamFilter : public SingleFloatParamFilter {
public:
    // Only constructs (autoreleased, or null on failure); the value stays at the constructor
    // default and no program is built yet.
    static Self* create() { return createFilter<Self>(); }
    static Self* create(float param) {
        Self* filter = create();
        if (filter) {
            // filter is a Self*, so this reaches the concrete class's setParameter, which clamps,
            // rather than the base setter that stores the raw value.
            filter->setParameter(param);
        }
        return filter;
    }
};

class SaturationFilter : public ClampedParamFilter<SaturationFilter> {
public:
    SaturationFilter() {
        // 1 keeps colours as they are, since the shader mixes luminance toward the colour by this
        // value.
        _param = 1;
        _shaderName = "ccFilterShader_saturation";
    }
    void setParameter(float param) override;  // [0, 2]

protected:
    GLProgram* loadShader() override;
    void setAttributes(GLProgram* program) override;
    void setUniforms(GLProgram* program) override;
};

class BrightnessFilter : public ClampedParamFilter<BrightnessFilter> {
public:
    // The base default 0 adds nothing to each channel.
    BrightnessFilter() { _shaderName = "ccFilterShader_brightness"; }
    void setParameter(float param) override;  // [-1, 1]

protected:
    GLProgram* loadShader() override;
    void setAttributes(GLProgram* program) override;
    void setUniforms(GLProgram* program) override;
};

class ContrastFilter : public ClampedParamFilter<ContrastFilter> {
public:
    ContrastFilter() {
        // 1 keeps colours, since the shader scales each channel's distance from 0.5 by this value.
        _param = 1;
        _shaderName = "ccFilterShader_contrast";
    }
    void setParameter(float param) override;  // [0, 4]

protected:
    GLProgram* loadShader() override;
    void setAttributes(GLProgram* program) override;
    void setUniforms(GLProgram* program) override;
};

class ExposureFilter : public ClampedParamFilter<ExposureFilter> {
public:
    // The base default 0 scales each channel by 2^0 = 1.
    ExposureFilter() { _shaderName = "ccFilterShader_exposure"; }
    void setParameter(float param) override;  // [-10, 10]

protected:
    GLProgram* loadShader() override;
    void setAttributes(GLProgram* program) override;
    void setUniforms(GLProgram* program) override;
};

class GammaFilter : public ClampedParamFilter<GammaFilter> {
public:
    GammaFilter() {
        // 1 keeps colours, since each channel is raised to this power.
        _param = 1;
        _shaderName = "ccFilterShader_gamma";
    }
    void setParameter(float param) override;  // [0, 3]

protected:
    GLProgram* loadShader() override;
    void setAttributes(GLProgram* program) override;
    void setUniforms(GLProgram* program) override;
};

// Takes degrees; keeps radians (the remainder of degrees / 360).
class HueFilter : public ClampedParamFilter<HueFilter> {
public:
    // The base default 0 leaves the hue angle where it is.
    HueFilter() { _shaderName = "ccFilterShader_hue"; }
    void setParameter(float degrees) override;

protected:
    GLProgram* loadShader() override;
    void setAttributes(GLProgram* program) override;
    void setUniforms(GLProgram* program) override;
};

class HazeFilter : public Filter {
public:
    HazeFilter() { _shaderName = "ccFilterShader_haze"; }
    static HazeFilter* create();
    static HazeFilter* create(float hazeDistance, float slope);
    // Per fragment d = y * slope + distance; distance 0.2 and slope 0 turn a channel of 0.6 into
    // (0.6 - 0.2) / 0.8 = 0.5, and alpha goes through the same formula.
    void setParameter(float hazeDistance, float slope);  // both [-0.5, 0.5]
    float getHazeDistance() const { return _hazeDistance; }
    float getSlope() const { return _slope; }

protected:
    GLProgram* loadShader() override;
    void setAttributes(GLProgram* program) override;
    void setUniforms(GLProgram* program) override;
    // Both 0 give d = 0, which leaves the texel unchanged.
    float _hazeDistance = 0;
    float _slope = 0;
};

class RGBFilter : public Filter {
public:
    RGBFilter() { _shaderName = "ccFilterShader_rgb"; }
    static RGBFilter* create();
    static RGBFilter* create(float r, float g, float b);
    void setParameter(float r, float g, float b);

protected:
    GLProgram* loadShader() override;
    void setAttributes(GLProgram* program) override;
    void setUniforms(GLProgram* program) override;
    // Per-channel gains: 1 leaves a channel unchanged, 0.5 halves it.
    float _redAdj = 1;
    float _greenAdj = 1;
    float _blueAdj = 1;
};

class SepiaFilter : public Filter {
public:
    SepiaFilter() { _shaderName = "ccFilterShader_sepia"; }
    static SepiaFilter* create();
    // The value is not used.
    static SepiaFilter* create(float);
    // Takes no value; the sepia strength is fixed in the shader.
    void setParameter();

protected:
    GLProgram* loadShader() override;
    // No setUniforms override: the sepia shader has no uniforms of its own, so the base hook,
    // which does nothing, is used.
    void setAttributes(GLProgram* program) override;
};

} // namespace kiln::extension
