#pragma once

#include <new>

#include "core/CreateAutoreleased.h"
#include "core/Ref.h"

namespace kiln {
class GLProgram;
class GLProgramState;
} // namespace kiln

namespace kiln::extension {

class FilteredSprite;

// A shader effect for a sprite. The filter builds its program once (shared
// through the program cache under its key) and keeps a program state of its
// own, so that sprites with filters of one kind each show their own values;
// attaching writes the filter's values into that state.
class Filter : public Ref {
public:
    // The constructor alone sets the construction values (scripts' "new").
    Filter() = default;
    ~Filter() override;

    // Attaches to a sprite: builds the program when needed, then hands the values over.
    virtual void initSprite(FilteredSprite* sprite);
    virtual void draw() {}

    void initProgram();
    GLProgram* getProgram() const;
    GLProgramState* getGLProgramState() const { return _programState; }
    const char* getShaderName() const { return _shaderName; }

protected:
    virtual GLProgram* loadShader() { return nullptr; }
    virtual void setAttributes(GLProgram* program);
    virtual void setUniforms(GLProgram* program) {}

    // Binds a_position, a_color and a_texCoord to 0, 1 and 2.
    static void bindStandardAttributes(GLProgram* program, bool withColor);

    const char* _shaderName = nullptr;
    GLProgramState* _programState = nullptr;
};

class SingleFloatParamFilter : public Filter {
public:
    SingleFloatParamFilter() = default;
    static SingleFloatParamFilter* create();
    virtual void setParameter(float param);
    float getParameter() const { return _param; }

protected:
    float _param = 0;
};

class BlurBaseFilter : public SingleFloatParamFilter {
public:
    BlurBaseFilter() = default;
    static BlurBaseFilter* create();
    // Stores the radius (in texture coordinates), unclamped, and builds.
    void setParameter(float param) override;
    float getRadius() const { return _radius; }

protected:
    void setAttributes(GLProgram* program) override;
    void setUniforms(GLProgram* program) override;
    float _radius = 0.1f;
};

// Clamps as filters do: below lo gives lo, then anything not below hi gives hi
// (so NaN gives hi).
float clampFilterValue(float value, float lo, float hi);

// Makes a filter of type T, autoreleased, or null.
template <class T>
T* createFilter() {
    return createAutoreleased(new (std::nothrow) T(), [](T*) { return true; });
}

} // namespace kiln::extension
