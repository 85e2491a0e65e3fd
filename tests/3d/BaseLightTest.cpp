/*
 * Checks the lights. It covers how a direction becomes the node's rotation and back, and the
 * values spot, point and ambient lights keep. It covers how a light registers with the scene it
 * enters. It also covers the brightness each kind gives a white quad facing the camera, read from
 * rendered pixels at the quad's centre and 80 pixels to its right.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "3d/BaseLight.h"
#include "3d/Sprite3D.h"
#include "Scene3DFixture.h"
#include "scene/Scene.h"

namespace kiln {
namespace {

using test3d::pixelIs;
using test3d::pixelText;

TEST(BaseLightTest, DirectionsTurnTheNode) {
    struct Case {
        Vec3 direction;
        Vec3 rotation;  // degrees about x, y, z
    };
    // Forward is -z, so (0, 0, -1) needs no turn and (1, 0, 0) is -90 degrees about y. (0, 3, -3)
    // lies halfway between y and -z, which is 45 degrees about x.
    const Case cases[] = {
        {Vec3(0, 0, -1), Vec3(0, 0, 0)},
        {Vec3(1, 0, 0), Vec3(0, -90, 0)},
        {Vec3(0, -1, 0), Vec3(-90, -180, 0)},
        {Vec3(0, 3, -3), Vec3(45, 0, 0)},
    };
    for (const Case& c : cases) {
        DirectionLight* light = DirectionLight::create(c.direction, Color3B(255, 255, 255));
        const Vec3 r = light->getRotation3D();
        EXPECT_NEAR(r.x, c.rotation.x, 1e-3) << c.direction.x << c.direction.y << c.direction.z;
        EXPECT_NEAR(r.y, c.rotation.y, 1e-3) << c.direction.x << c.direction.y << c.direction.z;
        // The direction read back may differ in length, so both sides are normalized before
        // comparing.
        Vec3 back = light->getDirection();
        back.normalize();
        Vec3 expected = c.direction;
        expected.normalize();
        EXPECT_NEAR(back.x, expected.x, 1e-5);
        EXPECT_NEAR(back.y, expected.y, 1e-5);
        EXPECT_NEAR(back.z, expected.z, 1e-5);
    }
    // An inner angle of 0 and an outer angle of pi/2 are kept as cosines, 1 and 0.
    SpotLight* spot = SpotLight::create(Vec3(0, 0, -1), Vec3(1, 2, 3), Color3B(1, 2, 3), 0.0f,
                                        static_cast<float>(M_PI / 2), 10);
    EXPECT_EQ(spot->getCosInnerAngle(), 1.0f);
    EXPECT_NEAR(spot->getCosOuterAngle(), 0.0f, 1e-6);
    EXPECT_EQ(spot->getPosition3D(), Vec3(1, 2, 3));
    EXPECT_EQ(spot->getLightType(), LightType::SPOT);
    // A light created without a flag gets LIGHT0.
    EXPECT_EQ(spot->getLightFlag(), LightFlag::LIGHT0);
    EXPECT_EQ(PointLight::create(Vec3(), Color3B(), 5)->getRange(), 5);
    EXPECT_EQ(AmbientLight::create(Color3B(9, 8, 7))->getColor(), Color3B(9, 8, 7));
}

class LightSceneTest : public ::testing::Test {
protected:
    // A white textured quad with normals (0, 0, 1), facing the camera.
    Sprite3D* addQuad(Scene* scene) {
        Sprite3D* quad = Sprite3D::create(files.quad, files.white);
        quad->setPosition3D(Vec3(480, 320, 0));
        quad->setScale(100);
        scene->addChild(quad);
        return quad;
    }

    test3d::TempFolder folder;
    test3d::Scene3DEnv env;
    test3d::ModelFiles files{folder};
};

TEST_F(LightSceneTest, LightsJoinAndLeaveTheirScene) {
    Scene* scene = Scene::create();
    Node* holder = Node::create();
    scene->addChild(holder);
    env.show(scene);
    AmbientLight* light = AmbientLight::create(Color3B(255, 255, 255));
    Node* detached = Node::create();
    // A light under a node outside any scene is not registered.
    detached->addChild(light);
    EXPECT_TRUE(scene->getLights().empty());  // not in a scene
    light->removeFromParent();
    holder->addChild(light);
    EXPECT_EQ(scene->getLights().size(), 1u);
    light->onEnter();  // entering twice registers once
    EXPECT_EQ(scene->getLights().size(), 1u);
    light->removeFromParent();
    EXPECT_TRUE(scene->getLights().empty());
}

// Each kind lights a white quad facing the camera by its own rule.
TEST_F(LightSceneTest, EachKindLightsThePixels) {
    struct Case {
        const char* label;
        std::function<BaseLight*()> make;
        int centre;   // brightness at the quad's centre
        int offside;  // 80 pixels right of the centre
    };
    // Without a light the quad draws unlit at full white, while a disabled light leaves it black.
    // The 60-degree direction meets the normal (0, 0, 1) with cosine 0.5, giving about 128. The
    // spot's outer angle is 0.4 radians. The offside pixel lies atan(80 / 100), about 0.67
    // radians, off the spot's axis, so it stays dark.
    const Case cases[] = {
        {"no light", [] { return nullptr; }, 255, 255},
        {"ambient", [] { return AmbientLight::create(Color3B(100, 100, 100)); }, 100, 100},
        {"direction, head on", [] { return DirectionLight::create(Vec3(0, 0, -1), Color3B(255, 255, 255)); }, 255, 255},
        {"direction, 60 degrees",
         [] { return DirectionLight::create(Vec3(0, -std::sqrt(3.0f), -1), Color3B(255, 255, 255)); }, 128, 128},
        {"direction, half intensity",
         [] {
             BaseLight* light = DirectionLight::create(Vec3(0, 0, -1), Color3B(255, 255, 255));
             light->setIntensity(0.5f);
             return light;
         },
         128, 128},
        {"direction, disabled",
         [] {
             BaseLight* light = DirectionLight::create(Vec3(0, 0, -1), Color3B(255, 255, 255));
             light->setEnabled(false);
             return light;
         },
         0, 0},
        {"point in front", [] { return PointLight::create(Vec3(480, 320, 100), Color3B(255, 255, 255), 1000); }, 252, 196},
        {"point of range 0 reaches nothing",
         [] { return PointLight::create(Vec3(480, 320, 100), Color3B(255, 255, 255), 0); }, 0, 0},
        {"spot on the centre",
         [] {
             return SpotLight::create(Vec3(0, 0, -1), Vec3(480, 320, 100), Color3B(255, 255, 255), 0.2f, 0.4f, 1000);
         },
         252, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        Scene* scene = Scene::create();
        addQuad(scene);
        if (BaseLight* light = c.make()) {
            scene->addChild(light);
        }
        env.show(scene);
        EXPECT_TRUE(pixelIs(480, 320, c.centre, c.centre, c.centre, 6)) << pixelText(480, 320);
        EXPECT_TRUE(pixelIs(560, 320, c.offside, c.offside, c.offside, 12)) << pixelText(560, 320);
    }
}

} // namespace
} // namespace kiln

namespace kiln {
namespace {

// A sprite drawn unlit first, then lit, reads its normals in the lit
// program (the mesh command rebuilds its vertex layout for the new program).
TEST_F(LightSceneTest, LightsArrivingLaterLightThePixels) {
    Scene* scene = Scene::create();
    addQuad(scene);
    env.show(scene);
    EXPECT_TRUE(pixelIs(480, 320, 255, 255, 255)) << pixelText(480, 320);
    // The light joins after the first frame. One more step must draw with it, giving 128 at the
    // centre.
    scene->addChild(DirectionLight::create(Vec3(0, -std::sqrt(3.0f), -1), Color3B(255, 255, 255)));
    env.step();
    EXPECT_TRUE(pixelIs(480, 320, 128, 128, 128, 6)) << pixelText(480, 320);
}

} // namespace
} // namespace kiln
