/*
 * Drives skeletal animation actions on a skinned sprite in a shown scene and reads the bone's
 * local matrix after each step. Animations are loaded once per file and name, and actions take a
 * time window, a speed and a weight. A second action run on the same sprite fades the first out
 * over the transition time. The static per-sprite lookups of running, fading-in and fading-out
 * actions are checked to drop actions that stop. A sprite without a skeleton simply lets the
 * action run out.
 */
#include <gtest/gtest.h>

#include <string>

#include "3d/Animate3D.h"
#include "3d/Animation3D.h"
#include "3d/Bone3D.h"
#include "3d/Skeleton3D.h"
#include "3d/Sprite3D.h"
#include "Scene3DFixture.h"
#include "scene/ActionManager.h"
#include "scene/Scene.h"

namespace kiln {
namespace {

// Reads the translation from the last column of a column-major matrix.
Vec3 translationOf(const Mat4& m) { return Vec3(m.m[12], m.m[13], m.m[14]); }

class Animate3DTest : public ::testing::Test {
protected:
    // Each test gets an already shown scene holding the skinned model, and its bone "b0", which
    // the "slide" animation moves along x.
    void SetUp() override {
        scene = Scene::create();
        sprite = Sprite3D::create(files.skinned);
        ASSERT_NE(sprite, nullptr);
        scene->addChild(sprite);
        env.show(scene);
        bone = sprite->getSkeleton()->getBoneByName("b0");
    }

    test3d::TempFolder folder;
    test3d::Scene3DEnv env;
    test3d::ModelFiles files{folder};
    Scene* scene = nullptr;
    Sprite3D* sprite = nullptr;
    Bone3D* bone = nullptr;
};

TEST_F(Animate3DTest, AnimationsAreSharedByResolvedPathAndName) {
    Animation3D* slide = Animation3D::create(files.skinned, "slide");
    ASSERT_NE(slide, nullptr);
    // A second create with the same file and name returns the same object. An empty name and no
    // name also share one object, distinct from "slide".
    EXPECT_EQ(Animation3D::create(files.skinned, "slide"), slide);
    EXPECT_FLOAT_EQ(slide->getDuration(), 1.0f);
    Animation3D::Curve* curve = slide->getBoneCurveByName("b0");
    ASSERT_NE(curve, nullptr);
    EXPECT_NE(curve->translateCurve, nullptr);
    EXPECT_EQ(curve->rotCurve, nullptr);
    EXPECT_EQ(Animation3D::create(files.skinned), Animation3D::create(files.skinned, ""));
    EXPECT_NE(Animation3D::create(files.skinned), slide);
    // The unknown animation name and the missing file both give null and write to the log.
    test3d::LogCapture log;
    EXPECT_EQ(Animation3D::create(files.skinned, "fly"), nullptr);
    EXPECT_EQ(Animation3D::create(folder.file("none.c3b")), nullptr);
    EXPECT_GT(log.lines().size(), 0u);
}

TEST_F(Animate3DTest, WindowsSpeedAndWeight) {
    Animation3D* slide = Animation3D::create(files.skinned, "slide");
    struct Case {
        const char* label;
        Animate3D* action;
        float duration;
    };
    // Durations clip the window to the one-second animation. Starting at 0.5 leaves 0.5 s of the 5
    // s window, and frames 0 to 15 at 30 per second last 0.5 s.
    const Case cases[] = {
        {"whole", Animate3D::create(slide), 1.0f},
        {"window cut at the end", Animate3D::create(slide, 0.5f, 5.0f), 0.5f},
        {"frames 0 to 15 at 30", Animate3D::createWithFrames(slide, 0, 15), 0.5f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        ASSERT_NE(c.action, nullptr);
        EXPECT_FLOAT_EQ(c.action->getDuration(), c.duration);
    }
    Animate3D* action = cases[1].action;
    action->setSpeed(-2);
    EXPECT_FLOAT_EQ(action->getSpeed(), -2);
    // Weight keeps only its magnitude, so -0.5 is stored as 0.5. Reversing negates the speed and
    // keeps the duration.
    action->setWeight(-0.5f);
    EXPECT_FLOAT_EQ(action->getWeight(), 0.5f);
    Animate3D* reversed = action->reverse();
    EXPECT_FLOAT_EQ(reversed->getSpeed(), 2);
    EXPECT_FLOAT_EQ(reversed->reverse()->getSpeed(), -2);
    EXPECT_FLOAT_EQ(reversed->getDuration(), 0.5f);
    EXPECT_FLOAT_EQ(Animate3D::getTransitionTime(), 0.1f);
}

TEST_F(Animate3DTest, PlaysItsWindowOnTheBones) {
    Animation3D* slide = Animation3D::create(files.skinned, "slide");
    struct Case {
        const char* label;
        Animate3D* action;
        std::vector<float> expectedX;  // bone x after each frame of 0.25 s
    };
    Animate3D* backwards = Animate3D::create(slide);
    backwards->setSpeed(-2);  // twice as fast, from the end
    // As the expected values show, the first 0.25 s step lands on the window's start. Each later
    // step moves on by 0.25 s times the speed. Bone x runs from 0 to 2 over the one-second slide,
    // so at speed -2 it reads 2, 1, 0.
    const Case cases[] = {
        {"forwards", Animate3D::create(slide), {0, 0.5f, 1.0f, 1.5f, 2.0f}},
        {"second half", Animate3D::create(slide, 0.5f, 0.5f), {1.0f, 1.5f, 2.0f}},
        {"backwards, double speed", backwards, {2.0f, 1.0f, 0.0f}},
    };
    for (const Case& c : cases) {
        c.action->retain();  // kept past the end of the run
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        sprite->stopAllActions();
        sprite->runAction(c.action);
        for (size_t i = 0; i < c.expectedX.size(); ++i) {
            env.step(0.25f);
            EXPECT_NEAR(translationOf(bone->getLocalMat()).x, c.expectedX[i], 1e-4) << "frame " << i;
        }
        // One step past the window finishes the action, after which the sprite has no running
        // action recorded.
        env.step(0.25f);
        EXPECT_TRUE(c.action->isDone());
        EXPECT_EQ(Animate3D::getRunningAnimate(sprite), nullptr);
    }
    for (const Case& c : cases) {
        c.action->release();
    }
}

TEST_F(Animate3DTest, SecondActionCrossFadesOverTheTransitionTime) {
    Animate3D* slide = Animate3D::create(Animation3D::create(files.skinned, "slide"));
    Animate3D* lift = Animate3D::create(Animation3D::create(files.skinned, "lift"));
    slide->retain();
    lift->retain();
    sprite->runAction(slide);
    env.step(0.25f);
    env.step(0.25f);
    EXPECT_EQ(Animate3D::getRunningAnimate(sprite), slide);

    // A second action run while one plays starts a fade. The new action enters with weight 0, and
    // the old one stays the running action until the fade ends.
    sprite->runAction(lift);
    EXPECT_EQ(Animate3D::getFadeInAnimate(sprite), lift);
    EXPECT_EQ(Animate3D::getFadeOutAnimate(sprite), slide);
    EXPECT_EQ(Animate3D::getRunningAnimate(sprite), slide);
    EXPECT_EQ(slide->getPlayState(), Animate3D::PlayState::FADING_OUT);
    EXPECT_EQ(lift->getWeight(), 0.0f);

    bool blended = false;
    // Eight steps of 0.025 s cover 0.2 s, past the 0.1 s transition time, so the fade is over
    // before the loop ends. The two weights sum to 1 at every step.
    for (int frame = 0; frame < 8; ++frame) {
        env.step(0.025f);
        const float in = lift->getWeight();
        const float out = slide->getWeight();
        EXPECT_NEAR(in + out, 1.0f, 1e-4) << frame;
        if (in > 0.0f && out > 0.0f) {
            blended = true;
            // The bone mixes both actions by their weights.
            const float slideX = 2 * slide->getElapsed() / slide->getDuration();
            const Vec3 t = translationOf(bone->getLocalMat());
            // Only slide moves the bone along x, so x is slide's own position scaled by its
            // weight. Lift shows up as a positive y.
            EXPECT_NEAR(t.x, out * slideX, 0.02f) << frame;
            EXPECT_GT(t.y, 0.0f) << frame;
        }
    }
    EXPECT_TRUE(blended);
    // Once the fade is over, lift holds the full weight and slide none, and both fade lookups are
    // cleared.
    EXPECT_EQ(lift->getWeight(), 1.0f);
    EXPECT_EQ(lift->getPlayState(), Animate3D::PlayState::RUNNING);
    EXPECT_EQ(slide->getWeight(), 0.0f);
    EXPECT_EQ(Animate3D::getRunningAnimate(sprite), lift);
    EXPECT_EQ(Animate3D::getFadeInAnimate(sprite), nullptr);
    EXPECT_EQ(Animate3D::getFadeOutAnimate(sprite), nullptr);
    // Only the lift moves the bone now.
    env.step(0.025f);
    EXPECT_NEAR(translationOf(bone->getLocalMat()).x, 0.0f, 1e-4);

    // Starting the running action again keeps its weight and state.
    lift->startWithTarget(sprite);
    EXPECT_EQ(lift->getPlayState(), Animate3D::PlayState::RUNNING);
    EXPECT_EQ(lift->getWeight(), 1.0f);
    sprite->stopAllActions();
    slide->release();
    lift->release();
}

// The maps never hold an action that is gone.
TEST_F(Animate3DTest, StoppedActionsLeaveTheMaps) {
    Animation3D* slide = Animation3D::create(files.skinned, "slide");
    Animate3D* first = Animate3D::create(slide);
    sprite->runAction(first);
    // First runs alone for 0.1 s, then second starts a fade against it.
    env.step(0.1f);
    Animate3D* second = Animate3D::create(slide);
    sprite->runAction(second);
    env.step(0.01f);
    // The running one is stopped (and freed) in the middle of the fade.
    sprite->stopAction(first);
    env.step(0.01f);
    EXPECT_NE(Animate3D::getRunningAnimate(sprite), first);
    EXPECT_NE(Animate3D::getFadeOutAnimate(sprite), first);
    Animate3D* third = Animate3D::create(slide);
    sprite->runAction(third);  // must not reach the freed action
    for (int i = 0; i < 10; ++i) {
        env.step(0.05f);
    }
    for (Animate3D* held : {Animate3D::getRunningAnimate(sprite), Animate3D::getFadeInAnimate(sprite),
                            Animate3D::getFadeOutAnimate(sprite)}) {
        EXPECT_TRUE(held == nullptr || held == second || held == third);
    }
    // Stopping every action clears all three lookups once one more step has run.
    sprite->stopAllActions();
    env.step(0.01f);
    EXPECT_EQ(Animate3D::getRunningAnimate(sprite), nullptr);
    EXPECT_EQ(Animate3D::getFadeInAnimate(sprite), nullptr);
    EXPECT_EQ(Animate3D::getFadeOutAnimate(sprite), nullptr);
}

TEST_F(Animate3DTest, TargetsWithoutSkeletonAreIgnored) {
    Sprite3D* plain = Sprite3D::create(files.triangle);
    scene->addChild(plain);
    Animate3D* action = Animate3D::create(Animation3D::create(files.skinned, "slide"));
    action->retain();
    plain->runAction(action);
    // Four steps of 0.4 s pass the one-second duration. The action finishes although there is no
    // skeleton to move, and nothing is recorded as running.
    for (int i = 0; i < 4; ++i) {
        env.step(0.4f);
    }
    EXPECT_TRUE(action->isDone());
    EXPECT_EQ(Animate3D::getRunningAnimate(plain), nullptr);
    action->release();
}

} // namespace
} // namespace kiln
