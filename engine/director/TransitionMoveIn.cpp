/*
 * Slides the in scene from just outside one window edge to the origin, eased out at rate 2, and
 * then calls finish so the transition hands over. onEnter places the in scene through the virtual
 * initScenes, builds the move with the virtual action, wraps it with easeActionWithAction and runs
 * it as one of the transition's own actions.
 */
#include "director/TransitionMoveIn.h"

#include "actions/CallFunc.h"
#include "actions/EaseRateAction.h"
#include "actions/MoveTo.h"
#include "actions/Sequence.h"
#include "director/Director.h"

namespace kiln {

TransitionMoveInL* TransitionMoveInL::create(float t, Scene* scene) {
    return createAutoreleased(
        new (std::nothrow) TransitionMoveInL(),
        [&](TransitionMoveInL* transition) { return transition->initWithDuration(t, scene); });
}

void TransitionMoveInL::onEnter() {
    TransitionScene::onEnter();
    // With either scene missing there is nothing to move, and finish would do nothing anyway.
    if (!_inScene || !_outScene) {
        return;
    }
    initScenes();
    ActionInterval* move = action();
    // runOwnAction retains the scene and the sequence, so the move can be stopped if the
    // transition exits before the hand-over.
    runOwnAction(_inScene, Sequence::create(easeActionWithAction(move), CallFunc::create([this]() { finish(); }), nullptr));
}

ActionInterval* TransitionMoveInL::action() { return MoveTo::create(_duration, Vec2(0.0f, 0.0f)); }

ActionInterval* TransitionMoveInL::easeActionWithAction(ActionInterval* action) {
    return EaseOut::create(action, 2.0f);
}

void TransitionMoveInL::initScenes() { placeInSceneAtEdge(-1, 0); }

void TransitionMoveInL::placeInSceneAtEdge(int edgeX, int edgeY) {
    const Size size = Director::getInstance()->getWinSize();
    // Each edge component is scaled by the window size: (-1, 0) on a 960x640 window starts the in
    // scene at (-960, 0), and (0, 1) starts it at (0, 640).
    _inScene->setPosition(edgeX == 0 ? 0.0f : edgeX * size.width,
                          edgeY == 0 ? 0.0f : edgeY * size.height);
}

}  // namespace kiln
