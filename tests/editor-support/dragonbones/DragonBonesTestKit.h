#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "editor-support/dragonbones/core/Armature.h"
#include "editor-support/dragonbones/core/Slot.h"
#include "editor-support/dragonbones/core/TextureAtlasData.h"
#include "editor-support/dragonbones/events/IEventDispatcher.h"
#include "editor-support/dragonbones/factories/BaseFactory.h"
#include "support/SpriteFixtures.h"

namespace dragonBones {
class DragonBonesData;
class TextureAtlasData;
}

// Fixtures of the skeletal runtime's tests: XML written in the test, read
// through the real reader, and a factory whose armatures draw nothing but
// record what happens to them.
namespace dragonBones::test {

// Parses skeleton XML text (null when it does not parse).
DragonBonesData* parseSkeleton(const std::string& xml, float scale = 1.f);
TextureAtlasData* parseAtlas(const std::string& xml, float scale = 1.f);

// Records every event it is handed as "type:animation[:label]".
class RecordingDispatcher : public IEventDispatcher {
public:
    void dispose() override {}
    void dispatchEvent(EventData* eventData) override;
    bool hasEvent(EventData::EventType) const override { return true; }

    std::vector<std::string> events;
    // Also told of each event as it is dispatched (the dispatcher goes with
    // its armature; the sink outlives it).
    std::vector<std::string>* sink = nullptr;
    std::function<void(EventData*)> onEvent;
};

class TestArmature : public Armature {
public:
    using Armature::Armature;
    Rectangle getBoundingBox() override { return Rectangle(); }
    RecordingDispatcher* recorder() const { return static_cast<RecordingDispatcher*>(_eventDispatcher); }
};

// A slot whose displays are opaque tokens; it records whether one is shown.
class TestSlot : public Slot {
public:
    using Slot::Slot;
    ~TestSlot() override { TestSlot::dispose(); }
    void dispose() override {
        disposeDisplayList();
        Slot::dispose();
    }
    Rectangle getBoundingBox() override { return Rectangle(); }
    int getDisplayZIndex() const override { return _inContainer ? 0 : -1; }
    void addDisplayToContainer(void* container, int) override { _inContainer = container != nullptr && _display; }
    void removeDisplayFromContainer() override { _inContainer = false; }
    void disposeDisplay() override {}
    void disposeDisplayList() override;
    void updateDisplay(void*) override {}
    void updateDisplayBlendMode(BlendMode) override {}
    void updateDisplayVisible(bool visible) override { _displayVisible = visible; }
    void updateDisplayTransform() override {}

    bool _inContainer = false;
    bool _displayVisible = true;
};

// Builds TestArmatures; an image display is the TextureData it shows.
class TestFactory : public BaseFactory {
public:
    TestArmature* build(const std::string& armatureName) {
        return static_cast<TestArmature*>(buildArmature(armatureName));
    }

protected:
    Armature* generateArmature(ArmatureData* armatureData) const override;
    Slot* generateSlot(SlotData* slotData) const override { return new TestSlot(slotData); }
    void* generateDisplay(const ITextureAtlas*, const TextureData* textureData,
                          const DisplayData*) const override {
        return const_cast<TextureData*>(textureData);
    }
};

// An atlas of data only (no texture).
class DataOnlyAtlas : public ITextureAtlas {
public:
    explicit DataOnlyAtlas(TextureAtlasData* data) { textureAtlasData = data; }
    ~DataOnlyAtlas() override { DataOnlyAtlas::dispose(); }
    void dispose() override;
    void* getTexture() override { return nullptr; }
    void reloadTexture() override {}
};

// Listens for the runtime's deletions (ObjectLifetime) while it lives.
class GoneRecorder {
public:
    GoneRecorder();
    ~GoneRecorder();
    GoneRecorder(const GoneRecorder&) = delete;
    GoneRecorder& operator=(const GoneRecorder&) = delete;
    bool went(const void* object) const;

private:
    std::vector<const void*> _gone;
};

// Writes the 24x8 RGBA image of the body atlas: columns 0-15 opaque red,
// 16-23 opaque green.
bool writeBodyPng(const std::string& path);
std::string readText(const std::string& path);

// The shared fixture writer and temporary folder.
using kiln::test::TempFolder;
using kiln::test::writeText;

// The skeleton most tests play: armature "body" with bones "root" and
// "arm" (a child), slots "armSlot" (two displays, z 1) and "rootSlot"
// (z 0); clips "walk" (10 frames at 10 fps, frame events "step" and
// "stepB", the arm moving 20 px) and "idle".
std::string bodySkeletonXml();
// An atlas of "red" (16x8 at 0,0) and "green" (8x8 at 16,0) on "body.png".
std::string bodyAtlasXml(const std::string& imagePath = "body.png");

} // namespace dragonBones::test
