/*
 * Declares the holder that pairs a bone's display node with its display record and optional
 * collider. Each of the three is null until set, and each non-null one holds a reference owned by
 * this object.
 */
#pragma once

#include "core/Ref.h"

namespace kiln {
class Node;
}

namespace kilnstudio {

class ColliderDetector;
class DisplayData;

// One display of a bone: its node, its record and its collision contours.
class DecorativeDisplay : public kiln::Ref {
public:
    static DecorativeDisplay* create();

    DecorativeDisplay();
    ~DecorativeDisplay() override;
    virtual bool init();

    virtual void setDisplay(kiln::Node* display);
    virtual kiln::Node* getDisplay() const { return _display; }
    virtual void setDisplayData(DisplayData* data);
    virtual DisplayData* getDisplayData() const { return _displayData; }
    virtual void setColliderDetector(ColliderDetector* detector);
    virtual ColliderDetector* getColliderDetector() const { return _colliderDetector; }

protected:
    kiln::Node* _display = nullptr;
    DisplayData* _displayData = nullptr;
    ColliderDetector* _colliderDetector = nullptr;
};

} // namespace kilnstudio
