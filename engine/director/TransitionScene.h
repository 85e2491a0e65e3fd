#pragma once

#include <vector>

#include "scene/Scene.h"

namespace kiln {

// A scene that shows the outgoing and the incoming scene together while
// actions move them, then hands the director over to the incoming scene.
// The event dispatcher is off from its enter to its exit. Another switch made
// while it runs (a push, a pop, a replace, another transition) interrupts it:
// it stops the actions it runs, both scenes exit with it, and it no longer
// hands over. The director lets its scenes go (cleanup) once they leave.
class TransitionScene : public Scene {
public:
    // The two values a flip's orientation takes; each flip says what they mean.
    enum class Orientation {
        LEFT_OVER = 0,
        RIGHT_OVER = 1,
        UP_OVER = 0,
        DOWN_OVER = 1,
    };

    // Null when the scene cannot be set up (no in scene, or the in scene is
    // the running scene itself).
    static TransitionScene* create(float t, Scene* scene);

    // Takes the director's running scene (or a new empty one) as the out
    // scene; over a running transition, the scene at the end of its chain
    // (TransitionNesting.h).
    bool initWithDuration(float t, Scene* scene);

    // Resets both scenes and hands over on the next scheduler tick.
    void finish();
    void hideOutShowIn();
    // The scheduled hand-over to the in scene: it waits while a switch to
    // another scene is pending, or while a running transition brings this
    // one in, and ends when the transition stops running.
    void setNewScene(float dt);

    Scene* getInScene() const { return _inScene; }
    Scene* getOutScene() const { return _outScene; }
    float getDuration() const { return _duration; }
    bool isInSceneOnTop() const { return _isInSceneOnTop; }
    // The out scene is an empty one made here, not one of the director's.
    bool ownsOutScene() const { return _outSceneIsOwn; }

    void draw(Renderer* renderer, const Mat4& transform, uint32_t flags) override;
    void onEnter() override;
    void onExit() override;
    void cleanup() override;

protected:
    TransitionScene();
    ~TransitionScene() override;

    // Chooses which scene is drawn over the other; the in scene by default.
    virtual void sceneOrder();

    // Runs an action of the transition's own on `target` (a scene it shows or
    // a node of its own). Such actions stop when the transition exits or is
    // cleaned up, so none of them calls back into a transition that is gone.
    void runOwnAction(Node* target, Action* action);
    void stopOwnActions();

    Scene* _inScene = nullptr;
    Scene* _outScene = nullptr;
    float _duration = 0.0f;
    bool _isInSceneOnTop = true;
    // The out scene is an empty one made here (no scene was running).
    bool _outSceneIsOwn = false;

private:
    struct OwnAction {
        Node* target;    // retained
        Action* action;  // retained
    };
    std::vector<OwnAction> _ownActions;
};

}  // namespace kiln
