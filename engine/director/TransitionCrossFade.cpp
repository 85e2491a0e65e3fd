/*
 * On entry, draws the in scene and then the out scene into window-sized render textures and places
 * both on a transparent layer under kSceneFadeTag. It then fades the out snapshot to nothing
 * before swapping the scenes' visibility and finishing. The transition's own draw does nothing.
 */
#include "director/TransitionCrossFade.h"

#include <GLES2/gl2.h>
#include <GLES2/gl2ext.h>

#include <new>

#include "actions/CallFunc.h"
#include "actions/FadeTo.h"
#include "actions/Sequence.h"
#include "core/CreateAutoreleased.h"
#include "core/Log.h"
#include "director/Director.h"
#include "scene/LayerColor.h"
#include "scene/RenderTexture.h"
#include "scene/Sprite.h"

namespace kiln {

namespace {

// A window-sized snapshot of `scene` at the window's centre; null when the
// render texture cannot be made.
RenderTexture* snapshotOf(Scene* scene, const Size& size) {
    // The window size is truncated to whole pixels, and a buffer with 24-bit depth and 8-bit
    // stencil is attached.
    RenderTexture* texture = RenderTexture::create(static_cast<int>(size.width), static_cast<int>(size.height),
                                                   Texture2D::PixelFormat::RGBA8888, GL_DEPTH24_STENCIL8_OES);
    if (!texture) {
        return nullptr;
    }
    texture->getSprite()->setAnchorPoint(Vec2(0.5f, 0.5f));
    texture->setPosition(size.width / 2, size.height / 2);
    texture->setAnchorPoint(Vec2(0.5f, 0.5f));
    // Everything the scene draws between begin and end goes into the texture.
    texture->begin();
    scene->visit();
    texture->end();
    return texture;
}

}  // namespace

TransitionCrossFade* TransitionCrossFade::create(float t, Scene* scene) {
    return createAutoreleased(new (std::nothrow) TransitionCrossFade(),
                              [&](TransitionCrossFade* transition) { return transition->initWithDuration(t, scene); });
}

void TransitionCrossFade::draw(Renderer*, const Mat4&, uint32_t) {}

void TransitionCrossFade::onEnter() {
    TransitionScene::onEnter();

    const Size size = Director::getInstance()->getWinSize();
    LayerColor* layer = LayerColor::create(Color4B(0, 0, 0, 0), size.width, size.height);
    // Each step needs the one before it; a failure at any step leads to the immediate hand-over
    // below.
    RenderTexture* inTexture = layer ? snapshotOf(_inScene, size) : nullptr;
    RenderTexture* outTexture = inTexture ? snapshotOf(_outScene, size) : nullptr;
    if (!outTexture) {
        // Nothing to fade: hand over rather than wait for an end that never comes.
        log("TransitionCrossFade: no snapshot of the scenes; switching at once");
        hideOutShowIn();
        finish();
        return;
    }

    // The in snapshot is added first, so it sits beneath. The out snapshot's alpha blending lets
    // the in scene show through as its opacity falls from 255 to 0.
    inTexture->getSprite()->setBlendFunc(BlendFunc{GL_ONE, GL_ONE});
    outTexture->getSprite()->setBlendFunc(BlendFunc{GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA});
    layer->addChild(inTexture);
    layer->addChild(outTexture);
    inTexture->getSprite()->setOpacity(255);
    outTexture->getSprite()->setOpacity(255);

    runOwnAction(outTexture->getSprite(), Sequence::create(FadeTo::create(_duration, 0),
                                                           CallFunc::create([this]() { hideOutShowIn(); }),
                                                           CallFunc::create([this]() { finish(); }), nullptr));
    addChild(layer, 2, kSceneFadeTag);
}

void TransitionCrossFade::onExit() {
    // The snapshot layer is removed before the base class exits.
    removeChildByTag(kSceneFadeTag, false);
    TransitionScene::onExit();
}

}  // namespace kiln
