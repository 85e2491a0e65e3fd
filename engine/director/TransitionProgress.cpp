/*
 * Snapshots one scene into a render texture, lays a progress timer over the snapshot and runs it
 * from _from to _to percent over the duration, and then finishes. setupTransition chooses the
 * scene and the percentages. Each member builds its timer in progressTimerNodeWithRenderTexture,
 * which returns null in the base, so the base hands over at once. The timer is added as a tagged
 * child at z 2 and removed again in onExit.
 */
#include "director/TransitionProgress.h"

#include <GLES2/gl2.h>
#include <GLES2/gl2ext.h>

#include "actions/CallFunc.h"
#include "actions/ProgressFromTo.h"
#include "actions/Sequence.h"
#include "core/Log.h"
#include "director/Director.h"
#include "scene/ProgressTimer.h"
#include "scene/RenderTexture.h"
#include "scene/Sprite.h"

namespace kiln {

namespace {

// The timer over a snapshot, in the middle of the window. Render textures
// hold their picture upside down, so the timer's sprite is flipped back.
ProgressTimer* timerOver(RenderTexture* texture, ProgressTimer::Type type, float percentage) {
    // Centres the timer in the window with its anchor in the middle, at the given start
    // percentage. Returns null if the timer cannot be made.
    ProgressTimer* node = ProgressTimer::create(texture->getSprite());
    if (!node) {
        return nullptr;
    }
    node->getSprite()->setFlippedY(true);
    node->setType(type);
    node->setPercentage(percentage);
    const Size& win = Director::getInstance()->getWinSize();
    node->setPosition(win.width / 2, win.height / 2);
    node->setAnchorPoint(Vec2(0.5f, 0.5f));
    return node;
}

// The midpoint and the change rate set where the bar grows from and which axes it changes along.
ProgressTimer* barOver(RenderTexture* texture, const Vec2& midpoint, const Vec2& rate, float percentage) {
    ProgressTimer* node = timerOver(texture, ProgressTimer::Type::BAR, percentage);
    if (node) {
        node->setMidpoint(midpoint);
        node->setBarChangeRate(rate);
    }
    return node;
}

}  // namespace

TransitionProgress* TransitionProgress::create(float t, Scene* scene) {
    return createAutoreleased(new (std::nothrow) TransitionProgress(),
                              [&](TransitionProgress* transition) { return transition->initWithDuration(t, scene); });
}

// The out scene is drawn above the in scene.
void TransitionProgress::sceneOrder() { _isInSceneOnTop = false; }

// By default the out scene is wiped from 100 to 0 percent.
void TransitionProgress::setupTransition() {
    _sceneToBeModified = _outScene;
    _from = 100;
    _to = 0;
}

ProgressTimer* TransitionProgress::progressTimerNodeWithRenderTexture(RenderTexture*) { return nullptr; }

void TransitionProgress::onEnter() {
    TransitionScene::onEnter();
    setupTransition();

    const Size size = Director::getInstance()->getWinSize();
    // The window size is truncated to whole pixels. The texture also gets a depth-stencil buffer.
    RenderTexture* texture = RenderTexture::create(static_cast<int>(size.width), static_cast<int>(size.height),
                                                   Texture2D::PixelFormat::RGBA8888, GL_DEPTH24_STENCIL8_OES);
    if (texture) {
        texture->getSprite()->setAnchorPoint(Vec2(0.5f, 0.5f));
        texture->setPosition(size.width / 2, size.height / 2);
        texture->setAnchorPoint(Vec2(0.5f, 0.5f));
        // Cleared to opaque black first, so any area the scene leaves undrawn is black in the
        // snapshot.
        texture->beginWithClear(0, 0, 0, 1);
        _sceneToBeModified->visit();
        texture->end();
    }
    // The out scene is hidden only when it is the scene in the snapshot, so the timer stands in
    // for it. The in-out wipe leaves it visible under the growing snapshot.
    if (_sceneToBeModified == _outScene) {
        hideOutShowIn();
    }

    ProgressTimer* node = texture ? progressTimerNodeWithRenderTexture(texture) : nullptr;
    if (!node) {
        // Nothing to wipe (the family's base, or no snapshot): hand over
        // rather than wait for an end that never comes.
        if (!texture) {
            log("TransitionProgress: no snapshot of the scene; switching at once");
        }
        hideOutShowIn();
        finish();
        return;
    }
    // finish runs after the wipe, so the hand-over comes at the end of the duration.
    runOwnAction(node, Sequence::create(ProgressFromTo::create(_duration, _from, _to),
                                        CallFunc::create([this]() { finish(); }), nullptr));
    // Added after the action starts. The tag lets onExit find the timer and remove it.
    addChild(node, 2, kSceneRadialTag);
}

void TransitionProgress::onExit() {
    // The cleanup flag is true, so the timer's actions are cleaned up as it is removed.
    removeChildByTag(kSceneRadialTag, true);
    TransitionScene::onExit();
}

ProgressTimer* TransitionProgressRadialCCW::progressTimerNodeWithRenderTexture(RenderTexture* texture) {
    ProgressTimer* node = timerOver(texture, ProgressTimer::Type::RADIAL, 100);
    if (node) {
        // A radial wipe of the out scene's snapshot, starting full, without reversed direction.
        node->setReverseDirection(false);
    }
    return node;
}

ProgressTimer* TransitionProgressRadialCW::progressTimerNodeWithRenderTexture(RenderTexture* texture) {
    ProgressTimer* node = timerOver(texture, ProgressTimer::Type::RADIAL, 100);
    if (node) {
        // The same radial wipe with the direction reversed.
        node->setReverseDirection(true);
    }
    return node;
}

ProgressTimer* TransitionProgressHorizontal::progressTimerNodeWithRenderTexture(RenderTexture* texture) {
    // Midpoint (1, 0) with change rate (1, 0): only the width changes, measured from the right
    // edge.
    return barOver(texture, Vec2(1, 0), Vec2(1, 0), 100);
}

ProgressTimer* TransitionProgressVertical::progressTimerNodeWithRenderTexture(RenderTexture* texture) {
    // Midpoint (0, 0) with change rate (0, 1): only the height changes.
    return barOver(texture, Vec2(0, 0), Vec2(0, 1), 100);
}

// The in scene's snapshot is wiped from 0 to 100 percent instead.
void TransitionProgressInOut::setupTransition() {
    _sceneToBeModified = _inScene;
    _from = 0;
    _to = 100;
}

ProgressTimer* TransitionProgressInOut::progressTimerNodeWithRenderTexture(RenderTexture* texture) {
    // Centred midpoint with change rate (1, 1): both axes change, starting at 0 to match _from.
    return barOver(texture, Vec2(0.5f, 0.5f), Vec2(1, 1), 0);
}

ProgressTimer* TransitionProgressOutIn::progressTimerNodeWithRenderTexture(RenderTexture* texture) {
    // The same centred bar, starting at 100 to match the inherited _from.
    return barOver(texture, Vec2(0.5f, 0.5f), Vec2(1, 1), 100);
}

}  // namespace kiln
