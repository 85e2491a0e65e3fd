#pragma once

#include <GLES2/gl2.h>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <stack>
#include <sys/types.h>
#include <thread>
#include <vector>

#include "core/Types.h"
#include "renderer/RenderCommand.h"
#include "renderer/RenderQueue.h"

namespace kiln {

class GroupCommandManager;
class Mat4;
class Ref;
class MeshCommand;
class QuadCommand;
class Size;
class TrianglesCommand;

// The per-frame drawing queue. Nodes queue commands while the scene is
// visited; render() sorts them, draws them (batching consecutive quads and
// triangles of one material into single draw calls) and forgets them.
class Renderer {
public:
    // Vertices in each staging array (and the most a quad batch may hold).
    static constexpr int VBO_SIZE = 65536;
    // Indices in each staging index array: VBO_SIZE * 6 / 4.
    static constexpr int INDEX_VBO_SIZE = VBO_SIZE * 6 / 4;
    // The most quads one quad command may carry.
    static constexpr int MAX_QUADS_PER_BATCH = VBO_SIZE / 4;
    // Once this many vertices have been drawn since the driver was last
    // flushed, the renderer flushes it after the batch that reached them.
    static constexpr int VERTICES_PER_FLUSH = VBO_SIZE / 4;
    static constexpr int DEFAULT_RENDER_QUEUE = 0;

    Renderer();
    ~Renderer();

    // Creates the GL objects; until this has run render() draws nothing.
    void initGLView();

    void addCommand(RenderCommand* command) { addCommand(command, _commandGroupStack.top()); }
    void addCommand(RenderCommand* command, int renderQueue) {
        // Called for every drawn node every frame: the common case is inline.
        if (command && !command->isTransparent() && renderQueue >= 0 &&
            renderQueue < static_cast<int>(_renderGroups.size())) {
            _renderGroups[static_cast<size_t>(renderQueue)]->push_back(command);
        } else {
            addOtherCommand(command, renderQueue);
        }
    }
    void pushGroup(int renderQueueID);
    void popGroup();
    // A new queue's id. Also while the frame is drawn (a node with a group
    // command made in a draw handler): the queues being walked stay where they
    // are, and the new one is drawn from the next frame on.
    int createRenderQueue();

    void render();
    void clean();

    // Draws what is staged and resets the batching state; commands that draw
    // on their own call this first.
    void flush();

    ssize_t getDrawnBatches() const { return _drawnBatches; }
    void addDrawnBatches(ssize_t number) { _drawnBatches += number; }
    ssize_t getDrawnVertices() const { return _drawnVertices; }
    void addDrawnVertices(ssize_t number) { _drawnVertices += number; }
    void clearDrawStats() { _drawnBatches = _drawnVertices = 0; }

    // True when a rectangle of the given size placed by transform may touch
    // the window. Only the default camera culls.
    bool checkVisibility(const Mat4& transform, const Size& size);

    GroupCommandManager* getGroupCommandManager() const { return _groupCommandManager; }
    bool isRendering() const { return _isRendering; }
    bool isGLViewAssigned() const { return _glViewAssigned; }
    int getRenderQueueCount() const { return static_cast<int>(_renderGroups.size()); }
    // True when this renderer drew through vertex-array objects (decided in
    // initGLView).
    bool usesVAO() const { return _useVAO; }

    // CPU time (nanoseconds) of the stages of the last render(): sorting,
    // walking and batching the queues, writing vertices, and GL submission.
    // Read by the benchmark; a few clock reads per batch, not per command.
    struct StageTimes {
        int64_t sortNs = 0;
        int64_t batchNs = 0;
        int64_t fillNs = 0;
        int64_t submitNs = 0;
    };
    const StageTimes& getLastStageTimes() const { return _stageTimes; }
    // Vertex writing is timed per command only when asked (the clock reads
    // would otherwise cost more than the writing of small commands).
    void setStageTimingEnabled(bool enabled) { _stageTiming = enabled; }

    // Queued commands point into their owners' storage (quads, vertices,
    // program states, atlases) and read it only when the frame is drawn. An
    // owner that lets such storage go (an atlas growing, a node changing its
    // program state) hands it here: while a command is queued or a frame is
    // drawing it is let go once the frame has been drawn, otherwise at once.
    // So a draw handler may change what a command later in the frame points
    // at; that command draws what it was given.
    void freeAfterDraw(void* block);       // std::free
    void releaseAfterDraw(Ref* object);    // one release
    // The same through the current director's renderer; at once without one.
    static void freeAfterCurrentDraw(void* block);
    static void releaseAfterCurrentDraw(Ref* object);
    // True while a command is queued or a frame is drawing. Other threads
    // than the renderer's own queue nothing: for them it is always false.
    bool hasCommandsInFlight() const;
    // The same for the current director's renderer; false without one.
    static bool currentHasCommandsInFlight();
    // Blocks and objects waiting for the frame to be drawn.
    size_t getRetiredCount() const { return _retiredBlocks.size() + _retiredObjects.size(); }

    // How often the storage of a streamed vertex or index buffer has been
    // (re)specified since the renderer was made: storage grows to the largest
    // batch and is then kept, so steady frames add nothing here.
    int getBufferSpecifications() const { return _bufferSpecifications; }

protected:
    // Transparent commands, unknown queues and null commands.
    void addOtherCommand(RenderCommand* command, int renderQueue);
    void setupBuffer();

    // A batch's vertices (and, for triangles, indices) go to GL through a
    // small ring of buffers. Each buffer's storage is specified once and
    // grown geometrically to the largest batch it carries, then written in
    // place, so a steady frame takes no fresh memory from the driver; the
    // ring keeps a write from landing in the buffer the previous batch still
    // draws from.
    static constexpr int STREAM_BUFFERS = 2;
    struct StreamBuffer {
        GLuint vao = 0;
        GLuint vertices = 0;
        // Triangle batches only: quad batches share _quadIndexBuffer.
        GLuint indices = 0;
        GLsizeiptr vertexCapacity = 0;
        GLsizeiptr indexCapacity = 0;
    };
    void createStreamBuffer(StreamBuffer& stream, bool ownIndices);
    void deleteStreamBuffer(StreamBuffer& stream);
    // Binds `buffer` to `target` and writes `bytes` of `data` at its start,
    // growing its storage first when it is too small.
    void streamData(GLenum target, GLuint buffer, GLsizeiptr& capacity, GLsizeiptr most,
                    const void* data, GLsizeiptr bytes);

    void visitRenderQueue(RenderQueue& queue);
    void visitCommands(const std::vector<RenderCommand*>& commands);
    void visitTransparentRenderQueue(TransparentRenderQueue& queue);
    void processRenderCommand(RenderCommand* command);

    void fillQuads(const QuadCommand* cmd);
    void fillVerticesAndIndices(const TrianglesCommand* cmd);
    void drawBatchedQuads();
    void drawBatchedTriangles();
    void countSubmittedVertices(ssize_t vertices);
    // Lets go what was retired while commands were in flight.
    void drainRetired();

    std::stack<int> _commandGroupStack;
    // Each queue on its own: a walk holds on to the queue it draws while a
    // draw handler may add queues.
    std::vector<std::unique_ptr<RenderQueue>> _renderGroups;
    TransparentRenderQueue _transparentRenderGroups;

    uint32_t _lastMaterialID;
    MeshCommand* _lastBatchedMeshCommand;
    std::vector<TrianglesCommand*> _batchedTriangles;
    // What the draw needs of the staged quad commands, kept together so the
    // draw does not walk the commands' memory again: one entry per run of
    // one non-zero material (its first command), one per other command.
    struct BatchedQuads {
        const QuadCommand* command;
        uint32_t materialID;
        int quadCount;
    };
    std::vector<BatchedQuads> _batchedQuadCommands;

    // Staging arrays, allocated once with the renderer and not initialised:
    // their pages cost memory only once batches have been written to them.
    struct FreeDeleter {
        void operator()(void* memory) const { std::free(memory); }
    };
    std::unique_ptr<V3F_C4B_T2F[], FreeDeleter> _verts;
    std::unique_ptr<GLushort[], FreeDeleter> _indices;
    StreamBuffer _triangleStreams[STREAM_BUFFERS];
    int _nextTriangleStream;
    int _filledVertex;
    int _filledIndex;

    std::unique_ptr<V3F_C4B_T2F[], FreeDeleter> _quadVerts;
    StreamBuffer _quadStreams[STREAM_BUFFERS];
    int _nextQuadStream;
    // The indices of MAX_QUADS_PER_BATCH quads, written once.
    GLuint _quadIndexBuffer;
    int _bufferSpecifications;
    int _numberQuads;
    // Vertices drawn since the renderer last flushed the driver. Software
    // rasterisers keep every drawn triangle binned (a few hundred bytes
    // each) until a flush, so a frame of many full batches would otherwise
    // hold all of them at once.
    ssize_t _verticesSinceFlush;

    bool _glViewAssigned;
    bool _useVAO;
    ssize_t _drawnBatches;
    ssize_t _drawnVertices;
    bool _isRendering;

    GroupCommandManager* _groupCommandManager;
    std::vector<void*> _retiredBlocks;
    std::vector<Ref*> _retiredObjects;
    std::thread::id _thread;
    StageTimes _stageTimes;
    bool _stageTiming;
};

} // namespace kiln
