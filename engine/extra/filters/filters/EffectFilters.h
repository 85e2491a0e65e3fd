#pragma once

#include "extra/filters/filters/Filter.h"

namespace kiln {
class Texture2D;
}

namespace kiln::extension {

// Mixes the picture with an overlay texture by the alpha of a mask texture.
// The two textures are given by the caller (without them a clear mask lets
// the picture through); attaching hands them to the program state.
class TestFilter : public Filter {
public:
    TestFilter() { _shaderName = "ccFilterShader_test"; }
    ~TestFilter() override;
    static TestFilter* create();
    // The value is not used.
    static TestFilter* create(float);
    void setParameter(float) {}
    void setTextures(Texture2D* overlay, Texture2D* mask);
    void initSprite(FilteredSprite* sprite) override;

protected:
    GLProgram* loadShader() override;
    void setAttributes(GLProgram* program) override;
    void setUniforms(GLProgram* program) override;
    float _resolution[2] = {0, 0};
    Texture2D* _overlay = nullptr;
    Texture2D* _mask = nullptr;
};

// A sepia vignette centred on the screen area given by the resolution.
class DropShadowFilter : public Filter {
public:
    DropShadowFilter() { _shaderName = "ccFilterShader_drop_shadow"; }
    static DropShadowFilter* create();
    // The value is not used.
    static DropShadowFilter* create(float);
    void setParameter(float) {}
    // Sets the resolution to (480, 320), builds and hands it over.
    void initSprite(FilteredSprite* sprite) override;

protected:
    GLProgram* loadShader() override;
    void setAttributes(GLProgram* program) override;
    void setUniforms(GLProgram* program) override;
    float _resolution[2] = {0, 0};
};

class SharpenFilter : public Filter {
public:
    SharpenFilter() { _shaderName = "ccFilterShader_sharpen"; }
    static SharpenFilter* create();
    static SharpenFilter* create(float sharpness, float widthFactor, float heightFactor);
    // The factors come from the sprite's size times the amount when attached.
    static SharpenFilter* create(float sharpness, int amount);
    void setParameter(float sharpness, float widthFactor, float heightFactor);
    void setParameter(float sharpness, int amount);
    void initSprite(FilteredSprite* sprite) override;
    float getWidthFactor() const { return _widthFactor; }
    float getHeightFactor() const { return _heightFactor; }

protected:
    GLProgram* loadShader() override;
    void setAttributes(GLProgram* program) override;
    void setUniforms(GLProgram* program) override;
    float _sharpness = 0;
    float _widthFactor = 0;
    float _heightFactor = 0;
    int _amount = 0;
};

} // namespace kiln::extension
