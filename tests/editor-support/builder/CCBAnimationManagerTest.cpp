/*
 * Checks the animation manager that the reader builds. A document's sequences run under a stepped
 * director clock and chain from one to the next, and a named run tweens the property from where it
 * stands. A node removed from the tree stays usable by its manager, and unknown property names log
 * instead of yielding an action. Documents are assembled with CcbiWriter and read through
 * ReaderHolder. The manager is taken from the reader or from the root's user object.
 */
#include <gtest/gtest.h>

#include <string>

#include "editor-support/builder/support/BuilderTestSupport.h"
#include "editor-support/builder/support/CcbiWriter.h"
#include "support/DirectorTestEnv.h"
#include "support/LogCapture.h"

#include "director/Director.h"
#include "editor-support/builder/CCBAnimationManager.h"
#include "editor-support/builder/CCBReader.h"
#include "scene/Node.h"
#include "scene/Scene.h"

namespace kiln {
namespace {

using kilnbuilder::CCBReader;
using test::CcbiWriter;
using PT = CCBReader::PropertyType;

// Turns a property type enumerator into the integer the writer puts in the document.
int pt(PT type) { return static_cast<int>(type); }

// "spin" (1 s) turns the root from 0 to 90 linearly and chains to "back"
// (0.5 s), which jumps to 10 at its first key and holds; "spin" plays itself.
std::vector<uint8_t> spinningDocument() {
    CcbiWriter w;
    w.u(2);
    w.f(1).str("spin").u(0).s(1).u(0).u(0);
    w.f(0.5f).str("back").u(1).s(-1).u(0).u(0);
    w.s(0);
    w.nodeHead("CCNode");
    w.u(2);
    // Sequence 0 animates rotation through two keyframes, each written as time, easing type and
    // value: easing 1 slides linearly from 0 at 0 s to 90 at 1 s.
    w.u(0).u(1).str("rotation").u(pt(PT::DEGREES)).u(2);
    w.f(0).u(1).f(0);
    w.f(1).u(1).fInt(90);
    // Sequence 1 uses easing 0, the instant kind, so rotation jumps to each key's value instead of
    // sliding between them.
    w.u(1).u(1).str("rotation").u(pt(PT::DEGREES)).u(2);
    w.f(0).u(0).fInt(90);
    w.f(0.25f).u(0).fInt(10);
    // The base rotation of 45 never shows, because autoplay of spin applies its first key of 0
    // during the read.
    w.props(1, 0).prop(pt(PT::DEGREES), "rotation").fInt(45);
    w.children(0);
    return w.bytes();
}

TEST(CCBAnimationManagerTimeline, SequencesRunUnderAFixedStepAndChain) {
    test::DirectorTestEnv env;
    AutoreleasePool pool("ccbi");
    test::ReaderHolder holder;
    Node* root = holder.read(spinningDocument());
    ASSERT_NE(root, nullptr);
    auto* manager = holder.reader->getAnimationManager();
    EXPECT_STREQ(manager->getRunningSequenceName(), "spin");
    EXPECT_FLOAT_EQ(root->getRotation(), 0) << "the first key applies at once";
    EXPECT_EQ(manager->getSequenceId("back"), 1);
    EXPECT_FLOAT_EQ(manager->getSequenceDuration("back"), 0.5f);
    EXPECT_FLOAT_EQ(manager->getSequenceDuration("none"), 0);

    Scene* scene = Scene::create();
    scene->addChild(root);
    env.director()->runWithScene(scene);
    bool sawMidway = false;
    // Stops as soon as any sequence completes; 40 steps of 0.1 s are four times spin's length, so
    // the loop ends even if completion is never reported.
    for (int i = 0; i < 40 && manager->getLastCompletedSequenceName().empty(); ++i) {
        env.step(0.1f);
        float angle = root->getRotation();
        // An angle strictly between 20 and 70 can only come from an in-between frame, not from a
        // jump straight from 0 to 90.
        sawMidway = sawMidway || (angle > 20 && angle < 70);
    }
    EXPECT_TRUE(sawMidway) << "the turn is spread over the sequence";
    // "spin" ended and chained to "back", whose instant key jumps to 10.
    EXPECT_EQ(manager->getLastCompletedSequenceName(), "spin");
    EXPECT_STREQ(manager->getRunningSequenceName(), "back");
    for (int i = 0; i < 40 && manager->getLastCompletedSequenceName() != "back"; ++i) {
        env.step(0.1f);
    }
    EXPECT_FLOAT_EQ(root->getRotation(), 10);
    EXPECT_EQ(manager->getLastCompletedSequenceName(), "back");
    // back chains to -1, so nothing runs once it ends.
    EXPECT_EQ(manager->getRunningSequenceName(), nullptr);

    // Running by name with a tween moves the property from where it is.
    manager->runAnimationsForSequenceNamedTweenDuration("spin", 0.5f);
    for (int i = 0; i < 4; ++i) {
        env.step(0.1f);
    }
    EXPECT_GT(root->getRotation(), 0);
    EXPECT_LT(root->getRotation(), 10);
}

TEST(CCBAnimationManagerTimeline, AnAnimatedNodeRemovedFromTheTreeStaysValidForTheNextRun) {
    test::DirectorTestEnv env;
    AutoreleasePool pool("ccbi");
    test::ReaderHolder holder;
    CcbiWriter w;
    w.u(1).f(1).str("spin").u(0).s(-1).u(0).u(0);
    w.s(-1);
    w.node("CCNode").props(0, 0).children(1);
    w.nodeHead("CCNode");
    w.u(1).u(0).u(1).str("rotation").u(pt(PT::DEGREES)).u(2);
    w.f(0).u(1).f(0);
    w.f(1).u(1).fInt(90);
    w.props(1, 0).prop(pt(PT::DEGREES), "rotation").fInt(0);
    w.children(0);
    Node* root = nullptr;
    Node* child = nullptr;
    {
        // The inner pool drains when the block closes, so the reference counts checked below show
        // only lasting owners.
        AutoreleasePool inner("read");
        root = holder.read(w.bytes());
        ASSERT_NE(root, nullptr);
        // Keeps the root alive past the inner pool; it is released at the end of the test.
        root->retain();
        child = root->getChildren().at(0);
        // Detached from its parent, the child survives only through another owner, which the count
        // below attributes to the manager.
        child->removeFromParent();
    }
    // The reader leaves its manager as the root's user object.
    auto* manager = static_cast<kilnbuilder::CCBAnimationManager*>(root->getUserObject());
    EXPECT_EQ(child->getReferenceCount(), 1u) << "the manager keeps the animated node";
    EXPECT_EQ(root->getReferenceCount(), 1u) << "the root is not kept by its own manager";
    Scene* scene = Scene::create();
    scene->addChild(root);
    env.director()->runWithScene(scene);
    manager->runAnimationsForSequenceNamed("spin");
    // Starting the sequence applies its first key at once, which is 0.
    EXPECT_FLOAT_EQ(child->getRotation(), 0);
    root->release();
}

TEST(CCBAnimationManagerTimeline, UnknownPropertiesLog) {
    test::DirectorTestEnv env;
    AutoreleasePool pool("ccbi");
    auto* manager = kilnbuilder::CCBAnimationManager::create();
    Node* node = Node::create();
    test::LogCapture log;
    // wobble is not a supported property, so this call only logs.
    manager->setAnimatedProperty("wobble", node, Value(1.0f), nullptr, 0);
    auto* key = kilnbuilder::CCBKeyframe::create();
    key->setTime(1);
    // No action can be built for the unknown name, so null comes back and both log lines checked
    // next are written.
    EXPECT_EQ(manager->getAction(nullptr, key, "wobble", node), nullptr);
    EXPECT_TRUE(log.contains("unsupported property name is wobble"));
    EXPECT_TRUE(log.contains("CCBReader: Failed to create animation for property: wobble"));
}

} // namespace
} // namespace kiln
