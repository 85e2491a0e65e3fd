/*
 * Keeps an array of quads in memory with a fixed index array, copies them into a GL vertex buffer
 * and element buffer, and draws any run of quads with glDrawElements. Initialisation sizes both
 * arrays to the capacity and fills the indices once. It then builds the buffers either inside a
 * vertex-array object or as plain buffers, and _usesVAO fixes that choice. Edits shift quads in
 * memory and set _dirty; a draw uploads the first _totalQuads quads only while _dirty is set, then
 * clears it. Because indices are 16-bit, a draw is split into blocks of 16384 quads, with the
 * attributes re-pointed at each block's first vertex.
 */
#include "renderer/TextureAtlas.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include "core/Configuration.h"
#include "core/CreateAutoreleased.h"
#include "core/Types.h"
#include "renderer/GLExtensions.h"
#include "renderer/GLProgram.h"
#include "renderer/GLStateCache.h"
#include "renderer/RenderServices.h"
#include "renderer/Renderer.h"
#include "renderer/Texture2D.h"
#include "renderer/TextureCache.h"

namespace kiln {

namespace {

// Four 24-byte vertices, so 96 bytes per quad, as the static_assert below checks.
constexpr size_t kQuadBytes = sizeof(V3F_C4B_T2F_Quad);
// Two triangles per quad, so six 2-byte indices take 12 bytes of the element buffer.
constexpr size_t kIndexBytesPerQuad = 6 * sizeof(GLushort);
constexpr GLsizei kVertexStride = sizeof(V3F_C4B_T2F);

// The stride and offsetof values in pointAttributesAtBuffer rely on this layout; a changed vertex
// fails here at compile time instead of reading the wrong bytes.
static_assert(sizeof(V3F_C4B_T2F) == 24, "the interleaved vertex is 24 bytes");
static_assert(sizeof(V3F_C4B_T2F_Quad) == 96, "a quad is 96 bytes");

// 16-bit indices reach 65,536 vertices: quads are indexed in blocks of this
// many, each block drawn with the attributes pointed at its first vertex.
constexpr ssize_t kQuadsPerBlock = 16384;

// Attribute 0 position, 1 colour, 2 texture coordinates, all from the bound
// array buffer, starting at quad `firstQuad`.
void pointAttributesAtBuffer(ssize_t firstQuad = 0) {
    // With a buffer bound, the pointer arguments are byte offsets into it: quad 16384 starts 16384
    // * 96 = 1,572,864 bytes in.
    const size_t base = static_cast<size_t>(firstQuad) * kQuadBytes;
    glVertexAttribPointer(GLProgram::VERTEX_ATTRIB_POSITION, 3, GL_FLOAT, GL_FALSE, kVertexStride,
                          reinterpret_cast<GLvoid*>(base + offsetof(V3F_C4B_T2F, position)));
    // Colour is four unsigned bytes normalised, so 255 reaches the shader as 1.0.
    glVertexAttribPointer(GLProgram::VERTEX_ATTRIB_COLOR, 4, GL_UNSIGNED_BYTE, GL_TRUE, kVertexStride,
                          reinterpret_cast<GLvoid*>(base + offsetof(V3F_C4B_T2F, color)));
    glVertexAttribPointer(GLProgram::VERTEX_ATTRIB_TEX_COORD, 2, GL_FLOAT, GL_FALSE, kVertexStride,
                          reinterpret_cast<GLvoid*>(base + offsetof(V3F_C4B_T2F, texCoord)));
}

// Draws quads [start, start + count) block by block; the array and element
// buffers are bound and the attributes point at block 0 on entry and exit.
void drawQuadBlocks(GLuint vertexBuffer, ssize_t start, ssize_t count) {
    // Example: start 16000, count 1000 gives end 17000. The first pass draws quads 16000 to 16383
    // in block 0 with no rebinding. The second pass points the attributes at quad 16384 and draws
    // the 616 quads up to 17000.
    const ssize_t end = start + count;
    ssize_t quad = start;
    bool moved = false;
    while (quad < end) {
        const ssize_t block = quad / kQuadsPerBlock;
        const ssize_t blockEnd = (block + 1) * kQuadsPerBlock < end ? (block + 1) * kQuadsPerBlock : end;
        // The pointers move only when a block past 0 is drawn; moved then records that they no
        // longer sit on block 0.
        if (block != 0 || moved) {
            glBindBuffer(GL_ARRAY_BUFFER, vertexBuffer);
            pointAttributesAtBuffer(block * kQuadsPerBlock);
            moved = block != 0;
        }
        // The element offset uses the absolute quad number, because the index array covers every
        // quad. Its values repeat each block, so they are relative to the block's first vertex set
        // just above.
        glDrawElements(GL_TRIANGLES, static_cast<GLsizei>((blockEnd - quad) * 6), GL_UNSIGNED_SHORT,
                       reinterpret_cast<const GLvoid*>(static_cast<size_t>(quad) * kIndexBytesPerQuad));
        quad = blockEnd;
    }
    // This puts the pointers back on block 0, so the VAO, or the plain path's state, matches what
    // the next draw expects on entry.
    if (moved) {
        glBindBuffer(GL_ARRAY_BUFFER, vertexBuffer);
        pointAttributesAtBuffer(0);
        glBindBuffer(GL_ARRAY_BUFFER, 0);
    }
}

// Negative counts count as zero: bytesOf(-3, 96) is 0 and bytesOf(2, 96) is 192.
GLsizeiptr bytesOf(ssize_t count, size_t unit) {
    return static_cast<GLsizeiptr>(static_cast<size_t>(count > 0 ? count : 0) * unit);
}

} // namespace

// new (std::nothrow) yields null instead of throwing; the lambda runs the file initialiser on the
// new atlas.
TextureAtlas* TextureAtlas::create(const std::string& file, ssize_t capacity) {
    return createAutoreleased(new (std::nothrow) TextureAtlas(), [&](TextureAtlas* atlas) {
        return atlas->initWithFile(file, capacity);
    });
}

TextureAtlas* TextureAtlas::createWithTexture(Texture2D* texture, ssize_t capacity) {
    return createAutoreleased(new (std::nothrow) TextureAtlas(), [&](TextureAtlas* atlas) {
        return atlas->initWithTexture(texture, capacity);
    });
}

TextureAtlas::TextureAtlas()
    : _indices(nullptr), _VAOname(0), _buffersVBO{0, 0}, _dirty(false), _totalQuads(0),
      _capacity(0), _texture(nullptr), _quads(nullptr), _usesVAO(false) {}

TextureAtlas::~TextureAtlas() {
    // A quad command queued this frame may still point at the quads.
    Renderer::freeAfterCurrentDraw(_quads);
    // The indices are freed at once because only GL uploads read them; the quads may still be read
    // by a queued command.
    std::free(_indices);
    // Both names stay 0 on an atlas that was never initialised, so no GL call is made then.
    if (_buffersVBO[0] || _buffersVBO[1]) {
        glDeleteBuffers(2, _buffersVBO);
    }
    if (_VAOname) {
        glext::deleteVertexArrays(1, &_VAOname);
        GL::bindVAO(0);
    }
    KILN_SAFE_RELEASE(_texture);
}

std::string TextureAtlas::getDescription() const {
    char buffer[64];
    std::snprintf(buffer, sizeof(buffer), "<TextureAtlas | totalQuads = %d>",
                  static_cast<int>(_totalQuads));
    return buffer;
}

void TextureAtlas::setTexture(Texture2D* texture) {
    // Retaining the new texture before releasing the old one means setting the same texture again
    // never drops its count to zero in between.
    KILN_SAFE_RETAIN(texture);
    KILN_SAFE_RELEASE(_texture);
    _texture = texture;
}

V3F_C4B_T2F_Quad* TextureAtlas::getQuads() {
    _dirty = true;
    return _quads;
}

// Only the pointer changes; _capacity, _totalQuads and _dirty keep their values.
void TextureAtlas::setQuads(V3F_C4B_T2F_Quad* quads) { _quads = quads; }

bool TextureAtlas::initWithFile(const std::string& file, ssize_t capacity) {
    // A missing service, a missing cache or a failed load each end in false, and the atlas state
    // is left as it was.
    RenderServices* director = RenderServices::get();
    TextureCache* cache = director ? director->getTextureCache() : nullptr;
    Texture2D* texture = cache ? cache->addImage(file) : nullptr;
    return texture && initWithTexture(texture, capacity);
}

bool TextureAtlas::initWithTexture(Texture2D* texture, ssize_t capacity) {
    // A negative capacity is refused before any field changes.
    if (capacity < 0) {
        return false;
    }
    _capacity = capacity;
    _totalQuads = 0;
    setTexture(texture);

    // When an atlas is initialised again, its earlier arrays are let go here.
    Renderer::freeAfterCurrentDraw(_quads);
    std::free(_indices);
    // With capacity 0, bytesOf gives 0 and malloc may return null, so the check below counts null
    // as a failure only for a positive capacity.
    _quads = static_cast<V3F_C4B_T2F_Quad*>(std::malloc(bytesOf(_capacity, kQuadBytes)));
    _indices = static_cast<GLushort*>(std::malloc(bytesOf(_capacity, kIndexBytesPerQuad)));
    if ((!_quads || !_indices) && _capacity > 0) {
        std::free(_quads);
        std::free(_indices);
        _quads = nullptr;
        _indices = nullptr;
        // On failure the texture just retained by setTexture is released and cleared, which leaves
        // the atlas empty.
        KILN_SAFE_RELEASE_NULL(_texture);
        return false;
    }
    if (_capacity > 0) {
        std::memset(static_cast<void*>(_quads), 0, bytesOf(_capacity, kQuadBytes));
        std::memset(_indices, 0, bytesOf(_capacity, kIndexBytesPerQuad));
    }
    // setupIndices runs after the zeroing and before the buffer setup, because both buffer paths
    // upload _indices.
    setupIndices();

    // The path is chosen once, so an atlas keeps working if the plain path
    // is forced later.
    _usesVAO = Configuration::getInstance()->supportsShareableVAO() && glext::supportsVAO();
    if (_usesVAO) {
        setupVBOandVAO();
    } else {
        setupVBO();
    }
    // Set so the first draw uploads the quads.
    _dirty = true;
    return true;
}

void TextureAtlas::setupIndices() {
    // A zero capacity may leave _indices null, so nothing is written.
    if (_capacity <= 0) {
        return;
    }
    for (ssize_t i = 0; i < _capacity; ++i) {
        // Quad 1 gets base 4 and indices 4,5,6,7,6,5; quad 16385 gets the same values, since i %
        // 16384 is 1 and its block's attributes start at vertex 65,536. Triangles (v0,v1,v2) and
        // (v3,v2,v1) share the v1 to v2 edge.
        const GLushort base = static_cast<GLushort>((i % kQuadsPerBlock) * 4);
        _indices[i * 6 + 0] = base;
        _indices[i * 6 + 1] = static_cast<GLushort>(base + 1);
        _indices[i * 6 + 2] = static_cast<GLushort>(base + 2);
        _indices[i * 6 + 3] = static_cast<GLushort>(base + 3);
        _indices[i * 6 + 4] = static_cast<GLushort>(base + 2);
        _indices[i * 6 + 5] = static_cast<GLushort>(base + 1);
    }
}

void TextureAtlas::setupVBOandVAO() {
    glext::genVertexArrays(1, &_VAOname);
    // While the VAO is bound, the enabled arrays, attribute pointers and element-buffer binding
    // below are recorded in it, so a draw only needs to bind the VAO.
    GL::bindVAO(_VAOname);

    glGenBuffers(2, _buffersVBO);

    glBindBuffer(GL_ARRAY_BUFFER, _buffersVBO[0]);
    // Storage is sized to the full capacity so later uploads can write into it in place;
    // GL_DYNAMIC_DRAW because it is rewritten whenever the atlas is dirty.
    glBufferData(GL_ARRAY_BUFFER, bytesOf(_capacity, kQuadBytes), _quads, GL_DYNAMIC_DRAW);

    glEnableVertexAttribArray(GLProgram::VERTEX_ATTRIB_POSITION);
    glEnableVertexAttribArray(GLProgram::VERTEX_ATTRIB_COLOR);
    glEnableVertexAttribArray(GLProgram::VERTEX_ATTRIB_TEX_COORD);
    pointAttributesAtBuffer();

    // The element-buffer binding is VAO state, so it is bound while the VAO is still bound.
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, _buffersVBO[1]);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, bytesOf(_capacity, kIndexBytesPerQuad), _indices,
                 GL_STATIC_DRAW);

    // The VAO is unbound before the element buffer is reset to 0; in the other order, the reset
    // would clear the VAO's recorded element buffer.
    GL::bindVAO(0);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
}

void TextureAtlas::setupVBO() {
    // The plain path only needs the two buffer names and their storage, which mapBuffers provides.
    glGenBuffers(2, _buffersVBO);
    mapBuffers();
}

void TextureAtlas::mapBuffers() {
    // With no VAO bound, the element-buffer binding and reset below change no VAO. The atlas's own
    // VAO keeps naming the same buffers, whose storage is specified again here at the current
    // capacity.
    GL::bindVAO(0);

    glBindBuffer(GL_ARRAY_BUFFER, _buffersVBO[0]);
    glBufferData(GL_ARRAY_BUFFER, bytesOf(_capacity, kQuadBytes), _quads, GL_DYNAMIC_DRAW);
    glBindBuffer(GL_ARRAY_BUFFER, 0);

    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, _buffersVBO[1]);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, bytesOf(_capacity, kIndexBytesPerQuad), _indices,
                 GL_STATIC_DRAW);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
}

// --- editing ---

void TextureAtlas::updateQuad(const V3F_C4B_T2F_Quad* quad, ssize_t index) {
    // The count grows to cover the written slot: writing index 5 when the total is 2 makes it 6,
    // and slots 2 to 4 draw whatever they hold, zero after initialisation.
    if (index + 1 > _totalQuads) {
        _totalQuads = index + 1;
    }
    _quads[index] = *quad;
    _dirty = true;
}

void TextureAtlas::insertQuad(const V3F_C4B_T2F_Quad* quad, ssize_t index) {
    const ssize_t oldTotal = _totalQuads;
    ++_totalQuads;
    // Inserting at oldTotal appends with no move; with total 3, inserting at 1 moves quads 1 and 2
    // up to slots 2 and 3.
    if (index < oldTotal) {
        std::memmove(static_cast<void*>(&_quads[index + 1]), &_quads[index],
                     static_cast<size_t>(oldTotal - index) * kQuadBytes);
    }
    _quads[index] = *quad;
    _dirty = true;
}

void TextureAtlas::insertQuads(const V3F_C4B_T2F_Quad* quads, ssize_t index, ssize_t amount) {
    if (amount <= 0) {
        return;
    }
    const ssize_t oldTotal = _totalQuads;
    _totalQuads += amount;
    // memmove because source and destination overlap: with total 4, index 1 and amount 2, quads 1
    // to 3 move to slots 3 to 5 before the new quads go into 1 and 2.
    if (index < oldTotal) {
        std::memmove(static_cast<void*>(&_quads[index + amount]), &_quads[index],
                     static_cast<size_t>(oldTotal - index) * kQuadBytes);
    }
    std::memcpy(static_cast<void*>(&_quads[index]), quads, static_cast<size_t>(amount) * kQuadBytes);
    _dirty = true;
}

void TextureAtlas::insertQuadFromIndex(ssize_t oldIndex, ssize_t newIndex) {
    if (oldIndex == newIndex) {
        return;
    }
    // A single-quad move, so moving quad 2 to slot 5 shifts 3 to 5 down by one.
    moveQuadsFromIndex(oldIndex, 1, newIndex);
}

void TextureAtlas::removeQuadAtIndex(ssize_t index) {
    // With total 5, removing index 1 moves quads 2 to 4 down to 1 to 3; removing the last quad
    // moves nothing.
    const ssize_t remaining = _totalQuads - index - 1;
    if (remaining > 0) {
        std::memmove(static_cast<void*>(&_quads[index]), &_quads[index + 1],
                     static_cast<size_t>(remaining) * kQuadBytes);
    }
    --_totalQuads;
    _dirty = true;
}

void TextureAtlas::removeQuadsAtIndex(ssize_t index, ssize_t amount) {
    // With total 10, index 2 and amount 3, quads 5 to 9 move down to slots 2 to 6, and the total
    // becomes 7.
    const ssize_t remaining = _totalQuads - (index + amount);
    _totalQuads -= amount;
    if (remaining > 0) {
        std::memmove(static_cast<void*>(&_quads[index]), &_quads[index + amount],
                     static_cast<size_t>(remaining) * kQuadBytes);
    }
    _dirty = true;
}

// Only the count is reset; the quad data and _dirty are left as they are.
void TextureAtlas::removeAllQuads() { _totalQuads = 0; }

// The callers write the new quads themselves, for example through getQuads, which also sets
// _dirty.
void TextureAtlas::increaseTotalQuadsWith(ssize_t amount) { _totalQuads += amount; }

void TextureAtlas::moveQuadsFromIndex(ssize_t oldIndex, ssize_t amount, ssize_t newIndex) {
    if (oldIndex == newIndex || amount <= 0) {
        return;
    }
    // The run is copied out first because the memmove below writes over its slots.
    std::vector<V3F_C4B_T2F_Quad> run(_quads + oldIndex, _quads + oldIndex + amount);
    // Forward example: old 2, amount 2, new 5 moves quads 4 to 6 down to 2 to 4, then puts the run
    // at 5 and 6. Backward: old 5, amount 2, new 1 moves 1 to 4 up to 3 to 6, then puts the run at
    // 1 and 2.
    if (newIndex > oldIndex) {
        std::memmove(static_cast<void*>(&_quads[oldIndex]), &_quads[oldIndex + amount],
                     static_cast<size_t>(newIndex - oldIndex) * kQuadBytes);
    } else {
        std::memmove(static_cast<void*>(&_quads[newIndex + amount]), &_quads[newIndex],
                     static_cast<size_t>(oldIndex - newIndex) * kQuadBytes);
    }
    std::memcpy(static_cast<void*>(&_quads[newIndex]), run.data(),
                static_cast<size_t>(amount) * kQuadBytes);
    _dirty = true;
}

void TextureAtlas::moveQuadsFromIndex(ssize_t index, ssize_t newIndex) {
    // The whole tail from index to _totalQuads shifts to start at newIndex; _totalQuads itself is
    // not changed here.
    const ssize_t count = _totalQuads - index;
    if (count <= 0 || index == newIndex) {
        return;
    }
    std::memmove(static_cast<void*>(&_quads[newIndex]), &_quads[index],
                 static_cast<size_t>(count) * kQuadBytes);
}

void TextureAtlas::fillWithEmptyQuadsFromIndex(ssize_t index, ssize_t amount) {
    if (amount <= 0) {
        return;
    }
    // A zeroed quad has all four positions equal, so its triangles have no area and draw no
    // pixels.
    std::memset(static_cast<void*>(&_quads[index]), 0, static_cast<size_t>(amount) * kQuadBytes);
}

// --- capacity ---

bool TextureAtlas::resizeCapacity(ssize_t newCapacity) {
    // Same capacity: the arrays and GL buffers are kept as they are.
    if (newCapacity == _capacity) {
        return true;
    }
    if (newCapacity < 0) {
        return false;
    }
    const ssize_t oldCapacity = _capacity;
    // The count is clamped: 50 quads resized to a capacity of 20 keeps 20.
    _totalQuads = _totalQuads < newCapacity ? _totalQuads : newCapacity;
    _capacity = newCapacity;

    // Fresh storage rather than realloc: a quad command queued this frame
    // may still point at the old quads (a draw handler earlier in the frame
    // can resize the atlas), so they are let go only once the frame is drawn.
    // The indices reach GL here and are read by no command. One spare byte
    // keeps a zero capacity from looking like a failure.
    auto* quads =
        static_cast<V3F_C4B_T2F_Quad*>(std::malloc(static_cast<size_t>(bytesOf(newCapacity, kQuadBytes)) + 1));
    auto* indices =
        static_cast<GLushort*>(std::malloc(static_cast<size_t>(bytesOf(newCapacity, kIndexBytesPerQuad)) + 1));
    // Copies the smaller of the old and new capacities; nothing is copied when there was no array
    // before.
    if (quads && _quads) {
        const ssize_t kept = oldCapacity < newCapacity ? oldCapacity : newCapacity;
        std::memcpy(static_cast<void*>(quads), _quads, static_cast<size_t>(bytesOf(kept, kQuadBytes)));
    }
    Renderer::freeAfterCurrentDraw(_quads);
    std::free(_indices);
    _quads = quads;
    _indices = indices;
    // On failure the old quads are already handed to freeAfterCurrentDraw, so the atlas is left
    // empty with capacity 0.
    if (!quads || !indices) {
        std::free(_quads);
        std::free(_indices);
        _quads = nullptr;
        _indices = nullptr;
        _capacity = 0;
        _totalQuads = 0;
        return false;
    }
    // Slots added by growing are zeroed, so they draw nothing until written.
    if (newCapacity > oldCapacity) {
        std::memset(static_cast<void*>(&_quads[oldCapacity]), 0,
                    static_cast<size_t>(newCapacity - oldCapacity) * kQuadBytes);
    }

    // Indices are rebuilt for the new capacity, and both buffers are re-specified at the new sizes
    // under their existing names.
    setupIndices();
    mapBuffers();
    _dirty = true;
    return true;
}

// --- drawing ---

void TextureAtlas::drawQuads() { drawNumberOfQuads(_totalQuads, 0); }

void TextureAtlas::drawNumberOfQuads(ssize_t numberOfQuads) { drawNumberOfQuads(numberOfQuads, 0); }

void TextureAtlas::drawNumberOfQuads(ssize_t numberOfQuads, ssize_t start) {
    if (numberOfQuads <= 0) {
        return;
    }
    // With no texture, name 0 is bound.
    GL::bindTexture2D(_texture ? _texture->getName() : 0);

    if (_usesVAO) {
        if (_dirty) {
            glBindBuffer(GL_ARRAY_BUFFER, _buffersVBO[0]);
            // Written in place: the storage was sized with the capacity, and
            // specifying it anew on every change would have the driver hand
            // out fresh memory each time.
            void* mapped = glext::supportsMapBuffer()
                               ? glext::mapBuffer(GL_ARRAY_BUFFER, GL_WRITE_ONLY_OES)
                               : nullptr;
            if (mapped) {
                // Only the used quads are copied, which can be fewer than the buffer holds.
                std::memcpy(mapped, _quads, static_cast<size_t>(bytesOf(_totalQuads, kQuadBytes)));
                glext::unmapBuffer(GL_ARRAY_BUFFER);
            } else {
                // Without mapping support, the same bytes go through glBufferSubData into the
                // existing storage.
                glBufferSubData(GL_ARRAY_BUFFER, 0, bytesOf(_totalQuads, kQuadBytes), _quads);
            }
            glBindBuffer(GL_ARRAY_BUFFER, 0);
            _dirty = false;
        }
        GL::bindVAO(_VAOname);
        drawQuadBlocks(_buffersVBO[0], start, numberOfQuads);
        // Leave no object bound that later attribute calls could change.
        GL::bindVAO(0);
    } else {
        glBindBuffer(GL_ARRAY_BUFFER, _buffersVBO[0]);
        if (_dirty) {
            glBufferSubData(GL_ARRAY_BUFFER, 0, bytesOf(_totalQuads, kQuadBytes), _quads);
            _dirty = false;
        }
        GL::enableVertexAttribs(GL::VERTEX_ATTRIB_FLAG_POS_COLOR_TEX);
        // enableVertexAttribs unbinds any vertex-array object; the buffer
        // binding is global and survives it.
        glBindBuffer(GL_ARRAY_BUFFER, _buffersVBO[0]);
        // The attributes are put on block 0 because drawQuadBlocks expects that on entry.
        pointAttributesAtBuffer();
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, _buffersVBO[1]);
        drawQuadBlocks(_buffersVBO[0], start, numberOfQuads);
        glBindBuffer(GL_ARRAY_BUFFER, 0);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    }

    if (RenderServices* director = RenderServices::get()) {
        if (Renderer* renderer = director->getRenderer()) {
            renderer->addDrawnBatches(1);
            // Counts six indices per quad, so 100 quads add 600 vertices and one batch.
            renderer->addDrawnVertices(numberOfQuads * 6);
        }
    }
}

} // namespace kiln
