/*
 * Keeps one user's values for a shared GLProgram's uniforms and vertex attributes and sends them
 * to GL at draw time. UniformValue holds one uniform's value in a union, or a callback it owns
 * that replaces the value. VertexAttribValue records where one attribute reads from: a raw
 * pointer, data handed to setData, or an offset into a buffer. GLProgramState builds one value per
 * user uniform and per attribute when given a program. Uniform values are keyed by location, with
 * a name-to-location index beside them. apply then runs program, attributes and uniforms in that
 * order, and texture uniforms are given texture units counted up from 1, one per uniform name.
 */
#include "renderer/GLProgramState.h"

#include <cstring>
#include <new>
#include <utility>

#include "core/CreateAutoreleased.h"
#include "core/math/Mat4.h"
#include "core/math/Vec2.h"
#include "core/math/Vec3.h"
#include "core/math/Vec4.h"
#include "renderer/GLProgram.h"
#include "renderer/GLProgramCache.h"
#include "renderer/GLProgramStateCache.h"
#include "renderer/GLStateCache.h"
#include "renderer/Texture2D.h"

namespace kiln {

// ---- UniformValue ----

UniformValue::UniformValue() : _uniform(nullptr), _glprogram(nullptr), _useCallback(false) {
    // Clearing the whole union means a uniform that is never set sends zeros rather than leftover
    // bytes.
    std::memset(&_value, 0, sizeof(_value));
}

UniformValue::UniformValue(Uniform* uniform, GLProgram* glprogram)
    : _uniform(uniform), _glprogram(glprogram), _useCallback(false) {
    std::memset(&_value, 0, sizeof(_value));
}

UniformValue::UniformValue(const UniformValue& other)
    : _uniform(other._uniform), _glprogram(other._glprogram), _useCallback(other._useCallback) {
    // This copies the raw union, callback pointer included; the next lines swap that pointer for a
    // fresh copy so two values never delete the same callback.
    std::memcpy(&_value, &other._value, sizeof(_value));
    if (_useCallback) {
        // Each value owns its own copy of the callback.
        _value.callback = new Callback(*other._value.callback);
    }
}

UniformValue& UniformValue::operator=(const UniformValue& other) {
    if (this != &other) {
        // This value's own callback is freed before the union is overwritten; the self-check above
        // keeps it from deleting the callback about to be copied.
        releaseCallback();
        _uniform = other._uniform;
        _glprogram = other._glprogram;
        _useCallback = other._useCallback;
        std::memcpy(&_value, &other._value, sizeof(_value));
        if (_useCallback) {
            _value.callback = new Callback(*other._value.callback);
        }
    }
    return *this;
}

UniformValue::~UniformValue() { releaseCallback(); }

// Every setter calls this first. The callback pointer shares storage with the data fields, so
// leaving callback mode must delete it and clear _useCallback; otherwise apply and the destructor
// would treat plain numbers as a pointer.
void UniformValue::releaseCallback() {
    if (_useCallback) {
        delete _value.callback;
        _value.callback = nullptr;
        _useCallback = false;
    }
}

void UniformValue::setFloat(float value) {
    releaseCallback();
    _value.floatValue = value;
}

void UniformValue::setInt(int value) {
    releaseCallback();
    _value.intValue = value;
}

void UniformValue::setVec2(const Vec2& value) {
    releaseCallback();
    _value.v2Value[0] = value.x;
    _value.v2Value[1] = value.y;
}

void UniformValue::setVec3(const Vec3& value) {
    releaseCallback();
    _value.v3Value[0] = value.x;
    _value.v3Value[1] = value.y;
    _value.v3Value[2] = value.z;
}

void UniformValue::setVec4(const Vec4& value) {
    releaseCallback();
    _value.v4Value[0] = value.x;
    _value.v4Value[1] = value.y;
    _value.v4Value[2] = value.z;
    _value.v4Value[3] = value.w;
}

void UniformValue::setMat4(const Mat4& value) {
    releaseCallback();
    std::memcpy(_value.matrixValue, value.m, sizeof(_value.matrixValue));
}

void UniformValue::setCallback(const Callback& callback) {
    releaseCallback();
    _value.callback = new Callback(callback);
    _useCallback = true;
}

void UniformValue::setTexture(GLuint textureId, GLuint textureUnit) {
    releaseCallback();
    _value.tex.textureId = textureId;
    _value.tex.textureUnit = textureUnit;
}

// Nothing is sent while no uniform or program is attached. A callback takes over entirely.
// Otherwise the uniform's GL type picks the union member to read: a GL_FLOAT_VEC3 at location 4,
// for example, sends v3Value[0..2] through setUniformLocationWith3f. Types not listed send
// nothing.
void UniformValue::apply() {
    if (!_uniform || !_glprogram) {
        return;
    }
    if (_useCallback) {
        (*_value.callback)(_glprogram, _uniform);
        return;
    }
    const GLint location = _uniform->location;
    switch (_uniform->type) {
    // A sampler takes the unit number as its value, and the texture itself is bound on that unit
    // through the state cache.
    case GL_SAMPLER_2D:
        _glprogram->setUniformLocationWith1i(location, static_cast<GLint>(_value.tex.textureUnit));
        GL::bindTexture2DN(_value.tex.textureUnit, _value.tex.textureId);
        break;
    case GL_INT:
        _glprogram->setUniformLocationWith1i(location, _value.intValue);
        break;
    case GL_FLOAT:
        _glprogram->setUniformLocationWith1f(location, _value.floatValue);
        break;
    case GL_FLOAT_VEC2:
        _glprogram->setUniformLocationWith2f(location, _value.v2Value[0], _value.v2Value[1]);
        break;
    case GL_FLOAT_VEC3:
        _glprogram->setUniformLocationWith3f(location, _value.v3Value[0], _value.v3Value[1],
                                             _value.v3Value[2]);
        break;
    case GL_FLOAT_VEC4:
        _glprogram->setUniformLocationWith4f(location, _value.v4Value[0], _value.v4Value[1],
                                             _value.v4Value[2], _value.v4Value[3]);
        break;
    case GL_FLOAT_MAT4:
        _glprogram->setUniformLocationWithMatrix4fv(location, _value.matrixValue, 1);
        break;
    default:
        break;
    }
}

// ---- VertexAttribValue ----

VertexAttribValue::VertexAttribValue(VertexAttrib* vertexAttrib)
    : _vertexAttrib(vertexAttrib), _useCallback(false), _enabled(false) {
    std::memset(&_value, 0, sizeof(_value));
}

void VertexAttribValue::setPointer(GLint size, GLenum type, GLboolean normalized, GLsizei stride,
                                   GLvoid* pointer) {
    _value.size = size;
    _value.type = type;
    _value.normalized = normalized;
    _value.stride = stride;
    _value.pointer = pointer;
    // Any set enables the attribute and marks its source as a plain pointer; setData and
    // setBufferOffset overwrite _source after calling this.
    _enabled = true;
    _source = Source::POINTER;
    _ownedData.clear();
}

void VertexAttribValue::setData(GLint size, GLenum type, GLboolean normalized, GLsizei stride,
                                std::vector<GLfloat> values) {
    _ownedData = std::move(values);
    setPointer(size, type, normalized, stride, nullptr);
    _source = Source::OWNED;
}

void VertexAttribValue::setBufferOffset(GLint size, GLenum type, GLboolean normalized, GLsizei stride,
                                        GLuint buffer, uintptr_t offset) {
    // The offset travels in the pointer field because glVertexAttribPointer reads that argument as
    // a byte offset while a buffer is bound to GL_ARRAY_BUFFER. For example, offset 12 with stride
    // 20 reads from byte 12 of each 20-byte vertex.
    setPointer(size, type, normalized, stride, reinterpret_cast<GLvoid*>(offset));
    _buffer = buffer;
    _source = Source::BUFFER;
}

void VertexAttribValue::apply() {
    if (!_enabled || !_vertexAttrib) {
        return;
    }
    const GLvoid* pointer = _value.pointer;
    if (_source == Source::OWNED) {
        // With GL_ARRAY_BUFFER unbound, GL reads the pointer as a client memory address, not as an
        // offset into whatever buffer was bound last.
        glBindBuffer(GL_ARRAY_BUFFER, 0);
        pointer = _ownedData.data();
    } else if (_source == Source::BUFFER) {
        // The buffer is bound here at apply time, not when it was set, because other draws may
        // change the binding in between.
        glBindBuffer(GL_ARRAY_BUFFER, _buffer);
    }
    glVertexAttribPointer(_vertexAttrib->index, _value.size, _value.type, _value.normalized, _value.stride, pointer);
}

// ---- GLProgramState ----

GLProgramState* GLProgramState::create(GLProgram* glprogram) {
    // init runs inside the call, so capturing glprogram by reference lasts long enough.
    return createAutoreleased(new (std::nothrow) GLProgramState(),
                              [&](GLProgramState* state) { return state->init(glprogram); });
}

GLProgramState* GLProgramState::getOrCreateWithGLProgram(GLProgram* glprogram) {
    // This hands back the one state the cache shares for this program, whereas create always
    // builds a new one.
    return GLProgramStateCache::getInstance()->getGLProgramState(glprogram);
}

GLProgramState* GLProgramState::getOrCreateWithGLProgramName(const std::string& glProgramName) {
    GLProgram* program = GLProgramCache::getInstance()->getGLProgram(glProgramName);
    // An unknown program name gives null, and no state is created.
    return program ? getOrCreateWithGLProgram(program) : nullptr;
}

// Texture units for setUniformTexture are counted from 1; this class never hands out unit 0.
GLProgramState::GLProgramState()
    : _uniformAttributeValueDirty(true),
      _textureUnitIndex(1),
      _vertexAttribsFlags(0),
      _glprogram(nullptr) {}

GLProgramState::~GLProgramState() {
    // Values point into the program's records: drop them before the program.
    _uniforms.clear();
    _attributes.clear();
    KILN_SAFE_RELEASE(_glprogram);
}

bool GLProgramState::init(GLProgram* glprogram) {
    if (!glprogram) {
        // A null program succeeds and leaves the state empty.
        return true;
    }
    _glprogram = glprogram;
    // This reference is dropped in the destructor or in resetGLProgram.
    _glprogram->retain();
    for (auto& attrib : glprogram->_vertexAttribs) {
        // Each value points at the program's own attribute record, which is why the destructor
        // drops the values before releasing the program.
        _attributes[attrib.first] = VertexAttribValue(&attrib.second);
    }
    for (auto& uniform : glprogram->_userUniforms) {
        // Values are stored by location; the name index lets the by-name setters reach the same
        // entry.
        _uniforms[uniform.second.location] = UniformValue(&uniform.second, _glprogram);
        _uniformsByName[uniform.first] = uniform.second.location;
    }
    return true;
}

void GLProgramState::resetGLProgram() {
    KILN_SAFE_RELEASE_NULL(_glprogram);
    _uniforms.clear();
    _attributes.clear();
    // Unit numbering starts again at 1 for the next program.
    _textureUnitIndex = 1;
}

void GLProgramState::setGLProgram(GLProgram* glprogram) {
    if (_glprogram == glprogram) {
        return;
    }
    // Keep the new program alive through the reset in case only we held it.
    KILN_SAFE_RETAIN(glprogram);
    // Reset releases the old program and init retains the new one. Dropping the temporary retain
    // afterwards leaves exactly init's reference.
    resetGLProgram();
    init(glprogram);
    KILN_SAFE_RELEASE(glprogram);
}

// Each uniform value is re-pointed to the program's current record by name, and the attribute bit
// mask is rebuilt from the enabled attributes. For example, enabled attributes at GL indices 0 and
// 2 give flags 0b101 = 5. This runs only while the dirty flag is set, and clears it at the end.
void GLProgramState::updateUniformsAndAttributes() {
    if (!_uniformAttributeValueDirty || !_glprogram) {
        return;
    }
    for (auto& entry : _uniformsByName) {
        auto it = _uniforms.find(entry.second);
        if (it != _uniforms.end()) {
            it->second._uniform = _glprogram->getUniform(entry.first);
        }
    }
    _vertexAttribsFlags = 0;
    for (auto& entry : _attributes) {
        entry.second._vertexAttrib = _glprogram->getVertexAttrib(entry.first);
        if (entry.second._enabled && entry.second._vertexAttrib) {
            _vertexAttribsFlags |= 1u << entry.second._vertexAttrib->index;
        }
    }
    _uniformAttributeValueDirty = false;
}

void GLProgramState::apply(const Mat4& modelView) {
    applyGLProgram(modelView);
    applyAttributes(true);
    applyUniforms();
}

void GLProgramState::applyGLProgram(const Mat4& modelView) {
    if (!_glprogram) {
        return;
    }
    // This refresh comes before use, so the flags and uniform pointers match the program about to
    // draw.
    updateUniformsAndAttributes();
    _glprogram->use();
    _glprogram->setUniformsForBuiltins(modelView);
}

void GLProgramState::applyAttributes(bool applyAttribFlags) {
    // With no enabled attribute, nothing is enabled, disabled or pointed, so the GL enable state
    // stays as the last draw left it.
    if (_vertexAttribsFlags == 0) {
        return;
    }
    if (applyAttribFlags) {
        // Passing false lets a caller that has already enabled the arrays skip this step and only
        // set pointers.
        GL::enableVertexAttribs(_vertexAttribsFlags);
    }
    for (auto& entry : _attributes) {
        entry.second.apply();
    }
}

void GLProgramState::applyUniforms() {
    for (auto& entry : _uniforms) {
        entry.second.apply();
    }
}

void GLProgramState::setVertexAttribData(const std::string& name, GLint size, GLenum type, GLboolean normalized,
                                         GLsizei stride, std::vector<GLfloat> values) {
    auto it = _attributes.find(name);
    if (it == _attributes.end()) {
        return;
    }
    it->second.setData(size, type, normalized, stride, std::move(values));
    // The bit is the attribute's GL index, so index 3 sets bit 8; an attribute with no program
    // record adds no bit here.
    if (it->second._vertexAttrib) {
        _vertexAttribsFlags |= 1u << it->second._vertexAttrib->index;
    }
}

bool GLProgramState::setVertexAttribBufferOffset(const std::string& name, GLint size, GLenum type,
                                                 GLboolean normalized, GLsizei stride, uintptr_t offset) {
    GLint buffer = 0;
    // The current binding is read first; zero means no buffer, and the offset would then be taken
    // for a client address, so nothing is set.
    glGetIntegerv(GL_ARRAY_BUFFER_BINDING, &buffer);
    auto it = _attributes.find(name);
    if (buffer == 0 || it == _attributes.end()) {
        return false;
    }
    it->second.setBufferOffset(size, type, normalized, stride, static_cast<GLuint>(buffer), offset);
    if (it->second._vertexAttrib) {
        _vertexAttribsFlags |= 1u << it->second._vertexAttrib->index;
    }
    return true;
}

void GLProgramState::setVertexAttribPointer(const std::string& name, GLint size, GLenum type,
                                            GLboolean normalized, GLsizei stride,
                                            GLvoid* pointer) {
    auto it = _attributes.find(name);
    if (it == _attributes.end()) {
        return;
    }
    it->second.setPointer(size, type, normalized, stride, pointer);
    if (it->second._vertexAttrib) {
        _vertexAttribsFlags |= 1u << it->second._vertexAttrib->index;
    }
}

UniformValue* GLProgramState::getUniformValue(const std::string& uniformName) {
    auto it = _uniformsByName.find(uniformName);
    // A lookup by name goes through the location index, so both overloads reach the same value.
    return it != _uniformsByName.end() ? getUniformValue(it->second) : nullptr;
}

UniformValue* GLProgramState::getUniformValue(GLint uniformLocation) {
    auto it = _uniforms.find(uniformLocation);
    return it != _uniforms.end() ? &it->second : nullptr;
}

VertexAttribValue* GLProgramState::getVertexAttribValue(const std::string& attributeName) {
    auto it = _attributes.find(attributeName);
    return it != _attributes.end() ? &it->second : nullptr;
}

void GLProgramState::setUniformInt(const std::string& uniformName, int value) {
    if (UniformValue* v = getUniformValue(uniformName)) {
        v->setInt(value);
    }
}

void GLProgramState::setUniformFloat(const std::string& uniformName, float value) {
    if (UniformValue* v = getUniformValue(uniformName)) {
        v->setFloat(value);
    }
}

void GLProgramState::setUniformVec2(const std::string& uniformName, const Vec2& value) {
    if (UniformValue* v = getUniformValue(uniformName)) {
        v->setVec2(value);
    }
}

void GLProgramState::setUniformVec3(const std::string& uniformName, const Vec3& value) {
    if (UniformValue* v = getUniformValue(uniformName)) {
        v->setVec3(value);
    }
}

void GLProgramState::setUniformVec4(const std::string& uniformName, const Vec4& value) {
    if (UniformValue* v = getUniformValue(uniformName)) {
        v->setVec4(value);
    }
}

void GLProgramState::setUniformMat4(const std::string& uniformName, const Mat4& value) {
    if (UniformValue* v = getUniformValue(uniformName)) {
        v->setMat4(value);
    }
}

void GLProgramState::setUniformCallback(const std::string& uniformName,
                                        const UniformValue::Callback& callback) {
    if (UniformValue* v = getUniformValue(uniformName)) {
        v->setCallback(callback);
    }
}

void GLProgramState::setUniformTexture(const std::string& uniformName, Texture2D* texture) {
    if (texture) {
        // A null texture is ignored.
        setUniformTexture(uniformName, texture->getName());
    }
}

void GLProgramState::setUniformTexture(const std::string& uniformName, GLuint textureId) {
    UniformValue* v = getUniformValue(uniformName);
    if (!v) {
        return;
    }
    // A name keeps the unit it was first given, so setting a new texture on it reuses that unit
    // instead of taking another one.
    auto it = _boundTextureUnits.find(uniformName);
    if (it != _boundTextureUnits.end()) {
        v->setTexture(textureId, static_cast<GLuint>(it->second));
        return;
    }
    // Units beyond what the state cache tracks are refused rather than
    // handed to GL unchecked.
    if (_textureUnitIndex >= GL::MAX_ACTIVE_TEXTURE) {
        return;
    }
    // The first texture uniform named gets unit 1 and the second gets unit 2. Assignment stops
    // once the counter reaches GL::MAX_ACTIVE_TEXTURE.
    v->setTexture(textureId, static_cast<GLuint>(_textureUnitIndex));
    _boundTextureUnits[uniformName] = _textureUnitIndex;
    ++_textureUnitIndex;
}

void GLProgramState::setUniformInt(GLint uniformLocation, int value) {
    if (UniformValue* v = getUniformValue(uniformLocation)) {
        v->setInt(value);
    }
}

void GLProgramState::setUniformFloat(GLint uniformLocation, float value) {
    if (UniformValue* v = getUniformValue(uniformLocation)) {
        v->setFloat(value);
    }
}

void GLProgramState::setUniformVec2(GLint uniformLocation, const Vec2& value) {
    if (UniformValue* v = getUniformValue(uniformLocation)) {
        v->setVec2(value);
    }
}

void GLProgramState::setUniformVec3(GLint uniformLocation, const Vec3& value) {
    if (UniformValue* v = getUniformValue(uniformLocation)) {
        v->setVec3(value);
    }
}

void GLProgramState::setUniformVec4(GLint uniformLocation, const Vec4& value) {
    if (UniformValue* v = getUniformValue(uniformLocation)) {
        v->setVec4(value);
    }
}

void GLProgramState::setUniformMat4(GLint uniformLocation, const Mat4& value) {
    if (UniformValue* v = getUniformValue(uniformLocation)) {
        v->setMat4(value);
    }
}

void GLProgramState::setUniformCallback(GLint uniformLocation,
                                        const UniformValue::Callback& callback) {
    if (UniformValue* v = getUniformValue(uniformLocation)) {
        v->setCallback(callback);
    }
}

void GLProgramState::setUniformTexture(GLint uniformLocation, Texture2D* texture) {
    if (texture) {
        setUniformTexture(uniformLocation, texture->getName());
    }
}

void GLProgramState::setUniformTexture(GLint uniformLocation, GLuint textureId) {
    UniformValue* v = getUniformValue(uniformLocation);
    // A location is turned into the uniform's name so that unit assignment goes through the same
    // name-keyed table.
    if (v && v->getUniform()) {
        setUniformTexture(v->getUniform()->name, textureId);
    }
}

} // namespace kiln
