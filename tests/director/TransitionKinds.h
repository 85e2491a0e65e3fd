/*
 * A shared table of every transition kind a script can create, each with a name, a factory that
 * takes a duration and an in scene, and whether it ends by itself. The table is a function-local
 * static, built once on first call and returned by const reference, so all callers share the same
 * vector. Every kind ends by itself except the plain TransitionScene and TransitionSceneOriented.
 * Those two run no actions, so the caller must finish them.
 */
#pragma once

#include <functional>
#include <vector>

#include "director/TransitionCrossFade.h"
#include "director/TransitionFade.h"
#include "director/TransitionFadeTiles.h"
#include "director/TransitionFlip.h"
#include "director/TransitionJumpZoom.h"
#include "director/TransitionMoveIn.h"
#include "director/TransitionPageTurn.h"
#include "director/TransitionProgress.h"
#include "director/TransitionRotoZoom.h"
#include "director/TransitionScene.h"
#include "director/TransitionSceneOriented.h"
#include "director/TransitionShrinkGrow.h"
#include "director/TransitionSlideIn.h"
#include "director/TransitionSplitCols.h"
#include "director/TransitionTurnOffTiles.h"
#include "scene/Scene.h"

namespace kiln::test {

// One kind of transition a script can make: one per creator of the script
// module, the page turn both ways.
struct TransitionKind {
    // The label a caller uses to tell the kinds apart.
    const char* name;
    // Builds the transition from a duration and an in scene, with the same signature as the
    // factories in the grid tests.
    std::function<TransitionScene*(float, Scene*)> make;
    // The plain and the oriented scene run no actions: the game finishes them.
    bool endsByItself;
};

// Being inline, every translation unit shares one definition, and thus one static vector; C++
// makes its first-call initialisation thread-safe.
inline const std::vector<TransitionKind>& transitionKinds() {
    static const std::vector<TransitionKind> kinds = {
        {"Fade", [](float t, Scene* s) { return TransitionFade::create(t, s); }, true},
        {"CrossFade", [](float t, Scene* s) { return TransitionCrossFade::create(t, s); }, true},
        {"FadeTR", [](float t, Scene* s) { return TransitionFadeTR::create(t, s); }, true},
        {"FadeBL", [](float t, Scene* s) { return TransitionFadeBL::create(t, s); }, true},
        {"FadeUp", [](float t, Scene* s) { return TransitionFadeUp::create(t, s); }, true},
        {"FadeDown", [](float t, Scene* s) { return TransitionFadeDown::create(t, s); }, true},
        {"JumpZoom", [](float t, Scene* s) { return TransitionJumpZoom::create(t, s); }, true},
        {"MoveInL", [](float t, Scene* s) { return TransitionMoveInL::create(t, s); }, true},
        {"MoveInR", [](float t, Scene* s) { return TransitionMoveInR::create(t, s); }, true},
        {"MoveInT", [](float t, Scene* s) { return TransitionMoveInT::create(t, s); }, true},
        {"MoveInB", [](float t, Scene* s) { return TransitionMoveInB::create(t, s); }, true},
        {"PageTurn", [](float t, Scene* s) { return TransitionPageTurn::create(t, s, false); }, true},
        {"PageTurn backwards", [](float t, Scene* s) { return TransitionPageTurn::create(t, s, true); }, true},
        {"ProgressRadialCCW", [](float t, Scene* s) { return TransitionProgressRadialCCW::create(t, s); }, true},
        {"ProgressRadialCW", [](float t, Scene* s) { return TransitionProgressRadialCW::create(t, s); }, true},
        {"ProgressHorizontal", [](float t, Scene* s) { return TransitionProgressHorizontal::create(t, s); }, true},
        {"ProgressVertical", [](float t, Scene* s) { return TransitionProgressVertical::create(t, s); }, true},
        {"ProgressInOut", [](float t, Scene* s) { return TransitionProgressInOut::create(t, s); }, true},
        {"ProgressOutIn", [](float t, Scene* s) { return TransitionProgressOutIn::create(t, s); }, true},
        {"RotoZoom", [](float t, Scene* s) { return TransitionRotoZoom::create(t, s); }, true},
        {"FlipX", [](float t, Scene* s) { return TransitionFlipX::create(t, s); }, true},
        {"FlipY", [](float t, Scene* s) { return TransitionFlipY::create(t, s); }, true},
        {"FlipAngular", [](float t, Scene* s) { return TransitionFlipAngular::create(t, s); }, true},
        {"ZoomFlipX", [](float t, Scene* s) { return TransitionZoomFlipX::create(t, s); }, true},
        {"ZoomFlipY", [](float t, Scene* s) { return TransitionZoomFlipY::create(t, s); }, true},
        {"ZoomFlipAngular", [](float t, Scene* s) { return TransitionZoomFlipAngular::create(t, s); }, true},
        {"ShrinkGrow", [](float t, Scene* s) { return TransitionShrinkGrow::create(t, s); }, true},
        {"SlideInL", [](float t, Scene* s) { return TransitionSlideInL::create(t, s); }, true},
        {"SlideInR", [](float t, Scene* s) { return TransitionSlideInR::create(t, s); }, true},
        {"SlideInT", [](float t, Scene* s) { return TransitionSlideInT::create(t, s); }, true},
        {"SlideInB", [](float t, Scene* s) { return TransitionSlideInB::create(t, s); }, true},
        {"SplitCols", [](float t, Scene* s) { return TransitionSplitCols::create(t, s); }, true},
        {"SplitRows", [](float t, Scene* s) { return TransitionSplitRows::create(t, s); }, true},
        {"TurnOffTiles", [](float t, Scene* s) { return TransitionTurnOffTiles::create(t, s); }, true},
        {"Progress", [](float t, Scene* s) { return TransitionProgress::create(t, s); }, true},
        {"Scene", [](float t, Scene* s) { return TransitionScene::create(t, s); }, false},
        {"SceneOriented",
         [](float t, Scene* s) {
             // The orientation is fixed at LEFT_OVER for this entry.
             return TransitionSceneOriented::create(t, s, TransitionScene::Orientation::LEFT_OVER);
         },
         false},
    };
    return kinds;
}

}  // namespace kiln::test
