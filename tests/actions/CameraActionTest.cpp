/*
 * Checks the camera actions: an orbit camera moves its eye over a sphere as progress runs, reads
 * spherical coordinates back out of an eye, and a plain camera action writes a look-at transform
 * into its target node about the anchor. Eye coordinates come out scaled by FLT_EPSILON, so
 * expectations are written in units of it and results are divided by it before comparing. Each
 * case builds a fresh node and action, starts the action on the node, drives it by update or by
 * the fixture's run helper, and compares eye vectors or the node's transform within a tolerance.
 */
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <limits>
#include <typeinfo>

#include "actions/ActionCamera.h"
#include "actions/OrbitCamera.h"
#include "actions/ReverseTime.h"
#include "core/math/Mat4.h"
#include "ActionTestSupport.h"

namespace kiln {
namespace {

using test::ActionFixture;

// Passed as radius and angles to make the orbit continue from the default eye instead of given
// values.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kPi = 3.14159265f;

// Compares component by component so a failure names the axis that differs.
void expectVec3Near(const Vec3& actual, const Vec3& expected, float tolerance) {
    EXPECT_NEAR(actual.x, expected.x, tolerance) << "x";
    EXPECT_NEAR(actual.y, expected.y, tolerance) << "y";
    EXPECT_NEAR(actual.z, expected.z, tolerance) << "z";
}

// Compares all 16 matrix elements within 1e-3, streaming the failing index.
void expectMatNear(const Mat4& actual, const Mat4& expected) {
    for (int i = 0; i < 16; ++i) {
        EXPECT_NEAR(actual.m[i], expected.m[i], 1e-3f) << "element " << i;
    }
}

// Builds a pure x/y translation with z left at 0, used to shift about the anchor.
Mat4 translation(float x, float y) {
    Mat4 m;
    Mat4::createTranslation(x, y, 0.0f, &m);
    return m;
}

// Reference camera transform: looking from the eye at the origin with y up, the same view the
// actions are expected to produce.
Mat4 lookAt(const Vec3& eye) {
    Mat4 m;
    Mat4::createLookAt(eye, Vec3(0, 0, 0), Vec3(0, 1, 0), &m);
    return m;
}

class CameraActionTest : public ActionFixture {};

// Each case is traced by hand: radius 1, angle z 0 plus 90, at t 0.5 gives angle z 45, so the eye
// is (sqrt 0.5, 0, sqrt 0.5); radius 2 plus 2 at t 0.5 gives 3 with angle z 90 and angle x 45, so
// (3 r45, 3 r45, 0); angle z 270 at t 0 puts the eye at (-1, 0, 0).
TEST_F(CameraActionTest, OrbitMovesTheEyeOverTheSphere) {
    const float e = FLT_EPSILON;
    const float r45 = std::sqrt(0.5f);
    struct Case {
        const char* name;
        float radius, deltaRadius, angleZ, deltaAngleZ, angleX, deltaAngleX;
        float t;
        Vec3 eye;  // in units of FLT_EPSILON
    };
    const Case cases[] = {
        {"start on the z axis", 1, 0, 0, 90, 0, 0, 0.0f, Vec3(0, 0, 1)},
        {"half way down to the x axis", 1, 0, 0, 90, 0, 0, 0.5f, Vec3(r45, 0, r45)},
        {"edge-on at the end", 1, 0, 0, 90, 0, 0, 1.0f, Vec3(1, 0, 0)},
        {"turned towards y", 1, 0, 90, 0, 90, 0, 1.0f, Vec3(0, 1, 0)},
        {"radius grows", 2, 2, 90, 0, 0, 90, 0.5f, Vec3(3 * r45, 3 * r45, 0)},
        {"from the far side", 1, 0, 270, 90, 0, 0, 0.0f, Vec3(-1, 0, 0)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Node* node = Node::create();
        auto* orbit =
            OrbitCamera::create(1.0f, c.radius, c.deltaRadius, c.angleZ, c.deltaAngleZ, c.angleX, c.deltaAngleX);
        orbit->startWithTarget(node);
        orbit->update(c.t);
        // Dividing by FLT_EPSILON brings the eye back to the unit-sized numbers in the table.
        expectVec3Near(orbit->getEye() * (1.0f / e), c.eye, 1e-4f);
        // Whenever the eye is off the z axis, the node's transform must have changed from
        // identity.
        EXPECT_FALSE(node->getNodeToParentTransform() == Mat4::IDENTITY && c.eye.z != 1.0f);
    }
}

TEST_F(CameraActionTest, SteppedOrbitEndsEdgeOnAndNaNStartsFromTheEye) {
    // Not-a-number radius and angles continue from the default eye: radius 1,
    // angle z 0, angle x 0.
    for (float radius : {1.0f, kNaN}) {
        SCOPED_TRACE(radius);
        Node* node = Node::create();
        auto* orbit = OrbitCamera::create(1.0f, radius, 0, std::isnan(radius) ? kNaN : 0.0f, 90,
                                          std::isnan(radius) ? kNaN : 0.0f, 0);
        run(orbit, node, 3, 0.5f);
        EXPECT_TRUE(orbit->isDone());
        // An angle z of 90 at the end leaves the eye edge-on on the x axis, one FLT_EPSILON out.
        EXPECT_NEAR(orbit->getEye().x, FLT_EPSILON, 1e-12f);
        EXPECT_NEAR(orbit->getEye().y, 0.0f, 1e-12f);
        EXPECT_NEAR(orbit->getEye().z, 0.0f, 1e-12f);

        // The clone restarted at t 0 is back on the z axis, so it kept the start values rather
        // than the NaNs being resolved away.
        OrbitCamera* copy = orbit->clone();
        copy->startWithTarget(Node::create());
        copy->update(0.0f);
        expectVec3Near(copy->getEye() * (1.0f / FLT_EPSILON), Vec3(0, 0, 1), 1e-4f);  // the clone keeps the values
    }
}

// The eye is given in units of FLT_EPSILON; for (-e, e, 0) the radius is sqrt 2, the zenith pi/2
// because z is 0, and the azimuth 3 pi/4 because x is negative and y positive; (0, 0, -2e) gives
// radius 2 and zenith pi.
TEST_F(CameraActionTest, SphericalReadOutOfTheEye) {
    struct Case {
        Vec3 eye;
        float radius, zenith, azimuth;
    };
    const float e = FLT_EPSILON;
    const Case cases[] = {
        {Vec3(0, 0, e), 1.0f, 0.0f, 0.0f},
        {Vec3(-e, e, 0), std::sqrt(2.0f), kPi / 2, 3 * kPi / 4},
        {Vec3(e, e, 0), std::sqrt(2.0f), kPi / 2, kPi / 4},
        {Vec3(0, 0, -2 * e), 2.0f, kPi, 0.0f},
    };
    for (const Case& c : cases) {
        // Parameters are irrelevant here; only the eye set below is read back.
        auto* orbit = OrbitCamera::create(1, 1, 0, 0, 0, 0, 0);
        orbit->setEye(c.eye);
        float radius = 0, zenith = 0, azimuth = 0;
        orbit->sphericalRadius(&radius, &zenith, &azimuth);
        SCOPED_TRACE(testing::Message() << c.eye.x << "," << c.eye.y << "," << c.eye.z);
        EXPECT_NEAR(radius, c.radius, 1e-4f);
        EXPECT_NEAR(zenith, c.zenith, 1e-4f);
        EXPECT_NEAR(azimuth, c.azimuth, 1e-4f);
    }
}

TEST_F(CameraActionTest, TransformTurnsTheContentAboutItsAnchor) {
    const Vec3 eye(FLT_EPSILON, 0, FLT_EPSILON);
    struct Case {
        Vec2 anchor;
        Mat4 expected;
    };
    const Case cases[] = {
        {Vec2(0, 0), lookAt(eye)},
        {Vec2(0.5f, 0.5f), translation(50, 50) * lookAt(eye) * translation(-50, -50)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "anchor " << c.anchor.x);
        Node* node = Node::create();
        node->setContentSize(Size(100, 100));
        node->setAnchorPoint(c.anchor);
        // Placing the anchor at its own point leaves the additional transform alone.
        node->setPosition(c.anchor.x * 100, c.anchor.y * 100);
        const Mat4 before = node->getNodeToParentTransform();

        auto* camera = new ActionCamera();
        camera->autorelease();
        camera->setEye(eye);  // no target yet: only stored
        EXPECT_EQ(node->getNodeToParentTransform(), before);
        camera->startWithTarget(node);
        // An update alone writes nothing; only setting the eye on a started action reaches the
        // node.
        camera->update(0.5f);
        EXPECT_EQ(node->getNodeToParentTransform(), before) << "a bare camera action changes nothing";
        // With a target now present, setting the eye applies the look-at to the node.
        camera->setEye(eye);
        expectMatNear(node->getNodeToParentTransform(), c.expected);
        // Stopping leaves the last applied transform on the node.
        camera->stop();
        expectMatNear(node->getNodeToParentTransform(), c.expected);
    }
}

// The clone is expected to carry the default eye, centre, up and zero duration, not the values set
// here.
TEST_F(CameraActionTest, ClonesAndReverses) {
    auto* camera = new ActionCamera();
    camera->autorelease();
    camera->setEye(1, 2, 3);
    camera->setCenter(Vec3(4, 5, 6));
    ActionCamera* copy = camera->clone();
    EXPECT_EQ(copy->getEye(), Vec3(0, 0, FLT_EPSILON));
    EXPECT_EQ(copy->getCenter(), Vec3(0, 0, 0));
    EXPECT_EQ(copy->getUp(), Vec3(0, 1, 0));
    EXPECT_EQ(copy->getDuration(), 0.0f);
    // A camera action reverses by being wrapped in ReverseTime.
    EXPECT_NE(dynamic_cast<ReverseTime*>(camera->reverse()), nullptr);

    // A reversed orbit ends at the eye where the forward one started.
    Node* node = Node::create();
    auto* orbit = OrbitCamera::create(1.0f, 1, 0, 0, 90, 0, 0);
    ActionInterval* back = orbit->reverse();
    ASSERT_NE(dynamic_cast<ReverseTime*>(back), nullptr);
    // Driven to its end, the reversed orbit leaves the node looking from the z axis, the forward
    // start.
    run(back, node, 3, 0.5f);
    expectMatNear(node->getNodeToParentTransform(), lookAt(Vec3(0, 0, FLT_EPSILON)));
    EXPECT_EQ(orbit->getEye(), Vec3(0, 0, FLT_EPSILON)) << "the source is not run";
}

}  // namespace
}  // namespace kiln
