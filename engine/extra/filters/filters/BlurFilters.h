/*
 * Declares the blur filters: two box blurs and two Gaussian blurs set by a radius, a zoom blur
 * toward a centre, and a motion blur along an angle. Each class names its shader in its
 * constructor and overrides loadShader, and it overrides setUniforms where it has values of its
 * own. The four radius blurs share their pair of create functions through a template on the
 * concrete class.
 */
#pragma once

#include "extra/filters/filters/Filter.h"

namespace kiln::extension {

// The concrete class passes itself as Self, so both create overloads return that type; the radius
// goes through setParameter(float), which Self must provide or inherit.
template <class Self>
class RadiusBlurFilter : public BlurBaseFilter {
public:
    static Self* create() { return createFilter<Self>(); }
    static Self* create(float radius) {
        Self* filter = create();
        if (filter) {
            filter->setParameter(radius);
        }
        return filter;
    }
};

// Fifteen taps evenly over plus and minus the radius, across.
class HBlurFilter : public RadiusBlurFilter<HBlurFilter> {
public:
    HBlurFilter() { _shaderName = "ccFilterShader_hblur"; }

protected:
    GLProgram* loadShader() override;
};

// The same, down.
class VBlurFilter : public RadiusBlurFilter<VBlurFilter> {
public:
    VBlurFilter() { _shaderName = "ccFilterShader_vblur"; }

protected:
    GLProgram* loadShader() override;
};

// Nine taps, radius / resolution apart, across.
class GaussianHBlurFilter : public RadiusBlurFilter<GaussianHBlurFilter> {
public:
    GaussianHBlurFilter() { _shaderName = "ccFilterShader_gaussian_hblur"; }
    // Sets the resolution to 1024, then attaches.
    void initSprite(FilteredSprite* sprite) override;
    float getResolution() const { return _resolution; }

protected:
    GLProgram* loadShader() override;
    void setUniforms(GLProgram* program) override;
    // Used until initSprite sets 1024.
    float _resolution = 800;
};

// The vertical counterpart of GaussianHBlurFilter, with the same resolution handling.
class GaussianVBlurFilter : public RadiusBlurFilter<GaussianVBlurFilter> {
public:
    GaussianVBlurFilter() { _shaderName = "ccFilterShader_gaussian_vblur"; }
    void initSprite(FilteredSprite* sprite) override;
    float getResolution() const { return _resolution; }

protected:
    GLProgram* loadShader() override;
    void setUniforms(GLProgram* program) override;
    float _resolution = 800;
};

// Nine taps on the line to a centre (texture coordinates).
class ZoomBlurFilter : public Filter {
public:
    ZoomBlurFilter() { _shaderName = "ccFilterShader_zoom_blur"; }
    static ZoomBlurFilter* create();
    static ZoomBlurFilter* create(float blurSize, float centerX, float centerY);
    void setParameter(float blurSize, float centerX, float centerY);

protected:
    GLProgram* loadShader() override;
    void setAttributes(GLProgram* program) override;
    void setUniforms(GLProgram* program) override;
    // Defaults: a size of 1, toward the middle of the texture.
    float _blurSize = 1;
    float _centerX = 0.5f;
    float _centerY = 0.5f;
};

// Nine taps along a direction in degrees; the step comes from the sprite's width.
class MotionBlurFilter : public Filter {
public:
    MotionBlurFilter() { _shaderName = "ccFilterShader_motion_blur"; }
    static MotionBlurFilter* create();
    static MotionBlurFilter* create(float blurSize, float blurAngle);
    void setParameter(float blurSize, float blurAngle);
    void initSprite(FilteredSprite* sprite) override;
    float getTexelStepX() const { return _texelStepX; }
    float getTexelStepY() const { return _texelStepY; }

protected:
    GLProgram* loadShader() override;
    void setAttributes(GLProgram* program) override;
    void setUniforms(GLProgram* program) override;
    float _blurSize = 1;
    float _blurAngle = 0;
    // These stay 0 until initSprite sees a sprite of positive width.
    float _texelStepX = 0;
    float _texelStepY = 0;
};

} // namespace kiln::extension
