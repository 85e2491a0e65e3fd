/*
 * Collects render commands into queues each frame and turns them into GL draw calls. Consecutive
 * quad commands and triangle commands are merged into shared vertex streams. `render` sorts the
 * queues and walks queue 0; other queues are reached only through group commands. It then draws
 * transparent commands far to near with depth testing on, and finally clears every queue. Quads
 * and triangles are transformed on the CPU into staging arrays, uploaded into rotating stream
 * buffers, and drawn with one `glDrawElements` per run of equal non-zero material. Memory and
 * objects handed over while commands are in flight are kept until `render` has finished.
 */
#include "renderer/Renderer.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <new>
#include <vector>

#include "core/Geometry.h"
#include "core/Log.h"
#include "core/Ref.h"
#include "core/math/Mat4.h"
#include "renderer/BatchCommand.h"
#include "renderer/CustomCommand.h"
#include "renderer/GLExtensions.h"
#include "renderer/GLProgram.h"
#include "renderer/GLStateCache.h"
#include "renderer/GroupCommand.h"
#include "renderer/GroupCommandManager.h"
#include "renderer/MeshCommand.h"
#include "renderer/PrimitiveCommand.h"
#include "renderer/QuadCommand.h"
#include "renderer/RenderServices.h"
#include "renderer/TrianglesCommand.h"

namespace kiln {

namespace {

// The attribute pointers and the `memcpy` moves rely on this layout: 12 bytes of position, 4 of
// colour and 8 of texture coordinates.
static_assert(sizeof(V3F_C4B_T2F) == 24, "the batched vertex layout is 24 bytes");
static_assert(sizeof(V3F_C4B_T2F_Quad) == 96, "a quad is four batched vertices");

constexpr GLsizei kStride = sizeof(V3F_C4B_T2F);

// The batched layout as plain data, so vertices can be moved with memcpy.
struct RawVertex {
    float x, y, z;
    // The four colour bytes are packed in one word, and GL reads them as normalised unsigned
    // bytes.
    uint32_t color;
    float u, v;
};
static_assert(sizeof(RawVertex) == 24, "raw vertex matches the batched layout");

// Monotonic time, used only as differences for stage timings.
int64_t nowNs() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Copies `count` vertices, moving each position by the model-view as a point.
// Node transforms are mostly flat (no z mixing) and often plain moves, so
// those get cheaper loops with the same results.
void transformVertices(const void* source, void* destination, size_t count, const Mat4& mv) {
    // The matrix is read column-major: `m[12]`, `m[13]` and `m[14]` are the translation. The
    // bottom row is never read, so the transform is treated as affine.
    const float* m = mv.m;
    // Vertices are moved with memcpy: the caller's types are not RawVertex.
    const auto* src = static_cast<const unsigned char*>(source);
    auto* dst = static_cast<unsigned char*>(destination);
    // The whole vertex is copied in, so colour and texture coordinates pass through unchanged.
    auto load = [src](size_t i) {
        RawVertex vertex;
        std::memcpy(&vertex, src + i * sizeof(RawVertex), sizeof(RawVertex));
        return vertex;
    };
    auto store = [dst](size_t i, const RawVertex& vertex) {
        std::memcpy(dst + i * sizeof(RawVertex), &vertex, sizeof(RawVertex));
    };
    // Flat means z neither feeds x or y nor is scaled; it is only translated.
    const bool flat = m[2] == 0.0f && m[6] == 0.0f && m[8] == 0.0f && m[9] == 0.0f &&
                      m[10] == 1.0f;
    // Pure translation. Example: with `m[12]` = 10, the vertex (1,2,0) becomes (11,2,0).
    if (flat && m[0] == 1.0f && m[1] == 0.0f && m[4] == 0.0f && m[5] == 1.0f) {
        const float tx = m[12];
        const float ty = m[13];
        const float tz = m[14];
        for (size_t i = 0; i < count; ++i) {
            RawVertex vertex = load(i);
            vertex.x += tx;
            vertex.y += ty;
            vertex.z += tz;
            store(i, vertex);
        }
    } else if (flat) {
        // Only the 2D part is applied. Example: a uniform scale of 2 (a = d = 2, b = c = 0) moves
        // (1,2) to (2+tx, 4+ty).
        const float a = m[0], b = m[1], c = m[4], d = m[5];
        const float tx = m[12], ty = m[13], tz = m[14];
        for (size_t i = 0; i < count; ++i) {
            RawVertex vertex = load(i);
            const float x = vertex.x;
            const float y = vertex.y;
            vertex.x = x * a + y * c + tx;
            vertex.y = x * b + y * d + ty;
            vertex.z += tz;
            store(i, vertex);
        }
    } else {
        // General case: the full 3x3 part plus the translation, with no divide by w.
        for (size_t i = 0; i < count; ++i) {
            RawVertex vertex = load(i);
            const float x = vertex.x;
            const float y = vertex.y;
            const float z = vertex.z;
            vertex.x = x * m[0] + y * m[4] + z * m[8] + m[12];
            vertex.y = x * m[1] + y * m[5] + z * m[9] + m[13];
            vertex.z = x * m[2] + y * m[6] + z * m[10] + m[14];
            store(i, vertex);
        }
    }
}

// Offsets are byte offsets into whichever buffer is bound to `GL_ARRAY_BUFFER`, so the stream's
// vertex buffer must be bound first.
void setBatchedVertexPointers() {
    glVertexAttribPointer(GLProgram::VERTEX_ATTRIB_POSITION, 3, GL_FLOAT, GL_FALSE, kStride,
                          reinterpret_cast<GLvoid*>(offsetof(RawVertex, x)));
    // With normalisation on, a colour byte of 255 reaches the shader as 1.0.
    glVertexAttribPointer(GLProgram::VERTEX_ATTRIB_COLOR, 4, GL_UNSIGNED_BYTE, GL_TRUE, kStride,
                          reinterpret_cast<GLvoid*>(offsetof(RawVertex, color)));
    glVertexAttribPointer(GLProgram::VERTEX_ATTRIB_TEX_COORD, 2, GL_FLOAT, GL_FALSE, kStride,
                          reinterpret_cast<GLvoid*>(offsetof(RawVertex, u)));
}

// Raw storage for `count` elements of a plain type, left uninitialised: the
// pages are not touched (nor counted as resident) until written.
template <typename T>
T* uninitialised(size_t count) {
    // A failed allocation throws instead of leaving a null staging array, so construction fails as
    // a whole.
    void* memory = std::malloc(sizeof(T) * count);
    if (!memory) {
        throw std::bad_alloc();
    }
    return static_cast<T*>(memory);
}

// The first storage of a streamed buffer; it doubles from there as batches
// need, up to the staging array's size.
constexpr GLsizeiptr kFirstStreamBytes = 16 * 1024;

} // namespace

// Allocates the three CPU staging arrays, each sized for one batch. No GL calls are made here; GL
// objects are created in `initGLView`.
Renderer::Renderer()
    : _lastMaterialID(0),
      _lastBatchedMeshCommand(nullptr),
      _verts(uninitialised<V3F_C4B_T2F>(VBO_SIZE)),
      _indices(uninitialised<GLushort>(INDEX_VBO_SIZE)),
      _nextTriangleStream(0),
      _filledVertex(0),
      _filledIndex(0),
      _quadVerts(uninitialised<V3F_C4B_T2F>(VBO_SIZE)),
      _nextQuadStream(0),
      _quadIndexBuffer(0),
      _bufferSpecifications(0),
      _numberQuads(0),
      _verticesSinceFlush(0),
      _glViewAssigned(false),
      _useVAO(false),
      _drawnBatches(0),
      _drawnVertices(0),
      _isRendering(false),
      _groupCommandManager(nullptr),
      _thread(std::this_thread::get_id()),
      _stageTiming(false) {
    // Queue 0 is the default queue that `render` walks. The group stack starts with it, and
    // `popGroup` never removes it.
    _renderGroups.push_back(std::make_unique<RenderQueue>());
    _commandGroupStack.push(DEFAULT_RENDER_QUEUE);
    _groupCommandManager = new GroupCommandManager(this);
    _batchedTriangles.reserve(64);
}

Renderer::~Renderer() {
    // Nothing is drawn any more: what waited for a frame goes now.
    clean();
    // `clean` has already emptied the queues and nothing is rendering, so any release that retires
    // more while draining frees it at once.
    drainRetired();
    _renderGroups.clear();
    KILN_SAFE_RELEASE_NULL(_groupCommandManager);
    // GL objects exist only if `initGLView` ran, so they are deleted only then.
    if (_glViewAssigned) {
        for (int i = 0; i < STREAM_BUFFERS; ++i) {
            deleteStreamBuffer(_quadStreams[i]);
            deleteStreamBuffer(_triangleStreams[i]);
        }
        glDeleteBuffers(1, &_quadIndexBuffer);
        if (_useVAO) {
            GL::bindVAO(0);
        }
    }
}

// Must run with a GL context current before anything is drawn. Until it runs, `render` only clears
// the queues and drains retired memory.
void Renderer::initGLView() {
    setupBuffer();
    _glViewAssigned = true;
}

void Renderer::setupBuffer() {
    // Decided once here. It also decides whether `streamData` may map buffers.
    _useVAO = glext::supportsVAO();
    // Every quad batch draws with the same indices: two triangles per quad.
    std::vector<GLushort> quadIndices(static_cast<size_t>(INDEX_VBO_SIZE));
    // Example: quad 1 has base 4 and gets indices 4,5,6,7,6,5, which are the triangles (4,5,6) and
    // (7,6,5).
    for (int i = 0; i < MAX_QUADS_PER_BATCH; ++i) {
        GLushort* index = &quadIndices[static_cast<size_t>(i) * 6];
        const GLushort base = static_cast<GLushort>(i * 4);
        index[0] = base;
        index[1] = static_cast<GLushort>(base + 1);
        index[2] = static_cast<GLushort>(base + 2);
        index[3] = static_cast<GLushort>(base + 3);
        index[4] = static_cast<GLushort>(base + 2);
        index[5] = static_cast<GLushort>(base + 1);
    }
    // Vertex-array object 0 is bound first, so the element-buffer binding below is not recorded
    // into another vertex-array object.
    GL::bindVAO(0);
    glGenBuffers(1, &_quadIndexBuffer);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, _quadIndexBuffer);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER,
                 static_cast<GLsizeiptr>(quadIndices.size() * sizeof(GLushort)), quadIndices.data(),
                 GL_STATIC_DRAW);
    // Quad streams share the static `_quadIndexBuffer`. Each triangle stream gets its own index
    // buffer, because triangle indices change with every batch.
    for (int i = 0; i < STREAM_BUFFERS; ++i) {
        createStreamBuffer(_quadStreams[i], false);
        createStreamBuffer(_triangleStreams[i], true);
    }
    // Leaves no vertex-array object or buffer bound for the code that runs next.
    GL::bindVAO(0);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
}

void Renderer::createStreamBuffer(StreamBuffer& stream, bool ownIndices) {
    // Names only: storage is specified when the first batch needs it.
    glGenBuffers(1, &stream.vertices);
    if (ownIndices) {
        glGenBuffers(1, &stream.indices);
    }
    // Without vertex-array objects, attributes and pointers are set again at every batch draw
    // instead.
    if (!_useVAO) {
        return;
    }
    glext::genVertexArrays(1, &stream.vao);
    GL::bindVAO(stream.vao);
    glBindBuffer(GL_ARRAY_BUFFER, stream.vertices);
    // These enables belong to the vertex-array object, not to the state the
    // GL state cache tracks for object 0.
    glEnableVertexAttribArray(GLProgram::VERTEX_ATTRIB_POSITION);
    glEnableVertexAttribArray(GLProgram::VERTEX_ATTRIB_COLOR);
    glEnableVertexAttribArray(GLProgram::VERTEX_ATTRIB_TEX_COORD);
    setBatchedVertexPointers();
    // With a vertex-array object bound, this element-buffer binding is recorded in it, so drawing
    // needs only a bind of the object.
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ownIndices ? stream.indices : _quadIndexBuffer);
    GL::bindVAO(0);
}

void Renderer::deleteStreamBuffer(StreamBuffer& stream) {
    if (stream.vao) {
        glext::deleteVertexArrays(1, &stream.vao);
    }
    glDeleteBuffers(1, &stream.vertices);
    if (stream.indices) {
        glDeleteBuffers(1, &stream.indices);
    }
    // Resetting zeroes the names, so a second delete skips the object and the index buffer.
    stream = StreamBuffer();
}

// Uploads `bytes` from `data` to the start of `buffer`, growing its storage first when it is too
// small. `capacity` is the caller's record of the current storage, and `most` caps how far
// doubling may go.
void Renderer::streamData(GLenum target, GLuint buffer, GLsizeiptr& capacity, GLsizeiptr most,
                          const void* data, GLsizeiptr bytes) {
    glBindBuffer(target, buffer);
    if (capacity < bytes) {
        GLsizeiptr grown = capacity > 0 ? capacity : kFirstStreamBytes;
        while (grown < bytes) {
            grown *= 2;
        }
        // Example: capacity 0 and 40000 bytes gives 16384, then 32768, then 65536; with `most` at
        // least that large, the capacity becomes 65536. The outer max keeps the capacity at least
        // `bytes` even when `most` is smaller.
        capacity = std::max(std::min(grown, most), bytes);
        // A null data pointer specifies fresh storage of the new size; its contents are written
        // just below.
        glBufferData(target, capacity, nullptr, GL_DYNAMIC_DRAW);
        // Counts each storage respecification.
        ++_bufferSpecifications;
    }
    // Written in place: mapped where the driver offers it (with vertex-array
    // objects, as the decisions pair them), copied in otherwise.
    void* mapped = _useVAO && glext::supportsMapBuffer()
                       ? glext::mapBuffer(target, GL_WRITE_ONLY_OES)
                       : nullptr;
    if (mapped) {
        std::memcpy(mapped, data, static_cast<size_t>(bytes));
        glext::unmapBuffer(target);
    } else {
        glBufferSubData(target, 0, bytes, data);
    }
}

// Transparent commands go to the transparent queue. Every other command passed here is logged with
// the given queue id and dropped.
void Renderer::addOtherCommand(RenderCommand* command, int renderQueue) {
    if (!command) {
        return;
    }
    if (command->isTransparent()) {
        _transparentRenderGroups.push_back(command);
        return;
    }
    // Ids come from createRenderQueue; anything else would index past the
    // queues, so it is refused instead.
    log("Renderer: render queue %d does not exist; command dropped", renderQueue);
}

// The id is pushed without a check.
void Renderer::pushGroup(int renderQueueID) { _commandGroupStack.push(renderQueueID); }

void Renderer::popGroup() {
    // The default queue stays at the bottom of the stack.
    if (_commandGroupStack.size() > 1) {
        _commandGroupStack.pop();
    }
}

// Returns the new queue's index. Queue 0 already exists, so the first call returns 1.
int Renderer::createRenderQueue() {
    _renderGroups.push_back(std::make_unique<RenderQueue>());
    return static_cast<int>(_renderGroups.size()) - 1;
}

// Draws every command queued for this frame, then clears the queues and releases what was retired
// during the frame.
void Renderer::render() {
    _isRendering = true;
    _stageTimes = StageTimes();
    // The frame before was flushed by its swap.
    _verticesSinceFlush = 0;
    // Without a GL view nothing is drawn, but the queues are still cleared and retired memory is
    // still released below.
    if (_glViewAssigned) {
        const int64_t sortStart = nowNs();
        // Every queue is sorted, although only queue 0 is walked directly; the others are reached
        // through group commands.
        for (const std::unique_ptr<RenderQueue>& queue : _renderGroups) {
            queue->sort();
        }
        _stageTimes.sortNs = nowNs() - sortStart;

        const int64_t walkStart = nowNs();
        visitRenderQueue(*_renderGroups[0]);
        // Staged opaque work is drawn before any transparent command.
        flush();
        if (!_transparentRenderGroups.empty()) {
            _transparentRenderGroups.sort();
            // Depth testing is on only while transparent commands draw.
            glEnable(GL_DEPTH_TEST);
            visitTransparentRenderQueue(_transparentRenderGroups);
            glDisable(GL_DEPTH_TEST);
        }
        // Batch time is the walk minus fill and submit time. Example: a 5 ms walk with 1 ms fill
        // and 2 ms submit records 2 ms for dispatch and batching.
        _stageTimes.batchNs =
            nowNs() - walkStart - _stageTimes.fillNs - _stageTimes.submitNs;
    }
    // Order matters: queues are cleared and the rendering flag dropped before draining, so
    // `hasCommandsInFlight` is false while retired blocks are freed.
    clean();
    _isRendering = false;
    drainRetired();
}

bool Renderer::hasCommandsInFlight() const {
    // On any other thread this reports false, so the after-draw helpers free at once there.
    if (std::this_thread::get_id() != _thread) {
        return false;
    }
    // True during `render`, and between queueing and `render` while any queue still holds
    // commands.
    if (_isRendering || !_transparentRenderGroups.empty()) {
        return true;
    }
    for (const std::unique_ptr<RenderQueue>& queue : _renderGroups) {
        if (queue->size() > 0) {
            return true;
        }
    }
    return false;
}

// Frees the block with `std::free` now, or after the frame when queued commands may still read it.
// Null is ignored.
void Renderer::freeAfterDraw(void* block) {
    if (!block) {
        return;
    }
    if (hasCommandsInFlight()) {
        _retiredBlocks.push_back(block);
    } else {
        std::free(block);
    }
}

// Releases the object now, or after the frame when commands are in flight. Null is ignored.
void Renderer::releaseAfterDraw(Ref* object) {
    if (!object) {
        return;
    }
    if (hasCommandsInFlight()) {
        _retiredObjects.push_back(object);
    } else {
        object->release();
    }
}

namespace {
Renderer* currentRenderer() {
    // Uses `peek`, so with no services installed there is no renderer and callers free at once.
    RenderServices* services = RenderServices::peek();
    return services ? services->getRenderer() : nullptr;
}
} // namespace

// With no current renderer the block is freed immediately.
void Renderer::freeAfterCurrentDraw(void* block) {
    if (Renderer* renderer = currentRenderer()) {
        renderer->freeAfterDraw(block);
    } else {
        std::free(block);
    }
}

bool Renderer::currentHasCommandsInFlight() {
    Renderer* renderer = currentRenderer();
    return renderer && renderer->hasCommandsInFlight();
}

// With no current renderer a non-null object is released immediately.
void Renderer::releaseAfterCurrentDraw(Ref* object) {
    if (Renderer* renderer = currentRenderer()) {
        renderer->releaseAfterDraw(object);
    } else if (object) {
        object->release();
    }
}

void Renderer::drainRetired() {
    // Taken out first: a release may retire more (a freed atlas hands over
    // its quads), which, with nothing in flight now, goes at once.
    std::vector<void*> blocks;
    blocks.swap(_retiredBlocks);
    for (void* block : blocks) {
        std::free(block);
    }
    std::vector<Ref*> objects;
    objects.swap(_retiredObjects);
    for (Ref* object : objects) {
        object->release();
    }
}

// Resets the per-frame batching state. Commands are not owned, so only the pointers to them are
// dropped.
void Renderer::clean() {
    for (const std::unique_ptr<RenderQueue>& queue : _renderGroups) {
        queue->clear();
    }
    _transparentRenderGroups.clear();
    _batchedQuadCommands.clear();
    _batchedTriangles.clear();
    _filledVertex = 0;
    _filledIndex = 0;
    _numberQuads = 0;
    // Reset so the next frame's first batch applies its material.
    _lastMaterialID = 0;
    _lastBatchedMeshCommand = nullptr;
}

// Draws whatever is staged. Material ids are reset so the next batch applies its material again
// instead of trusting GL state that the commands in between may change.
void Renderer::flush() {
    drawBatchedQuads();
    _lastMaterialID = 0;
    drawBatchedTriangles();
    _lastMaterialID = 0;
    // An open mesh batch is closed here as well.
    if (_lastBatchedMeshCommand) {
        _lastBatchedMeshCommand->postBatchDraw();
        _lastBatchedMeshCommand = nullptr;
    }
}

// Routes one opaque command. Staged quads, staged triangles and an open mesh batch exclude one
// another, so switching kind draws or closes the other first and draw order matches queue order.
void Renderer::processRenderCommand(RenderCommand* command) {
    switch (command->getType()) {
    case RenderCommand::Type::QUAD_COMMAND: {
        auto* cmd = static_cast<QuadCommand*>(command);
        const ssize_t quadCount = cmd->getQuadCount();
        // Empty commands and commands without quads are skipped silently.
        if (quadCount <= 0 || !cmd->getQuads()) {
            break;
        }
        if (quadCount > MAX_QUADS_PER_BATCH) {
            // The staging arrays hold one batch; a larger command is refused
            // rather than written past them.
            log("Renderer: quad command of %zd quads exceeds the %d-quad batch limit; skipped",
                static_cast<ssize_t>(quadCount), MAX_QUADS_PER_BATCH);
            break;
        }
        if (_lastBatchedMeshCommand) {
            _lastBatchedMeshCommand->postBatchDraw();
            _lastBatchedMeshCommand = nullptr;
        }
        if (_filledIndex > 0) {
            drawBatchedTriangles();
            _lastMaterialID = 0;
        }
        // Example: with 10 quads staged and a 5-quad command, 60 vertices are needed. If that
        // exceeds `VBO_SIZE`, the 10 are drawn first and staging restarts at 0.
        if ((_numberQuads + quadCount) * 4 > VBO_SIZE) {
            drawBatchedQuads();
        }
        fillQuads(cmd);
        break;
    }
    case RenderCommand::Type::TRIANGLES_COMMAND: {
        auto* cmd = static_cast<TrianglesCommand*>(command);
        if (cmd->getVertexCount() <= 0 || cmd->getIndexCount() <= 0 || !cmd->getVertices() ||
            !cmd->getIndices()) {
            break;
        }
        if (cmd->getVertexCount() > VBO_SIZE || cmd->getIndexCount() > INDEX_VBO_SIZE) {
            log("Renderer: triangles command of %zd vertices and %zd indices exceeds the "
                "staging arrays; skipped",
                static_cast<ssize_t>(cmd->getVertexCount()),
                static_cast<ssize_t>(cmd->getIndexCount()));
            break;
        }
        if (_lastBatchedMeshCommand) {
            _lastBatchedMeshCommand->postBatchDraw();
            _lastBatchedMeshCommand = nullptr;
        }
        if (_numberQuads > 0) {
            drawBatchedQuads();
            _lastMaterialID = 0;
        }
        // When either array would overflow, the staged triangles are drawn first and staging
        // restarts at 0.
        if (_filledVertex + cmd->getVertexCount() > VBO_SIZE ||
            _filledIndex + cmd->getIndexCount() > INDEX_VBO_SIZE) {
            drawBatchedTriangles();
        }
        _batchedTriangles.push_back(cmd);
        fillVerticesAndIndices(cmd);
        break;
    }
    // Custom, batch and primitive commands draw themselves, so everything staged before them is
    // drawn first.
    case RenderCommand::Type::CUSTOM_COMMAND:
        flush();
        static_cast<CustomCommand*>(command)->execute();
        break;
    case RenderCommand::Type::BATCH_COMMAND:
        flush();
        static_cast<BatchCommand*>(command)->execute();
        break;
    case RenderCommand::Type::PRIMITIVE_COMMAND:
        flush();
        static_cast<PrimitiveCommand*>(command)->execute();
        break;
    // The nested queue is walked in place, after staged work is flushed. Ids outside the created
    // queues are ignored.
    case RenderCommand::Type::GROUP_COMMAND: {
        flush();
        const int groupID = static_cast<GroupCommand*>(command)->getRenderQueueID();
        if (groupID >= 0 && groupID < static_cast<int>(_renderGroups.size())) {
            visitRenderQueue(*_renderGroups[static_cast<size_t>(groupID)]);
        }
        break;
    }
    case RenderCommand::Type::MESH_COMMAND: {
        auto* cmd = static_cast<MeshCommand*>(command);
        // Both staging batches are drawn before any mesh draws.
        drawBatchedQuads();
        _lastMaterialID = 0;
        drawBatchedTriangles();
        _lastMaterialID = 0;
        // The first mesh opens a batch, which stays open across meshes until another command kind
        // or a flush closes it with `postBatchDraw`.
        if (!_lastBatchedMeshCommand) {
            cmd->preBatchDraw();
            cmd->batchDraw();
            _lastBatchedMeshCommand = cmd;
        } else if (cmd->getMaterialID() != 0 && _lastBatchedMeshCommand->getMaterialID() == cmd->getMaterialID()) {
            // Without a material id (an untextured mesh) nothing says the buffers match.
            cmd->batchDraw();
        } else {
            // A different material, or a zero id on either side, closes the old batch and opens
            // one for this mesh.
            _lastBatchedMeshCommand->postBatchDraw();
            cmd->preBatchDraw();
            cmd->batchDraw();
            _lastBatchedMeshCommand = cmd;
        }
        break;
    }
    // Unknown types draw nothing.
    default:
        break;
    }
}

// Walks a list of commands in order, taking a short path for quads that join the running batch and
// sending everything else to `processRenderCommand`.
void Renderer::visitCommands(const std::vector<RenderCommand*>& commands) {
    // Commands live inside their nodes, scattered in memory: fetch them (and
    // a quad command's quads) a few steps ahead of use.
    constexpr size_t kAhead = 8;
    const size_t count = commands.size();
    for (size_t i = 0; i < count; ++i) {
        // Prefetches the command eight places ahead, in three 64-byte steps.
        if (i + kAhead < count) {
            const char* ahead = reinterpret_cast<const char*>(commands[i + kAhead]);
            __builtin_prefetch(ahead);
            __builtin_prefetch(ahead + 64);
            __builtin_prefetch(ahead + 128);
        }
        // The command four places ahead was already prefetched four iterations ago, so reading its
        // type and quads pointer here is cheap.
        if (i + kAhead / 2 < count) {
            const RenderCommand* next = commands[i + kAhead / 2];
            if (next->getType() == RenderCommand::Type::QUAD_COMMAND) {
                const char* quads =
                    reinterpret_cast<const char*>(static_cast<const QuadCommand*>(next)->getQuads());
                __builtin_prefetch(quads);
                __builtin_prefetch(quads + 64);
            }
        }
        RenderCommand* command = commands[i];
        // The common case, a quad command that joins the running batch, is
        // handled here without the general dispatch.
        if (command->getType() == RenderCommand::Type::QUAD_COMMAND && !_lastBatchedMeshCommand &&
            _filledIndex == 0) {
            auto* cmd = static_cast<QuadCommand*>(command);
            const ssize_t quadCount = cmd->getQuadCount();
            // Taken only when no mesh batch is open and no triangles are staged, so nothing needs
            // closing first. Empty commands and commands that would overflow the staging array
            // fall through to the general path.
            if (quadCount > 0 && cmd->getQuads() &&
                (_numberQuads + quadCount) * 4 <= VBO_SIZE) {
                fillQuads(cmd);
                continue;
            }
        }
        processRenderCommand(command);
    }
}

// The runs are visited in the same order that `RenderQueue` indexing uses.
void Renderer::visitRenderQueue(RenderQueue& queue) {
    visitCommands(queue.negativeCommands());
    visitCommands(queue.zeroCommands());
    visitCommands(queue.positiveCommands());
}

// Draws transparent commands one at a time in queue order (far to near), so no two commands are
// ever merged and their order holds across materials.
void Renderer::visitTransparentRenderQueue(TransparentRenderQueue& queue) {
    // Triangle staging starts empty for this pass.
    _batchedTriangles.clear();
    _filledVertex = 0;
    _filledIndex = 0;
    for (ssize_t i = 0; i < queue.size(); ++i) {
        RenderCommand* command = queue[i];
        switch (command->getType()) {
        case RenderCommand::Type::QUAD_COMMAND: {
            auto* cmd = static_cast<QuadCommand*>(command);
            if (cmd->getQuadCount() <= 0 || !cmd->getQuads() ||
                cmd->getQuadCount() > MAX_QUADS_PER_BATCH) {
                break;
            }
            // A zero last id forces `useMaterial`, and the quads are drawn at once as their own
            // batch.
            _lastMaterialID = 0;
            fillQuads(cmd);
            drawBatchedQuads();
            break;
        }
        case RenderCommand::Type::TRIANGLES_COMMAND: {
            auto* cmd = static_cast<TrianglesCommand*>(command);
            if (cmd->getVertexCount() <= 0 || cmd->getIndexCount() <= 0 ||
                cmd->getVertexCount() > VBO_SIZE || cmd->getIndexCount() > INDEX_VBO_SIZE) {
                break;
            }
            _lastMaterialID = 0;
            _batchedTriangles.push_back(cmd);
            fillVerticesAndIndices(cmd);
            drawBatchedTriangles();
            break;
        }
        case RenderCommand::Type::CUSTOM_COMMAND:
            static_cast<CustomCommand*>(command)->execute();
            break;
        case RenderCommand::Type::BATCH_COMMAND:
            static_cast<BatchCommand*>(command)->execute();
            break;
        case RenderCommand::Type::PRIMITIVE_COMMAND:
            static_cast<PrimitiveCommand*>(command)->execute();
            break;
        // Meshes here draw with `execute` instead of joining a mesh batch.
        case RenderCommand::Type::MESH_COMMAND:
            static_cast<MeshCommand*>(command)->execute();
            break;
        case RenderCommand::Type::GROUP_COMMAND: {
            const int groupID = static_cast<GroupCommand*>(command)->getRenderQueueID();
            if (groupID >= 0 && groupID < static_cast<int>(_renderGroups.size())) {
                visitRenderQueue(*_renderGroups[static_cast<size_t>(groupID)]);
            }
            // A nested queue may leave quads or triangles staged, or a mesh batch open, so
            // everything is flushed before the next transparent command.
            flush();
            break;
        }
        default:
            break;
        }
    }
}

// Appends a command's transformed quads after the ones already staged; callers ensure the array
// has room.
void Renderer::fillQuads(const QuadCommand* cmd) {
    // Written while the queue is walked: one pass over the commands.
    const size_t vertexCount = static_cast<size_t>(cmd->getQuadCount()) * 4;
    V3F_C4B_T2F* out = &_quadVerts[static_cast<size_t>(_numberQuads) * 4];
    // Quad fill time is recorded only when stage timing is on; triangle fill time is always
    // recorded.
    if (_stageTiming) {
        const int64_t start = nowNs();
        transformVertices(cmd->getQuads(), out, vertexCount, cmd->getModelView());
        _stageTimes.fillNs += nowNs() - start;
    } else {
        transformVertices(cmd->getQuads(), out, vertexCount, cmd->getModelView());
    }
    const int quadCount = static_cast<int>(cmd->getQuadCount());
    _numberQuads += quadCount;
    // A run of one non-zero material needs only its first command (the one
    // whose material is applied), so the run is kept as one entry.
    const uint32_t materialID = cmd->getMaterialID();
    // Only consecutive entries with the same non-zero id merge. Example: materials 5, 5, 0, 0 with
    // 2, 3, 1, 1 quads give the entries {5: 5 quads}, {0: 1}, {0: 1}.
    if (materialID != 0 && !_batchedQuadCommands.empty() &&
        _batchedQuadCommands.back().materialID == materialID) {
        _batchedQuadCommands.back().quadCount += quadCount;
    } else {
        _batchedQuadCommands.push_back({cmd, materialID, quadCount});
    }
}

// Appends a command's transformed vertices and its indices, shifted to where its vertices landed.
void Renderer::fillVerticesAndIndices(const TrianglesCommand* cmd) {
    const int64_t start = nowNs();
    const size_t vertexCount = static_cast<size_t>(cmd->getVertexCount());
    transformVertices(cmd->getVertices(), &_verts[static_cast<size_t>(_filledVertex)], vertexCount,
                      cmd->getModelView());
    const unsigned short* indices = cmd->getIndices();
    const size_t indexCount = static_cast<size_t>(cmd->getIndexCount());
    GLushort* out = &_indices[static_cast<size_t>(_filledIndex)];
    // Example: with 4 vertices already staged, indices 0,1,2 are stored as 4,5,6.
    const GLushort offset = static_cast<GLushort>(_filledVertex);
    for (size_t i = 0; i < indexCount; ++i) {
        out[i] = static_cast<GLushort>(indices[i] + offset);
    }
    _filledVertex += static_cast<int>(vertexCount);
    _filledIndex += static_cast<int>(indexCount);
    _stageTimes.fillNs += nowNs() - start;
}

// Uploads the staged quads and draws them with the shared index buffer. A new draw call starts
// wherever the material id is 0 or changes.
void Renderer::drawBatchedQuads() {
    if (_numberQuads <= 0 || _batchedQuadCommands.empty()) {
        return;
    }
    const size_t vertexCount = static_cast<size_t>(_numberQuads) * 4;
    const GLsizeiptr bytes = static_cast<GLsizeiptr>(vertexCount * sizeof(V3F_C4B_T2F));

    const int64_t submitStart = nowNs();
    StreamBuffer& stream = _quadStreams[_nextQuadStream];
    // Streams are used in turn, so consecutive batches write to different buffers.
    _nextQuadStream = (_nextQuadStream + 1) % STREAM_BUFFERS;
    constexpr GLsizeiptr kMostVertexBytes = static_cast<GLsizeiptr>(sizeof(V3F_C4B_T2F)) * VBO_SIZE;
    // Binding the vertex-array object restores attributes and the quad index buffer. Unbinding
    // `GL_ARRAY_BUFFER` afterwards does not disturb pointers already recorded.
    if (_useVAO) {
        GL::bindVAO(stream.vao);
        streamData(GL_ARRAY_BUFFER, stream.vertices, stream.vertexCapacity, kMostVertexBytes,
                   _quadVerts.get(), bytes);
        glBindBuffer(GL_ARRAY_BUFFER, 0);
    } else {
        // `streamData` left the vertex buffer bound, so the pointers set next refer to it.
        streamData(GL_ARRAY_BUFFER, stream.vertices, stream.vertexCapacity, kMostVertexBytes,
                   _quadVerts.get(), bytes);
        GL::enableVertexAttribs(GL::VERTEX_ATTRIB_FLAG_POS_COLOR_TEX);
        setBatchedVertexPointers();
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, _quadIndexBuffer);
    }

    ssize_t indexToDraw = 0;
    ssize_t startIndex = 0;
    for (const BatchedQuads& batched : _batchedQuadCommands) {
        const uint32_t materialID = batched.materialID;
        // Example: entries {7: 2 quads}, {0: 1}, {7: 3} from last id 0 make three draws: 12
        // indices from 0, 6 from 12, and 18 from 18.
        if (materialID == 0 || materialID != _lastMaterialID) {
            if (indexToDraw > 0) {
                glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(indexToDraw), GL_UNSIGNED_SHORT,
                               reinterpret_cast<GLvoid*>(startIndex * sizeof(GLushort)));
                _drawnBatches++;
                _drawnVertices += indexToDraw;
                startIndex += indexToDraw;
                indexToDraw = 0;
            }
            batched.command->useMaterial();
            _lastMaterialID = materialID;
        }
        // Each batch's vertices start at 0, so the static indices 6k to 6k+5 always match quad k.
        indexToDraw += static_cast<ssize_t>(batched.quadCount) * 6;
    }
    if (indexToDraw > 0) {
        glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(indexToDraw), GL_UNSIGNED_SHORT,
                       reinterpret_cast<GLvoid*>(startIndex * sizeof(GLushort)));
        _drawnBatches++;
        _drawnVertices += indexToDraw;
    }

    // Restores the unbound state for code that draws next.
    if (_useVAO) {
        GL::bindVAO(0);
    } else {
        glBindBuffer(GL_ARRAY_BUFFER, 0);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    }
    _batchedQuadCommands.clear();
    _numberQuads = 0;
    // Counted after the draws, so the periodic `glFlush` follows this batch.
    countSubmittedVertices(static_cast<ssize_t>(vertexCount));
    _stageTimes.submitNs += nowNs() - submitStart;
}

// Uploads staged triangle vertices and indices into the next triangle stream and draws runs of
// equal non-zero material, as the quad path does.
void Renderer::drawBatchedTriangles() {
    if (_filledVertex <= 0 || _filledIndex <= 0 || _batchedTriangles.empty()) {
        return;
    }
    const int64_t submitStart = nowNs();
    const GLsizeiptr vertexBytes =
        static_cast<GLsizeiptr>(sizeof(V3F_C4B_T2F)) * static_cast<GLsizeiptr>(_filledVertex);
    const GLsizeiptr indexBytes =
        static_cast<GLsizeiptr>(sizeof(GLushort)) * static_cast<GLsizeiptr>(_filledIndex);
    StreamBuffer& stream = _triangleStreams[_nextTriangleStream];
    _nextTriangleStream = (_nextTriangleStream + 1) % STREAM_BUFFERS;
    constexpr GLsizeiptr kMostVertexBytes = static_cast<GLsizeiptr>(sizeof(V3F_C4B_T2F)) * VBO_SIZE;
    constexpr GLsizeiptr kMostIndexBytes = static_cast<GLsizeiptr>(sizeof(GLushort)) * INDEX_VBO_SIZE;
    if (_useVAO) {
        GL::bindVAO(stream.vao);
        streamData(GL_ARRAY_BUFFER, stream.vertices, stream.vertexCapacity, kMostVertexBytes,
                   _verts.get(), vertexBytes);
        glBindBuffer(GL_ARRAY_BUFFER, 0);
    } else {
        streamData(GL_ARRAY_BUFFER, stream.vertices, stream.vertexCapacity, kMostVertexBytes,
                   _verts.get(), vertexBytes);
        GL::enableVertexAttribs(GL::VERTEX_ATTRIB_FLAG_POS_COLOR_TEX);
        setBatchedVertexPointers();
    }
    // With a vertex-array object bound this is the object's own index buffer.
    streamData(GL_ELEMENT_ARRAY_BUFFER, stream.indices, stream.indexCapacity, kMostIndexBytes,
               _indices.get(), indexBytes);

    ssize_t indexToDraw = 0;
    ssize_t startIndex = 0;
    // Each command's indices are contiguous in staging order, so a run is simply the sum of their
    // counts.
    for (const TrianglesCommand* cmd : _batchedTriangles) {
        const uint32_t materialID = cmd->getMaterialID();
        if (materialID == 0 || materialID != _lastMaterialID) {
            if (indexToDraw > 0) {
                glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(indexToDraw), GL_UNSIGNED_SHORT,
                               reinterpret_cast<GLvoid*>(startIndex * sizeof(GLushort)));
                _drawnBatches++;
                _drawnVertices += indexToDraw;
                startIndex += indexToDraw;
                indexToDraw = 0;
            }
            cmd->useMaterial();
            _lastMaterialID = materialID;
        }
        indexToDraw += cmd->getIndexCount();
    }
    if (indexToDraw > 0) {
        glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(indexToDraw), GL_UNSIGNED_SHORT,
                       reinterpret_cast<GLvoid*>(startIndex * sizeof(GLushort)));
        _drawnBatches++;
        _drawnVertices += indexToDraw;
    }

    if (_useVAO) {
        GL::bindVAO(0);
    } else {
        glBindBuffer(GL_ARRAY_BUFFER, 0);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    }
    _batchedTriangles.clear();
    // Counted before the fill counters are reset.
    countSubmittedVertices(_filledVertex);
    _filledVertex = 0;
    _filledIndex = 0;
    _stageTimes.submitNs += nowNs() - submitStart;
}

// Calls `glFlush` each time `VERTICES_PER_FLUSH` vertices have been submitted; `render` resets the
// counter each frame.
void Renderer::countSubmittedVertices(ssize_t vertices) {
    _verticesSinceFlush += vertices;
    if (_verticesSinceFlush >= VERTICES_PER_FLUSH) {
        glFlush();
        _verticesSinceFlush = 0;
    }
}

// Tests whether a rectangle of the given size, placed by the transform with its origin at a
// corner, overlaps the window.
bool Renderer::checkVisibility(const Mat4& transform, const Size& size) {
    RenderServices* director = RenderServices::get();
    // With culling off, everything counts as visible.
    if (!director->isCullingEnabled()) {
        return true;
    }
    const Size winSize = director->getWinSize();
    const float halfWinWidth = winSize.width / 2;
    const float halfWinHeight = winSize.height / 2;
    const float hx = size.width / 2;
    const float hy = size.height / 2;
    const float* m = transform.m;
    // The rectangle's centre in window coordinates, origin at the window centre.
    float x = hx * m[0] + hy * m[4] + m[12];
    float y = hx * m[1] + hy * m[5] + m[13];
    x -= halfWinWidth;
    y -= halfWinHeight;
    // Half extents of the transformed rectangle, taken over both corner diagonals so that rotated
    // rectangles are covered.
    const float wshw = std::max(std::fabs(hx * m[0] + hy * m[4]), std::fabs(hx * m[0] - hy * m[4]));
    const float wshh = std::max(std::fabs(hx * m[1] + hy * m[5]), std::fabs(hx * m[1] - hy * m[5]));
    // Example: a 960x640 window, a 100x50 rectangle and an identity transform give a centre at
    // (-430, -295) and half extents (50, 25). Then 380 < 480 and 270 < 320, so it is visible.
    // Moving it 1000 right gives 520 >= 480, so it is culled.
    return (std::fabs(x) - wshw < halfWinWidth) && (std::fabs(y) - wshh < halfWinHeight);
}

} // namespace kiln
