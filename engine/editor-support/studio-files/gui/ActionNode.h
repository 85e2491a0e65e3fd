#pragma once

#include <rapidjson/document.h>

#include "core/Ref.h"
#include "core/Vector.h"
#include "editor-support/studio-files/gui/ActionFrame.h"

namespace kiln {
class Action;
class Node;
class Spawn;
} // namespace kiln

namespace kilnstudio {

class CsbLoader;
struct stExpCsbNode;

// One track of a UI action: the key frames of one widget (found by its
// action tag) in five lists by frame kind, the actions that play them, and
// the way to set the widget to any time of the track.
//
// The track retains its widget: an action kept by the manager may be played
// after its UI has been taken down, and must then find a live widget.
class ActionNode : public kiln::Ref {
public:
    ActionNode();
    ~ActionNode() override;

    void setUnitTime(float unitTime);
    float getUnitTime() const { return _unitTime; }
    void setActionTag(int tag) { _actionTag = tag; }
    int getActionTag() const { return _actionTag; }
    // Binds the track to a widget (retained); null unbinds it.
    void setActionNode(kiln::Node* node);

    void insertFrame(int index, ActionFrame* frame);
    void addFrame(ActionFrame* frame);
    void deleteFrame(ActionFrame* frame);
    void clearAllFrame();
    // The frames of one kind (`FrameType`), or null for another number.
    const kiln::Vector<ActionFrame*>* getFrameList(int frameType) const;

    int getFirstFrameIndex() const;
    int getLastFrameIndex() const;

    // Sets the widget to its state at `time` seconds; true when a frame list
    // decided the state.
    virtual bool updateActionToTimeLine(float time);
    virtual void playAction();
    virtual void stopAction();
    virtual void initWithDictionary(const rapidjson::Value& options, kiln::Ref* root);
    virtual void initWithBinary(CsbLoader* loader, stExpCsbNode* node, kiln::Ref* root);
    virtual bool isActionDoneOnce();
    virtual kiln::Node* getActionNode();

protected:
    // Rebuilds the track's actions; null without a widget or without frames.
    virtual kiln::Spawn* refreshActionProperty();
    virtual void runAction();
    virtual void initActionNodeFromRoot(kiln::Ref* root);
    virtual void easingToFrame(float duration, float delayTime, ActionFrame* srcFrame, ActionFrame* destFrame);

    float _unitTime = 0.1f;
    int _actionTag = 0;
    kiln::Spawn* _spawn = nullptr;
    kiln::Action* _playSequence = nullptr;
    kiln::Node* _widget = nullptr;
    kiln::Vector<ActionFrame*> _frameLists[kKeyframeMax];
    int _frameListCount = kKeyframeMax;
};

} // namespace kilnstudio
