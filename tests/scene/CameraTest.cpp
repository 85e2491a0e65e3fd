/*
 * Checks Camera's unproject at known window depths, and that lookAt puts the target on the view's
 * -z axis. It also checks that the factory methods store the expected projection matrices and that
 * the view matrix follows later moves. The last test covers how cameras join and leave a scene's
 * camera list, both when they enter its running tree and when setScene is called by hand.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "core/math/Vec3.h"
#include "director/Director.h"
#include "scene/Camera.h"
#include "scene/Scene.h"
#include "support/DirectorTestEnv.h"

namespace kiln {
namespace {

// Compares each component separately within the same tolerance.
void expectVec3Near(const Vec3& actual, const Vec3& expected, float tolerance) {
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

class CameraTest : public ::testing::Test {
protected:
    test::DirectorTestEnv env{false};
    Director* director = env.director();
};

TEST_F(CameraTest, UnprojectReachesTheNearAndFarPlanes) {
    director->setProjection(Director::Projection::_3D);
    Camera* camera = Camera::create();
    float zEye = director->getZEye();
    Size viewport(960, 640);

    Vec3 nearPoint;
    Vec3 src(480, 320, 0);
    camera->unproject(viewport, &src, &nearPoint);
    // Window depth 0 at the viewport centre is expected 10 units in front of the eye at zEye;
    // depth 1 is expected at the far plane.
    expectVec3Near(nearPoint, Vec3(480, 320, zEye - 10), 0.05f);

    Vec3 farPoint;
    src = Vec3(480, 320, 1);
    camera->unproject(viewport, &src, &farPoint);
    expectVec3Near(farPoint, Vec3(480, 320, zEye - camera->getFarPlane()), 1.0f);

    // A screen corner on the plane z = 0 (depth of the window plane).
    Vec3 corner;
    Mat4 vp = camera->getViewProjectionMatrix();
    // With column-major storage, m[14] / m[15] is the clip z over w of the world origin; * 0.5 +
    // 0.5 maps it from -1..1 to the 0..1 window depth range.
    float depth = (vp.m[14] / vp.m[15]) * 0.5f + 0.5f;
    src = Vec3(0, 0, depth);
    camera->unproject(viewport, &src, &corner);
    // Window corner (0, 0) is expected at world y 640, so window y runs opposite to world y.
    expectVec3Near(corner, Vec3(0, 640, 0), 1.0f);
}

TEST_F(CameraTest, LookAtTurnsTheCameraTowardsItsTarget) {
    struct Case {
        Vec3 position;
        Vec3 target;
    };
    const Case cases[] = {
        {Vec3(0, 0, 10), Vec3(0, 0, 0)},
        {Vec3(10, 0, 0), Vec3(0, 0, 0)},
        {Vec3(0, 5, 5), Vec3(0, 0, 0)},
        {Vec3(3, 4, 12), Vec3(1, 1, 1)},
    };
    for (const Case& c : cases) {
        Camera* camera = Camera::createPerspective(60, 1.5f, 1, 100);
        camera->setPosition3D(c.position);
        camera->lookAt(c.target, Vec3(0, 1, 0));
        // The camera looks down its -z axis: the target must lie on it.
        Mat4 view = camera->getViewMatrix();
        Vec3 inView;
        view.transformPoint(c.target, &inView);
        // The target should sit straight ahead, at a distance equal to its offset from the camera.
        Vec3 offset = c.target - c.position;
        EXPECT_NEAR(inView.x, 0, 1e-2);
        EXPECT_NEAR(inView.y, 0, 1e-2);
        EXPECT_NEAR(inView.z, -offset.length(), 1e-2);
    }
}

TEST_F(CameraTest, CreationStoresItsParameters) {
    Camera* perspective = Camera::createPerspective(45, 2, 0.5f, 500);
    EXPECT_EQ(perspective->getType(), Camera::Type::PERSPECTIVE);
    // A newly made camera is expected to carry flag 1.
    EXPECT_EQ(perspective->getCameraFlag(), 1);
    Mat4 expected;
    Mat4::createPerspective(45, 2, 0.5f, 500, &expected);
    EXPECT_EQ(perspective->getProjectionMatrix(), expected);

    Camera* ortho = Camera::createOrthographic(200, 100, -1, 1);
    EXPECT_EQ(ortho->getType(), Camera::Type::ORTHOGRAPHIC);
    Mat4::createOrthographicOffCenter(0, 200, 0, 100, -1, 1, &expected);
    EXPECT_EQ(ortho->getProjectionMatrix(), expected);
    // At the origin its view is the identity.
    EXPECT_EQ(ortho->getViewProjectionMatrix(), expected);

    // Moving the camera is seen by the cached view matrix.
    ortho->setPosition3D(Vec3(10, 0, 0));
    Mat4 moved = ortho->getViewProjectionMatrix();
    Mat4 shift;
    Mat4::createTranslation(-10, 0, 0, &shift);
    // Moving the camera 10 along x shifts its view by -10, so the product becomes the projection
    // times a -10 translation.
    EXPECT_EQ(moved, expected * shift);
}

TEST_F(CameraTest, CamerasJoinTheirSceneWhileInItsRunningTree) {
    Scene* scene = Scene::create();
    Camera* camera = Camera::create();
    Node* holder = Node::create();
    holder->addChild(camera);
    scene->addChild(holder);
    // Cameras are registered only once the scene runs, so before that the list is empty.
    EXPECT_TRUE(scene->getCameras().empty());

    director->runWithScene(scene);
    env.step();
    // Two cameras: the scene's default camera first, then the nested one.
    ASSERT_EQ(scene->getCameras().size(), 2u);
    EXPECT_EQ(scene->getCameras()[0], scene->getDefaultCamera());
    EXPECT_EQ(scene->getCameras()[1], camera);
    EXPECT_EQ(camera->getCameraScene(), scene);

    holder->retain();  // the scene held the last reference
    holder->removeFromParent();
    ASSERT_EQ(scene->getCameras().size(), 1u);
    EXPECT_EQ(camera->getCameraScene(), nullptr);
    holder->release();

    // Attaching by hand moves a camera between scenes.
    Scene* other = Scene::create();
    Camera* loose = Camera::create();
    // setScene moves a camera out of its old scene into the new one, and null detaches it.
    loose->setScene(scene);
    loose->setScene(other);
    EXPECT_EQ(scene->getCameras().size(), 1u);
    ASSERT_EQ(other->getCameras().size(), 1u);
    loose->setScene(nullptr);
    EXPECT_TRUE(other->getCameras().empty());
}

} // namespace
} // namespace kiln
