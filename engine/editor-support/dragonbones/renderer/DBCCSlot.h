#pragma once

#include <string>

#include "core/math/Vec2.h"
#include "editor-support/dragonbones/core/Slot.h"

namespace kiln {
class Node;
}

namespace dragonBones {

class DBCCArmature;

// A slot whose displays are engine nodes in its armature's container node.
// The display list holds one reference to each node it lists.
class DBCCSlot : public Slot {
public:
    explicit DBCCSlot(SlotData* slotData);
    ~DBCCSlot() override;

    void dispose() override;
    Rectangle getBoundingBox() override;
    void updateDisplayColor(int aOffset, int rOffset, int gOffset, int bOffset, float aMultiplier, float rMultiplier,
                            float gMultiplier, float bMultiplier) override;

    virtual kiln::Node* getCCDisplay() const { return _nodeDisplay; }
    virtual DBCCArmature* getCCChildArmature() const;
    virtual kiln::Vec2 getGlobalPosition() const { return kiln::Vec2(global.x, global.y); }
    // Shows the node at the current display index (the list retains it);
    // a node that holds the slot's armature is refused (acceptsDisplay).
    virtual void setDisplayImage(kiln::Node* display, bool disposeExisting = true);
    // As Slot, and a node (an image, or a child armature's container) that
    // is the armature's container or one of its ancestors.
    bool acceptsDisplay(void* display, DisplayType displayType) const override;

    int getDisplayZIndex() const override;
    void addDisplayToContainer(void* container, int zIndex) override;
    void removeDisplayFromContainer() override;
    void disposeDisplay() override;
    void disposeDisplayList() override;
    void updateDisplay(void* display) override;
    void updateDisplayBlendMode(BlendMode blendMode) override;
    void updateDisplayVisible(bool visible) override;
    void updateDisplayTransform() override;

    kiln::Node* _nodeDisplay = nullptr;
};

} // namespace dragonBones
