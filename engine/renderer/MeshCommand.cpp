/*
 * Records a mesh draw and replays it either alone through execute, or in a batch as preBatchDraw,
 * then batchDraw per mesh, then postBatchDraw. Render-state toggles go through file-scope flags,
 * so a batch enables cull face, depth test and depth write once and restoreRenderState turns them
 * off. The VAO is built lazily when the extension exists, and rebuilt after init changes the
 * program state or buffers. Both draw paths end in drawLit. drawLit pulls lights from the
 * installed MeshLightSource into shared staging arrays and, when there are any, sends them as
 * uniforms before glDrawElements.
 */
#include "renderer/MeshCommand.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>
#include <xxhash.h>

#include "core/Configuration.h"
#include "renderer/GLExtensions.h"
#include "renderer/GLProgram.h"
#include "renderer/GLProgramState.h"
#include "renderer/GLStateCache.h"
#include "renderer/MeshLightSource.h"
#include "renderer/RenderServices.h"
#include "renderer/Renderer.h"

namespace kiln {

namespace {

// What mesh commands have switched on in GL, so that they switch it off again.
bool s_cullFaceEnabled = false;
// 0 matches no face mode, so the first applyRenderState after a reset always calls glCullFace.
GLenum s_cullFace = 0;
bool s_depthTestEnabled = false;
bool s_depthWriteEnabled = false;

// Light uniform staging, sized to the shader maxima.
std::vector<Vec3> s_dirLightUniformColorValues;
std::vector<Vec3> s_dirLightUniformDirValues;
std::vector<Vec3> s_pointLightUniformColorValues;
std::vector<Vec3> s_pointLightUniformPositionValues;
std::vector<float> s_pointLightUniformRangeInverseValues;
std::vector<Vec3> s_spotLightUniformColorValues;
std::vector<Vec3> s_spotLightUniformPositionValues;
std::vector<Vec3> s_spotLightUniformDirValues;
std::vector<float> s_spotLightUniformInnerAngleCosValues;
std::vector<float> s_spotLightUniformOuterAngleCosValues;
std::vector<float> s_spotLightUniformRangeInverseValues;

// The lights of the draw under way, from the installed light source.
std::vector<MeshLight> s_lights;

static_assert(sizeof(Vec3) == 3 * sizeof(float), "light arrays are sent as packed floats");

// A zero-length vector comes back unchanged instead of dividing by zero.
Vec3 normalized(const Vec3& v) {
    const float length = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    return length > 0.0f ? Vec3(v.x / length, v.y / length, v.z / length) : v;
}

// Scales 0-255 channels to 0-1 and then by intensity: colour (255, 128, 0) at intensity 0.5 gives
// (0.5, about 0.25, 0).
Vec3 lightColor(const MeshLight& light) {
    const Color3B& c = light.color;
    const float i = light.intensity;
    return Vec3(c.r / 255.0f * i, c.g / 255.0f * i, c.b / 255.0f * i);
}

// Valid only because of the packing assert above: n Vec3 values are read as 3n floats.
const float* floats(const std::vector<Vec3>& values) {
    return reinterpret_cast<const float*>(values.data());
}

Renderer* renderer() { return RenderServices::get()->getRenderer(); }

// Gathers the lights that shine now; false when there are none.
bool gatherLights() {
    // Cleared first so that, with no source installed, the previous draw's lights are not reused.
    s_lights.clear();
    if (MeshLightSource* source = MeshLightSource::get()) {
        source->getLights(s_lights);
    }
    return !s_lights.empty();
}

} // namespace

// The light mask starts with all bits set, so every light with a non-zero flag passes the mask
// test; the VAO starts unbuilt.
MeshCommand::MeshCommand()
    : _textureID(0),
      _glProgramState(nullptr),
      _blendType(BlendFunc::DISABLE),
      _displayColor(1.0f, 1.0f, 1.0f, 1.0f),
      _matrixPalette(nullptr),
      _matrixPaletteSize(0),
      _materialID(0),
      _vao(0),
      _vaoStale(false),
      _vertexBuffer(0),
      _indexBuffer(0),
      _primitive(GL_TRIANGLES),
      _indexFormat(GL_UNSIGNED_SHORT),
      _indexCount(0),
      _cullFaceEnabled(false),
      _cullFace(GL_BACK),
      _depthTestEnabled(false),
      _depthWriteEnabled(false),
      _lightMask(0xFFFFFFFFu) {
    _type = Type::MESH_COMMAND;
}

MeshCommand::~MeshCommand() { releaseVAO(); }

void MeshCommand::init(float globalZOrder, GLuint textureID, GLProgramState* glProgramState,
                       BlendFunc blendType, GLuint vertexBuffer, GLuint indexBuffer,
                       GLenum primitive, GLenum indexFormat, ssize_t indexCount, const Mat4& mv) {
    // Another program enables other attributes (a lit one reads normals).
    if (glProgramState != _glProgramState || vertexBuffer != _vertexBuffer ||
        indexBuffer != _indexBuffer) {
        // Only marks the VAO; preBatchDraw rebuilds it on the next batched draw.
        _vaoStale = true;
    }
    _globalOrder = globalZOrder;
    _textureID = textureID;
    _glProgramState = glProgramState;
    _blendType = blendType;
    _vertexBuffer = vertexBuffer;
    _indexBuffer = indexBuffer;
    _primitive = primitive;
    _indexFormat = indexFormat;
    _indexCount = indexCount;
    // The model-view matrix is copied into the command, so the caller's matrix need not outlive
    // it.
    _mv = mv;
}

void MeshCommand::genMaterialID(GLuint texID, void* glProgramState, GLuint vertexBuffer,
                                GLuint indexBuffer, const BlendFunc& blend) {
    // Key layout is: bytes 0-3 hold the texture id, 4-11 hold the program-state pointer widened to
    // 64 bits, and 12-27 hold the vertex buffer, index buffer, blend source and blend destination.
    // Equal inputs give an equal 32-bit hash with seed 0.
    unsigned char key[28];
    const uint32_t texture = texID;
    const uint64_t state = reinterpret_cast<uintptr_t>(glProgramState);
    const uint32_t rest[4] = {vertexBuffer, indexBuffer, blend.src, blend.dst};
    std::memcpy(key, &texture, 4);
    std::memcpy(key + 4, &state, 8);
    std::memcpy(key + 12, rest, 16);
    _materialID = XXH32(key, sizeof(key), 0);
}

void MeshCommand::MatrixPalleteCallBack(GLProgram* /*glProgram*/, Uniform* uniform) {
    // The skinning programs hold 60 bones (180 rows); more would write past
    // the uniform array.
    const GLsizei rows = std::min(_matrixPaletteSize, kMaxMatrixPaletteRows);
    // Each row is one vec4, so a palette size of 240 rows is cut to 180, and 90 rows are sent as
    // they are.
    glUniform4fv(uniform->location, rows, _matrixPalette);
}

void MeshCommand::applyRenderState() {
    // Only switches state on. Anything enabled stays on until restoreRenderState, and the s_ flags
    // stop repeated GL calls between meshes of a batch.
    if (_cullFaceEnabled && !s_cullFaceEnabled) {
        glEnable(GL_CULL_FACE);
        s_cullFaceEnabled = true;
    }
    if (s_cullFace != _cullFace) {
        glCullFace(_cullFace);
        s_cullFace = _cullFace;
    }
    if (_depthTestEnabled && !s_depthTestEnabled) {
        glEnable(GL_DEPTH_TEST);
        s_depthTestEnabled = true;
    }
    if (_depthWriteEnabled && !s_depthWriteEnabled) {
        glDepthMask(GL_TRUE);
        s_depthWriteEnabled = true;
    }
}

void MeshCommand::restoreRenderState() {
    // Turns off only what a mesh command turned on, as the s_ flags record it.
    if (s_cullFaceEnabled) {
        glDisable(GL_CULL_FACE);
        s_cullFaceEnabled = false;
    }
    if (s_depthTestEnabled) {
        glDisable(GL_DEPTH_TEST);
        s_depthTestEnabled = false;
    }
    if (s_depthWriteEnabled) {
        glDepthMask(GL_FALSE);
        s_depthWriteEnabled = false;
    }
    // Forgets the cached face, so the next mesh re-sends glCullFace.
    s_cullFace = 0;
}

void MeshCommand::buildVAO() {
    // Any old VAO name is deleted before a new one is generated, and the stale mark is cleared.
    releaseVAO();
    _vaoStale = false;
    glext::genVertexArrays(1, &_vao);
    GL::bindVAO(_vao);
    glBindBuffer(GL_ARRAY_BUFFER, _vertexBuffer);
    const uint32_t flags = _glProgramState ? _glProgramState->getVertexAttribsFlags() : 0;
    // Checks all 32 bits and enables each attribute location whose bit is set in the program
    // state's flags.
    for (int i = 0; i < 32; ++i) {
        if (flags & (1u << i)) {
            glEnableVertexAttribArray(static_cast<GLuint>(i));
        }
    }
    if (_glProgramState) {
        _glProgramState->applyAttributes(false);
    }
    // Bound while the VAO is bound, so the element buffer becomes part of the VAO's state.
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, _indexBuffer);
    // The VAO is unbound before the element buffer is, since unbinding that buffer with the VAO
    // bound would clear the VAO's element buffer.
    GL::bindVAO(0);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
}

void MeshCommand::releaseVAO() {
    if (_vao) {
        glext::deleteVertexArrays(1, &_vao);
        _vao = 0;
        // Resets the cached binding, so GL::bindVAO does not skip a later bind of a reused name.
        GL::bindVAO(0);
    }
}

void MeshCommand::preBatchDraw() {
    GL::bindTexture2D(_textureID);
    GL::blendFunc(_blendType.src, _blendType.dst);
    // Without VAO support _vao stays 0, and the else branch binds buffers and attributes on every
    // batch.
    if (glext::supportsVAO() && (_vao == 0 || _vaoStale)) {
        buildVAO();
    }
    if (_vao) {
        GL::bindVAO(_vao);
    } else {
        glBindBuffer(GL_ARRAY_BUFFER, _vertexBuffer);
        if (_glProgramState) {
            _glProgramState->applyAttributes(true);
        }
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, _indexBuffer);
    }
}

void MeshCommand::setMeshUniforms() {
    // Dereferences _glProgramState; both callers check it first.
    _glProgramState->setUniformVec4("u_color", _displayColor);
    if (_matrixPaletteSize && _matrixPalette) {
        // The callback captures this, so it reads the palette pointer and size when the uniform is
        // applied.
        _glProgramState->setUniformCallback("u_matrixPalette", [this](GLProgram* program, Uniform* uniform) {
            MatrixPalleteCallBack(program, uniform);
        });
    }
}

void MeshCommand::drawLit() {
    // Light uniforms are set only when a source yields lights. They go straight to the program; in
    // batchDraw this follows applyUniforms, so the unlit path's u_color replaces the one set
    // above.
    if (gatherLights()) {
        setLightUniforms();
    }
    glDrawElements(_primitive, static_cast<GLsizei>(_indexCount), _indexFormat, nullptr);
    if (Renderer* r = renderer()) {
        r->addDrawnBatches(1);
        // The renderer's vertex counter is fed the index count.
        r->addDrawnVertices(_indexCount);
    }
}

void MeshCommand::batchDraw() {
    // The program is applied before its uniforms, and both before drawLit sends the light
    // uniforms.
    applyRenderState();
    if (_glProgramState) {
        setMeshUniforms();
        _glProgramState->applyGLProgram(_mv);
        _glProgramState->applyUniforms();
    }
    drawLit();
}

void MeshCommand::postBatchDraw() {
    restoreRenderState();
    if (_vao) {
        GL::bindVAO(0);
    } else {
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
        glBindBuffer(GL_ARRAY_BUFFER, 0);
    }
}

// The unbatched path runs the same steps without a VAO, binding buffers directly and restoring
// state and bindings at the end.
void MeshCommand::execute() {
    applyRenderState();
    GL::bindTexture2D(_textureID);
    GL::blendFunc(_blendType.src, _blendType.dst);
    glBindBuffer(GL_ARRAY_BUFFER, _vertexBuffer);
    if (_glProgramState) {
        setMeshUniforms();
        _glProgramState->apply(_mv);
    }
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, _indexBuffer);
    drawLit();
    restoreRenderState();
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
}

void MeshCommand::resetLightUniformValues() {
    Configuration* conf = Configuration::getInstance();
    // Negative maxima clamp to 0, which gives empty arrays.
    const size_t maxDir = static_cast<size_t>(std::max(0, conf->getMaxSupportDirLightInShader()));
    const size_t maxPoint =
        static_cast<size_t>(std::max(0, conf->getMaxSupportPointLightInShader()));
    const size_t maxSpot = static_cast<size_t>(std::max(0, conf->getMaxSupportSpotLightInShader()));
    const Vec3 zero(0.0f, 0.0f, 0.0f);
    // Every slot starts at zero, so slots past the lights gathered send zero colour and zero
    // inverse range.
    s_dirLightUniformColorValues.assign(maxDir, zero);
    s_dirLightUniformDirValues.assign(maxDir, zero);
    s_pointLightUniformColorValues.assign(maxPoint, zero);
    s_pointLightUniformPositionValues.assign(maxPoint, zero);
    s_pointLightUniformRangeInverseValues.assign(maxPoint, 0.0f);
    s_spotLightUniformColorValues.assign(maxSpot, zero);
    s_spotLightUniformPositionValues.assign(maxSpot, zero);
    s_spotLightUniformDirValues.assign(maxSpot, zero);
    s_spotLightUniformInnerAngleCosValues.assign(maxSpot, 0.0f);
    s_spotLightUniformOuterAngleCosValues.assign(maxSpot, 0.0f);
    s_spotLightUniformRangeInverseValues.assign(maxSpot, 0.0f);
}

void MeshCommand::setLightUniforms() {
    if (!_glProgramState || !_glProgramState->getGLProgram()) {
        return;
    }
    Configuration* conf = Configuration::getInstance();
    const int maxDir = conf->getMaxSupportDirLightInShader();
    const int maxPoint = conf->getMaxSupportPointLightInShader();
    const int maxSpot = conf->getMaxSupportSpotLightInShader();
    GLProgram* program = _glProgramState->getGLProgram();
    const std::vector<MeshLight>& lights = s_lights;

    // Tests the program's normal attribute bit; a program without normals takes the ambient-only
    // path.
    const bool hasNormals =
        (_glProgramState->getVertexAttribsFlags() & (1u << GLProgram::VERTEX_ATTRIB_NORMAL)) != 0;
    if (!hasNormals) {
        // Without normals only ambient light tints the mesh.
        float sum[3] = {0.0f, 0.0f, 0.0f};
        bool found = false;
        for (const MeshLight& light : lights) {
            const bool use = light.type == LightType::AMBIENT && light.enabled &&
                             (light.flag & _lightMask) != 0;
            if (!use) {
                continue;
            }
            const Color3B& c = light.color;
            const float i = light.intensity;
            // Sums raw 0-255 channels times intensity: (100, 0, 0) at 1 and (50, 0, 0) at 2 give
            // red 200, and dividing by 255 gives about 0.78.
            sum[0] += c.r * i;
            sum[1] += c.g * i;
            sum[2] += c.b * i;
            found = true;
        }
        if (found) {
            sum[0] /= 255.0f;
            sum[1] /= 255.0f;
            sum[2] /= 255.0f;
        }
        // Multiplies the display colour's RGB by the ambient sum and keeps its alpha; with no
        // matching ambient light the RGB sent is 0.
        program->setUniformLocationWith4f(program->getUniformLocationForName("u_color"),
                                          _displayColor.x * sum[0], _displayColor.y * sum[1],
                                          _displayColor.z * sum[2], _displayColor.w);
        return;
    }

    // Re-zeroed for each draw, so slots filled for a previous mesh do not carry over.
    resetLightUniformValues();
    int dirIndex = 0;
    int pointIndex = 0;
    int spotIndex = 0;
    Vec3 ambient(0.0f, 0.0f, 0.0f);
    for (const MeshLight& light : lights) {
        // A light counts only if it is enabled and its flag shares a bit with this command's light
        // mask.
        if (!light.enabled || (light.flag & _lightMask) == 0) {
            continue;
        }
        const Vec3 color = lightColor(light);
        switch (light.type) {
        case LightType::DIRECTION:
            // Lights past the shader maximum for their type are dropped, in list order.
            if (dirIndex < maxDir) {
                s_dirLightUniformColorValues[dirIndex] = color;
                s_dirLightUniformDirValues[dirIndex] = normalized(light.direction);
                ++dirIndex;
            }
            break;
        case LightType::POINT:
            // A light that reaches nothing lights nothing (and 1 / 0 is not a range).
            if (pointIndex < maxPoint && light.range > 0.0f) {
                s_pointLightUniformColorValues[pointIndex] = color;
                s_pointLightUniformPositionValues[pointIndex] = light.position;
                s_pointLightUniformRangeInverseValues[pointIndex] = 1.0f / light.range;
                ++pointIndex;
            }
            break;
        case LightType::SPOT:
            if (spotIndex < maxSpot && light.range > 0.0f) {
                s_spotLightUniformColorValues[spotIndex] = color;
                s_spotLightUniformPositionValues[spotIndex] = light.position;
                s_spotLightUniformDirValues[spotIndex] = normalized(light.direction);
                s_spotLightUniformInnerAngleCosValues[spotIndex] = light.cosInnerAngle;
                s_spotLightUniformOuterAngleCosValues[spotIndex] = light.cosOuterAngle;
                s_spotLightUniformRangeInverseValues[spotIndex] = 1.0f / light.range;
                ++spotIndex;
            }
            break;
        case LightType::AMBIENT:
            // Ambient colours add up in one vector, each already scaled by lightColor.
            ambient.x += color.x;
            ambient.y += color.y;
            ambient.z += color.z;
            break;
        }
    }

    auto location = [program](const char* name) { return program->getUniformLocationForName(name); };
    // Each array goes whole, to the count the shader declares.
    auto sendVec3s = [&](const char* name, const std::vector<Vec3>& values, int count) {
        program->setUniformLocationWith3fv(location(name), floats(values), static_cast<unsigned int>(count));
    };
    auto sendFloats = [&](const char* name, const std::vector<float>& values, int count) {
        program->setUniformLocationWith1fv(location(name), values.data(), static_cast<unsigned int>(count));
    };
    // Arrays for a light type whose maximum is 0 are not sent at all.
    if (maxDir > 0) {
        sendVec3s("u_DirLightSourceColor", s_dirLightUniformColorValues, maxDir);
        sendVec3s("u_DirLightSourceDirection", s_dirLightUniformDirValues, maxDir);
    }
    if (maxPoint > 0) {
        sendVec3s("u_PointLightSourceColor", s_pointLightUniformColorValues, maxPoint);
        sendVec3s("u_PointLightSourcePosition", s_pointLightUniformPositionValues, maxPoint);
        sendFloats("u_PointLightSourceRangeInverse", s_pointLightUniformRangeInverseValues, maxPoint);
    }
    if (maxSpot > 0) {
        sendVec3s("u_SpotLightSourceColor", s_spotLightUniformColorValues, maxSpot);
        sendVec3s("u_SpotLightSourcePosition", s_spotLightUniformPositionValues, maxSpot);
        sendVec3s("u_SpotLightSourceDirection", s_spotLightUniformDirValues, maxSpot);
        sendFloats("u_SpotLightSourceInnerAngleCos", s_spotLightUniformInnerAngleCosValues, maxSpot);
        sendFloats("u_SpotLightSourceOuterAngleCos", s_spotLightUniformOuterAngleCosValues, maxSpot);
        sendFloats("u_SpotLightSourceRangeInverse", s_spotLightUniformRangeInverseValues, maxSpot);
    }
    // The ambient sum is sent even when it is zero.
    program->setUniformLocationWith3f(location("u_AmbientLightSourceColor"), ambient.x, ambient.y,
                                      ambient.z);
}

} // namespace kiln
