#pragma once

#include <string>

#include "core/Geometry.h"
#include "core/Ref.h"
#include "core/Vector.h"
#include "core/math/Vec2.h"

namespace kiln {
class Node;
}

namespace kilnstudio {

class Bone;
class BoneData;
class DecorativeDisplay;
class DisplayData;

// A bone's list of displays and the one it shows.
class DisplayManager : public kiln::Ref {
public:
    static DisplayManager* create(Bone* bone);

    DisplayManager();
    ~DisplayManager() override;

    virtual bool init(Bone* bone);

    // Rebuilds the list from a bone record; what was shown is hidden first.
    virtual void initDisplayList(BoneData* boneData);

    // At `index` inside the list the entry is replaced, elsewhere appended.
    void addDisplay(DisplayData* displayData, int index);
    void addDisplay(kiln::Node* display, int index);
    // Indexes outside the list are ignored.
    void removeDisplay(int index);

    const kiln::Vector<DecorativeDisplay*>& getDecorativeDisplayList() const {
        return _decoDisplayList;
    }

    // A negative index hides the display; one past the list is ignored.
    void changeDisplayWithIndex(int index, bool force);
    void changeDisplayWithName(const std::string& name, bool force);

    kiln::Node* getDisplayRenderNode() const { return _displayRenderNode; }
    int getDisplayRenderNodeType() const { return _displayType; }
    int getCurrentDisplayIndex() const { return _displayIndex; }

    virtual void setCurrentDecorativeDisplay(DecorativeDisplay* decoDisplay);
    // The bone is going: the shown display stays retained, no longer held
    // through it.
    void forgetBone();
    virtual DecorativeDisplay* getCurrentDecorativeDisplay() const { return _currentDecoDisplay; }
    virtual DecorativeDisplay* getDecorativeDisplayByIndex(int index) const;

    // Recorded only while a node is shown.
    virtual void setVisible(bool visible);
    virtual bool isVisible() const { return _visible; }

    kiln::Size getContentSize() const;
    kiln::Rect getBoundingBox() const;
    kiln::Vec2 getAnchorPoint() const;
    kiln::Vec2 getAnchorPointInPoints() const;

    virtual bool containPoint(kiln::Vec2& point);
    virtual bool containPoint(float x, float y);

    virtual void setForceChangeDisplay(bool force) { _forceChangeDisplay = force; }
    virtual bool isForceChangeDisplay() const { return _forceChangeDisplay; }

protected:
    DecorativeDisplay* entryForAdding(int index);
    void logBadIndex(const char* operation, int index);
    // Keeps `display` (may be null) as the shown node, held through the bone
    // when there is one; lets the shown node go.
    bool holdShown(kiln::Node* display);
    void releaseShown();

    kiln::Vector<DecorativeDisplay*> _decoDisplayList;
    kiln::Node* _displayRenderNode = nullptr;
    int _displayType = 3;
    DecorativeDisplay* _currentDecoDisplay = nullptr;
    int _displayIndex = -1;
    bool _forceChangeDisplay = false;
    bool _visible = true;
    Bone* _bone = nullptr;
    // Whether the bone may show `display`: it is drawn below the bone's
    // armature, and below every armature that shows that one.
    bool acceptsDisplay(const kiln::Node* display) const;
    // A damaged file can name a missing display every frame: logged once.
    bool _loggedBadIndex = false;
};

} // namespace kilnstudio
