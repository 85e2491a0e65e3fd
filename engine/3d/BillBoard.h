#pragma once

#include <string>

#include "scene/Sprite.h"

namespace kiln {

// A sprite that turns its face towards the camera drawing it, and is always
// drawn as a transparent quad ordered by its distance from that camera.
class BillBoard : public Sprite {
public:
    enum class Mode {
        FACE_CAMERA_POSITION = 0,  // normal from the camera's position to the billboard
        FACE_VIEW_PLANE = 1,       // parallel to the camera's view plane
    };

    static BillBoard* create(Mode mode = Mode::FACE_CAMERA_POSITION);
    static BillBoard* create(const std::string& filename, Mode mode = Mode::FACE_CAMERA_POSITION);
    static BillBoard* create(const std::string& filename, const Rect& rect,
                             Mode mode = Mode::FACE_CAMERA_POSITION);
    static BillBoard* createWithTexture(Texture2D* texture, Mode mode = Mode::FACE_CAMERA_POSITION);

    void setMode(Mode mode);
    Mode getMode() const { return _mode; }

    // Outside a camera's pass there is nothing to face: nothing is drawn.
    void draw(Renderer* renderer, const Mat4& transform, uint32_t flags) override;

    const Mat4& getBillboardTransform() const { return _billboardTransform; }
    float getViewDepth() const { return _zDepthInView; }

protected:
    BillBoard();
    ~BillBoard() override = default;

    Mat4 _camWorldMat;
    Mat4 _mvTransform;
    Mat4 _billboardTransform;
    float _zDepthInView = 0.0f;
    Mode _mode = Mode::FACE_CAMERA_POSITION;
    bool _modeDirty = false;
};

} // namespace kiln
