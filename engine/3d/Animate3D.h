#pragma once

#include <unordered_map>

#include "3d/Animation3D.h"
#include "actions/ActionInterval.h"

namespace kiln {

class Bone3D;
class Sprite3D;

// Plays an Animation3D (or a window of it) on a 3D sprite's skeleton. A
// second Animate3D started on a sprite that plays one cross-fades with it
// over the transition time.
class Animate3D : public ActionInterval {
public:
    enum class PlayState : int {
        FADING_IN = 0,
        FADING_OUT = 1,
        RUNNING = 2,
    };

    static Animate3D* create(Animation3D* animation);
    // fromTime and duration in seconds; the window is cut at the end.
    static Animate3D* create(Animation3D* animation, float fromTime, float duration);
    static Animate3D* createWithFrames(Animation3D* animation, int startFrame, int endFrame,
                                       float frameRate = 30.0f);

    float getSpeed() const;
    void setSpeed(float speed);
    float getWeight() const { return _weight; }
    void setWeight(float weight);
    float getOriginInterval() const { return _originInterval; }
    void setOriginInterval(float interval);
    PlayState getPlayState() const { return _state; }
    static float getTransitionTime() { return _transTime; }

    Animate3D* clone() const override;
    Animate3D* reverse() const override;
    void startWithTarget(Node* target) override;
    void stop() override;
    void step(float dt) override;
    void update(float t) override;

    // The actions the maps hold for a sprite, or null.
    static Animate3D* getRunningAnimate(const Sprite3D* sprite);
    static Animate3D* getFadeInAnimate(const Sprite3D* sprite);
    static Animate3D* getFadeOutAnimate(const Sprite3D* sprite);

protected:
    Animate3D() = default;
    ~Animate3D() override;

    bool initWithAnimation(Animation3D* animation);
    // Takes this action out of every map that names it.
    void removeFromMap();

    PlayState _state = PlayState::RUNNING;
    Animation3D* _animation = nullptr;
    float _absSpeed = 1.0f;
    float _weight = 1.0f;
    float _start = 0.0f;
    float _last = 1.0f;
    bool _playReverse = false;
    float _accTransTime = 0.0f;
    float _lastTime = 0.0f;
    bool _fadeCounting = false;  // an update since the fade began gave the last time
    float _originInterval = 0.0f;
    std::unordered_map<Bone3D*, Animation3D::Curve*> _boneCurves;

    static float _transTime;
    static std::unordered_map<const Sprite3D*, Animate3D*> s_runningAnimates;
    static std::unordered_map<const Sprite3D*, Animate3D*> s_fadeInAnimates;
    static std::unordered_map<const Sprite3D*, Animate3D*> s_fadeOutAnimates;
};

} // namespace kiln
