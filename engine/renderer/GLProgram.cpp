/*
 * Wraps one GL program: compiles a vertex and a fragment shader with a precision line and the
 * shared built-in uniform declarations in front, links them with fixed attribute locations, and
 * records active attributes, user uniforms and the locations of the built-in uniforms. The create
 * functions run init, link and updateUniforms in that order; link deletes the shader objects, so
 * shader logs are readable only before it. Every uniform setter goes through a per-location byte
 * cache and calls GL only when the value changed. setUniformsForBuiltins fills the built-ins the
 * program actually uses.
 */
#include "renderer/GLProgram.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/CreateAutoreleased.h"
#include "core/Log.h"
#include "core/math/Mat4.h"
#include "platform/FileUtils.h"
#include "renderer/GLStateCache.h"
#include "renderer/RenderServices.h"

namespace kiln {

const char* GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR = "ShaderPositionTextureColor";
const char* GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR_NO_MVP = "ShaderPositionTextureColor_noMVP";
const char* GLProgram::SHADER_NAME_POSITION_TEXTURE_ALPHA_TEST = "ShaderPositionTextureColorAlphaTest";
const char* GLProgram::SHADER_NAME_POSITION_TEXTURE_ALPHA_TEST_NO_MV =
    "ShaderPositionTextureColorAlphaTest_NoMV";
const char* GLProgram::SHADER_NAME_POSITION_COLOR = "ShaderPositionColor";
const char* GLProgram::SHADER_NAME_POSITION_COLOR_NO_MVP = "ShaderPositionColor_noMVP";
const char* GLProgram::SHADER_NAME_POSITION_TEXTURE = "ShaderPositionTexture";
const char* GLProgram::SHADER_NAME_POSITION_TEXTURE_U_COLOR = "ShaderPositionTexture_uColor";
const char* GLProgram::SHADER_NAME_POSITION_TEXTURE_A8_COLOR = "ShaderPositionTextureA8Color";
const char* GLProgram::SHADER_NAME_POSITION_U_COLOR = "ShaderPosition_uColor";
const char* GLProgram::SHADER_NAME_POSITION_LENGTH_TEXTURE_COLOR = "ShaderPositionLengthTextureColor";
const char* GLProgram::SHADER_NAME_LABEL_DISTANCEFIELD_NORMAL = "ShaderLabelDFNormal";
const char* GLProgram::SHADER_NAME_LABEL_DISTANCEFIELD_GLOW = "ShaderLabelDFGlow";
const char* GLProgram::SHADER_NAME_LABEL_NORMAL = "ShaderLabelNormal";
const char* GLProgram::SHADER_NAME_LABEL_OUTLINE = "ShaderLabelOutline";
const char* GLProgram::SHADER_3D_POSITION = "Shader3DPosition";
const char* GLProgram::SHADER_3D_POSITION_TEXTURE = "Shader3DPositionTexture";
const char* GLProgram::SHADER_3D_SKINPOSITION_TEXTURE = "Shader3DSkinPositionTexture";
const char* GLProgram::SHADER_3D_POSITION_NORMAL = "Shader3DPositionNormal";
const char* GLProgram::SHADER_3D_POSITION_NORMAL_TEXTURE = "Shader3DPositionNormalTexture";
const char* GLProgram::SHADER_3D_SKINPOSITION_NORMAL_TEXTURE = "Shader3DSkinPositionNormalTexture";

const char* GLProgram::UNIFORM_NAME_AMBIENT_COLOR = "CC_AmbientColor";
const char* GLProgram::UNIFORM_NAME_P_MATRIX = "CC_PMatrix";
const char* GLProgram::UNIFORM_NAME_MV_MATRIX = "CC_MVMatrix";
const char* GLProgram::UNIFORM_NAME_MVP_MATRIX = "CC_MVPMatrix";
const char* GLProgram::UNIFORM_NAME_NORMAL_MATRIX = "CC_NormalMatrix";
const char* GLProgram::UNIFORM_NAME_TIME = "CC_Time";
const char* GLProgram::UNIFORM_NAME_SIN_TIME = "CC_SinTime";
const char* GLProgram::UNIFORM_NAME_COS_TIME = "CC_CosTime";
const char* GLProgram::UNIFORM_NAME_RANDOM01 = "CC_Random01";
const char* GLProgram::UNIFORM_NAME_SAMPLER0 = "CC_Texture0";
const char* GLProgram::UNIFORM_NAME_SAMPLER1 = "CC_Texture1";
const char* GLProgram::UNIFORM_NAME_SAMPLER2 = "CC_Texture2";
const char* GLProgram::UNIFORM_NAME_SAMPLER3 = "CC_Texture3";
const char* GLProgram::UNIFORM_NAME_ALPHA_TEST_VALUE = "CC_alpha_value";

const char* GLProgram::ATTRIBUTE_NAME_COLOR = "a_color";
const char* GLProgram::ATTRIBUTE_NAME_POSITION = "a_position";
const char* GLProgram::ATTRIBUTE_NAME_TEX_COORD = "a_texCoord";
const char* GLProgram::ATTRIBUTE_NAME_TEX_COORD1 = "a_texCoord1";
const char* GLProgram::ATTRIBUTE_NAME_TEX_COORD2 = "a_texCoord2";
const char* GLProgram::ATTRIBUTE_NAME_TEX_COORD3 = "a_texCoord3";
const char* GLProgram::ATTRIBUTE_NAME_NORMAL = "a_normal";
const char* GLProgram::ATTRIBUTE_NAME_BLEND_WEIGHT = "a_blendWeight";
const char* GLProgram::ATTRIBUTE_NAME_BLEND_INDEX = "a_blendIndex";

namespace {

// Placed before every shader's source, so shaders use the CC_ built-ins without declaring them.
const char* kBuiltinHeader =
    "uniform mat4 CC_PMatrix;\n"
    "uniform mat4 CC_MVMatrix;\n"
    "uniform mat4 CC_MVPMatrix;\n"
    "uniform mat3 CC_NormalMatrix;\n"
    "uniform vec4 CC_Time;\n"
    "uniform vec4 CC_SinTime;\n"
    "uniform vec4 CC_CosTime;\n"
    "uniform vec4 CC_Random01;\n"
    "uniform sampler2D CC_Texture0;\n"
    "uniform sampler2D CC_Texture1;\n"
    "uniform sampler2D CC_Texture2;\n"
    "uniform sampler2D CC_Texture3;\n"
    "//CC INCLUDES END\n\n";

// Column-major 4x4 product a * b.
void multiply4(const float* a, const float* b, float* out) {
    // Element (row, col) sits at col * 4 + row. Example: with a the identity, out equals b.
    for (int col = 0; col < 4; ++col) {
        for (int row = 0; row < 4; ++row) {
            float sum = 0.0f;
            for (int k = 0; k < 4; ++k) {
                sum += a[k * 4 + row] * b[col * 4 + k];
            }
            out[col * 4 + row] = sum;
        }
    }
}

// General 4x4 inverse by cofactors; false for a singular matrix.
bool invert4(const float* m, float* out) {
    // Each inv entry is a signed 3x3 cofactor of m, laid out as the adjugate; the determinant
    // below is m's first column dotted with the matching cofactors.
    float inv[16];
    inv[0] = m[5] * m[10] * m[15] - m[5] * m[11] * m[14] - m[9] * m[6] * m[15] +
             m[9] * m[7] * m[14] + m[13] * m[6] * m[11] - m[13] * m[7] * m[10];
    inv[4] = -m[4] * m[10] * m[15] + m[4] * m[11] * m[14] + m[8] * m[6] * m[15] -
             m[8] * m[7] * m[14] - m[12] * m[6] * m[11] + m[12] * m[7] * m[10];
    inv[8] = m[4] * m[9] * m[15] - m[4] * m[11] * m[13] - m[8] * m[5] * m[15] +
             m[8] * m[7] * m[13] + m[12] * m[5] * m[11] - m[12] * m[7] * m[9];
    inv[12] = -m[4] * m[9] * m[14] + m[4] * m[10] * m[13] + m[8] * m[5] * m[14] -
              m[8] * m[6] * m[13] - m[12] * m[5] * m[10] + m[12] * m[6] * m[9];
    inv[1] = -m[1] * m[10] * m[15] + m[1] * m[11] * m[14] + m[9] * m[2] * m[15] -
             m[9] * m[3] * m[14] - m[13] * m[2] * m[11] + m[13] * m[3] * m[10];
    inv[5] = m[0] * m[10] * m[15] - m[0] * m[11] * m[14] - m[8] * m[2] * m[15] +
             m[8] * m[3] * m[14] + m[12] * m[2] * m[11] - m[12] * m[3] * m[10];
    inv[9] = -m[0] * m[9] * m[15] + m[0] * m[11] * m[13] + m[8] * m[1] * m[15] -
             m[8] * m[3] * m[13] - m[12] * m[1] * m[11] + m[12] * m[3] * m[9];
    inv[13] = m[0] * m[9] * m[14] - m[0] * m[10] * m[13] - m[8] * m[1] * m[14] +
              m[8] * m[2] * m[13] + m[12] * m[1] * m[10] - m[12] * m[2] * m[9];
    inv[2] = m[1] * m[6] * m[15] - m[1] * m[7] * m[14] - m[5] * m[2] * m[15] +
             m[5] * m[3] * m[14] + m[13] * m[2] * m[7] - m[13] * m[3] * m[6];
    inv[6] = -m[0] * m[6] * m[15] + m[0] * m[7] * m[14] + m[4] * m[2] * m[15] -
             m[4] * m[3] * m[14] - m[12] * m[2] * m[7] + m[12] * m[3] * m[6];
    inv[10] = m[0] * m[5] * m[15] - m[0] * m[7] * m[13] - m[4] * m[1] * m[15] +
              m[4] * m[3] * m[13] + m[12] * m[1] * m[7] - m[12] * m[3] * m[5];
    inv[14] = -m[0] * m[5] * m[14] + m[0] * m[6] * m[13] + m[4] * m[1] * m[14] -
              m[4] * m[2] * m[13] - m[12] * m[1] * m[6] + m[12] * m[2] * m[5];
    inv[3] = -m[1] * m[6] * m[11] + m[1] * m[7] * m[10] + m[5] * m[2] * m[11] -
             m[5] * m[3] * m[10] - m[9] * m[2] * m[7] + m[9] * m[3] * m[6];
    inv[7] = m[0] * m[6] * m[11] - m[0] * m[7] * m[10] - m[4] * m[2] * m[11] +
             m[4] * m[3] * m[10] + m[8] * m[2] * m[7] - m[8] * m[3] * m[6];
    inv[11] = -m[0] * m[5] * m[11] + m[0] * m[7] * m[9] + m[4] * m[1] * m[11] -
              m[4] * m[3] * m[9] - m[8] * m[1] * m[7] + m[8] * m[3] * m[5];
    inv[15] = m[0] * m[5] * m[10] - m[0] * m[6] * m[9] - m[4] * m[1] * m[10] +
              m[4] * m[2] * m[9] + m[8] * m[1] * m[6] - m[8] * m[2] * m[5];
    const float det = m[0] * inv[0] + m[1] * inv[4] + m[2] * inv[8] + m[3] * inv[12];
    // Only an exact zero counts as singular; a nearly singular matrix is still inverted, giving
    // large values.
    if (det == 0.0f) {
        return false;
    }
    const float invDet = 1.0f / det;
    for (int i = 0; i < 16; ++i) {
        out[i] = inv[i] * invDet;
    }
    return true;
}

// Ends both create functions once the shaders compiled: the program is linked
// (a failed link is logged and the program kept) and its uniforms looked up.
bool linkCompiled(GLProgram* program) {
    program->link();
    program->updateUniforms();
    return true;
}

} // namespace

// The services pointer taken here is looked up again before every use in setUniformsForBuiltins.
GLProgram::GLProgram()
    : _program(0), _vertShader(0), _fragShader(0), _director(RenderServices::get()) {
    // Built-in locations stay 0 until updateUniforms fills them with real locations or -1.
    std::memset(_builtInUniforms, 0, sizeof(_builtInUniforms));
}

// Shaders are normally already deleted by link; these checks cover a program destroyed before
// linking.
GLProgram::~GLProgram() {
    if (_vertShader) {
        glDeleteShader(_vertShader);
    }
    if (_fragShader) {
        glDeleteShader(_fragShader);
    }
    _vertShader = _fragShader = 0;
    if (_program) {
        GL::deleteProgram(_program);
    }
    clearUniformCache();
}

GLProgram* GLProgram::createWithByteArrays(const GLchar* vShaderByteArray,
                                           const GLchar* fShaderByteArray) {
    // createAutoreleased receives the new program and an init lambda; the lambda compiles, then
    // links and looks up the uniforms.
    return createAutoreleased(new (std::nothrow) GLProgram(), [&](GLProgram* program) {
        return program->initWithByteArrays(vShaderByteArray, fShaderByteArray) && linkCompiled(program);
    });
}

GLProgram* GLProgram::createWithFilenames(const std::string& vShaderFilename,
                                          const std::string& fShaderFilename) {
    return createAutoreleased(new (std::nothrow) GLProgram(), [&](GLProgram* program) {
        return program->initWithFilenames(vShaderFilename, fShaderFilename) && linkCompiled(program);
    });
}

bool GLProgram::initWithByteArrays(const GLchar* vShaderByteArray, const GLchar* fShaderByteArray) {
    // The program object is created before compiling, so it exists even when compilation fails,
    // and the destructor deletes it then.
    _program = glCreateProgram();
    _vertShader = _fragShader = 0;
    // A null source is skipped rather than failing, so a program can be made from one shader.
    if (vShaderByteArray && !compileShader(&_vertShader, GL_VERTEX_SHADER, vShaderByteArray)) {
        return false;
    }
    if (fShaderByteArray && !compileShader(&_fragShader, GL_FRAGMENT_SHADER, fShaderByteArray)) {
        return false;
    }
    if (_vertShader) {
        glAttachShader(_program, _vertShader);
    }
    if (_fragShader) {
        glAttachShader(_program, _fragShader);
    }
    // Cached values belong to the previous program state, so they are dropped.
    clearUniformCache();
    return true;
}

bool GLProgram::initWithFilenames(const std::string& vShaderFilename,
                                  const std::string& fShaderFilename) {
    FileUtils* fileUtils = FileUtils::getInstance();
    const std::string vertexSource =
        fileUtils->getStringFromFile(fileUtils->fullPathForFilename(vShaderFilename));
    const std::string fragmentSource =
        fileUtils->getStringFromFile(fileUtils->fullPathForFilename(fShaderFilename));
    if (vertexSource.empty() || fragmentSource.empty()) {
        // An unreadable file is no shader: without this the driver may accept
        // the empty text and the program would look made.
        log("GLProgram: can't read the shader files '%s' and '%s'", vShaderFilename.c_str(), fShaderFilename.c_str());
        return false;
    }
    // The strings live until initWithByteArrays returns, which covers glShaderSource's use of the
    // text.
    return initWithByteArrays(vertexSource.c_str(), fragmentSource.c_str());
}

bool GLProgram::compileShader(GLuint* shader, GLenum type, const GLchar* source) {
    if (!source) {
        return false;
    }
    *shader = glCreateShader(type);
    // GL joins the three pieces in order: precision defaults (highp for vertex, mediump for
    // fragment), the built-in header, then the caller's source. Null lengths make GL read each
    // piece up to its terminating null.
    const GLchar* sources[] = {
        type == GL_VERTEX_SHADER ? "precision highp float;\n precision highp int;\n"
                                 : "precision mediump float;\n precision mediump int;\n",
        kBuiltinHeader,
        source,
    };
    glShaderSource(*shader, 3, sources, nullptr);
    glCompileShader(*shader);
    GLint status = GL_FALSE;
    // Failure returns false but leaves the object in *shader, so the destructor still deletes it
    // and its log stays readable.
    glGetShaderiv(*shader, GL_COMPILE_STATUS, &status);
    return status == GL_TRUE;
}

// Binds fixed locations before linking, so all programs share the same attribute indices and one
// vertex layout fits any of them; blend weight and blend index are not bound here.
void GLProgram::bindPredefinedVertexAttribs() {
    static const struct {
        const char* name;
        GLuint location;
    } kAttributes[] = {
        {ATTRIBUTE_NAME_POSITION, VERTEX_ATTRIB_POSITION},
        {ATTRIBUTE_NAME_COLOR, VERTEX_ATTRIB_COLOR},
        {ATTRIBUTE_NAME_TEX_COORD, VERTEX_ATTRIB_TEX_COORD},
        {ATTRIBUTE_NAME_TEX_COORD1, VERTEX_ATTRIB_TEX_COORD1},
        {ATTRIBUTE_NAME_TEX_COORD2, VERTEX_ATTRIB_TEX_COORD2},
        {ATTRIBUTE_NAME_TEX_COORD3, VERTEX_ATTRIB_TEX_COORD3},
        {ATTRIBUTE_NAME_NORMAL, VERTEX_ATTRIB_NORMAL},
    };
    for (const auto& attribute : kAttributes) {
        // A binding takes effect at the next link; a name the shader doesn't declare is allowed.
        glBindAttribLocation(_program, attribute.location, attribute.name);
    }
}

// Order matters: attribute bindings apply only at link, and active attributes and uniforms can be
// queried only after it. Returns true whether or not the link succeeded; the shader objects are
// released afterwards.
bool GLProgram::link() {
    bindPredefinedVertexAttribs();
    glLinkProgram(_program);
    parseVertexAttribs();
    parseUniforms();
    if (_vertShader) {
        glDeleteShader(_vertShader);
    }
    if (_fragShader) {
        glDeleteShader(_fragShader);
    }
    _vertShader = _fragShader = 0;
    return true;
}

void GLProgram::parseVertexAttribs() {
    // Rebuilt from scratch on every link.
    _vertexAttribs.clear();
    GLint activeAttributes = 0;
    glGetProgramiv(_program, GL_ACTIVE_ATTRIBUTES, &activeAttributes);
    if (activeAttributes <= 0) {
        GLchar errorLog[1024];
        glGetProgramInfoLog(_program, sizeof(errorLog), nullptr, errorLog);
        return;
    }
    GLint length = 0;
    glGetProgramiv(_program, GL_ACTIVE_ATTRIBUTE_MAX_LENGTH, &length);
    if (length <= 0) {
        return;
    }
    // One byte beyond the driver's maximum so the name is terminated whatever the driver writes.
    std::vector<GLchar> name(static_cast<size_t>(length) + 1, '\0');
    for (GLint i = 0; i < activeAttributes; ++i) {
        VertexAttrib attribute;
        GLsizei written = 0;
        glGetActiveAttrib(_program, static_cast<GLuint>(i), length, &written, &attribute.size,
                          &attribute.type, name.data());
        name[static_cast<size_t>(length)] = '\0';
        attribute.name = std::string(name.data());
        // The location is read back, so it reflects either the fixed binding or the linker's
        // choice.
        attribute.index = static_cast<GLuint>(glGetAttribLocation(_program, name.data()));
        _vertexAttribs[attribute.name] = attribute;
    }
}

void GLProgram::parseUniforms() {
    _userUniforms.clear();
    GLint activeUniforms = 0;
    glGetProgramiv(_program, GL_ACTIVE_UNIFORMS, &activeUniforms);
    if (activeUniforms < 1) {
        GLchar errorLog[1024];
        glGetProgramInfoLog(_program, sizeof(errorLog), nullptr, errorLog);
        return;
    }
    GLint length = 0;
    glGetProgramiv(_program, GL_ACTIVE_UNIFORM_MAX_LENGTH, &length);
    if (length <= 0) {
        return;
    }
    std::vector<GLchar> name(static_cast<size_t>(length) + 1, '\0');
    for (GLint i = 0; i < activeUniforms; ++i) {
        Uniform uniform;
        GLsizei written = 0;
        glGetActiveUniform(_program, static_cast<GLuint>(i), length, &written, &uniform.size,
                           &uniform.type, name.data());
        name[static_cast<size_t>(length)] = '\0';
        // Built-ins (CC_ prefix) are tracked by updateUniforms, not in the user map.
        if (std::strncmp(name.data(), "CC_", 3) == 0) {
            continue;
        }
        if (length > 3) {
            // Array uniforms come with a subscript, as in "u_colors[0]"; cutting at the last '['
            // makes the map key "u_colors".
            if (char* bracket = std::strrchr(name.data(), '[')) {
                *bracket = '\0';
            }
        }
        uniform.name = std::string(name.data());
        uniform.location = glGetUniformLocation(_program, name.data());
        (void)glGetError();
        // A name that is the same as an earlier one after the cut overwrites that entry.
        _userUniforms[uniform.name] = uniform;
    }
}

Uniform* GLProgram::getUniform(const std::string& name) {
    auto it = _userUniforms.find(name);
    // Points into the map; valid until the next link clears it.
    return it != _userUniforms.end() ? &it->second : nullptr;
}

VertexAttrib* GLProgram::getVertexAttrib(const std::string& name) {
    auto it = _vertexAttribs.find(name);
    return it != _vertexAttribs.end() ? &it->second : nullptr;
}

std::string GLProgram::getDescription() const {
    char buffer[160];
    // The buffer holds the fixed text plus a hex address and three ints; snprintf truncates
    // anything longer.
    std::snprintf(buffer, sizeof(buffer),
                  "<GLProgram = %08zX | Program = %i, VertexShader = %i, FragmentShader = %i>",
                  reinterpret_cast<size_t>(this), static_cast<int>(_program),
                  static_cast<int>(_vertShader), static_cast<int>(_fragShader));
    return buffer;
}

void GLProgram::updateUniforms() {
    // Order must match the UNIFORM_* indices, since _builtInUniforms[i] is filled from kNames[i].
    static const char* const kNames[UNIFORM_MAX] = {
        UNIFORM_NAME_AMBIENT_COLOR, UNIFORM_NAME_P_MATRIX,  UNIFORM_NAME_MV_MATRIX,
        UNIFORM_NAME_MVP_MATRIX,    UNIFORM_NAME_NORMAL_MATRIX, UNIFORM_NAME_TIME,
        UNIFORM_NAME_SIN_TIME,      UNIFORM_NAME_COS_TIME,  UNIFORM_NAME_RANDOM01,
        UNIFORM_NAME_SAMPLER0,      UNIFORM_NAME_SAMPLER1,  UNIFORM_NAME_SAMPLER2,
        UNIFORM_NAME_SAMPLER3,
    };
    for (int i = 0; i < UNIFORM_MAX; ++i) {
        _builtInUniforms[i] = glGetUniformLocation(_program, kNames[i]);
    }
    // A location of -1 means the linked program has no such active uniform, so
    // setUniformsForBuiltins skips it.
    _flags.usesP = _builtInUniforms[UNIFORM_P_MATRIX] != -1;
    _flags.usesMV = _builtInUniforms[UNIFORM_MV_MATRIX] != -1;
    _flags.usesMVP = _builtInUniforms[UNIFORM_MVP_MATRIX] != -1;
    _flags.usesNormal = _builtInUniforms[UNIFORM_NORMAL_MATRIX] != -1;
    _flags.usesTime = _builtInUniforms[UNIFORM_TIME] != -1 ||
                      _builtInUniforms[UNIFORM_SIN_TIME] != -1 ||
                      _builtInUniforms[UNIFORM_COS_TIME] != -1;
    _flags.usesRandom = _builtInUniforms[UNIFORM_RANDOM01] != -1;

    // glUniform calls apply to the program in use, so it is made current before the samplers are
    // set.
    use();
    for (int unit = 0; unit < 4; ++unit) {
        const GLint location = _builtInUniforms[UNIFORM_SAMPLER0 + unit];
        if (location != -1) {
            // Example: CC_Texture2, if present, gets texture unit 2; absent samplers are left
            // alone.
            setUniformLocationWith1i(location, unit);
        }
    }
}

// Goes through the GL state cache rather than calling glUseProgram directly.
void GLProgram::use() { GL::useProgram(_program); }

// Takes effect only at the next link.
void GLProgram::bindAttribLocation(const std::string& attributeName, GLuint index) const {
    glBindAttribLocation(_program, index, attributeName.c_str());
}

GLint GLProgram::getAttribLocation(const std::string& attributeName) const {
    return glGetAttribLocation(_program, attributeName.c_str());
}

GLint GLProgram::getUniformLocation(const std::string& attributeName) const {
    return glGetUniformLocation(_program, attributeName.c_str());
}

GLint GLProgram::getUniformLocationForName(const char* name) const {
    // -1 for a null name or before a program exists, the same value GL gives for a missing
    // uniform.
    if (!name || !_program) {
        return -1;
    }
    return glGetUniformLocation(_program, name);
}

std::string GLProgram::logForOpenGLObject(GLuint object, bool isShader) const {
    if (!object) {
        return std::string();
    }
    GLint length = 0;
    if (isShader) {
        glGetShaderiv(object, GL_INFO_LOG_LENGTH, &length);
    } else {
        glGetProgramiv(object, GL_INFO_LOG_LENGTH, &length);
    }
    if (length < 1) {
        return std::string();
    }
    // The reported length includes the terminator; one byte more keeps the string terminated in
    // any case.
    std::vector<GLchar> log(static_cast<size_t>(length) + 1, '\0');
    GLsizei written = 0;
    if (isShader) {
        glGetShaderInfoLog(object, length, &written, log.data());
    } else {
        glGetProgramInfoLog(object, length, &written, log.data());
    }
    return std::string(log.data());
}

// Empty after link, since link deletes the shader and zeroes its handle.
std::string GLProgram::getVertexShaderLog() const { return logForOpenGLObject(_vertShader, true); }

std::string GLProgram::getFragmentShaderLog() const {
    return logForOpenGLObject(_fragShader, true);
}

// Returns whether GL must be called: false for a negative location or for bytes identical to those
// last stored for the location, otherwise true after storing the new bytes. A location's first
// value is always sent.
bool GLProgram::updateUniformLocation(GLint location, const GLvoid* data, unsigned int bytes) {
    if (location < 0) {
        return false;
    }
    const auto* incoming = static_cast<const unsigned char*>(data);
    auto it = _hashForUniforms.find(location);
    if (it == _hashForUniforms.end()) {
        _hashForUniforms.emplace(location,
                                 std::vector<unsigned char>(incoming, incoming + bytes));
        return true;
    }
    std::vector<unsigned char>& block = it->second;
    // The block follows the size of the latest value: an array uniform set
    // with more elements than the first time must not overrun it.
    if (block.size() == bytes && std::memcmp(block.data(), incoming, bytes) == 0) {
        return false;
    }
    block.assign(incoming, incoming + bytes);
    return true;
}

void GLProgram::clearUniformCache() { _hashForUniforms.clear(); }

void GLProgram::setUniformLocationWith1i(GLint location, GLint i1) {
    if (updateUniformLocation(location, &i1, sizeof(i1))) {
        glUniform1i(location, i1);
    }
}

void GLProgram::setUniformLocationWith2iv(GLint location, GLint* ints, unsigned int numberOfArrays) {
    // Bytes per vector times numberOfArrays: 2 ints x 4 bytes x count.
    if (updateUniformLocation(location, ints, sizeof(GLint) * 2 * numberOfArrays)) {
        glUniform2iv(location, static_cast<GLsizei>(numberOfArrays), ints);
    }
}

void GLProgram::setUniformLocationWith3iv(GLint location, GLint* ints, unsigned int numberOfArrays) {
    if (updateUniformLocation(location, ints, sizeof(GLint) * 3 * numberOfArrays)) {
        glUniform3iv(location, static_cast<GLsizei>(numberOfArrays), ints);
    }
}

void GLProgram::setUniformLocationWith4iv(GLint location, GLint* ints, unsigned int numberOfArrays) {
    if (updateUniformLocation(location, ints, sizeof(GLint) * 4 * numberOfArrays)) {
        glUniform4iv(location, static_cast<GLsizei>(numberOfArrays), ints);
    }
}

void GLProgram::setUniformLocationWith1f(GLint location, GLfloat f1) {
    if (updateUniformLocation(location, &f1, sizeof(f1))) {
        glUniform1f(location, f1);
    }
}

void GLProgram::setUniformLocationWith2f(GLint location, GLfloat f1, GLfloat f2) {
    const GLfloat floats[2] = {f1, f2};
    if (updateUniformLocation(location, floats, sizeof(floats))) {
        glUniform2f(location, f1, f2);
    }
}

void GLProgram::setUniformLocationWith3f(GLint location, GLfloat f1, GLfloat f2, GLfloat f3) {
    const GLfloat floats[3] = {f1, f2, f3};
    if (updateUniformLocation(location, floats, sizeof(floats))) {
        glUniform3f(location, f1, f2, f3);
    }
}

void GLProgram::setUniformLocationWith4f(GLint location, GLfloat f1, GLfloat f2, GLfloat f3,
                                         GLfloat f4) {
    const GLfloat floats[4] = {f1, f2, f3, f4};
    if (updateUniformLocation(location, floats, sizeof(floats))) {
        glUniform4f(location, f1, f2, f3, f4);
    }
}

void GLProgram::setUniformLocationWith1fv(GLint location, const GLfloat* floats,
                                          unsigned int numberOfArrays) {
    // One float per element: numberOfArrays floats.
    if (updateUniformLocation(location, floats, sizeof(GLfloat) * numberOfArrays)) {
        glUniform1fv(location, static_cast<GLsizei>(numberOfArrays), floats);
    }
}

void GLProgram::setUniformLocationWith3fv(GLint location, const GLfloat* floats,
                                          unsigned int numberOfArrays) {
    if (updateUniformLocation(location, floats, sizeof(GLfloat) * 3 * numberOfArrays)) {
        glUniform3fv(location, static_cast<GLsizei>(numberOfArrays), floats);
    }
}

void GLProgram::setUniformLocationWith4fv(GLint location, const GLfloat* floats,
                                          unsigned int numberOfArrays) {
    if (updateUniformLocation(location, floats, sizeof(GLfloat) * 4 * numberOfArrays)) {
        glUniform4fv(location, static_cast<GLsizei>(numberOfArrays), floats);
    }
}

void GLProgram::setUniformLocationWithMatrix2fv(GLint location, const GLfloat* matrixArray,
                                                unsigned int numberOfMatrices) {
    // A 2x2 matrix is 4 floats, 3x3 is 9 and 4x4 is 16, times the matrix count; GL_FALSE means no
    // transpose, so the data must already be column-major.
    if (updateUniformLocation(location, matrixArray, sizeof(GLfloat) * 4 * numberOfMatrices)) {
        glUniformMatrix2fv(location, static_cast<GLsizei>(numberOfMatrices), GL_FALSE,
                           matrixArray);
    }
}

void GLProgram::setUniformLocationWithMatrix3fv(GLint location, const GLfloat* matrixArray,
                                                unsigned int numberOfMatrices) {
    if (updateUniformLocation(location, matrixArray, sizeof(GLfloat) * 9 * numberOfMatrices)) {
        glUniformMatrix3fv(location, static_cast<GLsizei>(numberOfMatrices), GL_FALSE,
                           matrixArray);
    }
}

void GLProgram::setUniformLocationWithMatrix4fv(GLint location, const GLfloat* matrixArray,
                                                unsigned int numberOfMatrices) {
    if (updateUniformLocation(location, matrixArray, sizeof(GLfloat) * 16 * numberOfMatrices)) {
        glUniformMatrix4fv(location, static_cast<GLsizei>(numberOfMatrices), GL_FALSE,
                           matrixArray);
    }
}

void GLProgram::setUniformsForBuiltins() {
    _director = RenderServices::get();
    // Uses the current top of the model-view stack.
    setUniformsForBuiltins(_director->getMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_MODELVIEW));
}

void GLProgram::setUniformsForBuiltins(const Mat4& matrixMV) {
    // Looked up again each time: a program can outlive a purged director.
    _director = RenderServices::get();
    // The projection is read from its stack at call time, not cached.
    const Mat4& matrixP = _director->getMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_PROJECTION);

    if (_flags.usesP) {
        setUniformLocationWithMatrix4fv(_builtInUniforms[UNIFORM_P_MATRIX], matrixP.m, 1);
    }
    if (_flags.usesMV) {
        setUniformLocationWithMatrix4fv(_builtInUniforms[UNIFORM_MV_MATRIX], matrixMV.m, 1);
    }
    if (_flags.usesMVP) {
        float mvp[16];
        // MVP = P * MV in column-major order, so a vertex goes through model-view first.
        multiply4(matrixP.m, matrixMV.m, mvp);
        setUniformLocationWithMatrix4fv(_builtInUniforms[UNIFORM_MVP_MATRIX], mvp, 1);
    }
    if (_flags.usesNormal) {
        float mv[16];
        std::memcpy(mv, matrixMV.m, sizeof(mv));
        // The translation column is cleared before inverting; only the upper 3x3 reaches the
        // normal matrix.
        mv[12] = mv[13] = mv[14] = 0.0f;
        float inv[16];
        if (!invert4(mv, inv)) {
            // A singular model-view, such as one with a zero scale, gives an all-zero normal
            // matrix.
            std::memset(inv, 0, sizeof(inv));
        }
        // transpose(inverse): element (row r, col c) of the transpose is
        // inverse (row c, col r); written column by column.
        float normal[9];
        for (int c = 0; c < 3; ++c) {
            for (int r = 0; r < 3; ++r) {
                // Example: normal column 0, row 1 is inv[4], which is inv's column 1, row 0.
                normal[c * 3 + r] = inv[r * 4 + c];
            }
        }
        setUniformLocationWithMatrix3fv(_builtInUniforms[UNIFORM_NORMAL_MATRIX], normal, 1);
    }
    if (_flags.usesTime) {
        // Seconds as frames drawn times the frame interval, so it advances with frames rather than
        // wall time. Example: 120 frames at 1/60 s gives 2.0.
        const float time =
            static_cast<float>(static_cast<double>(_director->getTotalFrames()) *
                               _director->getAnimationInterval());
        // At time 2.0 CC_Time is (0.2, 2, 4, 8).
        setUniformLocationWith4f(_builtInUniforms[UNIFORM_TIME], time / 10.0f, time, time * 2,
                                 time * 4);
        // The fourth component is sin(time); the first three are time scaled by 1/8, 1/4 and 1/2.
        setUniformLocationWith4f(_builtInUniforms[UNIFORM_SIN_TIME], time / 8.0f, time / 4.0f,
                                 time / 2.0f, std::sin(time));
        setUniformLocationWith4f(_builtInUniforms[UNIFORM_COS_TIME], time / 8.0f, time / 4.0f,
                                 time / 2.0f, std::cos(time));
    }
    if (_flags.usesRandom) {
        // Four fresh rand() values, each multiplied by 2^-31, are drawn on every call.
        const float scale = 1.0f / 2147483648.0f;
        setUniformLocationWith4f(_builtInUniforms[UNIFORM_RANDOM01],
                                 static_cast<float>(std::rand()) * scale,
                                 static_cast<float>(std::rand()) * scale,
                                 static_cast<float>(std::rand()) * scale,
                                 static_cast<float>(std::rand()) * scale);
    }
}

// Forgets the GL handles and the uniform cache without deleting any GL object, so a later
// destructor issues no GL deletes for them.
void GLProgram::reset() {
    _vertShader = _fragShader = 0;
    std::memset(_builtInUniforms, 0, sizeof(_builtInUniforms));
    _program = 0;
    clearUniformCache();
}

} // namespace kiln
