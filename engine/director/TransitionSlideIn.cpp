/*
 * Implements the slide-in family through two helpers. placeInSceneAtEdge puts the in scene just
 * outside the window, and moveFromEdge builds the move back toward the origin. The edge variants
 * only pass their direction. onEnter places the in scene, then runs one copy of the same eased
 * move on each scene, so both travel together and the out scene leaves by the opposite edge; the
 * out scene's sequence calls finish.
 */
#include "director/TransitionSlideIn.h"

#include "actions/CallFunc.h"
#include "actions/EaseRateAction.h"
#include "actions/MoveBy.h"
#include "actions/Sequence.h"
#include "director/Director.h"

namespace kiln {

namespace {

// One coordinate along an edge direction: exactly 0 off its axis.
float along(int edge, float length) { return edge == 0 ? 0.0f : edge * length; }

}  // namespace

TransitionSlideInL* TransitionSlideInL::create(float t, Scene* scene) {
    return createAutoreleased(
        new (std::nothrow) TransitionSlideInL(),
        [&](TransitionSlideInL* transition) { return transition->initWithDuration(t, scene); });
}

void TransitionSlideInL::onEnter() {
    TransitionScene::onEnter();
    if (!_inScene || !_outScene) {
        return;
    }
    initScenes();
    // action() is called twice so each scene gets an action object of its own.
    ActionInterval* in = action();
    ActionInterval* out = action();
    ActionInterval* inAction = easeActionWithAction(in);
    auto* outAction = Sequence::create(easeActionWithAction(out), CallFunc::create([this]() { finish(); }), nullptr);
    runOwnAction(_inScene, inAction);
    runOwnAction(_outScene, outAction);
}

// For the left edge the in scene is drawn under the out scene.
void TransitionSlideInL::sceneOrder() { _isInSceneOnTop = false; }

// Half a point of overlap hides the seam between the two scenes.
void TransitionSlideInL::initScenes() { placeInSceneAtEdge(-1, 0); }

ActionInterval* TransitionSlideInL::action() { return moveFromEdge(-1, 0); }

ActionInterval* TransitionSlideInL::easeActionWithAction(ActionInterval* action) {
    return EaseOut::create(action, 2.0f);
}

void TransitionSlideInL::placeInSceneAtEdge(int edgeX, int edgeY) {
    const Size size = Director::getInstance()->getWinSize();
    // On a 960 x 640 window, edge (-1, 0) places the in scene at (-959.5, 0).
    _inScene->setPosition(along(edgeX, size.width - kSlideAdjust),
                          along(edgeY, size.height - kSlideAdjust));
}

ActionInterval* TransitionSlideInL::moveFromEdge(int edgeX, int edgeY) {
    const Size size = Director::getInstance()->getWinSize();
    // The negated edge gives the opposite direction: for (-1, 0) on a 960-wide window the move is
    // (959.5, 0), ending the in scene at the origin.
    return MoveBy::create(_duration, Vec2(along(-edgeX, size.width - kSlideAdjust),
                                          along(-edgeY, size.height - kSlideAdjust)));
}

}  // namespace kiln
