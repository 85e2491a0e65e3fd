#pragma once

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/Geometry.h"
#include "core/Map.h"
#include "core/Ref.h"
#include "core/Value.h"
#include "core/Vector.h"
#include "editor-support/builder/CCBSequence.h"

namespace kiln {
class ActionInterval;
class CallFunc;
class Node;
class Sequence;
}

namespace kilnbuilder {

// Told when a sequence of the document has run to its end.
class CCBAnimationManagerDelegate {
public:
    virtual ~CCBAnimationManagerDelegate() = default;
    virtual void sequenceNamedCompleted(const char* name) = 0;
};

// The timelines of one document: its sequences, the keyframed properties of
// its nodes with their base values, and the document's named nodes and
// callbacks for scripts.
class CCBAnimationManager : public kiln::Ref {
public:
    using SequenceTable = std::unordered_map<int, kiln::Map<std::string, CCBSequenceProperty*>>;

    static CCBAnimationManager* create();
    CCBAnimationManager();
    // Stops what the manager runs on its root (so no completion, callback or
    // sound of it comes later) and lets go of its delegate and objects.
    ~CCBAnimationManager() override;
    virtual bool init() { return true; }

    kiln::Vector<CCBSequence*>& getSequences() { return _sequences; }
    void setSequences(const kiln::Vector<CCBSequence*>& sequences);
    int getAutoPlaySequenceId() const { return _autoPlaySequenceId; }
    void setAutoPlaySequenceId(int id) { _autoPlaySequenceId = id; }

    kiln::Node* getRootNode() const { return _rootNode; }
    // The root holds the manager as its user object: the manager keeps it
    // without a reference (every other node it animates or lists, with one).
    void setRootNode(kiln::Node* node);
    kiln::Ref* getOwner() const { return _owner; }
    void setOwner(kiln::Ref* owner) { _owner = owner; }
    const kiln::Size& getRootContainerSize() const { return _rootContainerSize; }
    void setRootContainerSize(const kiln::Size& size) { _rootContainerSize = size; }
    bool isJSControlled() const { return _jsControlled; }
    void setJSControlled(bool controlled) { _jsControlled = controlled; }
    const std::string& getDocumentControllerName() const { return _documentControllerName; }
    void setDocumentControllerName(const std::string& name) { _documentControllerName = name; }

    void addNode(kiln::Node* node, const SequenceTable& sequences);
    // The sequences keyed for `node`, or null.
    const SequenceTable* getNodeSequences(kiln::Node* node) const;
    void setBaseValue(const kiln::Value& value, kiln::Node* node, const std::string& propertyName);
    const kiln::Value& getBaseValue(kiln::Node* node, const std::string& propertyName) const;
    void setObject(kiln::Ref* object, kiln::Node* node, const std::string& propertyName);
    kiln::Ref* getObject(kiln::Node* node, const std::string& propertyName) const;
    // Hands the timelines and base values kept for `from` over to `to`.
    void moveAnimationsFromNode(kiln::Node* from, kiln::Node* to);

    kiln::ValueVector& getKeyframeCallbacks() { return _keyframeCallbacks; }

    void addDocumentCallbackNode(kiln::Node* node);
    void addDocumentCallbackName(const std::string& name);
    void addDocumentCallbackControlEvents(int events);
    void addDocumentOutletNode(kiln::Node* node);
    void addDocumentOutletName(const std::string& name);
    // The lists as vectors made for the caller.
    kiln::Vector<kiln::Node*> getDocumentCallbackNodes() const;
    kiln::Vector<kiln::Node*> getDocumentOutletNodes() const;
    kiln::ValueVector& getDocumentCallbackNames() { return _documentCallbackNames; }
    kiln::ValueVector& getDocumentCallbackControlEvents() { return _documentCallbackControlEvents; }
    kiln::ValueVector& getDocumentOutletNames() { return _documentOutletNames; }

    int getSequenceId(const char* name) const;
    CCBSequence* getSequence(int sequenceId) const;
    float getSequenceDuration(const char* name) const;
    kiln::Size getContainerSize(kiln::Node* node) const;

    // Runs a sequence on every animated node: each property starts at its
    // first keyframe (or its base value) and moves through its keys; the
    // root runs the completion, which starts a chained sequence.
    void runAnimationsForSequenceIdTweenDuration(int sequenceId, float tweenDuration);
    void runAnimationsForSequenceNamedTweenDuration(const char* name, float tweenDuration);
    void runAnimationsForSequenceNamed(const char* name);
    int getRunningSequenceId() const { return _runningSequenceId; }
    const char* getRunningSequenceName() const;
    const std::string& getLastCompletedSequenceName() const { return _lastCompletedSequenceName; }

    void setFirstFrame(kiln::Node* node, CCBSequenceProperty* property, float tweenDuration);
    void runAction(kiln::Node* node, CCBSequenceProperty* property, float tweenDuration);
    void setAnimatedProperty(const std::string& propertyName, kiln::Node* node, const kiln::Value& value,
                             kiln::Ref* object, float tweenDuration);
    kiln::ActionInterval* getAction(CCBKeyframe* from, CCBKeyframe* to, const std::string& propertyName,
                                    kiln::Node* node);
    kiln::ActionInterval* getEaseAction(kiln::ActionInterval* action, CCBKeyframe::EasingType easingType,
                                        float easingOption);
    // The keys of a sequence's callback channel as delays and calls: in a
    // script-controlled document the call-functions stored by setCallFunc,
    // otherwise the handlers the root (type 1) or the owner (type 2) resolves.
    // Null when no key gives a call (or for no channel).
    kiln::Sequence* actionForCallbackChannel(CCBSequenceProperty* channel);
    // The keys of a sequence's sound channel as delays and sound effects;
    // null for a channel without keys.
    kiln::Sequence* actionForSoundChannel(CCBSequenceProperty* channel);
    void sequenceCompleted();

    // Keeps (retains) the call-function that the callback key ("type:name")
    // of a script-controlled document runs, replacing one stored before.
    void setCallFunc(kiln::CallFunc* callFunc, const std::string& callbackKey);
    kiln::CallFunc* getCallFunc(const std::string& callbackKey) const { return _keyframeCallFuncs.at(callbackKey); }
    CCBAnimationManagerDelegate* getDelegate() const { return _delegate; }
    // A delegate that is also a Ref is retained while it is set.
    void setDelegate(CCBAnimationManagerDelegate* delegate);
    void debug() {}

private:
    // What the completion action holds instead of the manager: the manager
    // clears it when it goes, so a completion that outlives it does nothing.
    struct Link {
        CCBAnimationManager* manager;
    };
    std::shared_ptr<Link> _link;
    CCBAnimationManagerDelegate* _delegate = nullptr;
    kiln::Map<std::string, kiln::CallFunc*> _keyframeCallFuncs;

    kiln::Vector<CCBSequence*> _sequences;
    int _autoPlaySequenceId = 0;
    int _runningSequenceId = -1;
    std::string _lastCompletedSequenceName;
    kiln::Node* _rootNode = nullptr;
    kiln::Ref* _owner = nullptr;
    kiln::Size _rootContainerSize;
    bool _jsControlled = false;
    std::string _documentControllerName;
    std::unordered_map<kiln::Node*, SequenceTable> _nodeSequences;
    std::unordered_map<kiln::Node*, kiln::ValueMap> _baseValues;
    std::unordered_map<kiln::Node*, kiln::Map<std::string, kiln::Ref*>> _objects;
    kiln::ValueVector _keyframeCallbacks;
    std::vector<kiln::Node*> _documentCallbackNodes;
    kiln::ValueVector _documentCallbackNames;
    kiln::ValueVector _documentCallbackControlEvents;
    std::vector<kiln::Node*> _documentOutletNodes;
    // The nodes other than the root that the tables and lists name: a node
    // a script removes from the tree stays valid for the next run.
    kiln::Vector<kiln::Node*> _heldNodes;
    void holdNode(kiln::Node* node);
    kiln::ValueVector _documentOutletNames;
};

} // namespace kilnbuilder
