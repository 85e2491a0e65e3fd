#pragma once

#include <cstdint>

#include "scene/Node.h"

namespace kiln {

class Scene;

// The bits a camera matches against node camera masks. DEFAULT marks the
// scene's default camera, whose pass is drawn last.
enum class CameraFlag : unsigned short {
    DEFAULT = 1,
    USER1 = 1 << 1,
    USER2 = 1 << 2,
    USER3 = 1 << 3,
    USER4 = 1 << 4,
    USER5 = 1 << 5,
    USER6 = 1 << 6,
    USER7 = 1 << 7,
    USER8 = 1 << 8,
};

// A node that supplies a view-projection matrix to the scene it is in.
class Camera : public Node {
public:
    enum class Type : int32_t {
        PERSPECTIVE = 1,
        ORTHOGRAPHIC = 2,
    };

    static Camera* create();
    static Camera* createPerspective(float fieldOfView, float aspectRatio, float nearPlane,
                                     float farPlane);
    static Camera* createOrthographic(float zoomX, float zoomY, float nearPlane, float farPlane);

    // The camera whose pass is being rendered; null outside Scene::render.
    static const Camera* getVisitingCamera() { return _visitingCamera; }
    static void setVisitingCamera(const Camera* camera) { _visitingCamera = camera; }
    // The default camera of the running scene (null when nothing runs).
    static Camera* getDefaultCamera();

    ~Camera() override;

    bool initDefault();

    Type getType() const { return _type; }
    unsigned short getCameraFlag() const { return _cameraFlag; }
    void setCameraFlag(unsigned short flag) { _cameraFlag = flag; }
    void setCameraFlag(CameraFlag flag) { _cameraFlag = static_cast<unsigned short>(flag); }

    const Mat4& getProjectionMatrix() const { return _projection; }
    const Mat4& getViewMatrix() const;
    const Mat4& getViewProjectionMatrix() const;

    float getFieldOfView() const { return _fieldOfView; }
    float getAspectRatio() const { return _aspectRatio; }
    float getNearPlane() const { return _nearPlane; }
    float getFarPlane() const { return _farPlane; }

    void setPosition3D(const Vec3& position) override;
    virtual void lookAt(const Vec3& target, const Vec3& up);
    void unproject(const Size& viewport, const Vec3* src, Vec3* dst) const;

    void setScene(Scene* scene);
    Scene* getCameraScene() const { return _scene; }

    void onEnter() override;
    void onExit() override;

protected:
    Camera();

    friend class Scene;

    Scene* _scene = nullptr;
    Mat4 _projection;
    mutable Mat4 _view;
    mutable Mat4 _viewInv;
    mutable Mat4 _viewProjection;
    Vec3 _up;
    Type _type = Type::ORTHOGRAPHIC;
    float _fieldOfView = 0.0f;
    float _zoom[2] = {0.0f, 0.0f};
    float _aspectRatio = 0.0f;
    float _nearPlane = 0.0f;
    float _farPlane = 0.0f;
    mutable bool _viewProjectionDirty = true;
    unsigned short _cameraFlag = 1;

    static const Camera* _visitingCamera;
};

} // namespace kiln
