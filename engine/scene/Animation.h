/*
 * Declares an animation as a list of frames, each lasting some delay units, plus seconds per unit,
 * a loop count and a restore-original-frame flag. Duration is derived from the stored total units
 * rather than from the frames, so it matches the frames only when they change through the init and
 * add methods.
 */
#pragma once

#include <cstdint>
#include <string>

#include "core/Geometry.h"
#include "core/Ref.h"
#include "core/Vector.h"
#include "scene/AnimationFrame.h"

namespace kiln {

class SpriteFrame;
class Texture2D;

// Sprite frames shown one after another, each for a number of delay units
// of `delayPerUnit` seconds.
class Animation : public Ref, public Clonable {
public:
    static Animation* create();
    static Animation* createWithSpriteFrames(const Vector<SpriteFrame*>& frames, float delay = 0.0f,
                                             unsigned int loops = 1);
    static Animation* create(const Vector<AnimationFrame*>& arrayOfAnimationFrameNames,
                             float delayPerUnit, unsigned int loops = 1);

    ~Animation() override;

    bool init();
    bool initWithSpriteFrames(const Vector<SpriteFrame*>& frames, float delay, unsigned int loops);
    bool initWithAnimationFrames(const Vector<AnimationFrame*>& arrayOfAnimationFrames,
                                 float delayPerUnit, unsigned int loops);

    // Each appends a frame of one delay unit.
    void addSpriteFrame(SpriteFrame* frame);
    void addSpriteFrameWithFile(const std::string& filename);
    void addSpriteFrameWithFileName(const std::string& filename) { addSpriteFrameWithFile(filename); }
    void addSpriteFrameWithTexture(Texture2D* texture, const Rect& rect);

    float getTotalDelayUnits() const { return _totalDelayUnits; }
    void setDelayPerUnit(float delayPerUnit) { _delayPerUnit = delayPerUnit; }
    float getDelayPerUnit() const { return _delayPerUnit; }
    // Example: 4 delay units at 0.05 seconds each give 0.2 seconds; with the default delay of 0
    // the duration is 0.
    float getDuration() const { return _totalDelayUnits * _delayPerUnit; }
    const Vector<AnimationFrame*>& getFrames() const { return _frames; }
    // Does not recompute the total delay units.
    void setFrames(const Vector<AnimationFrame*>& frames) { _frames = frames; }
    bool getRestoreOriginalFrame() const { return _restoreOriginalFrame; }
    void setRestoreOriginalFrame(bool restore) { _restoreOriginalFrame = restore; }
    unsigned int getLoops() const { return _loops; }
    void setLoops(unsigned int loops) { _loops = loops; }

    // Shares the animation frames with this one.
    Animation* clone() const override;

protected:
    Animation() = default;

    // Sum of the frames' delay units, kept by the init and add methods.
    float _totalDelayUnits = 0.0f;
    float _delayPerUnit = 0.0f;
    Vector<AnimationFrame*> _frames;
    bool _restoreOriginalFrame = false;
    // 0 by default; every init sets it explicitly.
    uint32_t _loops = 0;
};

} // namespace kiln
