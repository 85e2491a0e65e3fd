#pragma once

#include <GLES2/gl2.h>
#include <cstdint>
#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/Ref.h"

namespace kiln {

class GLProgram;
class Mat4;
class Texture2D;
class Vec2;
class Vec3;
class Vec4;
struct Uniform;
struct VertexAttrib;

// The value of one user uniform of a program.
class UniformValue {
    friend class GLProgram;
    friend class GLProgramState;

public:
    using Callback = std::function<void(GLProgram*, Uniform*)>;

    UniformValue();
    UniformValue(Uniform* uniform, GLProgram* glprogram);
    UniformValue(const UniformValue& other);
    UniformValue& operator=(const UniformValue& other);
    ~UniformValue();

    void setFloat(float value);
    void setInt(int value);
    void setVec2(const Vec2& value);
    void setVec3(const Vec3& value);
    void setVec4(const Vec4& value);
    void setMat4(const Mat4& value);
    void setCallback(const Callback& callback);
    void setTexture(GLuint textureId, GLuint textureUnit);

    // Sends the value through the program's cached setters.
    void apply();

    Uniform* getUniform() const { return _uniform; }
    bool usesCallback() const { return _useCallback; }

protected:
    void releaseCallback();

    Uniform* _uniform;
    GLProgram* _glprogram;
    bool _useCallback;

    union U {
        float floatValue;
        int intValue;
        float v2Value[2];
        float v3Value[3];
        float v4Value[4];
        float matrixValue[16];
        struct {
            GLuint textureId;
            GLuint textureUnit;
        } tex;
        Callback* callback;
        unsigned char bytes[64];
    } _value;
};

// Where one vertex attribute reads its data from.
class VertexAttribValue {
    friend class GLProgram;
    friend class GLProgramState;

public:
    explicit VertexAttribValue(VertexAttrib* vertexAttrib = nullptr);

    void setPointer(GLint size, GLenum type, GLboolean normalized, GLsizei stride, GLvoid* pointer);
    // The attribute reads a copy of `values` that this value owns (client
    // memory: no buffer is bound to GL_ARRAY_BUFFER when it is applied).
    void setData(GLint size, GLenum type, GLboolean normalized, GLsizei stride, std::vector<GLfloat> values);
    // The attribute reads `buffer` from the byte `offset` on (the buffer is
    // bound to GL_ARRAY_BUFFER when it is applied).
    void setBufferOffset(GLint size, GLenum type, GLboolean normalized, GLsizei stride, GLuint buffer,
                         uintptr_t offset);
    // glVertexAttribPointer when enabled; nothing otherwise.
    void apply();

    bool isEnabled() const { return _enabled; }
    VertexAttrib* getVertexAttrib() const { return _vertexAttrib; }

protected:
    VertexAttrib* _vertexAttrib;
    bool _useCallback;
    bool _enabled;
    // Where setData and setBufferOffset put the attribute's data.
    std::vector<GLfloat> _ownedData;
    GLuint _buffer = 0;
    enum class Source { POINTER, OWNED, BUFFER } _source = Source::POINTER;

    struct {
        GLint size;
        GLenum type;
        GLboolean normalized;
        GLsizei stride;
        GLvoid* pointer;
    } _value;
};

// A program with the values of its user uniforms and the sources of its
// attributes: many nodes share a program while each supplies its own values.
class GLProgramState : public Ref {
public:
    static GLProgramState* create(GLProgram* glprogram);
    static GLProgramState* getOrCreateWithGLProgram(GLProgram* glprogram);
    static GLProgramState* getOrCreateWithGLProgramName(const std::string& glProgramName);

    GLProgramState();
    ~GLProgramState() override;

    bool init(GLProgram* program);

    // Program, attributes (with enabling), then uniforms.
    void apply(const Mat4& modelView);
    void applyGLProgram(const Mat4& modelView);
    void applyAttributes(bool applyAttribFlags = true);
    void applyUniforms();

    void setGLProgram(GLProgram* glprogram);
    GLProgram* getGLProgram() const { return _glprogram; }

    uint32_t getVertexAttribsFlags() const { return _vertexAttribsFlags; }
    ssize_t getVertexAttribCount() const { return static_cast<ssize_t>(_attributes.size()); }
    void setVertexAttribPointer(const std::string& name, GLint size, GLenum type,
                                GLboolean normalized, GLsizei stride, GLvoid* pointer);
    // The attribute reads a copy of `values` the state keeps (scripts hand
    // over values that do not outlive their call).
    void setVertexAttribData(const std::string& name, GLint size, GLenum type, GLboolean normalized,
                             GLsizei stride, std::vector<GLfloat> values);
    // The attribute reads the buffer bound to GL_ARRAY_BUFFER now, from the
    // byte `offset` on; false (nothing set) when no buffer is bound, as the
    // offset would otherwise be taken for a pointer.
    bool setVertexAttribBufferOffset(const std::string& name, GLint size, GLenum type, GLboolean normalized,
                                     GLsizei stride, uintptr_t offset);

    ssize_t getUniformCount() const { return static_cast<ssize_t>(_uniforms.size()); }

    void setUniformInt(const std::string& uniformName, int value);
    void setUniformFloat(const std::string& uniformName, float value);
    void setUniformVec2(const std::string& uniformName, const Vec2& value);
    void setUniformVec3(const std::string& uniformName, const Vec3& value);
    void setUniformVec4(const std::string& uniformName, const Vec4& value);
    void setUniformMat4(const std::string& uniformName, const Mat4& value);
    void setUniformCallback(const std::string& uniformName, const UniformValue::Callback& callback);
    void setUniformTexture(const std::string& uniformName, Texture2D* texture);
    void setUniformTexture(const std::string& uniformName, GLuint textureId);

    void setUniformInt(GLint uniformLocation, int value);
    void setUniformFloat(GLint uniformLocation, float value);
    void setUniformVec2(GLint uniformLocation, const Vec2& value);
    void setUniformVec3(GLint uniformLocation, const Vec3& value);
    void setUniformVec4(GLint uniformLocation, const Vec4& value);
    void setUniformMat4(GLint uniformLocation, const Mat4& value);
    void setUniformCallback(GLint uniformLocation, const UniformValue::Callback& callback);
    void setUniformTexture(GLint uniformLocation, Texture2D* texture);
    void setUniformTexture(GLint uniformLocation, GLuint textureId);

    UniformValue* getUniformValue(const std::string& uniformName);
    UniformValue* getUniformValue(GLint uniformLocation);
    VertexAttribValue* getVertexAttribValue(const std::string& attributeName);

protected:
    void resetGLProgram();
    void updateUniformsAndAttributes();

    bool _uniformAttributeValueDirty;
    std::unordered_map<std::string, GLint> _uniformsByName;
    std::unordered_map<GLint, UniformValue> _uniforms;
    std::unordered_map<std::string, VertexAttribValue> _attributes;
    std::unordered_map<std::string, int> _boundTextureUnits;
    int _textureUnitIndex;
    uint32_t _vertexAttribsFlags;
    GLProgram* _glprogram;
};

} // namespace kiln
