/*
 * Covers the scene switch with a colour. The layer starts transparent and fades in over half the
 * duration; the scenes swap while it fully covers them; then it fades out over the other half
 * before finish. The two-argument forms use black.
 */
#include "director/TransitionFade.h"

#include <new>

#include "actions/CallFunc.h"
#include "actions/FadeIn.h"
#include "actions/FadeOut.h"
#include "actions/Sequence.h"
#include "core/CreateAutoreleased.h"
#include "scene/LayerColor.h"

namespace kiln {

TransitionFade* TransitionFade::create(float t, Scene* scene, const Color3B& color) {
    return createAutoreleased(new (std::nothrow) TransitionFade(), [&](TransitionFade* transition) {
        return transition->initWithDuration(t, scene, color);
    });
}

TransitionFade* TransitionFade::create(float t, Scene* scene) { return create(t, scene, Color3B::BLACK); }

bool TransitionFade::initWithDuration(float t, Scene* scene, const Color3B& color) {
    if (!TransitionScene::initWithDuration(t, scene)) {
        return false;
    }
    // Alpha is 0 so that the layer starts invisible for FadeIn.
    _color = Color4B(color.r, color.g, color.b, 0);
    return true;
}

bool TransitionFade::initWithDuration(float t, Scene* scene) {
    return initWithDuration(t, scene, Color3B::BLACK);
}

void TransitionFade::onEnter() {
    TransitionScene::onEnter();
    if (!_inScene || !_outScene) {
        return;
    }
    LayerColor* layer = LayerColor::create(_color);
    if (!layer) {
        return;
    }
    // Stays hidden until hideOutShowIn at the midpoint, so only the out scene shows beneath the
    // rising colour.
    _inScene->setVisible(false);
    addChild(layer, 2, kSceneFadeTag);

    // For example, 2 s gives 1 s each way.
    float half = _duration / 2;
    auto* fade = Sequence::create(FadeIn::create(half), CallFunc::create([this]() { hideOutShowIn(); }),
                                  FadeOut::create(half), CallFunc::create([this]() { finish(); }), nullptr);
    runOwnAction(layer, fade);
}

void TransitionFade::onExit() {
    TransitionScene::onExit();
    removeChildByTag(kSceneFadeTag, false);
}

}  // namespace kiln
