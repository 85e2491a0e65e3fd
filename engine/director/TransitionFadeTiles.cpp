/*
 * The out scene is drawn through a NodeGrid proxy so that a tile-fade action can run on it. The
 * proxy is made and retained in the constructor and released in the destructor, and create fails
 * when it could not be made. onEnter points the proxy at the out scene and runs the fade, then
 * finish, then StopGrid. draw visits the in scene beneath the proxy, because sceneOrder clears
 * _isInSceneOnTop.
 */
#include "director/TransitionFadeTiles.h"

#include "actions/CallFunc.h"
#include "actions/Sequence.h"
#include "actions/StopGrid.h"
#include "director/TransitionTurnOffTiles.h"
#include "scene/NodeGrid.h"

namespace kiln {

TransitionFadeTR::TransitionFadeTR() {
    _outSceneProxy = NodeGrid::create();
    KILN_SAFE_RETAIN(_outSceneProxy);
}

TransitionFadeTR::~TransitionFadeTR() { KILN_SAFE_RELEASE(_outSceneProxy); }

TransitionFadeTR* TransitionFadeTR::create(float t, Scene* scene) {
    return createAutoreleased(new (std::nothrow) TransitionFadeTR(), [&](TransitionFadeTR* transition) {
        // Short-circuits, so initWithDuration never runs without a proxy.
        return transition->_outSceneProxy && transition->initWithDuration(t, scene);
    });
}

// The in scene is drawn first, under the out scene's vanishing tiles.
void TransitionFadeTR::sceneOrder() { _isInSceneOnTop = false; }

ActionInterval* TransitionFadeTR::actionWithSize(const Size& size) { return FadeOutTRTiles::create(_duration, size); }

// Returns the action unchanged, but onEnter still passes through here so that an override can add
// an easing.
ActionInterval* TransitionFadeTR::easeActionWithAction(ActionInterval* action) { return action; }

void TransitionFadeTR::onEnter() {
    TransitionScene::onEnter();
    _outSceneProxy->setTarget(_outScene);
    _outSceneProxy->onEnter();

    ActionInterval* fade = easeActionWithAction(actionWithSize(tileTransitionGridSize()));
    runOwnAction(_outSceneProxy,
        Sequence::create(fade, CallFunc::create([this]() { finish(); }), StopGrid::create(), nullptr));
}

void TransitionFadeTR::onExit() {
    _outSceneProxy->setTarget(nullptr);
    _outSceneProxy->onExit();
    TransitionScene::onExit();
}

void TransitionFadeTR::draw(Renderer* renderer, const Mat4& transform, uint32_t flags) {
    Scene::draw(renderer, transform, flags);
    if (_isInSceneOnTop) {
        _outSceneProxy->visit(renderer, transform, flags);
        _inScene->visit(renderer, transform, flags);
    } else {
        _inScene->visit(renderer, transform, flags);
        _outSceneProxy->visit(renderer, transform, flags);
    }
}

}  // namespace kiln
