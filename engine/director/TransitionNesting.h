#pragma once

#include <vector>

namespace kiln {

class Scene;
class TransitionScene;

// A transition inside a transition. A transition's in scene may be a
// transition itself (a transition into a transition: the outer one enters the
// inner one and both run at once), and a transition may be made while another
// runs (a transition over a transition). A scene's chain is the scene, then,
// while the last one is a transition, the scene that one brings in; the scene
// at the end of the chain runs once every transition on it has handed over.
// - Made over a running transition, a transition starts from the scene at the
//   end of the running scene's chain, where the running ones stop; any scene
//   on that chain runs already and cannot be brought in.
// - An inner transition hands over once the outer ones have handed over to
//   it, whichever's time ends first; until then it waits. A transition that
//   is not the running scene and that no running one brings in never hands
//   over.
// - An outer transition that hands over to an inner one that still runs
//   leaves the events off: the inner one turns them on at its exit.
// - An inner transition with the same out scene as the running one that
//   brings it in leaves that scene as it is: the outer one told it already
//   that its exit transition started.
// - A transition shows its out and in scenes and whatever they show in turn.
//   A scene that a transition on the director's stack shows waits for that
//   transition's end before it is let go.
// - A scene that runs without having heard its entrance end (entered by a
//   transition that never handed over to it, and kept running by one made
//   over that one, which showed it and left before it started) hears it when
//   the director switches to it as the top. So does a running scene that
//   heard its exit transition start and comes back as the top without having
//   left: the transition away from it and the one back to it left before
//   handing over, each showing it, so that it ran all along.
namespace nesting {

// The scene a transition brings in; null for a scene that is not one.
Scene* broughtIn(const Scene* scene);

// The scene at the end of the chain from `scene` (null for none).
Scene* endOfChain(Scene* scene);

// Whether `scene` is on the chain from `start`, `start` included.
bool onChain(const Scene* start, const Scene* scene);

// Whether the chain from `outer` reaches `inner` past `outer` itself: `outer`
// is a transition that brings `inner` in, directly or through its in scenes.
bool bringsIn(const Scene* outer, const Scene* inner);

// Whether `transition` waits to hand over: the director's running scene is an
// outer transition that has not handed over to it yet.
bool waitsForOuter(const TransitionScene* transition, const Scene* running);

// Whether the scene `transition` brings in is a transition that runs.
bool bringsInRunningTransition(const TransitionScene* transition);

// Whether the running scene, a transition that brings `transition` in with
// the same out scene, told that scene its exit transition started.
bool outSceneTold(const TransitionScene* transition, const Scene* running);

// The scene and every scene it shows, as a transition or through one.
std::vector<Scene*> shownBy(Scene* scene);

// Whether a transition on `stack` shows `scene`.
bool shownByStack(const std::vector<Scene*>& stack, const Scene* scene);

// Whether `scene` runs and has not heard its entrance end since it entered
// or since it heard its exit transition start.
bool entranceUnfinished(const Scene* scene);

}  // namespace nesting
}  // namespace kiln
