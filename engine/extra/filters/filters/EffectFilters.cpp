/*
 * Implements three filters over built-in shaders. Each attach runs initProgram and then
 * setUniforms, which copies the filter's fields into its own program state. Setters here only
 * store fields, so new values reach the shader at the next attach. The test filter also owns
 * references to two textures, taken in setTextures and given back in its destructor.
 */
#include "extra/filters/filters/EffectFilters.h"

#include <new>

#include "extra/filters/filters/FilterShaders.h"
#include "extra/filters/nodes/FilteredSprite.h"
#include "renderer/GLProgram.h"
#include "renderer/GLProgramState.h"
#include "renderer/Texture2D.h"

namespace kiln::extension {

// --- test ---

TestFilter::~TestFilter() {
    // Releases both held textures.
    setTextures(nullptr, nullptr);
}

TestFilter* TestFilter::create() {
    return createFilter<TestFilter>();
}

TestFilter* TestFilter::create(float) {
    return create();
}

// Retains the new textures before releasing the old ones, so passing the texture already held does
// not drop it to zero in between. One texture given as both overlay and mask is retained twice and
// released twice.
void TestFilter::setTextures(Texture2D* overlay, Texture2D* mask) {
    if (overlay) {
        overlay->retain();
    }
    if (mask) {
        mask->retain();
    }
    if (_overlay) {
        _overlay->release();
    }
    if (_mask) {
        _mask->release();
    }
    _overlay = overlay;
    _mask = mask;
}

void TestFilter::initSprite(FilteredSprite*) {
    _resolution[0] = 480;
    _resolution[1] = 320;
    // After the first attach the state exists and initProgram returns at once; only the uniforms
    // are written again.
    initProgram();
    if (_programState) {
        setUniforms(nullptr);
    }
}

GLProgram* TestFilter::loadShader() {
    return GLProgram::createWithByteArrays(ccFilterShader_test_vert, ccFilterShader_test_frag);
}

void TestFilter::setAttributes(GLProgram* program) {
    bindStandardAttributes(program, true);
}

// The textures go through the program state, which binds them when the
// sprite draws. Without them a clear mask lets the picture through.
void TestFilter::setUniforms(GLProgram*) {
    // A missing overlay or mask replaces both with one 1 by 1 transparent texture. The shader
    // mixes by the mask's alpha, 0 here, so the picture shows unchanged. If that texture cannot be
    // made, nothing is written.
    if (!_overlay || !_mask) {
        static const unsigned char kClear[4] = {0, 0, 0, 0};
        auto* clear = new (std::nothrow) Texture2D();
        if (!clear || !clear->initWithData(kClear, 4, Texture2D::PixelFormat::RGBA8888, 1, 1, Size(1, 1))) {
            delete clear;
            return;
        }
        // Autorelease, then the two retains in setTextures, leave the filter holding the texture
        // until the textures are replaced or the filter is destroyed.
        clear->autorelease();
        setTextures(clear, clear);
    }
    _overlay->setAntiAliasTexParameters();
    _mask->setAntiAliasTexParameters();
    _programState->setUniformTexture("u_texture1", _overlay);
    _programState->setUniformTexture("u_mask", _mask);
}

// --- drop shadow ---

DropShadowFilter* DropShadowFilter::create() {
    return createFilter<DropShadowFilter>();
}

DropShadowFilter* DropShadowFilter::create(float) {
    return create();
}

void DropShadowFilter::initSprite(FilteredSprite*) {
    _resolution[0] = 480;
    _resolution[1] = 320;
    initProgram();
    // The shader divides by the resolution: it must reach the program.
    if (_programState) {
        setUniforms(nullptr);
    }
}

GLProgram* DropShadowFilter::loadShader() {
    return GLProgram::createWithByteArrays(ccFilterShader_drop_shadow_vert, ccFilterShader_drop_shadow_frag);
}

void DropShadowFilter::setAttributes(GLProgram* program) {
    bindStandardAttributes(program, true);
}

// Sizes in pixels; initSprite fixes them at 480 by 320 whatever the sprite's size.
void DropShadowFilter::setUniforms(GLProgram*) {
    _programState->setUniformVec2("u_resolution", Vec2(_resolution[0], _resolution[1]));
}

// --- sharpen ---

SharpenFilter* SharpenFilter::create() {
    return createFilter<SharpenFilter>();
}

SharpenFilter* SharpenFilter::create(float sharpness, float widthFactor, float heightFactor) {
    SharpenFilter* filter = create();
    if (filter) {
        filter->setParameter(sharpness, widthFactor, heightFactor);
    }
    return filter;
}

SharpenFilter* SharpenFilter::create(float sharpness, int amount) {
    SharpenFilter* filter = create();
    if (filter) {
        filter->setParameter(sharpness, amount);
    }
    return filter;
}

// Does not reset _amount: if an amount was set earlier, initSprite still replaces these factors
// with ones from the sprite's size.
void SharpenFilter::setParameter(float sharpness, float widthFactor, float heightFactor) {
    _sharpness = sharpness;
    _widthFactor = widthFactor;
    _heightFactor = heightFactor;
}

// The factors are left for initSprite to derive.
void SharpenFilter::setParameter(float sharpness, int amount) {
    _sharpness = sharpness;
    _amount = amount;
}

void SharpenFilter::initSprite(FilteredSprite* sprite) {
    // An amount of 0 keeps explicitly set factors; a sprite with zero width or height keeps the
    // previous ones.
    if (_amount != 0 && sprite) {
        const Size size = sprite->getContentSize();
        if (size.width > 0 && size.height > 0) {
            // A step of amount texels in texture coordinates: width 200 and amount 2 give 2 / 200
            // = 0.01.
            _widthFactor = (1.0f / size.width) * static_cast<float>(_amount);
            _heightFactor = (1.0f / size.height) * static_cast<float>(_amount);
        }
    }
    // Runs after the factors are set, so setUniforms writes the derived values.
    Filter::initSprite(sprite);
}

GLProgram* SharpenFilter::loadShader() {
    return GLProgram::createWithByteArrays(ccFilterShader_sharpen_vert, ccFilterShader_sharpen_frag);
}

void SharpenFilter::setAttributes(GLProgram* program) {
    bindStandardAttributes(program, true);
}

void SharpenFilter::setUniforms(GLProgram*) {
    _programState->setUniformFloat("u_sharpness", _sharpness);
    _programState->setUniformFloat("u_widthFactor", _widthFactor);
    _programState->setUniformFloat("u_heightFactor", _heightFactor);
}

} // namespace kiln::extension
