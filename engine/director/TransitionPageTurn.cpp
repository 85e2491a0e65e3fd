/*
 * Plays a page-turn grid effect on one of the two scenes, drawing both through NodeGrid proxies
 * that target them. Forwards, the out scene's proxy turns away. Backwards, the reversed turn plays
 * on the in scene's proxy, which is drawn on top. _back must be set before the base init, because
 * sceneOrder reads it to pick the draw order. onEnter points the proxies at the scenes, and onExit
 * clears them before exiting.
 */
#include "director/TransitionPageTurn.h"

#include <new>

#include "actions/CallFunc.h"
#include "actions/PageTurn3D.h"
#include "actions/ReverseTime.h"
#include "actions/Sequence.h"
#include "actions/Show.h"
#include "actions/StopGrid.h"
#include "core/CreateAutoreleased.h"
#include "director/Director.h"
#include "scene/NodeGrid.h"

namespace kiln {

// The proxies are retained here and released in the destructor; create fails if either could not
// be made.
TransitionPageTurn::TransitionPageTurn() {
    _inSceneProxy = NodeGrid::create();
    _outSceneProxy = NodeGrid::create();
    KILN_SAFE_RETAIN(_inSceneProxy);
    KILN_SAFE_RETAIN(_outSceneProxy);
}

TransitionPageTurn::~TransitionPageTurn() {
    KILN_SAFE_RELEASE(_inSceneProxy);
    KILN_SAFE_RELEASE(_outSceneProxy);
}

TransitionPageTurn* TransitionPageTurn::create(float t, Scene* scene, bool backwards) {
    return createAutoreleased(new (std::nothrow) TransitionPageTurn(), [&](TransitionPageTurn* transition) {
        return transition->_inSceneProxy && transition->_outSceneProxy &&
               transition->initWithDuration(t, scene, backwards);
    });
}

bool TransitionPageTurn::initWithDuration(float t, Scene* scene, bool backwards) {
    // Stored first: sceneOrder, run by the base's init, reads it.
    _back = backwards;
    return TransitionScene::initWithDuration(t, scene);
}

void TransitionPageTurn::sceneOrder() { _isInSceneOnTop = _back; }

ActionInterval* TransitionPageTurn::actionWithSize(const Size& vector) {
    if (_back) {
        return ReverseTime::create(PageTurn3D::create(_duration, vector));
    }
    return PageTurn3D::create(_duration, vector);
}

void TransitionPageTurn::onEnter() {
    TransitionScene::onEnter();
    // Targets are set before the proxies enter, so they enter already attached to the scenes.
    _inSceneProxy->setTarget(_inScene);
    _outSceneProxy->setTarget(_outScene);
    _inSceneProxy->onEnter();
    _outSceneProxy->onEnter();

    const Size& win = Director::getInstance()->getWinSize();
    // A 960x640 window gives 16x12. A portrait or square window gives 12x16, because equal sides
    // fail the comparison.
    const Size gridSize = win.width > win.height ? Size(16, 12) : Size(12, 16);
    ActionInterval* turn = actionWithSize(gridSize);
    CallFunc* done = CallFunc::create([this]() { finish(); });
    if (!_back) {
        // StopGrid comes after the finish callback, so the grid is removed only once the hand-over
        // has been scheduled.
        runOwnAction(_outSceneProxy, Sequence::create(turn, done, StopGrid::create(), nullptr));
    } else {
        // Hidden until Show, the sequence's first step, runs. Until then the in scene is not drawn
        // over the out scene.
        _inSceneProxy->setVisible(false);
        runOwnAction(_inSceneProxy, Sequence::create(Show::create(), turn, done, StopGrid::create(), nullptr));
    }
}

void TransitionPageTurn::onExit() {
    // Targets are cleared before the proxies exit, and the base exits last.
    _outSceneProxy->setTarget(nullptr);
    _inSceneProxy->setTarget(nullptr);
    _outSceneProxy->onExit();
    _inSceneProxy->onExit();
    TransitionScene::onExit();
}

void TransitionPageTurn::draw(Renderer* renderer, const Mat4& transform, uint32_t flags) {
    // The base TransitionScene::draw is not called, so each scene is drawn only through its proxy.
    Scene::draw(renderer, transform, flags);
    if (_isInSceneOnTop) {
        _outSceneProxy->visit(renderer, transform, flags);
        _inSceneProxy->visit(renderer, transform, flags);
    } else {
        _inSceneProxy->visit(renderer, transform, flags);
        _outSceneProxy->visit(renderer, transform, flags);
    }
}

}  // namespace kiln
