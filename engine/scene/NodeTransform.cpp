// Node's geometric and visual half: setters, matrices, conversions, the
// visit, and colour and opacity cascading.
#include <cmath>

#include "core/Touch.h"
#include "scene/Camera.h"
#include "scene/Node.h"
#include "scene/Scene.h"
#include "scene/SceneServices.h"

namespace kiln {

namespace {
// Degrees to radians, in single precision.
constexpr float kDegreesToRadians = 0.017453292f;

// m = m x translation(tx, ty, tz); only the last column changes.
void postTranslate(Mat4& m, float tx, float ty, float tz) {
    for (int r = 0; r < 4; ++r) {
        // Column-major: element (r, c) is m[4c + r], so row r of the last column gains row r of
        // the first three columns weighted by the offset.
        m.m[12 + r] = m.m[r] * tx + m.m[4 + r] * ty + m.m[8 + r] * tz + m.m[12 + r];
    }
}
}  // namespace

// ---------------------------------------------------------------------------
// Scale

void Node::setScaleX(float scaleX) {
    if (_scaleX == scaleX) {
        return;
    }
    _scaleX = scaleX;
    markTransformDirty();
    updatePhysicsAfterScale();
}

void Node::setScaleY(float scaleY) {
    if (_scaleY == scaleY) {
        return;
    }
    _scaleY = scaleY;
    markTransformDirty();
    updatePhysicsAfterScale();
}

void Node::setScaleZ(float scaleZ) {
    if (_scaleZ == scaleZ) {
        return;
    }
    _scaleZ = scaleZ;
    // Z scale only marks the transform dirty; physics bodies are not updated for it.
    markTransformDirty();
}

void Node::setScale(float scale) {
    if (_scaleX == scale && _scaleY == scale && _scaleZ == scale) {
        return;
    }
    _scaleX = _scaleY = _scaleZ = scale;
    markTransformDirty();
    updatePhysicsAfterScale();
}

void Node::setScale(float scaleX, float scaleY) {
    if (_scaleX == scaleX && _scaleY == scaleY) {
        return;
    }
    _scaleX = scaleX;
    _scaleY = scaleY;
    markTransformDirty();
    updatePhysicsAfterScale();
}

void Node::updatePhysicsAfterScale() {
    // Only while some scene simulates physics.
    if (Scene::g_physicsSceneCount <= 0) {
        return;
    }
    Scene* scene = getScene();
    // A node outside any scene still updates, with null and so its own values; only a scene
    // without a physics world is skipped.
    if (!scene || scene->getPhysicsWorld()) {
        updatePhysicsBodyScale(scene);
        updatePhysicsBodyPosition(scene);
        updatePhysicsBodyRotation(scene);
    }
}

// ---------------------------------------------------------------------------
// Position

void Node::setPosition(const Vec2& position) { setPosition(position.x, position.y); }

void Node::setPosition(float x, float y) {
    if (_position.x == x && _position.y == y) {
        return;
    }
    _position.x = x;
    _position.y = y;
    markTransformDirty();
    // An explicit position ends normalized positioning, so processParentFlags no longer overwrites
    // it.
    _usingNormalizedPosition = false;
    // Physics is told only when physicsFollowsPosition allows, which also covers bodyless nodes
    // whose descendants may hold bodies.
    if (physicsFollowsPosition()) {
        updatePhysicsBodyPosition(getScene());
    }
}

void Node::getPosition(float* x, float* y) const {
    *x = _position.x;
    *y = _position.y;
}

void Node::setPositionX(float x) { setPosition(x, _position.y); }

void Node::setPositionY(float y) { setPosition(_position.x, y); }

void Node::setNormalizedPosition(const Vec2& position) {
    if (position.equals(getNormalizedPosition())) {
        return;
    }
    extra().normalizedPosition = position;
    _usingNormalizedPosition = true;
    // The dirty flag makes the next visit turn the normalized value into _position even if the
    // parent's size has not changed.
    _normalizedPositionDirty = true;
    markTransformDirty();
}

void Node::setPositionZ(float positionZ) {
    if (getPositionZ() == positionZ) {
        return;
    }
    markTransformDirty();
    extra().positionZ = positionZ;
    // Z position doubles as the global z order.
    setGlobalZOrder(positionZ);
}

void Node::setPosition3D(const Vec3& position) {
    // Z goes first; setPosition then does its own early return and physics update for x and y.
    setPositionZ(position.z);
    setPosition(position.x, position.y);
}

Vec3 Node::getPosition3D() const { return Vec3(_position.x, _position.y, Node::getPositionZ()); }

// ---------------------------------------------------------------------------
// Skew, anchor, size, visibility

void Node::setSkewX(float skewX) {
    if (Node::getSkewX() == skewX) {
        return;
    }
    extra().skewX = skewX;
    markTransformDirty();
}

void Node::setSkewY(float skewY) {
    if (Node::getSkewY() == skewY) {
        return;
    }
    extra().skewY = skewY;
    markTransformDirty();
}

void Node::setAnchorPoint(const Vec2& point) {
    // A physics body keeps its node centred.
    if (getPhysicsBody() && !point.equals(Vec2(0.5f, 0.5f))) {
        // With a body, any anchor but the centre is refused without notice; setPhysicsBody sets
        // the centre itself.
        return;
    }
    if (point.equals(_anchorPoint)) {
        return;
    }
    _anchorPoint = point;
    // Anchor in points is content size times the fraction: size 100x50 at (0.5, 0.5) gives (50,
    // 25).
    _anchorPointInPoints = Vec2(_contentSize.width * _anchorPoint.x, _contentSize.height * _anchorPoint.y);
    markTransformDirty();
}

void Node::setContentSize(const Size& size) {
    if (size.equals(_contentSize)) {
        return;
    }
    _contentSize = size;
    // Size changes keep the anchor fraction and recompute its points; _contentSizeDirty makes the
    // next visit pass FLAGS_CONTENT_SIZE_DIRTY down, which re-lays children's normalized
    // positions.
    _anchorPointInPoints = Vec2(_contentSize.width * _anchorPoint.x, _contentSize.height * _anchorPoint.y);
    markTransformDirty();
    _contentSizeDirty = true;
}

void Node::setVisible(bool visible) {
    if (visible == _visible) {
        return;
    }
    _visible = visible;
    if (_visible) {
        // Visit returns before processParentFlags for a hidden node, so becoming visible marks the
        // transform dirty to have it rebuilt.
        markTransformDirty();
    }
}

void Node::ignoreAnchorPointForPosition(bool ignore) {
    if (ignore == _ignoreAnchorPointForPosition) {
        return;
    }
    _ignoreAnchorPointForPosition = ignore;
    markTransformDirty();
}

// ---------------------------------------------------------------------------
// Rotation

void Node::setRotation(float rotation) {
    if (_rotationZ_X == rotation) {
        return;
    }
    // Plain rotation sets both skew angles alike; setRotationSkewX and setRotationSkewY set them
    // apart, which shears the node. Only this setter tells physics.
    _rotationZ_X = _rotationZ_Y = rotation;
    markTransformDirty();
    if (physicsFollowsRotation()) {
        updatePhysicsBodyRotation(getScene());
    }
}

void Node::setRotation3D(const Vec3& rotation) {
    const float rotationX = _extra ? _extra->rotationX : 0.0f;
    const float rotationY = _extra ? _extra->rotationY : 0.0f;
    if (rotationX == rotation.x && rotationY == rotation.y && _rotationZ_X == rotation.z) {
        return;
    }
    markTransformDirty();
    // Extras are made only for a nonzero X or Y angle, or when they already exist and must be
    // overwritten.
    if (rotation.x != 0.0f || rotation.y != 0.0f || _extra) {
        extra().rotationX = rotation.x;
        extra().rotationY = rotation.y;
    }
    _rotationZ_X = _rotationZ_Y = rotation.z;
}

Vec3 Node::getRotation3D() const {
    return _extra ? Vec3(_extra->rotationX, _extra->rotationY, _rotationZ_X) : Vec3(0.0f, 0.0f, _rotationZ_X);
}

void Node::setRotationSkewX(float rotationX) {
    if (_rotationZ_X == rotationX) {
        return;
    }
    _rotationZ_X = rotationX;
    markTransformDirty();
}

void Node::setRotationSkewY(float rotationY) {
    if (_rotationZ_Y == rotationY) {
        return;
    }
    _rotationZ_Y = rotationY;
    markTransformDirty();
}

// ---------------------------------------------------------------------------
// Transforms

void Node::setAdditionalTransform(Mat4* additionalTransform) {
    if (additionalTransform) {
        // Copied into rarely-used storage; a null pointer only turns the use off and leaves the
        // stored matrix.
        rarely().additionalTransform = *additionalTransform;
        _useAdditionalTransform = true;
    } else {
        _useAdditionalTransform = false;
    }
    markTransformDirty();
}

void Node::setAdditionalTransform(const AffineTransform& additionalTransform) {
    Mat4 matrix;
    CGAffineToGL(additionalTransform, matrix.m);
    rarely().additionalTransform = matrix;
    _useAdditionalTransform = true;
    markTransformDirty();
}

void Node::setNodeToParentTransform(const Mat4& transform) {
    _transform = transform;
    // The given matrix counts as clean, so getNodeToParentTransform returns it as is until the
    // transform is next dirtied; _transformUpdated makes the next visit rebuild the model-view
    // from it.
    _transformDirty = false;
    _transformUpdated = true;
}

const Mat4& Node::getNodeToParentTransform() const {
    // Cached: rebuilt only after a setter marked it dirty.
    if (!_transformDirty) {
        return _transform;
    }

    // The extras hold the third dimension and skew; most nodes have neither.
    const Extra& more = _extra ? *_extra : noExtra();
    float x = _position.x;
    float y = _position.y;
    float z = more.positionZ;
    // With the anchor ignored, the unscaled anchor point is added to the translation, and the 3D
    // rotations below turn about the origin instead of the anchor.
    if (_ignoreAnchorPointForPosition) {
        x += _anchorPointInPoints.x;
        y += _anchorPointInPoints.y;
    }

    float cx = 1.0f, sx = 0.0f, cy = 1.0f, sy = 0.0f;
    if (_rotationZ_X != 0.0f || _rotationZ_Y != 0.0f) {
        // Positive degrees turn clockwise: at 90 both angles give cx = cy = 0 and sx = sy = -1,
        // mapping the x axis to (0, -1).
        float radiansX = _rotationZ_X * kDegreesToRadians;
        float radiansY = _rotationZ_Y * kDegreesToRadians;
        cx = std::cos(radiansX);
        sx = std::sin(-radiansX);
        cy = std::cos(radiansY);
        sy = std::sin(-radiansY);
    }

    bool needsSkew = more.skewX != 0.0f || more.skewY != 0.0f;
    Vec2 anchor(_anchorPointInPoints.x * _scaleX, _anchorPointInPoints.y * _scaleY);
    bool hasAnchor = !_anchorPointInPoints.equals(Vec2::ZERO);

    // Without skew the anchor shift folds into the translation.
    if (!needsSkew && hasAnchor) {
        // Subtracts the rotated, scaled anchor: anchor (50, 25), no rotation, scale 1 and position
        // (100, 100) give a translation of (50, 75), putting the anchor on the position.
        x += sx * anchor.y - cy * anchor.x;
        y += -sy * anchor.x - cx * anchor.y;
    }

    Mat4 m;
    // The first two columns hold the scaled, rotated x and y axes; z is only scaled.
    m.m[0] = cy * _scaleX;
    m.m[1] = sy * _scaleX;
    m.m[2] = 0.0f;
    m.m[3] = 0.0f;
    m.m[4] = -sx * _scaleY;
    m.m[5] = cx * _scaleY;
    m.m[6] = 0.0f;
    m.m[7] = 0.0f;
    m.m[8] = 0.0f;
    m.m[9] = 0.0f;
    m.m[10] = _scaleZ;
    m.m[11] = 0.0f;
    m.m[12] = x;
    m.m[13] = y;
    m.m[14] = z;
    m.m[15] = 1.0f;

    if (!_ignoreAnchorPointForPosition) {
        // This and the translation back below bracket the 3D rotations so they turn about the
        // anchor.
        postTranslate(m, anchor.x, anchor.y, 0.0f);
    }
    if (more.rotationY != 0.0f) {
        Mat4 rotation;
        Mat4::createRotationY(more.rotationY * kDegreesToRadians, &rotation);
        // Post-multiplied, so points get the X rotation first, then Y, then the 2D part.
        m = m * rotation;
    }
    if (more.rotationX != 0.0f) {
        Mat4 rotation;
        Mat4::createRotationX(more.rotationX * kDegreesToRadians, &rotation);
        m = m * rotation;
    }
    if (!_ignoreAnchorPointForPosition) {
        postTranslate(m, -anchor.x, -anchor.y, 0.0f);
    }

    if (needsSkew) {
        Mat4 skew;
        // Shear matrix: y gains x times tan(skewY), and x gains y times tan(skewX).
        skew.m[1] = std::tan(more.skewY * kDegreesToRadians);
        skew.m[4] = std::tan(more.skewX * kDegreesToRadians);
        m = m * skew;
        // With skew the anchor shift comes after shearing, through the full linear part, so the
        // anchor lands on the translation set above.
        if (hasAnchor) {
            // The anchor is unscaled here: m already scales.
            m.m[12] += -m.m[0] * _anchorPointInPoints.x - m.m[4] * _anchorPointInPoints.y;
            m.m[13] += -m.m[1] * _anchorPointInPoints.x - m.m[5] * _anchorPointInPoints.y;
        }
    }

    if (_useAdditionalTransform) {
        // Post-multiplied, so the extra matrix acts on points before everything else.
        m = m * rarely().additionalTransform;
    }

    _transform = m;
    _transformDirty = false;
    return _transform;
}

AffineTransform Node::getNodeToParentAffineTransform() const {
    AffineTransform result;
    GLToCGAffine(getNodeToParentTransform().m, &result);
    return result;
}

const Mat4& Node::getParentToNodeTransform() const {
    if (_inverseDirty) {
        // The inverse is cached apart and rebuilt only while _inverseDirty is set; asking for it
        // may also rebuild the forward matrix.
        rarely().inverse = getNodeToParentTransform().getInversed();
        _inverseDirty = false;
    }
    return rarely().inverse;
}

AffineTransform Node::getParentToNodeAffineTransform() const {
    AffineTransform result;
    GLToCGAffine(getParentToNodeTransform().m, &result);
    return result;
}

Mat4 Node::getNodeToWorldTransform() const {
    Mat4 result = getNodeToParentTransform();
    for (const Node* p = _parent; p; p = p->_parent) {
        // Not cached: each call walks to the root, multiplying parents on the left so the root's
        // matrix applies last.
        result = p->getNodeToParentTransform() * result;
    }
    return result;
}

AffineTransform Node::getNodeToWorldAffineTransform() const {
    AffineTransform result = getNodeToParentAffineTransform();
    for (const Node* p = _parent; p; p = p->_parent) {
        result = AffineTransformConcat(result, p->getNodeToParentAffineTransform());
    }
    return result;
}

// Inverts the whole chain on each call; nothing is cached.
Mat4 Node::getWorldToNodeTransform() const { return getNodeToWorldTransform().getInversed(); }

AffineTransform Node::getWorldToNodeAffineTransform() const {
    return AffineTransformInvert(getNodeToWorldAffineTransform());
}

Vec2 Node::convertToNodeSpace(const Vec2& worldPoint) const {
    Mat4 transform = getWorldToNodeTransform();
    Vec3 point;
    // z is taken as 0 and dropped from the result.
    transform.transformPoint(Vec3(worldPoint.x, worldPoint.y, 0.0f), &point);
    return Vec2(point.x, point.y);
}

Vec2 Node::convertToWorldSpace(const Vec2& nodePoint) const {
    Mat4 transform = getNodeToWorldTransform();
    Vec3 point;
    transform.transformPoint(Vec3(nodePoint.x, nodePoint.y, 0.0f), &point);
    return Vec2(point.x, point.y);
}

Vec2 Node::convertToNodeSpaceAR(const Vec2& worldPoint) const {
    // Relative to the anchor: with the anchor at (50, 25) in points, a world point landing on it
    // gives (0, 0).
    return convertToNodeSpace(worldPoint) - _anchorPointInPoints;
}

Vec2 Node::convertToWorldSpaceAR(const Vec2& nodePoint) const {
    return convertToWorldSpace(nodePoint + _anchorPointInPoints);
}

Vec2 Node::convertTouchToNodeSpace(Touch* touch) const { return convertToNodeSpace(touch->getLocation()); }

Vec2 Node::convertTouchToNodeSpaceAR(Touch* touch) const {
    return convertToNodeSpaceAR(touch->getLocation());
}

Rect Node::getBoundingBox() const {
    Rect rect(0.0f, 0.0f, _contentSize.width, _contentSize.height);
    // The content rectangle from the origin, mapped into the parent's space; children are not
    // included.
    return RectApplyAffineTransform(rect, getNodeToParentAffineTransform());
}

// Parent on the left, so this node's matrix applies to points first.
Mat4 Node::transform(const Mat4& parentTransform) { return parentTransform * getNodeToParentTransform(); }

// ---------------------------------------------------------------------------
// Visiting and drawing

uint32_t Node::processParentFlags(const Mat4& parentTransform, uint32_t parentFlags) {
    // A root has no parent size to follow; its position stays as it is.
    if (_usingNormalizedPosition && _parent &&
        ((parentFlags & FLAGS_CONTENT_SIZE_DIRTY) || _normalizedPositionDirty)) {
        const Size& size = _parent->getContentSize();
        const Vec2& normalized = getNormalizedPosition();
        // A normalized (0.5, 0.5) in a 200x100 parent becomes (100, 50); this runs before the
        // matrix is built below, so that build uses the new position.
        _position.x = normalized.x * size.width;
        _position.y = normalized.y * size.height;
        markTransformDirty();
        _normalizedPositionDirty = false;
    }

    uint32_t flags = parentFlags;
    // Children inherit every parent bit plus this node's own, so one moved node rebuilds the
    // matrices of its whole subtree.
    flags |= (_transformUpdated ? FLAGS_TRANSFORM_DIRTY : 0);
    flags |= (_contentSizeDirty ? FLAGS_CONTENT_SIZE_DIRTY : 0);

    if (flags & FLAGS_DIRTY_MASK) {
        // Without any dirty bit the model-view from the last visit is reused.
        _modelViewTransform = transform(parentTransform);
    }

    // Both own flags are consumed by this visit.
    _transformUpdated = false;
    _contentSizeDirty = false;
    return flags;
}

bool Node::isVisitableByVisitingCamera() const {
    const Camera* camera = Camera::getVisitingCamera();
    // With no camera visiting every node passes; otherwise the camera's flag must share a bit with
    // the node's mask.
    return camera == nullptr || (camera->getCameraFlag() & _cameraMask) != 0;
}

void Node::visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) {
    // A hidden node skips its whole subtree.
    if (!_visible) {
        return;
    }

    uint32_t flags = processParentFlags(parentTransform, parentFlags);

    // Kept for code that still reads the director's matrix stack.
    SceneServices* director = SceneServices::get();
    director->pushMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_MODELVIEW);
    director->loadMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_MODELVIEW, _modelViewTransform);

    // The camera test gates only this node's draw; children are still visited and test their own
    // masks.
    bool visibleByCamera = isVisitableByVisitingCamera();

    if (!_children.empty()) {
        // Sorted first, so children below local z 0 form a prefix visited before this node draws,
        // and the rest come after.
        sortAllChildren();
        // By index: a visit may change the list.
        ssize_t i = 0;
        for (; i < _children.size(); ++i) {
            Node* child = _children.at(i);
            if (child->_localZOrder >= 0) {
                break;
            }
            child->visit(renderer, _modelViewTransform, flags);
        }
        if (visibleByCamera) {
            draw(renderer, _modelViewTransform, flags);
        }
        for (; i < _children.size(); ++i) {
            _children.at(i)->visit(renderer, _modelViewTransform, flags);
        }
    } else if (visibleByCamera) {
        draw(renderer, _modelViewTransform, flags);
    }

    // Pops the matrix pushed above, keeping the stack balanced across the recursion.
    director->popMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_MODELVIEW);
}

void Node::visit() {
    SceneServices* director = SceneServices::get();
    Mat4 parentTransform = director->getMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_MODELVIEW);
    // Starts from the director's current model-view and forces every matrix in the subtree to
    // rebuild.
    visit(director->getRenderer(), parentTransform, FLAGS_TRANSFORM_DIRTY);
}

// Base nodes draw nothing; visit still recurses into children.
void Node::draw(Renderer* renderer, const Mat4& transform, uint32_t flags) {}

// Uses the model-view from the last visit.
void Node::draw() { draw(SceneServices::get()->getRenderer(), _modelViewTransform, FLAGS_TRANSFORM_DIRTY); }

void Node::setCameraMask(unsigned short mask, bool applyChildren) {
    // Children take the mask only when applyChildren is set, and then the whole subtree does.
    _cameraMask = mask;
    if (applyChildren) {
        for (ssize_t i = 0; i < _children.size(); ++i) {
            _children.at(i)->setCameraMask(mask, applyChildren);
        }
    }
}

void Node::updateTransform() {
    // The base does nothing itself but pass the call down the subtree.
    for (ssize_t i = 0; i < _children.size(); ++i) {
        _children.at(i)->updateTransform();
    }
}

// ---------------------------------------------------------------------------
// Opacity and colour

void Node::setOpacity(uint8_t opacity) {
    _displayedOpacity = _realOpacity = opacity;
    // Both values are set, then the displayed one is rescaled by the parent if that parent
    // cascades.
    updateCascadeOpacity();
}

void Node::updateDisplayedOpacity(uint8_t parentOpacity) {
    // Scaled by the parent and truncated: real 128 under parent 128 gives 128 * 128 / 255 = 64.25,
    // so 64.
    _displayedOpacity = static_cast<uint8_t>(_realOpacity * parentOpacity / 255.0);
    updateColor();
    // Only a cascading node passes its displayed opacity down; otherwise its children keep their
    // values.
    if (_cascadeOpacityEnabled) {
        for (ssize_t i = 0; i < _children.size(); ++i) {
            _children.at(i)->updateDisplayedOpacity(_displayedOpacity);
        }
    }
}

void Node::setCascadeOpacityEnabled(bool cascadeOpacityEnabled) {
    if (_cascadeOpacityEnabled == cascadeOpacityEnabled) {
        return;
    }
    _cascadeOpacityEnabled = cascadeOpacityEnabled;
    if (cascadeOpacityEnabled) {
        updateCascadeOpacity();
    } else {
        disableCascadeOpacity();
    }
}

void Node::updateCascadeOpacity() {
    uint8_t parentOpacity = 255;
    // The parent counts only if it cascades; otherwise the node shows its own opacity, as under
    // 255.
    if (_parent && _parent->isCascadeOpacityEnabled()) {
        parentOpacity = _parent->getDisplayedOpacity();
    }
    updateDisplayedOpacity(parentOpacity);
}

void Node::disableCascadeOpacity() {
    // Turning cascade off restores this node's own opacity and recomputes each child as if under
    // full opacity.
    _displayedOpacity = _realOpacity;
    for (ssize_t i = 0; i < _children.size(); ++i) {
        _children.at(i)->updateDisplayedOpacity(255);
    }
}

void Node::setColor(const Color3B& color) {
    _displayedColor = _realColor = color;
    updateCascadeColor();
}

void Node::updateDisplayedColor(const Color3B& parentColor) {
    // Each channel scales like opacity: red 200 under parent red 128 gives 200 * 128 / 255 =
    // 100.39, so 100.
    _displayedColor.r = static_cast<uint8_t>(_realColor.r * parentColor.r / 255.0);
    _displayedColor.g = static_cast<uint8_t>(_realColor.g * parentColor.g / 255.0);
    _displayedColor.b = static_cast<uint8_t>(_realColor.b * parentColor.b / 255.0);
    updateColor();
    if (_cascadeColorEnabled) {
        for (ssize_t i = 0; i < _children.size(); ++i) {
            _children.at(i)->updateDisplayedColor(_displayedColor);
        }
    }
}

void Node::setCascadeColorEnabled(bool cascadeColorEnabled) {
    if (_cascadeColorEnabled == cascadeColorEnabled) {
        return;
    }
    _cascadeColorEnabled = cascadeColorEnabled;
    if (_cascadeColorEnabled) {
        updateCascadeColor();
    } else {
        disableCascadeColor();
    }
}

void Node::updateCascadeColor() {
    Color3B parentColor = Color3B::WHITE;
    // As with opacity, only a cascading parent's colour counts; otherwise white leaves the real
    // colour unchanged.
    if (_parent && _parent->isCascadeColorEnabled()) {
        parentColor = _parent->getDisplayedColor();
    }
    updateDisplayedColor(parentColor);
}

void Node::disableCascadeColor() {
    for (ssize_t i = 0; i < _children.size(); ++i) {
        // Each child is recomputed as if under white.
        _children.at(i)->updateDisplayedColor(Color3B::WHITE);
    }
}

}  // namespace kiln
