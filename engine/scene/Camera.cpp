/*
 * Implements cameras as scene nodes that turn their world transform into view and view-projection
 * matrices on demand. The creators fill in a perspective or orthographic projection, and
 * initDefault derives one from the window size and the projection mode. The matrix getters cache
 * their results in mutable members and recompute only when the node-to-world transform changes.
 * setScene keeps the scene's camera list in step with _scene. onEnter, onExit and the destructor
 * call it, so membership follows the camera's presence in the tree.
 */
#include "scene/Camera.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/CreateAutoreleased.h"
#include "core/math/Quaternion.h"
#include "core/math/Vec4.h"
#include "scene/Scene.h"
#include "scene/SceneServices.h"

namespace kiln {

const Camera* Camera::_visitingCamera = nullptr;

Camera::Camera() = default;

Camera::~Camera() {
    // A camera dropped while still listed must not stay in its scene's list.
    setScene(nullptr);
}

Camera* Camera::create() {
    return createAutoreleased(new (std::nothrow) Camera(),
                              [](Camera* camera) { return camera->initDefault(); });
}

Camera* Camera::createPerspective(float fieldOfView, float aspectRatio, float nearPlane,
                                  float farPlane) {
    // Built without initDefault, so only the projection is set and the node keeps its default
    // position.
    Camera* camera = new (std::nothrow) Camera();
    if (!camera) {
        return nullptr;
    }
    camera->_type = Type::PERSPECTIVE;
    camera->_fieldOfView = fieldOfView;
    camera->_aspectRatio = aspectRatio;
    camera->_nearPlane = nearPlane;
    camera->_farPlane = farPlane;
    Mat4::createPerspective(fieldOfView, aspectRatio, nearPlane, farPlane, &camera->_projection);
    camera->_viewProjectionDirty = true;
    camera->autorelease();
    return camera;
}

Camera* Camera::createOrthographic(float zoomX, float zoomY, float nearPlane, float farPlane) {
    Camera* camera = new (std::nothrow) Camera();
    if (!camera) {
        return nullptr;
    }
    camera->_type = Type::ORTHOGRAPHIC;
    camera->_zoom[0] = zoomX;
    camera->_zoom[1] = zoomY;
    camera->_nearPlane = nearPlane;
    camera->_farPlane = farPlane;
    // The view volume spans 0 to zoomX and 0 to zoomY, so the zoom values are the visible width
    // and height, not scale factors.
    Mat4::createOrthographicOffCenter(0, zoomX, 0, zoomY, nearPlane, farPlane,
                                      &camera->_projection);
    camera->_viewProjectionDirty = true;
    camera->autorelease();
    return camera;
}

Camera* Camera::getDefaultCamera() {
    // If there are no services or no running scene, the result is null.
    SceneServices* director = SceneServices::peek();
    Scene* scene = director ? director->getRunningScene() : nullptr;
    return scene ? scene->getDefaultCamera() : nullptr;
}

bool Camera::initDefault() {
    SceneServices* director = SceneServices::get();
    Size size = director->getWinSize();
    switch (director->getProjection()) {
    case SceneServices::Projection::_3D: {
        float zeye = director->getZEye();
        _type = Type::PERSPECTIVE;
        _fieldOfView = 60.0f;
        // Example: an 800 x 600 window gives an aspect of 1.333 and places the eye at (400, 300,
        // zeye), looking along -z at the screen centre on the plane z = 0.
        _aspectRatio = size.width / size.height;
        _nearPlane = 10.0f;
        // The far plane sits half a screen height beyond the z = 0 plane, so that plane and some
        // depth behind it fall inside the view.
        _farPlane = zeye + size.height / 2.0f;
        Mat4::createPerspective(_fieldOfView, _aspectRatio, _nearPlane, _farPlane, &_projection);
        _viewProjectionDirty = true;
        setPosition3D(Vec3(size.width / 2.0f, size.height / 2.0f, zeye));
        lookAt(Vec3(size.width / 2.0f, size.height / 2.0f, 0.0f), Vec3(0.0f, 1.0f, 0.0f));
        break;
    }
    case SceneServices::Projection::_2D:
        _type = Type::ORTHOGRAPHIC;
        _zoom[0] = size.width;
        _zoom[1] = size.height;
        // The 2D volume has its origin at the bottom left and spans ±1024 in z.
        _nearPlane = -1024.0f;
        _farPlane = 1024.0f;
        Mat4::createOrthographicOffCenter(0, size.width, 0, size.height, -1024, 1024,
                                          &_projection);
        _viewProjectionDirty = true;
        setPosition3D(Vec3(0.0f, 0.0f, 0.0f));
        setRotation3D(Vec3(0.0f, 0.0f, 0.0f));
        break;
    // Other modes leave the type and projection as constructed and still report success.
    default:
        break;
    }
    return true;
}

const Mat4& Camera::getViewMatrix() const {
    // The view is the inverse of the world transform. A byte comparison with the cached copy
    // avoids inverting on every call and marks the view-projection for rebuilding only when the
    // transform has changed.
    Mat4 viewInv = getNodeToWorldTransform();
    if (std::memcmp(viewInv.m, _viewInv.m, sizeof(viewInv.m)) != 0) {
        _viewProjectionDirty = true;
        _viewInv = viewInv;
        _view = viewInv.getInversed();
    }
    return _view;
}

const Mat4& Camera::getViewProjectionMatrix() const {
    // Called only for its side effect: it refreshes _view and sets the dirty flag if the camera
    // has moved.
    getViewMatrix();
    if (_viewProjectionDirty) {
        _viewProjectionDirty = false;
        _viewProjection = _projection * _view;
    }
    return _viewProjection;
}

void Camera::setPosition3D(const Vec3& position) {
    Node::setPosition3D(position);
    markTransformDirty();
}

void Camera::lookAt(const Vec3& target, const Vec3& up) {
    Vec3 upv = up;
    upv.normalize();
    // The camera's z axis points from the target back to the eye. x is up × z and y is z × x,
    // which makes the three axes orthonormal.
    Vec3 zaxis = getPosition3D() - target;
    zaxis.normalize();
    Vec3 xaxis;
    Vec3::cross(upv, zaxis, &xaxis);
    xaxis.normalize();
    Vec3 yaxis;
    Vec3::cross(zaxis, xaxis, &yaxis);
    yaxis.normalize();

    // The axes fill the first three columns of the matrix, with m laid out column by column as
    // unproject also reads it.
    Mat4 rotation = Mat4::IDENTITY;
    rotation.m[0] = xaxis.x;
    rotation.m[1] = xaxis.y;
    rotation.m[2] = xaxis.z;
    rotation.m[3] = 0.0f;
    rotation.m[4] = yaxis.x;
    rotation.m[5] = yaxis.y;
    rotation.m[6] = yaxis.z;
    rotation.m[7] = 0.0f;
    rotation.m[8] = zaxis.x;
    rotation.m[9] = zaxis.y;
    rotation.m[10] = zaxis.z;
    rotation.m[11] = 0.0f;

    Quaternion q;
    Quaternion::createFromRotationMatrix(rotation, &q);

    float rotx = std::atan2(2.0f * (q.w * q.x + q.y * q.z), 1.0f - 2.0f * (q.x * q.x + q.y * q.y));
    // The argument is clamped because rounding can push it just past ±1, where asin would return
    // NaN.
    float roty = std::asin(std::clamp(2.0f * (q.w * q.y - q.z * q.x), -1.0f, 1.0f));
    float rotz = -std::atan2(2.0f * (q.w * q.z + q.x * q.y), 1.0f - 2.0f * (q.y * q.y + q.z * q.z));

    // 57.29578 is degrees per radian; the angles are computed in radians and setRotation3D is
    // given degrees.
    setRotation3D(Vec3(rotx * 57.29578f, roty * 57.29578f, rotz * 57.29578f));
}

void Camera::unproject(const Size& viewport, const Vec3* src, Vec3* dst) const {
    // Screen y grows downward while device y grows upward, hence the flip. x and y become 0..1
    // fractions of the viewport and are then mapped to -1..1 along with z. Example: the centre of
    // an 800 x 600 viewport at depth 0 becomes (0, 0, -1), a point on the near plane.
    float v[4] = {src->x / viewport.width, (viewport.height - src->y) / viewport.height, src->z,
                  1.0f};
    v[0] = v[0] * 2.0f - 1.0f;
    v[1] = v[1] * 2.0f - 1.0f;
    v[2] = v[2] * 2.0f - 1.0f;

    // Inverting the view-projection maps the device point back into world space.
    Mat4 inverse = getViewProjectionMatrix().getInversed();
    float out[4];
    for (int r = 0; r < 4; ++r) {
        out[r] = inverse.m[r] * v[0] + inverse.m[4 + r] * v[1] + inverse.m[8 + r] * v[2] +
                 inverse.m[12 + r] * v[3];
    }
    // This is the perspective divide; a w of zero leaves the coordinates undivided.
    if (out[3] != 0.0f) {
        out[0] /= out[3];
        out[1] /= out[3];
        out[2] /= out[3];
    }
    dst->set(out[0], out[1], out[2]);
}

void Camera::setScene(Scene* scene) {
    // Setting the same scene again does nothing, so repeated enter events cost nothing.
    if (_scene == scene) {
        return;
    }
    if (_scene) {
        // The camera leaves the old scene's list first, so it is listed in at most the scene it
        // points to.
        auto& cameras = _scene->_cameras;
        auto it = std::find(cameras.begin(), cameras.end(), this);
        if (it != cameras.end()) {
            cameras.erase(it);
        }
        _scene = nullptr;
    }
    if (scene) {
        _scene = scene;
        auto& cameras = scene->_cameras;
        // The search keeps a camera from being listed twice.
        if (std::find(cameras.begin(), cameras.end(), this) == cameras.end()) {
            cameras.push_back(this);
        }
    }
}

void Camera::onEnter() {
    if (!_scene) {
        // An unbound camera joins the scene getScene returns, if any, before Node::onEnter runs; a
        // camera already bound keeps its scene.
        if (Scene* scene = getScene()) {
            setScene(scene);
        }
    }
    Node::onEnter();
}

void Camera::onExit() {
    // Leaving the tree takes the camera out of its scene's list until it enters again.
    setScene(nullptr);
    Node::onExit();
}

} // namespace kiln
