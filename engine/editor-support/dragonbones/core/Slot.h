#pragma once

#include <utility>
#include <vector>

#include "editor-support/dragonbones/core/DataTypes.h"
#include "editor-support/dragonbones/core/Object.h"

namespace dragonBones {

class SlotData;

// A slot hangs on a bone and shows one display of its list at a time: an
// image (an opaque renderer object) or a child armature. The renderer slot
// implements the display operations.
class Slot : public Object {
public:
    using DisplayEntry = std::pair<void*, DisplayType>;

    explicit Slot(SlotData* slotData);
    ~Slot() override;

    void setVisible(bool visible) override;
    void setArmature(Armature* armature) override;
    void dispose() override;

    virtual Rectangle getBoundingBox() = 0;
    virtual int getDisplayIndex() const { return _displayIndex; }
    virtual SlotData* getSlotData() const { return _slotData; }
    virtual float getZOrder() const { return _originZOrder + _tweenZOrder + _offsetZOrder; }
    virtual void setZOrder(float zOrder);
    virtual void* getDisplay() const { return _display; }
    // A display that would hold the slot's own armature is refused (see
    // acceptsDisplay): nothing changes.
    virtual void setDisplay(void* display, DisplayType displayType = DisplayType::IMAGE, bool disposeExisting = true);
    virtual Armature* getChildArmature() const { return _childArmature; }
    virtual void setChildArmature(Armature* childArmature, bool disposeExisting = true);
    virtual const std::vector<DisplayEntry>& getDisplayList() const { return _displayList; }
    // Refused whole when one of its displays is.
    virtual void setDisplayList(const std::vector<DisplayEntry>& displayList, bool disposeExisting = true);
    // False, with a log line, for a display that holds the slot's armature:
    // that armature itself or one that shows it (the tree would become a
    // loop, and walks up it would never end). Renderers refuse their
    // container's nodes and its ancestors too. A listed entry that comes to
    // hold the armature later is not shown.
    virtual bool acceptsDisplay(void* display, DisplayType displayType) const;
    // The child armature shown was disposed: its display is gone.
    virtual void childArmatureDisposed(Armature* childArmature);
    virtual void update();
    virtual void changeDisplay(int displayIndex);
    virtual void updateSlotDisplay(bool disposeExisting);
    virtual void updateDisplayColor(int aOffset, int rOffset, int gOffset, int bOffset, float aMultiplier,
                                    float rMultiplier, float gMultiplier, float bMultiplier);
    virtual void updateChildArmatureAnimation();
    virtual void playChildArmatureAnimation();
    virtual void stopChildArmatureAnimation();

    // Display operations of the renderer.
    virtual int getDisplayZIndex() const = 0;
    virtual void addDisplayToContainer(void* container, int zIndex) = 0;
    virtual void removeDisplayFromContainer() = 0;
    virtual void disposeDisplay() = 0;
    virtual void disposeDisplayList() = 0;
    virtual void updateDisplay(void* display) = 0;
    virtual void updateDisplayBlendMode(BlendMode blendMode) = 0;
    virtual void updateDisplayVisible(bool visible) = 0;
    virtual void updateDisplayTransform() = 0;

    bool isShowDisplay() const { return _isShowDisplay; }
    // Makes the armature the child shown (or none), keeping its back link.
    void showChildArmature(Armature* childArmature);

    // Runtime state shared with the armature and animation classes.
    bool _isShowDisplay = false;
    int _displayIndex = -1;
    float _originZOrder = 0;
    float _tweenZOrder = 0;
    float _offsetZOrder = 0;
    // NORMAL: the slot data's mode applies.
    BlendMode _blendMode = BlendMode::NORMAL;
    ColorTransform _colorTransform;
    std::vector<DisplayEntry> _displayList;
    SlotData* _slotData = nullptr;
    void* _display = nullptr;
    Armature* _childArmature = nullptr;
};

} // namespace dragonBones
