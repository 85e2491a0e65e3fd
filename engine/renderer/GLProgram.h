#pragma once

#include <GLES2/gl2.h>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/Ref.h"

namespace kiln {

class Director;
class Mat4;

// An active attribute of a linked program.
struct VertexAttrib {
    GLuint index;
    GLint size;
    GLenum type;
    std::string name;
};

// An active user uniform of a linked program (array uniforms under their
// bare name).
struct Uniform {
    GLint location;
    GLint size;
    GLenum type;
    std::string name;
};

// One GL ES 2.0 program: fixed attribute locations, a shared header of
// built-in uniform declarations, built-in uniforms filled before each draw
// and a cache of the last value sent to every uniform location.
class GLProgram : public Ref {
    friend class GLProgramState;

public:
    enum {
        VERTEX_ATTRIB_POSITION,
        VERTEX_ATTRIB_COLOR,
        VERTEX_ATTRIB_TEX_COORD,
        VERTEX_ATTRIB_TEX_COORD1,
        VERTEX_ATTRIB_TEX_COORD2,
        VERTEX_ATTRIB_TEX_COORD3,
        VERTEX_ATTRIB_NORMAL,
        VERTEX_ATTRIB_BLEND_WEIGHT,
        VERTEX_ATTRIB_BLEND_INDEX,
        VERTEX_ATTRIB_MAX,
    };

    enum {
        UNIFORM_AMBIENT_COLOR,
        UNIFORM_P_MATRIX,
        UNIFORM_MV_MATRIX,
        UNIFORM_MVP_MATRIX,
        UNIFORM_NORMAL_MATRIX,
        UNIFORM_TIME,
        UNIFORM_SIN_TIME,
        UNIFORM_COS_TIME,
        UNIFORM_RANDOM01,
        UNIFORM_SAMPLER0,
        UNIFORM_SAMPLER1,
        UNIFORM_SAMPLER2,
        UNIFORM_SAMPLER3,
        UNIFORM_MAX,
    };

    // Keys of the built-in programs, in load order.
    static const char* SHADER_NAME_POSITION_TEXTURE_COLOR;
    static const char* SHADER_NAME_POSITION_TEXTURE_COLOR_NO_MVP;
    static const char* SHADER_NAME_POSITION_TEXTURE_ALPHA_TEST;
    static const char* SHADER_NAME_POSITION_TEXTURE_ALPHA_TEST_NO_MV;
    static const char* SHADER_NAME_POSITION_COLOR;
    static const char* SHADER_NAME_POSITION_COLOR_NO_MVP;
    static const char* SHADER_NAME_POSITION_TEXTURE;
    static const char* SHADER_NAME_POSITION_TEXTURE_U_COLOR;
    static const char* SHADER_NAME_POSITION_TEXTURE_A8_COLOR;
    static const char* SHADER_NAME_POSITION_U_COLOR;
    static const char* SHADER_NAME_POSITION_LENGTH_TEXTURE_COLOR;
    static const char* SHADER_NAME_LABEL_DISTANCEFIELD_NORMAL;
    static const char* SHADER_NAME_LABEL_DISTANCEFIELD_GLOW;
    static const char* SHADER_NAME_LABEL_NORMAL;
    static const char* SHADER_NAME_LABEL_OUTLINE;
    static const char* SHADER_3D_POSITION;
    static const char* SHADER_3D_POSITION_TEXTURE;
    static const char* SHADER_3D_SKINPOSITION_TEXTURE;
    static const char* SHADER_3D_POSITION_NORMAL;
    static const char* SHADER_3D_POSITION_NORMAL_TEXTURE;
    static const char* SHADER_3D_SKINPOSITION_NORMAL_TEXTURE;

    static const char* UNIFORM_NAME_AMBIENT_COLOR;
    static const char* UNIFORM_NAME_P_MATRIX;
    static const char* UNIFORM_NAME_MV_MATRIX;
    static const char* UNIFORM_NAME_MVP_MATRIX;
    static const char* UNIFORM_NAME_NORMAL_MATRIX;
    static const char* UNIFORM_NAME_TIME;
    static const char* UNIFORM_NAME_SIN_TIME;
    static const char* UNIFORM_NAME_COS_TIME;
    static const char* UNIFORM_NAME_RANDOM01;
    static const char* UNIFORM_NAME_SAMPLER0;
    static const char* UNIFORM_NAME_SAMPLER1;
    static const char* UNIFORM_NAME_SAMPLER2;
    static const char* UNIFORM_NAME_SAMPLER3;
    static const char* UNIFORM_NAME_ALPHA_TEST_VALUE;

    static const char* ATTRIBUTE_NAME_COLOR;
    static const char* ATTRIBUTE_NAME_POSITION;
    static const char* ATTRIBUTE_NAME_TEX_COORD;
    static const char* ATTRIBUTE_NAME_TEX_COORD1;
    static const char* ATTRIBUTE_NAME_TEX_COORD2;
    static const char* ATTRIBUTE_NAME_TEX_COORD3;
    static const char* ATTRIBUTE_NAME_NORMAL;
    static const char* ATTRIBUTE_NAME_BLEND_WEIGHT;
    static const char* ATTRIBUTE_NAME_BLEND_INDEX;

    GLProgram();
    ~GLProgram() override;

    static GLProgram* createWithByteArrays(const GLchar* vShaderByteArray,
                                           const GLchar* fShaderByteArray);
    static GLProgram* createWithFilenames(const std::string& vShaderFilename,
                                          const std::string& fShaderFilename);

    bool initWithByteArrays(const GLchar* vShaderByteArray, const GLchar* fShaderByteArray);
    bool initWithFilenames(const std::string& vShaderFilename,
                           const std::string& fShaderFilename);

    // Binds the fixed attribute locations, links and records the active
    // attributes and user uniforms. The link status is not checked.
    bool link();
    // Looks up the built-in uniforms and points the samplers at their units.
    void updateUniforms();
    void use();
    // Fills the built-in uniforms the program uses for one draw.
    void setUniformsForBuiltins();
    void setUniformsForBuiltins(const Mat4& modelView);

    void bindAttribLocation(const std::string& attributeName, GLuint index) const;
    GLint getAttribLocation(const std::string& attributeName) const;
    GLint getUniformLocation(const std::string& attributeName) const;
    GLint getUniformLocationForName(const char* name) const;

    Uniform* getUniform(const std::string& name);
    VertexAttrib* getVertexAttrib(const std::string& name);
    const std::unordered_map<std::string, Uniform>& getUserUniforms() const { return _userUniforms; }
    const std::unordered_map<std::string, VertexAttrib>& getVertexAttribs() const {
        return _vertexAttribs;
    }

    void setUniformLocationWith1i(GLint location, GLint i1);
    void setUniformLocationWith2iv(GLint location, GLint* ints, unsigned int numberOfArrays);
    void setUniformLocationWith3iv(GLint location, GLint* ints, unsigned int numberOfArrays);
    void setUniformLocationWith4iv(GLint location, GLint* ints, unsigned int numberOfArrays);
    void setUniformLocationWith1f(GLint location, GLfloat f1);
    void setUniformLocationWith2f(GLint location, GLfloat f1, GLfloat f2);
    void setUniformLocationWith3f(GLint location, GLfloat f1, GLfloat f2, GLfloat f3);
    void setUniformLocationWith4f(GLint location, GLfloat f1, GLfloat f2, GLfloat f3, GLfloat f4);
    void setUniformLocationWith1fv(GLint location, const GLfloat* floats, unsigned int numberOfArrays);
    void setUniformLocationWith3fv(GLint location, const GLfloat* floats, unsigned int numberOfArrays);
    void setUniformLocationWith4fv(GLint location, const GLfloat* floats, unsigned int numberOfArrays);
    void setUniformLocationWithMatrix2fv(GLint location, const GLfloat* matrixArray,
                                        unsigned int numberOfMatrices);
    void setUniformLocationWithMatrix3fv(GLint location, const GLfloat* matrixArray,
                                        unsigned int numberOfMatrices);
    void setUniformLocationWithMatrix4fv(GLint location, const GLfloat* matrixArray,
                                        unsigned int numberOfMatrices);

    std::string getVertexShaderLog() const;
    std::string getFragmentShaderLog() const;

    // Forgets every GL name and cached value without deleting GL objects,
    // so that the object can be built again after the context was lost.
    void reset();

    virtual std::string getDescription() const;

    GLuint getProgram() const { return _program; }
    GLint getBuiltInUniformLocation(int index) const { return _builtInUniforms[index]; }

    struct UniformFlags {
        unsigned int usesTime : 1;
        unsigned int usesNormal : 1;
        unsigned int usesMVP : 1;
        unsigned int usesMV : 1;
        unsigned int usesP : 1;
        unsigned int usesRandom : 1;
        UniformFlags() { setFlagsToZero(); }
        void setFlagsToZero() { usesTime = usesNormal = usesMVP = usesMV = usesP = usesRandom = 0; }
    };
    const UniformFlags& getFlags() const { return _flags; }

protected:
    // True when the value differs from the last one sent to the location
    // (and remembers it); false for location -1.
    bool updateUniformLocation(GLint location, const GLvoid* data, unsigned int bytes);
    bool compileShader(GLuint* shader, GLenum type, const GLchar* source);
    void bindPredefinedVertexAttribs();
    void parseVertexAttribs();
    void parseUniforms();
    std::string logForOpenGLObject(GLuint object, bool isShader) const;
    void clearUniformCache();

    GLuint _program;
    GLuint _vertShader;
    GLuint _fragShader;
    GLint _builtInUniforms[UNIFORM_MAX];
    UniformFlags _flags;
    std::unordered_map<std::string, Uniform> _userUniforms;
    std::unordered_map<std::string, VertexAttrib> _vertexAttribs;
    // Last bytes sent per location; each block is sized to its value.
    std::unordered_map<GLint, std::vector<unsigned char>> _hashForUniforms;
    Director* _director;
};

} // namespace kiln
