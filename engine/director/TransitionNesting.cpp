/*
 * Follows chains of transitions through their in scenes and collects the scenes that transitions
 * show. The director and TransitionScene use these to decide where a new transition starts,
 * whether one waits or hands over, and which scenes must keep running.
 */
#include "director/TransitionNesting.h"

#include <algorithm>

#include "director/TransitionScene.h"
#include "scene/Scene.h"

namespace kiln {
namespace nesting {

namespace {

// Depth first, out scene before in scene. The find check skips null and scenes already collected,
// so a scene reached twice appears once.
void addShownTo(Scene* scene, std::vector<Scene*>& shown) {
    if (!scene || std::find(shown.begin(), shown.end(), scene) != shown.end()) {
        return;
    }
    shown.push_back(scene);
    if (auto* transition = dynamic_cast<TransitionScene*>(scene)) {
        addShownTo(transition->getOutScene(), shown);
        addShownTo(transition->getInScene(), shown);
    }
}

}  // namespace

Scene* broughtIn(const Scene* scene) {
    auto* transition = dynamic_cast<const TransitionScene*>(scene);
    return transition ? transition->getInScene() : nullptr;
}

Scene* endOfChain(Scene* scene) {
    // For example, if T1 brings in T2 and T2 brings in S, the result is S. A transition with no in
    // scene ends the chain itself.
    while (Scene* in = broughtIn(scene)) {
        scene = in;
    }
    return scene;
}

bool onChain(const Scene* start, const Scene* scene) {
    // A null start yields false.
    for (const Scene* link = start; link; link = broughtIn(link)) {
        if (link == scene) {
            return true;
        }
    }
    return false;
}

bool bringsIn(const Scene* outer, const Scene* inner) {
    // Starts at outer's in scene, so outer never counts as bringing itself in.
    return onChain(broughtIn(outer), inner);
}

bool waitsForOuter(const TransitionScene* transition, const Scene* running) {
    return bringsIn(running, transition);
}

bool bringsInRunningTransition(const TransitionScene* transition) {
    const Scene* in = transition->getInScene();
    // The in scene must both be a transition and be running.
    return dynamic_cast<const TransitionScene*>(in) && in->isRunning();
}

bool outSceneTold(const TransitionScene* transition, const Scene* running) {
    auto* outer = dynamic_cast<const TransitionScene*>(running);
    // The running scene must be a different transition with the same out scene, and it must bring
    // this one in.
    return outer && outer != transition && outer->getOutScene() == transition->getOutScene() &&
           bringsIn(outer, transition);
}

std::vector<Scene*> shownBy(Scene* scene) {
    std::vector<Scene*> shown;
    addShownTo(scene, shown);
    return shown;
}

bool shownByStack(const std::vector<Scene*>& stack, const Scene* scene) {
    std::vector<Scene*> shown;
    for (Scene* entry : stack) {
        // Only transitions add to the set; a plain scene on the stack is not counted by itself.
        if (dynamic_cast<TransitionScene*>(entry)) {
            addShownTo(entry, shown);
        }
    }
    return std::find(shown.begin(), shown.end(), scene) != shown.end();
}

bool entranceUnfinished(const Scene* scene) {
    // True while the scene runs and either its entrance has not finished or an exit transition has
    // started since then.
    return scene->isRunning() && (!scene->isTransitionFinished() || scene->isExitTransitionStarted());
}

}  // namespace nesting
}  // namespace kiln
