#pragma once

#include <vector>

#include "editor-support/dragonbones/animation/IAnimatable.h"

namespace dragonBones {

// Advances a list of animatable objects by one shared, scaled time step.
// Objects removed during a pass are skipped and the list is compacted after.
class WorldClock : public IAnimatable {
public:
    // The program-wide clock; scripts advance it.
    static WorldClock* getInstance();

    explicit WorldClock(float time = -1.f, float timeScale = 1.f);
    WorldClock(const WorldClock&) = delete;
    WorldClock& operator=(const WorldClock&) = delete;
    ~WorldClock() override;

    void advanceTime(float passedTime) override;
    virtual void dispose();
    virtual bool contains(const IAnimatable* animatable) const;
    virtual void add(IAnimatable* animatable);
    virtual void remove(IAnimatable* animatable);
    virtual void removeAll();
    virtual void play() { _isPlaying = true; }
    virtual void stop() { _isPlaying = false; }

    float getTime() const { return _time; }
    float getTimeScale() const { return _timeScale; }
    void setTimeScale(float timeScale);

    // Nodes driven by a clock hold it: a clock whose owner (a script) lets
    // it go is deleted once no node holds it any more.
    void addHolder() { ++_holders; }
    void removeHolder();
    static void releaseByOwner(WorldClock* clock);
    int getHolderCount() const { return _holders; }

    bool _dirty = false;
    bool _isPlaying = true;
    float _time = 0;
    float _timeScale = 1;
    std::vector<IAnimatable*> _animatableList;

private:
    int _holders = 0;
    bool _released = false;
};

} // namespace dragonBones
