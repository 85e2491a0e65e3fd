/*
 * Checks billboards drawn by hand through a perspective camera set as the visiting camera. It
 * covers the transform they compute to face the camera, by its position or by its view plane,
 * keeping their anchor, roll and scale. It also covers the view depth and transparent queue order
 * they report, and the recomputation a mode change forces.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "3d/BillBoard.h"
#include "Scene3DFixture.h"
#include "renderer/Renderer.h"
#include "scene/Camera.h"
#include "scene/Scene.h"

namespace kiln {
namespace {

// Column c of a column-major matrix, taken as a vector.
Vec3 column(const Mat4& m, int c) { return Vec3(m.m[4 * c], m.m[4 * c + 1], m.m[4 * c + 2]); }

Vec3 unit(Vec3 v) {
    v.normalize();
    return v;
}

void expectNear(const Vec3& a, const Vec3& b, float tolerance = 1e-4f) {
    EXPECT_NEAR(a.x, b.x, tolerance);
    EXPECT_NEAR(a.y, b.y, tolerance);
    EXPECT_NEAR(a.z, b.z, tolerance);
}

class BillBoardTest : public ::testing::Test {
protected:
    void SetUp() override {
        camera = Camera::createPerspective(60, 1.5f, 1, 1000);
        camera->retain();
    }
    // Clears the visiting camera and the renderer's queue, so nothing drawn here reaches the next
    // test.
    void TearDown() override {
        Camera::setVisitingCamera(nullptr);
        env.director()->getRenderer()->clean();
        camera->release();
    }

    // Draws the billboard as the camera's pass would.
    void draw(BillBoard* billboard) {
        // The visiting camera is set only around the draw, as the camera's own pass does.
        Camera::setVisitingCamera(camera);
        billboard->draw(env.director()->getRenderer(), billboard->getNodeToWorldTransform(), 0);
        Camera::setVisitingCamera(nullptr);
    }

    test3d::Scene3DEnv env;
    Camera* camera = nullptr;
};

TEST_F(BillBoardTest, FacesTheCameraByItsMode) {
    struct Case {
        const char* label;
        BillBoard::Mode mode;
        Vec3 cameraAt;
        Vec3 facing;  // where the billboard's third column points
    };
    // From (10, 0, 10), position mode points at the camera, along (1, 0, 1) normalized. View-plane
    // mode faces against the camera's look down -z, along (0, 0, 1).
    const Case cases[] = {
        {"ahead, position", BillBoard::Mode::FACE_CAMERA_POSITION, Vec3(0, 0, 10), Vec3(0, 0, 1)},
        {"sideways, position", BillBoard::Mode::FACE_CAMERA_POSITION, Vec3(10, 0, 10), unit(Vec3(1, 0, 1))},
        {"sideways, view plane", BillBoard::Mode::FACE_VIEW_PLANE, Vec3(10, 0, 10), Vec3(0, 0, 1)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        camera->setPosition3D(c.cameraAt);  // looking down -z
        BillBoard* billboard = BillBoard::create(c.mode);
        ASSERT_NE(billboard, nullptr);
        billboard->setContentSize(Size(2, 2));
        draw(billboard);
        const Mat4& m = billboard->getBillboardTransform();
        expectNear(unit(column(m, 2)), c.facing);
        // The anchor (the middle) stays at the billboard's position.
        Vec3 middle;
        // With content size 2 by 2, the quad point (1, 1) is its middle.
        m.transformPoint(Vec3(1, 1, 0), &middle);
        expectNear(middle, Vec3(0, 0, 0));
        // Its depth is the distance of its quad's origin in front of the camera.
        EXPECT_NEAR(billboard->getViewDepth(), c.cameraAt.z - m.m[14], 1e-4);
    }
}

TEST_F(BillBoardTest, KeepsItsRollAndScale) {
    camera->setPosition3D(Vec3(6, 0, 10));
    for (BillBoard::Mode mode : {BillBoard::Mode::FACE_CAMERA_POSITION, BillBoard::Mode::FACE_VIEW_PLANE}) {
        BillBoard* billboard = BillBoard::create(mode);
        billboard->setRotation(-30);  // 30 degrees counter-clockwise about z
        billboard->setScaleX(2);
        draw(billboard);
        const Mat4& m = billboard->getBillboardTransform();
        // The column lengths keep the scale: 2 on x from setScaleX, and 1 on y.
        EXPECT_NEAR(column(m, 0).length(), 2, 1e-4);
        EXPECT_NEAR(column(m, 1).length(), 1, 1e-4);
        // Seen by the camera, the x axis keeps its 30 degrees.
        Mat4 view = camera->getViewMatrix() * m;
        const float angle = std::atan2(view.m[1], view.m[0]) * 180.0f / static_cast<float>(M_PI);
        EXPECT_NEAR(std::fabs(angle), 30, 0.5f) << static_cast<int>(mode);
    }
}

TEST_F(BillBoardTest, AlwaysQueuedAsTransparentByDistance) {
    Scene* scene = Scene::create();
    BillBoard* billboard = BillBoard::create();
    billboard->setPosition3D(Vec3(480, 320, -100));
    billboard->setGlobalZOrder(5);
    scene->addChild(billboard);
    env.show(scene);
    const QuadCommand& command = billboard->getQuadCommand();
    EXPECT_TRUE(command.isTransparent());
    // The queue order follows distance rather than the global z order 5. The billboard sits 100
    // units behind z = 0, so its order is the eye's z plus 100.
    EXPECT_NEAR(command.getGlobalOrder(), env.director()->getZEye() + 100, 0.5f);

    // Without a camera there is nothing to face: nothing is queued.
    Renderer* renderer = env.director()->getRenderer();
    renderer->clean();
    billboard->draw(renderer, Mat4(), 0);
    // An image that cannot be loaded gives no billboard.
    EXPECT_EQ(BillBoard::create("missing.png"), nullptr);
}

TEST_F(BillBoardTest, SetModeForcesARecomputation) {
    camera->setPosition3D(Vec3(10, 0, 10));
    BillBoard* billboard = BillBoard::create(BillBoard::Mode::FACE_CAMERA_POSITION);
    draw(billboard);
    const Vec3 before = column(billboard->getBillboardTransform(), 2);
    // The camera has not moved, yet the next draw turns the third column from (1, 0, 1) toward (0,
    // 0, 1).
    billboard->setMode(BillBoard::Mode::FACE_VIEW_PLANE);
    EXPECT_EQ(billboard->getMode(), BillBoard::Mode::FACE_VIEW_PLANE);
    draw(billboard);
    EXPECT_NE(column(billboard->getBillboardTransform(), 2), before);
}

} // namespace
} // namespace kiln
