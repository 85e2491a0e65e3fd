/*
 * Draws a sprite whose quad is turned, on each camera pass, to face the visiting camera, either
 * toward the camera's position or parallel to its view plane. The factories run a Sprite
 * initialiser and then store the mode, while setMode also marks the orientation stale. draw
 * rebuilds _billboardTransform and the view depth only when the camera's world matrix, the parent
 * transform or the mode has changed, and it caches the first two for the next comparison. It then
 * queues one transparent quad command built from the cached values.
 */
#include "3d/BillBoard.h"

#include <cmath>
#include <cstring>
#include <new>

#include "core/CreateAutoreleased.h"
#include "core/math/Quaternion.h"
#include "renderer/Renderer.h"
#include "renderer/Texture2D.h"
#include "scene/Camera.h"

namespace kiln {

namespace {

// The comparison is bitwise, so a change in any bit of the 16 floats forces a rebuild, with no
// tolerance.
bool sameBytes(const Mat4& a, const Mat4& b) { return std::memcmp(a.m, b.m, sizeof(a.m)) == 0; }

Vec3 normalizedCopy(Vec3 v) {
    v.normalize();
    return v;
}

} // namespace

// A centred anchor makes the quad turn about its middle rather than a corner.
BillBoard::BillBoard() { setAnchorPoint(Vec2(0.5f, 0.5f)); }

BillBoard* BillBoard::create(Mode mode) {
    // The lambda reports an init failure back to createAutoreleased and sets the mode only after
    // the sprite has initialised.
    return createAutoreleased(new (std::nothrow) BillBoard(), [&](BillBoard* billboard) {
        if (!billboard->init()) {
            return false;
        }
        billboard->_mode = mode;
        return true;
    });
}

BillBoard* BillBoard::create(const std::string& filename, Mode mode) {
    return createAutoreleased(new (std::nothrow) BillBoard(), [&](BillBoard* billboard) {
        if (!billboard->initWithFile(filename)) {
            return false;
        }
        billboard->_mode = mode;
        return true;
    });
}

BillBoard* BillBoard::create(const std::string& filename, const Rect& rect, Mode mode) {
    return createAutoreleased(new (std::nothrow) BillBoard(), [&](BillBoard* billboard) {
        if (!billboard->initWithFile(filename, rect)) {
            return false;
        }
        billboard->_mode = mode;
        return true;
    });
}

BillBoard* BillBoard::createWithTexture(Texture2D* texture, Mode mode) {
    return createAutoreleased(new (std::nothrow) BillBoard(), [&](BillBoard* billboard) {
        if (!billboard->initWithTexture(texture)) {
            return false;
        }
        billboard->_mode = mode;
        return true;
    });
}

void BillBoard::setMode(Mode mode) {
    _mode = mode;
    // Without the flag, a mode change with a still camera and transform would keep the old
    // orientation until one of them moved.
    _modeDirty = true;
}

void BillBoard::draw(Renderer* renderer, const Mat4& transform, uint32_t /*flags*/) {
    const Camera* camera = Camera::getVisitingCamera();
    if (!camera) {
        return;
    }
    const Mat4 cameraWorld = camera->getNodeToWorldTransform();
    // The orientation is rebuilt only when the camera moved, the parent transform changed or the
    // mode was set; otherwise the transform and depth from the last rebuild are drawn again.
    if (!sameBytes(cameraWorld, _camWorldMat) || !sameBytes(transform, _mvTransform) || _modeDirty) {
        const Vec2& anchor = getAnchorPointInPoints();
        Mat4 world = transform;
        // Facing is measured from the anchor's world position; a 64x64 sprite with the default
        // anchor pivots at (32, 32) in its own space.
        world.translate(anchor.x, anchor.y, 0.0f);

        Vec3 facing;
        if (_mode == Mode::FACE_CAMERA_POSITION) {
            facing.set(world.m[12] - cameraWorld.m[12], world.m[13] - cameraWorld.m[13],
                       world.m[14] - cameraWorld.m[14]);
        } else if (_mode == Mode::FACE_VIEW_PLANE) {
            cameraWorld.transformVector(Vec3(0.0f, 0.0f, -1.0f), &facing);
        }
        _modeDirty = false;
        // A billboard at the camera's own position gives a zero vector that cannot be normalised,
        // so the camera's Z axis is used instead.
        if (facing.length() < 2e-37f) {
            facing.set(cameraWorld.m[8], cameraWorld.m[9], cameraWorld.m[10]);
        }
        facing.normalize();

        // Keep the billboard's own roll about its Z axis.
        Quaternion q;
        getNodeToWorldTransform().getRotation(&q);
        // This is the Z rotation angle (roll) of the node's world rotation, taken from its
        // quaternion; only this angle survives, and the rest of the node's rotation is replaced by
        // the facing.
        const float angle = std::atan2(2.0f * (q.w * q.z + q.x * q.y),
                                       1.0f - 2.0f * (q.y * q.y + q.z * q.z));
        Mat4 roll;
        roll.rotateZ(angle);
        // The second column of the roll matrix, (-sin a, cos a, 0), is the rolled up direction in
        // camera space; the next step turns it into world space.
        const Vec3 up(roll.m[4], roll.m[5], roll.m[6]);

        Vec3 y;
        cameraWorld.transformVector(up, &y);
        Vec3 x;
        // Two cross products build an orthonormal basis: x is perpendicular to both facing and up,
        // and y is rebuilt from x so it is exactly perpendicular to facing even when the camera's
        // up was not.
        Vec3::cross(facing, y, &x);
        x = normalizedCopy(x);
        Vec3::cross(x, facing, &y);
        y = normalizedCopy(y);

        // The column lengths of the world matrix keep the node's scale on each axis.
        const float sx = Vec3(world.m[0], world.m[1], world.m[2]).length();
        const float sy = Vec3(world.m[4], world.m[5], world.m[6]).length();
        const float sz = Vec3(world.m[8], world.m[9], world.m[10]).length();

        Mat4 billboard;
        billboard.m[0] = x.x * sx;
        billboard.m[1] = x.y * sx;
        billboard.m[2] = x.z * sx;
        billboard.m[3] = 0.0f;
        billboard.m[4] = y.x * sy;
        billboard.m[5] = y.y * sy;
        billboard.m[6] = y.z * sy;
        billboard.m[7] = 0.0f;
        // Local Z points along -facing, back toward the camera.
        billboard.m[8] = -facing.x * sz;
        billboard.m[9] = -facing.y * sz;
        billboard.m[10] = -facing.z * sz;
        billboard.m[11] = 0.0f;
        billboard.m[12] = world.m[12];
        billboard.m[13] = world.m[13];
        billboard.m[14] = world.m[14];
        billboard.m[15] = 1.0f;
        // Undoes the anchor shift so the quad's origin sits where it would without turning, which
        // makes the rotation happen about the anchor.
        billboard.translate(-anchor.x, -anchor.y, 0.0f);
        _billboardTransform = billboard;

        const Mat4 view = cameraWorld.getInversed();
        const float* v = view.m;
        const float* b = _billboardTransform.m;
        // The third row of the view matrix dotted with the position gives the view-space z; it is
        // negated so points in front of the camera, which looks down -Z, get a positive depth: 10
        // units ahead gives 10.
        _zDepthInView = -(v[2] * b[12] + v[6] * b[13] + v[10] * b[14] + v[14]);
        _mvTransform = transform;
        _camWorldMat = cameraWorld;
    }
    // A sprite without a texture is queued with texture name 0.
    _quadCommand.init(_zDepthInView, _texture ? _texture->getName() : 0, getGLProgramState(),
                      _blendFunc, &_quad, 1, _billboardTransform);
    _quadCommand.setTransparent(true);
    renderer->addCommand(&_quadCommand);
}

} // namespace kiln
