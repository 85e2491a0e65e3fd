/*
 * Turns the out scene off tile by tile over the in scene. The out scene is drawn only through a
 * grid node, the proxy, which onEnter points at it and enters by hand. The TurnOffTiles action
 * runs on the proxy over the whole duration with no easing, then calls finish and stops the grid.
 * onExit clears the target before the proxy and the base exit.
 */
#include "director/TransitionTurnOffTiles.h"

#include <new>

#include "actions/CallFunc.h"
#include "actions/Sequence.h"
#include "actions/StopGrid.h"
#include "actions/TurnOffTiles.h"
#include "core/CreateAutoreleased.h"
#include "director/Director.h"
#include "scene/NodeGrid.h"

namespace kiln {

Size tileTransitionGridSize() {
    const Size& win = Director::getInstance()->getWinSize();
    // Columns are 12 times width over height, truncated: 1136 x 640 gives 21.3, so 21 columns. A
    // zero or negative height gives 1 column. Rows are always 12.
    const float columns = win.height > 0 ? static_cast<float>(static_cast<int>(12.0f * win.width / win.height)) : 1;
    return Size(columns, 12);
}

TransitionTurnOffTiles::TransitionTurnOffTiles() {
    _outSceneProxy = NodeGrid::create();
    // The proxy is retained here and released in the destructor; create treats a null proxy as a
    // failed setup.
    KILN_SAFE_RETAIN(_outSceneProxy);
}

TransitionTurnOffTiles::~TransitionTurnOffTiles() { KILN_SAFE_RELEASE(_outSceneProxy); }

TransitionTurnOffTiles* TransitionTurnOffTiles::create(float t, Scene* scene) {
    return createAutoreleased(new (std::nothrow) TransitionTurnOffTiles(),
                              [&](TransitionTurnOffTiles* transition) {
                                  return transition->_outSceneProxy && transition->initWithDuration(t, scene);
                              });
}

// The in scene is drawn first, under the out scene's vanishing tiles.
void TransitionTurnOffTiles::sceneOrder() { _isInSceneOnTop = false; }

// The action is returned unchanged, so the tile action runs without an easing wrapper.
ActionInterval* TransitionTurnOffTiles::easeActionWithAction(ActionInterval* action) { return action; }

void TransitionTurnOffTiles::onEnter() {
    TransitionScene::onEnter();
    _outSceneProxy->setTarget(_outScene);
    // The proxy is not added as a child here, so its enter and exit are called by hand, paired
    // with onExit.
    _outSceneProxy->onEnter();

    ActionInterval* turnOff = easeActionWithAction(TurnOffTiles::create(_duration, tileTransitionGridSize()));
    runOwnAction(_outSceneProxy,
        Sequence::create(turnOff, CallFunc::create([this]() { finish(); }), StopGrid::create(), nullptr));
}

void TransitionTurnOffTiles::onExit() {
    // The target is cleared before the proxy and the base exit, so the proxy no longer refers to
    // the leaving scene.
    _outSceneProxy->setTarget(nullptr);
    _outSceneProxy->onExit();
    TransitionScene::onExit();
}

void TransitionTurnOffTiles::draw(Renderer* renderer, const Mat4& transform, uint32_t flags) {
    Scene::draw(renderer, transform, flags);
    // With the value sceneOrder sets, the else branch runs. The out scene is only ever visited
    // through its proxy, and the in scene directly.
    if (_isInSceneOnTop) {
        _outSceneProxy->visit(renderer, transform, flags);
        _inScene->visit(renderer, transform, flags);
    } else {
        _inScene->visit(renderer, transform, flags);
        _outSceneProxy->visit(renderer, transform, flags);
    }
}

}  // namespace kiln
