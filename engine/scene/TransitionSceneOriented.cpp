#include "scene/TransitionSceneOriented.h"

#include <new>

namespace kiln {

TransitionSceneOriented* TransitionSceneOriented::create(float t, Scene* scene, Orientation orientation) {
    auto* transition = new (std::nothrow) TransitionSceneOriented();
    if (transition && transition->initWithDuration(t, scene, orientation)) {
        transition->autorelease();
        return transition;
    }
    delete transition;
    return nullptr;
}

bool TransitionSceneOriented::initWithDuration(float t, Scene* scene, Orientation orientation) {
    if (!TransitionScene::initWithDuration(t, scene)) {
        return false;
    }
    _orientation = orientation;
    return true;
}

}  // namespace kiln
