#pragma once

#include <GLES2/gl2.h>

#include <string>
#include <sys/types.h>

#include "core/Ref.h"

namespace kiln {

class Texture2D;
struct V3F_C4B_T2F_Quad;

// Textured quads sharing one texture, kept in a vertex buffer with a static
// index buffer so that any run of them draws in one call. Callers manage
// the capacity: indices and runs are not checked.
class TextureAtlas : public Ref {
public:
    static TextureAtlas* create(const std::string& file, ssize_t capacity);
    static TextureAtlas* createWithTexture(Texture2D* texture, ssize_t capacity);

    TextureAtlas();
    ~TextureAtlas() override;

    virtual std::string getDescription() const;

    bool initWithFile(const std::string& file, ssize_t capacity);
    bool initWithTexture(Texture2D* texture, ssize_t capacity);

    void updateQuad(const V3F_C4B_T2F_Quad* quad, ssize_t index);
    void insertQuad(const V3F_C4B_T2F_Quad* quad, ssize_t index);
    // Inserts amount quads from quads at index.
    void insertQuads(const V3F_C4B_T2F_Quad* quads, ssize_t index, ssize_t amount);
    void insertQuadFromIndex(ssize_t fromIndex, ssize_t newIndex);
    void removeQuadAtIndex(ssize_t index);
    void removeQuadsAtIndex(ssize_t index, ssize_t amount);
    void removeAllQuads();
    bool resizeCapacity(ssize_t capacity);
    void increaseTotalQuadsWith(ssize_t amount);
    void moveQuadsFromIndex(ssize_t oldIndex, ssize_t amount, ssize_t newIndex);
    void moveQuadsFromIndex(ssize_t index, ssize_t newIndex);
    void fillWithEmptyQuadsFromIndex(ssize_t index, ssize_t amount);

    void drawNumberOfQuads(ssize_t numberOfQuads);
    void drawNumberOfQuads(ssize_t numberOfQuads, ssize_t start);
    void drawQuads();

    bool isDirty() const { return _dirty; }
    void setDirty(bool dirty) { _dirty = dirty; }

    ssize_t getTotalQuads() const { return _totalQuads; }
    ssize_t getCapacity() const { return _capacity; }
    Texture2D* getTexture() const { return _texture; }
    void setTexture(Texture2D* texture);
    // Marks the atlas dirty: the caller may change quads through the pointer.
    // A resize moves the quads to fresh storage; the old quads stay readable
    // until the frame being queued or drawn has been drawn (quad commands
    // point at them).
    V3F_C4B_T2F_Quad* getQuads();
    void setQuads(V3F_C4B_T2F_Quad* quads);
    const GLushort* getIndices() const { return _indices; }

    // True when this atlas draws through a vertex-array object (decided at
    // initialisation from the driver's extensions).
    bool usesVAO() const { return _usesVAO; }
    GLuint getVAO() const { return _VAOname; }
    GLuint getVertexBuffer() const { return _buffersVBO[0]; }
    GLuint getIndexBuffer() const { return _buffersVBO[1]; }

    void setupIndices();
    void setupVBOandVAO();
    void setupVBO();
    void mapBuffers();

protected:
    GLushort* _indices;
    GLuint _VAOname;
    GLuint _buffersVBO[2];
    bool _dirty;
    ssize_t _totalQuads;
    ssize_t _capacity;
    Texture2D* _texture;
    V3F_C4B_T2F_Quad* _quads;
    bool _usesVAO;
};

} // namespace kiln
