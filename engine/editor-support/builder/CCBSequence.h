/*
 * Plain data holders for the document's timelines. A sequence names a timeline and holds its
 * length and its callback and sound channels. Each channel is a sequence property holding
 * keyframes, and each keyframe carries a time, an easing and a value. Keyframes and channels are
 * reference-counted, so a sequence or keyframe holds what it points to for as long as it lives.
 */
#pragma once

#include <string>

#include "core/Ref.h"
#include "core/Value.h"
#include "core/Vector.h"

namespace kilnbuilder {

// One key of a timeline: a time, the easing towards the next key, and the
// value (or, for sprite frames, the object) the property takes there.
class CCBKeyframe : public kiln::Ref {
public:
    enum class EasingType {
        INSTANT,
        LINEAR,
        CUBIC_IN,
        CUBIC_OUT,
        CUBIC_INOUT,
        ELASTIC_IN,
        ELASTIC_OUT,
        ELASTIC_INOUT,
        BOUNCE_IN,
        BOUNCE_OUT,
        BOUNCE_INOUT,
        BACK_IN,
        BACK_OUT,
        BACK_INOUT,
    };

    static CCBKeyframe* create();
    ~CCBKeyframe() override;

    const kiln::Value& getValue() const { return _value; }
    void setValue(const kiln::Value& value) { _value = value; }
    kiln::Ref* getObject() const { return _object; }
    void setObject(kiln::Ref* object);
    float getTime() const { return _time; }
    void setTime(float time) { _time = time; }
    EasingType getEasingType() const { return _easingType; }
    void setEasingType(EasingType type) { _easingType = type; }
    float getEasingOpt() const { return _easingOpt; }
    void setEasingOpt(float opt) { _easingOpt = opt; }

private:
    kiln::Value _value;
    // Reference taken by setObject and dropped when the keyframe is destroyed; null until set.
    kiln::Ref* _object = nullptr;
    float _time = 0;
    // A keyframe that is never given an easing stays INSTANT.
    EasingType _easingType = EasingType::INSTANT;
    float _easingOpt = 0;
};

// The keys of one property (or of the callback and sound channels) in one sequence.
class CCBSequenceProperty : public kiln::Ref {
public:
    static CCBSequenceProperty* create();

    const std::string& getName() const { return _name; }
    void setName(const std::string& name) { _name = name; }
    int getType() const { return _type; }
    void setType(int type) { _type = type; }
    kiln::Vector<CCBKeyframe*>& getKeyframes() { return _keyframes; }

private:
    std::string _name;
    // Stored as a plain int; 0 until set.
    int _type = 0;
    kiln::Vector<CCBKeyframe*> _keyframes;
};

// A named timeline of the document.
class CCBSequence : public kiln::Ref {
public:
    static CCBSequence* create();
    ~CCBSequence() override;

    float getDuration() const { return _duration; }
    void setDuration(float duration) { _duration = duration; }
    const std::string& getName() const { return _name; }
    void setName(const std::string& name) { _name = name; }
    int getSequenceId() const { return _sequenceId; }
    void setSequenceId(int id) { _sequenceId = id; }
    int getChainedSequenceId() const { return _chainedSequenceId; }
    void setChainedSequenceId(int id) { _chainedSequenceId = id; }
    CCBSequenceProperty* getCallbackChannel() const { return _callbackChannel; }
    void setCallbackChannel(CCBSequenceProperty* channel);
    CCBSequenceProperty* getSoundChannel() const { return _soundChannel; }
    void setSoundChannel(CCBSequenceProperty* channel);

private:
    float _duration = 0;
    std::string _name;
    int _sequenceId = 0;
    // -1 until set, while a sequence id starts at 0, so a chained id that was never set differs
    // from a default sequence id.
    int _chainedSequenceId = -1;
    // Both channels start null, are held with a reference from their setters and are released in
    // the destructor.
    CCBSequenceProperty* _callbackChannel = nullptr;
    CCBSequenceProperty* _soundChannel = nullptr;
};

} // namespace kilnbuilder
