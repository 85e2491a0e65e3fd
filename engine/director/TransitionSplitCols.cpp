/*
 * Draws the transition through one grid node, the proxy, which shows the out scene and later the
 * in scene. onEnter points the proxy at the out scene and runs a single eased sequence on it. That
 * sequence splits over half the duration, switches the target to the in scene, and reverses the
 * split over the other half. It then calls finish and stops the grid. onExit clears the target
 * before the proxy and the base exit. TransitionSplitRows only swaps the split action.
 */
#include "director/TransitionSplitCols.h"

#include <new>

#include "actions/CallFunc.h"
#include "actions/EaseRateAction.h"
#include "actions/Sequence.h"
#include "actions/StopGrid.h"
#include "actions/TiledGridEffects.h"
#include "core/CreateAutoreleased.h"
#include "scene/NodeGrid.h"

namespace kiln {

// The proxy is retained here and released in the destructor; create treats a null proxy as a
// failed setup.
TransitionSplitCols::TransitionSplitCols() {
    _gridProxy = NodeGrid::create();
    KILN_SAFE_RETAIN(_gridProxy);
}

TransitionSplitCols::~TransitionSplitCols() { KILN_SAFE_RELEASE(_gridProxy); }

TransitionSplitCols* TransitionSplitCols::create(float t, Scene* scene) {
    return createAutoreleased(new (std::nothrow) TransitionSplitCols(), [&](TransitionSplitCols* transition) {
        return transition->_gridProxy && transition->initWithDuration(t, scene);
    });
}

// Three columns over half the duration; the reverse of this action supplies the other half.
ActionInterval* TransitionSplitCols::action() { return SplitCols::create(_duration / 2.0f, 3); }

ActionInterval* TransitionSplitCols::easeActionWithAction(ActionInterval* action) {
    return EaseInOut::create(action, 3.0f);
}

void TransitionSplitCols::switchTargetToInscene() { _gridProxy->setTarget(_inScene); }

void TransitionSplitCols::onEnter() {
    TransitionScene::onEnter();
    _gridProxy->setTarget(_outScene);
    // The proxy is not added as a child here, so its enter and exit are called by hand, paired
    // with onExit.
    _gridProxy->onEnter();

    ActionInterval* split = action();
    ActionInterval* closing = split ? split->reverse() : nullptr;
    // With duration 2, the split and the closing take 1 s each. The easing wraps the whole
    // sequence, so the target switch falls where the eased time passes the split's end.
    auto* halves = Sequence::create(split, CallFunc::create([this]() { switchTargetToInscene(); }), closing, nullptr);
    // StopGrid comes after finish in the same sequence and ends the grid effect on the proxy.
    runOwnAction(_gridProxy, Sequence::create(easeActionWithAction(halves),
                                              CallFunc::create([this]() { finish(); }), StopGrid::create(), nullptr));
}

void TransitionSplitCols::onExit() {
    // The target is cleared before the proxy and the base exit, so the proxy no longer refers to a
    // scene that is leaving.
    _gridProxy->setTarget(nullptr);
    _gridProxy->onExit();
    TransitionScene::onExit();
}

// Only the proxy shows: first the out scene, then the in scene.
void TransitionSplitCols::draw(Renderer* renderer, const Mat4& transform, uint32_t flags) {
    Scene::draw(renderer, transform, flags);
    // The scenes are never visited directly here; the proxy draws whichever scene is its target.
    _gridProxy->visit(renderer, transform, flags);
}

TransitionSplitRows* TransitionSplitRows::create(float t, Scene* scene) {
    return createAutoreleased(new (std::nothrow) TransitionSplitRows(), [&](TransitionSplitRows* transition) {
        return transition->_gridProxy && transition->initWithDuration(t, scene);
    });
}

// Three rows over half the duration; the base onEnter reverses it for the second half.
ActionInterval* TransitionSplitRows::action() { return SplitRows::create(_duration / 2.0f, 3); }

}  // namespace kiln
