#pragma once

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
class Node;
}

namespace kilnbuilder {

// The timelines of one document: its sequences, the keyframed properties of
// its nodes with their base values, and the document's named nodes and
// callbacks for scripts.
class CCBAnimationManager : public kiln::Ref {
public:
    using SequenceTable = std::unordered_map<int, kiln::Map<std::string, CCBSequenceProperty*>>;

    static CCBAnimationManager* create();
    ~CCBAnimationManager() override;

    kiln::Vector<CCBSequence*>& getSequences() { return _sequences; }
    int getAutoPlaySequenceId() const { return _autoPlaySequenceId; }
    void setAutoPlaySequenceId(int id) { _autoPlaySequenceId = id; }

    kiln::Node* getRootNode() const { return _rootNode; }
    void setRootNode(kiln::Node* node) { _rootNode = node; }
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
    // The root holds the manager as its user object, so the lists hold the
    // root without a reference (a cycle otherwise) and every other node with one.
    const std::vector<kiln::Node*>& getDocumentCallbackNodes() const { return _documentCallbackNodes; }
    kiln::ValueVector& getDocumentCallbackNames() { return _documentCallbackNames; }
    kiln::ValueVector& getDocumentCallbackControlEvents() { return _documentCallbackControlEvents; }
    const std::vector<kiln::Node*>& getDocumentOutletNodes() const { return _documentOutletNodes; }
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
    void sequenceCompleted();

private:
    kiln::Vector<CCBSequence*> _sequences;
    int _autoPlaySequenceId = -1;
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
    kiln::Vector<kiln::Node*> _heldDocumentNodes;
    void holdDocumentNode(kiln::Node* node);
    kiln::ValueVector _documentOutletNames;
};

} // namespace kilnbuilder
