#pragma once

namespace kiln {

// One unit of drawing work a node hands to the Renderer for the current frame.
// Commands are owned by the nodes that queue them and must stay alive and
// unchanged until Renderer::render has run.
class RenderCommand {
public:
    // The numbers are what the renderer dispatches on; 0 and anything
    // unknown are skipped.
    enum class Type : int {
        UNKNOWN_COMMAND = 0,
        QUAD_COMMAND = 1,
        CUSTOM_COMMAND = 2,
        BATCH_COMMAND = 3,
        GROUP_COMMAND = 4,
        MESH_COMMAND = 5,
        PRIMITIVE_COMMAND = 6,
        TRIANGLES_COMMAND = 7,
    };

    RenderCommand();
    virtual ~RenderCommand();

    Type getType() const { return _type; }
    float getGlobalOrder() const { return _globalOrder; }
    bool isTransparent() const { return _isTransparent; }
    void setTransparent(bool transparent) { _isTransparent = transparent; }

protected:
    Type _type;
    float _globalOrder;
    bool _isTransparent;
};

} // namespace kiln
