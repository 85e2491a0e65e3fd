#pragma once

#include <GLES2/gl2.h>

#include <memory>
#include <string>
#include <vector>

#include "core/Geometry.h"
#include "core/Value.h"
#include "particles/ParticleSystem.h"
#include "renderer/QuadCommand.h"

namespace kiln {

class EventCustom;
class SpriteFrame;

// The drawable emitter: one textured quad per living particle. Alone it keeps
// its own quads, indices and GL buffers and submits quad commands; inside a
// ParticleBatchNode it writes its quads into the batch's atlas range.
class ParticleSystemQuad : public ParticleSystem {
public:
    // One quad command draws at most this many quads; larger emitters are
    // drawn in several commands, and their indices restart every block.
    static constexpr int QUADS_PER_COMMAND = 16384;

    static ParticleSystemQuad* create();
    static ParticleSystemQuad* create(const std::string& filename);
    static ParticleSystemQuad* create(const ValueMap& dictionary);
    static ParticleSystemQuad* createWithTotalParticles(int numberOfParticles);

    bool initWithTotalParticles(int numberOfParticles) override;

    void setDisplayFrame(SpriteFrame* spriteFrame);
    void setTextureWithRect(Texture2D* texture, const Rect& rect);
    void setTexture(Texture2D* texture) override;
    void initTexCoordsWithRect(const Rect& rect);
    void updateTexCoords();
    void listenRendererRecreated(EventCustom* event);

    void updateQuadWithParticle(sParticle* particle, const Vec2& newPosition) override;
    void postStep() override;
    void draw(Renderer* renderer, const Mat4& transform, uint32_t flags) override;
    using Node::draw;
    void setBatchNode(ParticleBatchNode* batchNode) override;
    void setTotalParticles(int totalParticles) override;
    std::string getDescription() const override;

    // Introspection for tests.
    const V3F_C4B_T2F_Quad* getQuads() const { return _quads; }
    const GLushort* getIndices() const { return _indices; }
    GLuint getVAO() const { return _VAOname; }
    GLuint getVertexBuffer() const { return _buffersVBO[0]; }
    GLuint getIndexBuffer() const { return _buffersVBO[1]; }
    // Quad commands queued by the last draw.
    int getQueuedCommandCount() const { return _queuedCommands; }
    const QuadCommand* getQuadCommand(int i) const {
        return i >= 0 && i < static_cast<int>(_quadCommands.size()) ? _quadCommands[static_cast<size_t>(i)].get()
                                                                      : nullptr;
    }

protected:
    ParticleSystemQuad() = default;
    ~ParticleSystemQuad() override;

    bool allocMemory();
    void freeMemory();
    void initIndices();
    void setupVBOandVAO();
    void setupVBO();
    // The vertex-array path when the configuration supports it, else the plain one.
    void setupBuffers();
    void deleteBuffers();
    // The quads of the emitter's range: its own, or its atlas range when batched
    // (clipped to the atlas); null when there are none.
    V3F_C4B_T2F_Quad* rangeQuads(int* count);

    V3F_C4B_T2F_Quad* _quads = nullptr;
    GLushort* _indices = nullptr;
    GLuint _VAOname = 0;
    GLuint _buffersVBO[2] = {0, 0};
    // Stable addresses: the renderer keeps pointers until the frame is drawn.
    std::vector<std::unique_ptr<QuadCommand>> _quadCommands;
    int _queuedCommands = 0;
};

} // namespace kiln
