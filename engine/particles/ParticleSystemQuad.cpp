/*
 * Draws a particle emitter as one textured quad per living particle. When standalone, it owns a
 * quad array, an index array and two GL buffers, plus a vertex array object where that is
 * supported. updateQuadWithParticle fills the quads during a step, postStep uploads the written
 * prefix to the vertex buffer, and draw splits that prefix into quad commands of at most
 * QUADS_PER_COMMAND quads. When batched, it frees all of that and writes into its range of the
 * batch node's texture atlas instead. initWithTotalParticles, setTotalParticles and setBatchNode
 * rebuild memory, indices and buffers in that order.
 */
#include "particles/ParticleSystemQuad.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "core/Configuration.h"
#include "core/CreateAutoreleased.h"
#include "core/Log.h"
#include "particles/ParticleBatchNode.h"
#include "renderer/GLExtensions.h"
#include "renderer/GLProgram.h"
#include "renderer/GLProgramState.h"
#include "renderer/GLStateCache.h"
#include "renderer/RenderServices.h"
#include "renderer/Renderer.h"
#include "renderer/Texture2D.h"
#include "renderer/TextureAtlas.h"
#include "scene/SpriteFrame.h"

namespace kiln {

namespace {

// Converts degrees to radians (pi / 180); particle rotations are multiplied by it, so they are in
// degrees.
constexpr float kQuadDegToRad = 0.017453292f;
// Bytes from one vertex to the next; each attribute pointer below pairs it with a field offset, so
// the three attributes interleave inside every V3F_C4B_T2F.
constexpr GLsizei kVertexStride = sizeof(V3F_C4B_T2F);

// The low 8 bits of a value truncated toward zero; values without an integer
// form give 0.
inline GLubyte lowByte(float v) {
    // The comparisons are written so that NaN fails as well, since every comparison with NaN is
    // false; otherwise the int32_t cast would be undefined for it.
    if (!(v > -2147483648.0f && v < 2147483648.0f)) {
        return 0;
    }
    // Example: 300.7 truncates to 300, whose low byte is 44 (300 - 256).
    return static_cast<GLubyte>(static_cast<int32_t>(v));
}

// The vertex-array path needs both the configuration flag and the GL extension; if either is
// missing, setupBuffers falls back to setupVBO.
bool vaoPathAvailable() { return Configuration::getInstance()->supportsShareableVAO() && glext::supportsVAO(); }

}  // namespace

ParticleSystemQuad::~ParticleSystemQuad() {
    freeMemory();
    deleteBuffers();
}

ParticleSystemQuad* ParticleSystemQuad::create() {
    return createAutoreleased(new (std::nothrow) ParticleSystemQuad(), [&](ParticleSystemQuad* system) {
        return system->init();
    });
}

ParticleSystemQuad* ParticleSystemQuad::create(const std::string& filename) {
    return createAutoreleased(new (std::nothrow) ParticleSystemQuad(), [&](ParticleSystemQuad* system) {
        return system->initWithFile(filename);
    });
}

ParticleSystemQuad* ParticleSystemQuad::create(const ValueMap& dictionary) {
    return createAutoreleased(new (std::nothrow) ParticleSystemQuad(), [&](ParticleSystemQuad* system) {
        return system->initWithDictionary(dictionary);
    });
}

ParticleSystemQuad* ParticleSystemQuad::createWithTotalParticles(int numberOfParticles) {
    return createAutoreleased(new (std::nothrow) ParticleSystemQuad(), [&](ParticleSystemQuad* system) {
        return system->initWithTotalParticles(numberOfParticles);
    });
}

// Order matters: allocMemory sizes the arrays from _totalParticles, initIndices fills _indices,
// and setupBuffers uploads both arrays. Moving a step earlier would upload unsized or unfilled
// data.
bool ParticleSystemQuad::initWithTotalParticles(int numberOfParticles) {
    if (!ParticleSystem::initWithTotalParticles(numberOfParticles)) {
        return false;
    }
    if (!allocMemory()) {
        return false;
    }
    initIndices();
    setupBuffers();
    setGLProgramState(
        GLProgramState::getOrCreateWithGLProgramName(GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR_NO_MVP));
    return true;
}

// --- memory and buffers ---------------------------------------------------------

bool ParticleSystemQuad::allocMemory() {
    // Any earlier arrays are released first, so calling this again, as setBatchNode does when
    // leaving a batch, does not leak them.
    freeMemory();
    const size_t total = static_cast<size_t>(_totalParticles > 0 ? _totalParticles : 0);
    // One spare element keeps an empty emitter from looking like a failure.
    _quads = static_cast<V3F_C4B_T2F_Quad*>(std::calloc(total + 1, sizeof(V3F_C4B_T2F_Quad)));
    // Six indices per quad, for two triangles. A negative total is clamped to zero, which still
    // gives one quad and one index.
    _indices = static_cast<GLushort*>(std::calloc(total * 6 + 1, sizeof(GLushort)));
    // On any failure both arrays are released, so callers never see one array without the other.
    if (!_quads || !_indices) {
        log("ParticleSystemQuad: not enough memory for %zu quads", total);
        freeMemory();
        return false;
    }
    return true;
}

void ParticleSystemQuad::freeMemory() {
    // A quad command queued this frame may still point at the quads.
    Renderer::freeAfterCurrentDraw(_quads);
    // Only the quads are handed to quad commands in draw, so the indices can be freed at once.
    std::free(_indices);
    _quads = nullptr;
    _indices = nullptr;
}

void ParticleSystemQuad::initIndices() {
    // There is nothing to fill after a failed allocation.
    if (!_indices) {
        return;
    }
    for (int i = 0; i < _totalParticles; ++i) {
        // Indices are relative to the start of each block of QUADS_PER_COMMAND quads, matching
        // draw, which gives each command the quads starting at its block. Example: quad 16385 is
        // the second of its block, so base is 4 and its indices are 4,5,6,7,6,5. The largest
        // index, 16383*4+3 = 65535, still fits a GLushort.
        const int base = (i % QUADS_PER_COMMAND) * 4;
        GLushort* idx = &_indices[i * 6];
        // Triangles (base, base+1, base+2) and (base+3, base+2, base+1) share the diagonal between
        // corners 1 and 2.
        idx[0] = static_cast<GLushort>(base);
        idx[1] = static_cast<GLushort>(base + 1);
        idx[2] = static_cast<GLushort>(base + 2);
        idx[3] = static_cast<GLushort>(base + 3);
        idx[4] = static_cast<GLushort>(base + 2);
        idx[5] = static_cast<GLushort>(base + 1);
    }
}

void ParticleSystemQuad::deleteBuffers() {
    // Names are zeroed after deletion, so a second call, such as the one at the start of setupVBO,
    // does nothing.
    if (_buffersVBO[0] || _buffersVBO[1]) {
        glDeleteBuffers(2, _buffersVBO);
        _buffersVBO[0] = _buffersVBO[1] = 0;
    }
    if (_VAOname) {
        glext::deleteVertexArrays(1, &_VAOname);
        // Resets the cached binding so the state cache does not keep the deleted name.
        GL::bindVAO(0);
        _VAOname = 0;
    }
}

void ParticleSystemQuad::setupVBOandVAO() {
    // Drops any earlier buffers and VAO, so rebuilding after setTotalParticles grows the emitter
    // does not leak names.
    deleteBuffers();
    // Unbinds first so the new VAO is bound from a clean state; the attribute setup below is then
    // recorded into _VAOname.
    GL::bindVAO(0);
    glext::genVertexArrays(1, &_VAOname);
    GL::bindVAO(_VAOname);
    glGenBuffers(2, _buffersVBO);

    const GLsizeiptr total = _totalParticles > 0 ? _totalParticles : 0;
    glBindBuffer(GL_ARRAY_BUFFER, _buffersVBO[0]);
    // Dynamic usage because postStep rewrites a prefix every frame; the initial contents are the
    // current quads.
    glBufferData(GL_ARRAY_BUFFER, total * static_cast<GLsizeiptr>(sizeof(V3F_C4B_T2F_Quad)), _quads, GL_DYNAMIC_DRAW);
    glEnableVertexAttribArray(GLProgram::VERTEX_ATTRIB_POSITION);
    // Only x and y are read from each vertex; the stride skips the z of V3F.
    glVertexAttribPointer(GLProgram::VERTEX_ATTRIB_POSITION, 2, GL_FLOAT, GL_FALSE, kVertexStride,
                          reinterpret_cast<GLvoid*>(offsetof(V3F_C4B_T2F, position)));
    glEnableVertexAttribArray(GLProgram::VERTEX_ATTRIB_COLOR);
    // Normalised bytes, so 255 reaches the shader as 1.0.
    glVertexAttribPointer(GLProgram::VERTEX_ATTRIB_COLOR, 4, GL_UNSIGNED_BYTE, GL_TRUE, kVertexStride,
                          reinterpret_cast<GLvoid*>(offsetof(V3F_C4B_T2F, color)));
    glEnableVertexAttribArray(GLProgram::VERTEX_ATTRIB_TEX_COORD);
    glVertexAttribPointer(GLProgram::VERTEX_ATTRIB_TEX_COORD, 2, GL_FLOAT, GL_FALSE, kVertexStride,
                          reinterpret_cast<GLvoid*>(offsetof(V3F_C4B_T2F, texCoord)));

    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, _buffersVBO[1]);
    // Static usage because initIndices fixes the index data for the emitter's total.
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, total * 6 * static_cast<GLsizeiptr>(sizeof(GLushort)), _indices,
                 GL_STATIC_DRAW);

    // The VAO is unbound before the element buffer. Unbinding GL_ELEMENT_ARRAY_BUFFER while the
    // VAO is still bound would erase the index binding it just recorded.
    GL::bindVAO(0);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
}

// Without vertex arrays, only the buffer contents are prepared; no attribute pointers are
// recorded, and both targets are left unbound.
void ParticleSystemQuad::setupVBO() {
    deleteBuffers();
    glGenBuffers(2, _buffersVBO);
    const GLsizeiptr total = _totalParticles > 0 ? _totalParticles : 0;
    glBindBuffer(GL_ARRAY_BUFFER, _buffersVBO[0]);
    glBufferData(GL_ARRAY_BUFFER, total * static_cast<GLsizeiptr>(sizeof(V3F_C4B_T2F_Quad)), _quads, GL_DYNAMIC_DRAW);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, _buffersVBO[1]);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, total * 6 * static_cast<GLsizeiptr>(sizeof(GLushort)), _indices,
                 GL_STATIC_DRAW);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
}

void ParticleSystemQuad::setupBuffers() {
    if (vaoPathAvailable()) {
        setupVBOandVAO();
    } else {
        setupVBO();
    }
}

void ParticleSystemQuad::listenRendererRecreated(EventCustom*) {
    // After the renderer is recreated, the buffers are rebuilt from the client arrays; a batched
    // emitter has no buffers of its own, so it is skipped.
    if (!_batchNode) {
        setupBuffers();
    }
}

// --- texture --------------------------------------------------------------------

V3F_C4B_T2F_Quad* ParticleSystemQuad::rangeQuads(int* count) {
    *count = 0;
    // When batched, the range starts at _atlasIndex and is clipped to the atlas. Example: capacity
    // 100, _atlasIndex 90 and 50 particles give a count of 10.
    if (_batchNode) {
        TextureAtlas* atlas = _batchNode->getTextureAtlas();
        if (!atlas || _atlasIndex < 0 || _atlasIndex >= atlas->getCapacity()) {
            return nullptr;
        }
        const ssize_t room = atlas->getCapacity() - _atlasIndex;
        *count = static_cast<int>(_totalParticles < room ? _totalParticles : room);
        return atlas->getQuads() + _atlasIndex;
    }
    // When standalone, a shrunk total is below _allocatedParticles, which keeps the larger arrays,
    // so the smaller of the two bounds the range.
    const int records = _totalParticles < _allocatedParticles ? _totalParticles : _allocatedParticles;
    *count = _quads ? records : 0;
    return _quads;
}

void ParticleSystemQuad::initTexCoordsWithRect(const Rect& pointRect) {
    // The rect is in points. Multiplying by the content scale gives texels, and dividing by the
    // texture's pixel size gives 0..1 coordinates. Example: scale 2, rect (0,0,32,32) and a 128x64
    // texture give u 0..0.5 and v 0..1.
    const float scale = RenderServices::get()->getContentScaleFactor();
    const Rect rect(pointRect.origin.x * scale, pointRect.origin.y * scale, pointRect.size.width * scale,
                    pointRect.size.height * scale);
    // Without a texture, the rect's own point size is the divisor.
    float wide = pointRect.size.width;
    float high = pointRect.size.height;
    if (_texture) {
        wide = static_cast<float>(_texture->getPixelsWide());
        high = static_cast<float>(_texture->getPixelsHigh());
    }
    // Image rows run from the top: the upper edge has the smaller v.
    const float left = rect.origin.x / wide;
    const float right = left + rect.size.width / wide;
    const float upperV = rect.origin.y / high;
    const float lowerV = upperV + rect.size.height / high;

    int count = 0;
    V3F_C4B_T2F_Quad* quads = rangeQuads(&count);
    // Every quad of the range gets the same coordinates, because all particles share one image
    // rect.
    for (int i = 0; i < count; ++i) {
        quads[i].topLeft.texCoord = Tex2F(left, upperV);
        quads[i].topRight.texCoord = Tex2F(right, upperV);
        quads[i].bottomLeft.texCoord = Tex2F(left, lowerV);
        quads[i].bottomRight.texCoord = Tex2F(right, lowerV);
    }
}

void ParticleSystemQuad::updateTexCoords() {
    if (_texture) {
        const Size& size = _texture->getContentSize();
        // Uses the whole content size in points; initTexCoordsWithRect scales it to pixels.
        initTexCoordsWithRect(Rect(0, 0, size.width, size.height));
    }
}

void ParticleSystemQuad::setTextureWithRect(Texture2D* texture, const Rect& rect) {
    // The base texture is replaced only when none is set yet or the GL name differs. A null
    // texture passed while one is set keeps the old texture but still recomputes coordinates from
    // rect.
    if (!_texture || (texture && texture->getName() != _texture->getName())) {
        ParticleSystem::setTexture(texture);
    }
    initTexCoordsWithRect(rect);
}

void ParticleSystemQuad::setTexture(Texture2D* texture) {
    if (!texture) {
        log("ParticleSystemQuad::setTexture: the texture is null");
        return;
    }
    const Size& size = texture->getContentSize();
    setTextureWithRect(texture, Rect(0, 0, size.width, size.height));
}

void ParticleSystemQuad::setDisplayFrame(SpriteFrame* spriteFrame) {
    // Only the frame's texture is used; setTexture maps its whole content, not the frame's rect.
    if (!spriteFrame || !spriteFrame->getTexture()) {
        log("ParticleSystemQuad::setDisplayFrame: the frame has no texture");
        return;
    }
    // The same GL name means the texture is already in place, so the coordinates are left alone.
    if (!_texture || spriteFrame->getTexture()->getName() != _texture->getName()) {
        setTexture(spriteFrame->getTexture());
    }
}

// --- per-frame quads --------------------------------------------------------------

void ParticleSystemQuad::updateQuadWithParticle(sParticle* particle, const Vec2& newPosition) {
    V3F_C4B_T2F_Quad* quad;
    if (_batchNode) {
        TextureAtlas* atlas = _batchNode->getTextureAtlas();
        // The particle's atlasIndex is an offset within the emitter's own atlas range.
        const ssize_t index = static_cast<ssize_t>(_atlasIndex) + particle->atlasIndex;
        // The atlas range was reserved when the emitter was added; an index
        // set from outside never writes past the atlas.
        if (!atlas || index < 0 || index >= atlas->getCapacity()) {
            return;
        }
        quad = atlas->getQuads() + index;
    } else {
        // When standalone, the slot is _particleIdx, which this method reads but never advances; a
        // write past _allocatedParticles is dropped.
        if (!_quads || _particleIdx >= _allocatedParticles) {
            return;
        }
        quad = &_quads[_particleIdx];
    }

    const Color4F& c = particle->color;
    Color4B color;
    // Premultiplied alpha scales each channel by alpha before conversion. Example: colour (1, 0.5,
    // 0, 0.5) gives (127, 63, 0, 127), as 127.5 and 63.75 truncate.
    if (_opacityModifyRGB) {
        color = Color4B(lowByte(c.r * c.a * 255), lowByte(c.g * c.a * 255), lowByte(c.b * c.a * 255),
                        lowByte(c.a * 255));
    } else {
        color = Color4B(lowByte(c.r * 255), lowByte(c.g * 255), lowByte(c.b * 255), lowByte(c.a * 255));
    }
    quad->bottomLeft.color = color;
    quad->bottomRight.color = color;
    quad->topLeft.color = color;
    quad->topRight.color = color;

    // Half the size, so a quad with side particle->size is centred on newPosition.
    const float size2 = particle->size * 0.5f;
    const float x = newPosition.x;
    const float y = newPosition.y;
    if (particle->rotation != 0.0f) {
        const float x1 = -size2;
        const float y1 = -size2;
        const float x2 = size2;
        const float y2 = size2;
        // The angle is negated so that positive degrees turn clockwise. Example: at 90 degrees cos
        // is 0 and sin is -1, so bottomLeft (-s,-s) maps to (-s,s), the top-left corner.
        const float r = -particle->rotation * kQuadDegToRad;
        const float cr = std::cos(r);
        const float sr = std::sin(r);
        quad->bottomLeft.position.x = x1 * cr - y1 * sr + x;
        quad->bottomLeft.position.y = x1 * sr + y1 * cr + y;
        quad->bottomRight.position.x = x2 * cr - y1 * sr + x;
        quad->bottomRight.position.y = x2 * sr + y1 * cr + y;
        quad->topRight.position.x = x2 * cr - y2 * sr + x;
        quad->topRight.position.y = x2 * sr + y2 * cr + y;
        quad->topLeft.position.x = x1 * cr - y2 * sr + x;
        quad->topLeft.position.y = x1 * sr + y2 * cr + y;
    } else {
        quad->bottomLeft.position.x = x - size2;
        quad->bottomLeft.position.y = y - size2;
        quad->bottomRight.position.x = x + size2;
        quad->bottomRight.position.y = y - size2;
        quad->topLeft.position.x = x - size2;
        quad->topLeft.position.y = y + size2;
        quad->topRight.position.x = x + size2;
        quad->topRight.position.y = y + size2;
    }
}

void ParticleSystemQuad::postStep() {
    // There is nothing to upload when batched (no own quads), when the buffers are missing, or
    // when no particle was written this frame.
    if (!_quads || !_buffersVBO[0] || _particleIdx <= 0) {
        return;
    }
    // Only the quads written this frame: the rest of the buffer is never drawn.
    glBindBuffer(GL_ARRAY_BUFFER, _buffersVBO[0]);
    glBufferSubData(GL_ARRAY_BUFFER, 0,
                    static_cast<GLsizeiptr>(_particleIdx) * static_cast<GLsizeiptr>(sizeof(V3F_C4B_T2F_Quad)),
                    _quads);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
}

void ParticleSystemQuad::draw(Renderer* renderer, const Mat4& transform, uint32_t) {
    // Reset first, so an early return reports that no commands were queued.
    _queuedCommands = 0;
    if (_batchNode || !_quads || !_texture || _particleIdx <= 0 || !renderer) {
        return;
    }
    // Clipped to the allocated quads. Example: 40000 quads give 3 commands of 16384, 16384 and
    // 7232 quads.
    const int quadCount = _particleIdx < _allocatedParticles ? _particleIdx : _allocatedParticles;
    const int commands = (quadCount + QUADS_PER_COMMAND - 1) / QUADS_PER_COMMAND;
    // Commands are only ever added, so each keeps its address across frames while the renderer
    // holds it.
    while (static_cast<int>(_quadCommands.size()) < commands) {
        _quadCommands.push_back(std::make_unique<QuadCommand>());
    }
    for (int i = 0; i < commands; ++i) {
        const int first = i * QUADS_PER_COMMAND;
        const int count = quadCount - first < QUADS_PER_COMMAND ? quadCount - first : QUADS_PER_COMMAND;
        QuadCommand* command = _quadCommands[static_cast<size_t>(i)].get();
        // Each command points into _quads itself, so the quad array must outlive the frame; this
        // is why freeMemory and setTotalParticles hand the old array to the renderer instead of
        // freeing it.
        command->init(_globalZOrder, _texture->getName(), getGLProgramState(), _blendFunc, _quads + first, count,
                      transform);
        renderer->addCommand(command);
    }
    _queuedCommands = commands;
}

// --- totals and batching -----------------------------------------------------------

void ParticleSystemQuad::setTotalParticles(int tp) {
    if (_batchNode) {
        if (tp != _totalParticles) {
            // Its atlas range was sized when it joined the batch.
            log("ParticleSystemQuad: a batched emitter keeps its total of %d particles", _totalParticles);
        }
        return;
    }
    // The range check comes before any allocation, so a refused total leaves everything unchanged.
    if (tp < 0 || tp > MAX_TOTAL_PARTICLES) {
        log("ParticleSystemQuad: a total of %d particles is outside 0..%d; refused", tp, MAX_TOTAL_PARTICLES);
        return;
    }
    if (tp > _allocatedParticles) {
        const size_t n = static_cast<size_t>(tp);
        // Each array is replaced only on success, so a failed allocation keeps the old pointer in
        // place.
        auto* particles = static_cast<sParticle*>(std::realloc(_particles, n * sizeof(sParticle)));
        if (particles) {
            _particles = particles;
        }
        // Fresh quads rather than realloc: the quad commands queued this
        // frame may still point at the old ones (a draw handler earlier in
        // the frame can grow the emitter); the renderer lets them go once the
        // frame is drawn. Nothing of the old quads is kept.
        auto* quads = static_cast<V3F_C4B_T2F_Quad*>(std::calloc(n + 1, sizeof(V3F_C4B_T2F_Quad)));
        if (quads) {
            Renderer::freeAfterCurrentDraw(_quads);
            _quads = quads;
        }
        auto* indices = static_cast<GLushort*>(std::realloc(_indices, (n * 6 + 1) * sizeof(GLushort)));
        if (indices) {
            _indices = indices;
        }
        // On any failure, the totals and counts keep their old values and nothing is rebuilt.
        if (!particles || !quads || !indices) {
            log("ParticleSystemQuad: not enough memory to grow to %d particles", tp);
            return;
        }
        // Growing restarts the emitter: all particle state and indices are cleared and the live
        // count becomes zero.
        std::memset(static_cast<void*>(_particles), 0, n * sizeof(sParticle));
        std::memset(_indices, 0, (n * 6 + 1) * sizeof(GLushort));
        _particleCount = 0;
        _allocatedParticles = tp;
        _totalParticles = tp;
        // Indices are refilled, GL buffers are regenerated at the new size, and texture
        // coordinates are written into the fresh quads, which start zeroed.
        initIndices();
        setupBuffers();
        updateTexCoords();
    } else {
        // Shrinking keeps the larger arrays and buffers; only the total changes, and
        // _allocatedParticles stays as it was.
        _totalParticles = tp;
    }
    // The emitter fills completely once per lifetime: 100 particles with _life 2 emit 50 per
    // second.
    _emissionRate = static_cast<float>(_totalParticles) / _life;
    resetSystem();
}

void ParticleSystemQuad::setBatchNode(ParticleBatchNode* batchNode) {
    if (_batchNode == batchNode) {
        return;
    }
    // The old batch is read before the base call replaces _batchNode.
    ParticleBatchNode* oldBatch = _batchNode;
    ParticleSystem::setBatchNode(batchNode);

    if (!batchNode) {
        // Leaving a batch allocates own arrays again. The old batch's texture is set before
        // setupBuffers, so the uploaded quads already carry texture coordinates.
        if (allocMemory()) {
            initIndices();
            if (Texture2D* texture = oldBatch ? oldBatch->getTexture() : nullptr) {
                setTexture(texture);
            }
            setupBuffers();
        }
    } else if (!oldBatch) {
        TextureAtlas* atlas = batchNode->getTextureAtlas();
        if (atlas && _quads && _atlasIndex >= 0 && _atlasIndex < atlas->getCapacity()) {
            const ssize_t room = atlas->getCapacity() - _atlasIndex;
            const ssize_t count = _totalParticles < room ? _totalParticles : room;
            std::memcpy(static_cast<void*>(atlas->getQuads() + _atlasIndex), _quads,
                        static_cast<size_t>(count) * sizeof(V3F_C4B_T2F_Quad));
        }
        freeMemory();
        deleteBuffers();
    }
}

std::string ParticleSystemQuad::getDescription() const {
    char text[96];
    // snprintf cuts the text at 95 characters.
    std::snprintf(text, sizeof(text), "<ParticleSystemQuad | Tag = %d, Total Particles = %d>", _tag,
                  _totalParticles);
    return text;
}

} // namespace kiln
