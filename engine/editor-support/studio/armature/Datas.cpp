/*
 * Defines the armature records that an editor export is loaded into: transforms with colour,
 * display descriptions, bones, frames, per-bone movement tracks, movements, animations and texture
 * contours. Records that need setup are built through `createInitialisedRecord`, which runs their
 * `init`; the rest go through `createDataRecord`. Containers are filled with the `add*` methods
 * and read back by index or by name. `BaseData::subtract` turns two key frames into the change a
 * tween applies, wrapping skew into one turn and then adding the target's extra turns.
 */
#include "editor-support/studio/armature/Datas.h"
#include "core/CreateAutoreleased.h"
#include "editor-support/studio/armature/ArmatureNumbers.h"


#include <cmath>
#include <cstring>
#include <new>

namespace kilnstudio {

namespace {

// Half-turn bound for the skew wrapping in `subtract`, and the size of one turn (2 × this) that
// `extraTurns` multiplies.
constexpr float kDatasPi = 3.14159265358979323846f;

// The records' plain creation: nothing to initialise.
template <class T>
T* createDataRecord() {
    // The initialiser passed here always returns true, so only a failed allocation keeps a record
    // from being created.
    return kiln::createAutoreleased(new (std::nothrow) T(), [](T*) { return true; });
}

// new, init, autorelease: the records whose init may refuse.
template <class T>
T* createInitialisedRecord() {
    // The record's own `init` result decides whether `createAutoreleased` accepts it.
    return kiln::createAutoreleased(new (std::nothrow) T(), [&](T* record) {
        return record->init();
    });
}

} // namespace

// --- BaseData ---

BaseData* BaseData::create() { return createDataRecord<BaseData>(); }
BaseData::BaseData() = default;
BaseData::~BaseData() = default;

// A null source is ignored. Every transform and colour field is copied, including `extraTurns` and
// `zOrder`.
void BaseData::copy(const BaseData* node) {
    if (!node) {
        return;
    }
    x = node->x;
    y = node->y;
    zOrder = node->zOrder;
    scaleX = node->scaleX;
    scaleY = node->scaleY;
    skewX = node->skewX;
    skewY = node->skewY;
    extraTurns = node->extraTurns;
    hasColor = node->hasColor;
    a = node->a;
    r = node->r;
    g = node->g;
    b = node->b;
}

// Only position, scale, skew and colour are rewritten. `zOrder` and `extraTurns` on this record
// are left as they were. A null `from` or `to` leaves the record unchanged.
void BaseData::subtract(BaseData* from, BaseData* to, bool limit) {
    if (!from || !to) {
        return;
    }
    x = to->x - from->x;
    y = to->y - from->y;
    scaleX = to->scaleX - from->scaleX;
    scaleY = to->scaleY - from->scaleY;
    skewX = to->skewX - from->skewX;
    skewY = to->skewY - from->skewY;

    // Colour counts as present if this record or either end has it. When none does, the channels
    // are set to 0 so the tween leaves colour unchanged.
    if (hasColor || from->hasColor || to->hasColor) {
        // Channels from a file may be any int.
        a = subtractClamped(to->a, from->a);
        r = subtractClamped(to->r, from->r);
        g = subtractClamped(to->g, from->g);
        b = subtractClamped(to->b, from->b);
        hasColor = true;
    } else {
        a = r = g = b = 0;
        hasColor = false;
    }

    // Takes the short way round. For example, from skewX 3.0 to skewX -3.0 gives -6.0, which is
    // below -π, so it becomes -6.0 + 2π ≈ 0.283 instead of nearly a full backward turn.
    if (limit) {
        if (skewX > kDatasPi) {
            skewX -= 2 * kDatasPi;
        }
        if (skewX < -kDatasPi) {
            skewX += 2 * kDatasPi;
        }
        if (skewY > kDatasPi) {
            skewY -= 2 * kDatasPi;
        }
        if (skewY < -kDatasPi) {
            skewY += 2 * kDatasPi;
        }
    }

    // Applied after the wrapping so the requested turns survive it. With `to->extraTurns` = 1,
    // skewX grows by 2π and skewY shrinks by 2π.
    if (to->extraTurns != 0) {
        skewX += to->extraTurns * 2 * kDatasPi;
        skewY -= to->extraTurns * 2 * kDatasPi;
    }
}

void BaseData::setColor(const kiln::Color4B& color) {
    r = color.r;
    g = color.g;
    b = color.b;
    a = color.a;
}

// Each int channel is converted to uint8_t, which keeps its value modulo 256. For example, 300
// becomes 44.
kiln::Color4B BaseData::getColor() {
    return kiln::Color4B(static_cast<uint8_t>(r), static_cast<uint8_t>(g), static_cast<uint8_t>(b),
                         static_cast<uint8_t>(a));
}

// --- displays ---

DisplayData* DisplayData::create() { return createDataRecord<DisplayData>(); }
DisplayData::DisplayData() = default;
DisplayData::~DisplayData() = default;

// Examples: "hero/arm.png" gives "hero/arm", "a.b.png" gives "a.b", and "arm" comes back
// unchanged.
std::string DisplayData::changeDisplayToTexture(const std::string& displayName) {
    const size_t dot = displayName.find_last_of('.');
    return dot == std::string::npos ? displayName : displayName.substr(0, dot);
}

void DisplayData::copy(DisplayData* displayData) {
    if (!displayData) {
        return;
    }
    displayName = displayData->displayName;
    displayType = displayData->displayType;
}

SpriteDisplayData* SpriteDisplayData::create() { return createDataRecord<SpriteDisplayData>(); }
SpriteDisplayData::SpriteDisplayData() { displayType = CS_DISPLAY_SPRITE; }

// When the source is not a sprite record, only the name and type are taken. The type then becomes
// the source's type, and `skinData` keeps its old values.
void SpriteDisplayData::copy(DisplayData* displayData) {
    DisplayData::copy(displayData);
    if (auto* sprite = dynamic_cast<SpriteDisplayData*>(displayData)) {
        skinData.copy(&sprite->skinData);
    }
}

ArmatureDisplayData* ArmatureDisplayData::create() { return createDataRecord<ArmatureDisplayData>(); }
ArmatureDisplayData::ArmatureDisplayData() { displayType = CS_DISPLAY_ARMATURE; }

ParticleDisplayData* ParticleDisplayData::create() { return createDataRecord<ParticleDisplayData>(); }
ParticleDisplayData::ParticleDisplayData() { displayType = CS_DISPLAY_PARTICLE; }

// --- bones and armatures ---

BoneData* BoneData::create() { return createInitialisedRecord<BoneData>(); }
BoneData::BoneData() = default;
BoneData::~BoneData() = default;
bool BoneData::init() { return true; }

void BoneData::addDisplayData(DisplayData* displayData) { displays.pushBack(displayData); }

// `displays` is filled in the order `addDisplayData` is called, and that order is what the index
// refers to. Null records are not filtered out on insertion.
DisplayData* BoneData::getDisplayData(int index) { return displays.at(index); }

ArmatureData* ArmatureData::create() { return createInitialisedRecord<ArmatureData>(); }
ArmatureData::ArmatureData() = default;
ArmatureData::~ArmatureData() = default;
bool ArmatureData::init() { return true; }

// Bones are keyed by their `name`, so the name must be set before the bone is added. Null is
// skipped.
void ArmatureData::addBoneData(BoneData* boneData) {
    if (boneData) {
        bones.insert(boneData->name, boneData);
    }
}

BoneData* ArmatureData::getBoneData(const std::string& boneName) { return bones.at(boneName); }

// --- frames ---

FrameData* FrameData::create() { return createDataRecord<FrameData>(); }
FrameData::FrameData() = default;
FrameData::~FrameData() { delete[] easingParams; }

// The transform part goes through `BaseData::copy`. The frame-only part stops on self-copy,
// because deleting `easingParams` first would leave nothing valid to copy from. `frameIndex` and
// the event, movement and sound names are not copied.
void FrameData::copy(const BaseData* baseData) {
    BaseData::copy(baseData);
    const auto* frameData = dynamic_cast<const FrameData*>(baseData);
    if (!frameData || frameData == this) {
        return;
    }
    duration = frameData->duration;
    displayIndex = frameData->displayIndex;
    easing = frameData->easing;
    easingParamCount = frameData->easingParamCount;

    // The old buffer is freed before a fresh one is made. When the source has a count but no
    // buffer, the count is reset to 0, so `easingParams` and `easingParamCount` always agree.
    delete[] easingParams;
    easingParams = nullptr;
    if (easingParamCount > 0 && frameData->easingParams) {
        easingParams = new float[size_t(easingParamCount)];
        std::memcpy(easingParams, frameData->easingParams, sizeof(float) * size_t(easingParamCount));
    } else {
        easingParamCount = 0;
    }

    blendFunc = frameData->blendFunc;
    tweenEnabled = frameData->tweenEnabled;
}

// --- movements ---

MovementBoneData* MovementBoneData::create() { return createInitialisedRecord<MovementBoneData>(); }
MovementBoneData::MovementBoneData() = default;
MovementBoneData::~MovementBoneData() = default;
bool MovementBoneData::init() { return true; }

void MovementBoneData::addFrameData(FrameData* frameData) { frames.pushBack(frameData); }

FrameData* MovementBoneData::getFrameData(int index) { return frames.at(index); }

MovementData* MovementData::create() { return createDataRecord<MovementData>(); }
MovementData::MovementData() = default;
MovementData::~MovementData() = default;

// Tracks are keyed by `name`, which should be the bone's name, because `getMovementBoneData` looks
// them up by bone name.
void MovementData::addMovementBoneData(MovementBoneData* movBoneData) {
    if (movBoneData) {
        boneMovements.insert(movBoneData->name, movBoneData);
    }
}

MovementBoneData* MovementData::getMovementBoneData(const std::string& boneName) {
    return boneMovements.at(boneName);
}

AnimationData* AnimationData::create() { return createDataRecord<AnimationData>(); }
AnimationData::AnimationData() = default;
AnimationData::~AnimationData() = default;

// `movementOrder` gets the name on every call, even a repeated one. `getMovementCount` counts the
// map entries, so the two can differ when a name is added twice.
void AnimationData::addMovement(MovementData* movData) {
    if (!movData) {
        return;
    }
    movements.insert(movData->name, movData);
    movementOrder.push_back(movData->name);
}

MovementData* AnimationData::getMovement(const std::string& movementName) {
    return movements.at(movementName);
}

ssize_t AnimationData::getMovementCount() { return movements.size(); }

// --- textures and contours ---

ContourData* ContourData::create() { return createInitialisedRecord<ContourData>(); }
ContourData::ContourData() = default;
ContourData::~ContourData() = default;
bool ContourData::init() { return true; }

// The vertex is appended in the order given, so vertex order follows the call order.
void ContourData::addVertex(kiln::Vec2& vertex) { vertices.push_back(vertex); }

TextureData* TextureData::create() { return createInitialisedRecord<TextureData>(); }
TextureData::TextureData() = default;
TextureData::~TextureData() = default;
bool TextureData::init() { return true; }

void TextureData::addContourData(ContourData* contourData) { contours.pushBack(contourData); }

ContourData* TextureData::getContourData(int index) { return contours.at(index); }

} // namespace kilnstudio
