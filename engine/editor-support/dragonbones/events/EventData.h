#pragma once

#include <string>
#include <vector>

namespace dragonBones {

class AnimationState;
class Armature;
class Bone;
class Frame;

// The record of one animation event. Records are pooled: one is valid only
// while it is being dispatched.
class EventData {
public:
    enum class EventType : int {
        Z_ORDER_UPDATED = 0,
        ANIMATION_FRAME_EVENT = 1,
        BONE_FRAME_EVENT = 2,
        SOUND = 3,
        FADE_IN = 4,
        FADE_OUT = 5,
        START = 6,
        COMPLETE = 7,
        LOOP_COMPLETE = 8,
        FADE_IN_COMPLETE = 9,
        FADE_OUT_COMPLETE = 10,
    };

    static const std::string Z_ORDER_UPDATED;
    static const std::string ANIMATION_FRAME_EVENT;
    static const std::string BONE_FRAME_EVENT;
    static const std::string SOUND;
    static const std::string FADE_IN;
    static const std::string FADE_OUT;
    static const std::string START;
    static const std::string COMPLETE;
    static const std::string LOOP_COMPLETE;
    static const std::string FADE_IN_COMPLETE;
    static const std::string FADE_OUT_COMPLETE;
    static const std::string _ERROR;

    // A record of the type: the last free one of the pool, else a new one.
    static EventData* borrowObject(EventType type);
    // Back to the pool (once), emptied.
    static void returnObject(EventData* eventData);
    // The free records; never trimmed, and never destroyed (records may be
    // returned while the program's statics are torn down).
    static std::vector<EventData*>& _pool;

    explicit EventData(EventType type) : _type(type) {}
    virtual ~EventData() = default;

    // Pointers null and texts empty; the type stays.
    void clear();
    EventType getType() const { return _type; }
    // The type's name, "error" for a value outside the types.
    const std::string& getStringType() const;

    std::string frameLabel;
    std::string sound;
    Armature* armature = nullptr;
    Bone* bone = nullptr;
    AnimationState* animationState = nullptr;
    Frame* frame = nullptr;

private:
    EventType _type;
};

} // namespace dragonBones
