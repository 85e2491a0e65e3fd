#include "editor-support/builder/CCBAnimationManager.h"

#include <new>

#include "scene/Node.h"

namespace kilnbuilder {

CCBAnimationManager* CCBAnimationManager::create() {
    auto* manager = new (std::nothrow) CCBAnimationManager();
    if (manager != nullptr) {
        manager->autorelease();
    }
    return manager;
}

CCBAnimationManager::~CCBAnimationManager() = default;

void CCBAnimationManager::addNode(kiln::Node* node, const SequenceTable& sequences) {
    _nodeSequences[node] = sequences;
}

const CCBAnimationManager::SequenceTable* CCBAnimationManager::getNodeSequences(kiln::Node* node) const {
    auto it = _nodeSequences.find(node);
    return it == _nodeSequences.end() ? nullptr : &it->second;
}

void CCBAnimationManager::setBaseValue(const kiln::Value& value, kiln::Node* node, const std::string& propertyName) {
    _baseValues[node][propertyName] = value;
}

const kiln::Value& CCBAnimationManager::getBaseValue(kiln::Node* node, const std::string& propertyName) const {
    auto it = _baseValues.find(node);
    if (it == _baseValues.end()) {
        return kiln::Value::Null;
    }
    auto value = it->second.find(propertyName);
    return value == it->second.end() ? kiln::Value::Null : value->second;
}

void CCBAnimationManager::setObject(kiln::Ref* object, kiln::Node* node, const std::string& propertyName) {
    _objects[node].insert(propertyName, object);
}

kiln::Ref* CCBAnimationManager::getObject(kiln::Node* node, const std::string& propertyName) const {
    auto it = _objects.find(node);
    return it == _objects.end() ? nullptr : it->second.at(propertyName);
}

void CCBAnimationManager::moveAnimationsFromNode(kiln::Node* from, kiln::Node* to) {
    auto base = _baseValues.find(from);
    if (base != _baseValues.end()) {
        _baseValues[to] = std::move(base->second);
        _baseValues.erase(base);
    }
    auto objects = _objects.find(from);
    if (objects != _objects.end()) {
        _objects[to] = std::move(objects->second);
        _objects.erase(objects);
    }
    auto sequences = _nodeSequences.find(from);
    if (sequences != _nodeSequences.end()) {
        _nodeSequences[to] = std::move(sequences->second);
        _nodeSequences.erase(sequences);
    }
}

void CCBAnimationManager::holdDocumentNode(kiln::Node* node) {
    if (node != _rootNode) {
        _heldDocumentNodes.pushBack(node);
    }
}

void CCBAnimationManager::addDocumentCallbackNode(kiln::Node* node) {
    if (node != nullptr) {
        holdDocumentNode(node);
        _documentCallbackNodes.push_back(node);
    }
}
void CCBAnimationManager::addDocumentCallbackName(const std::string& name) { _documentCallbackNames.push_back(kiln::Value(name)); }
void CCBAnimationManager::addDocumentCallbackControlEvents(int events) {
    _documentCallbackControlEvents.push_back(kiln::Value(events));
}
void CCBAnimationManager::addDocumentOutletNode(kiln::Node* node) {
    if (node != nullptr) {
        holdDocumentNode(node);
        _documentOutletNodes.push_back(node);
    }
}
void CCBAnimationManager::addDocumentOutletName(const std::string& name) { _documentOutletNames.push_back(kiln::Value(name)); }

void CCBAnimationManager::runAnimationsForSequenceIdTweenDuration(int sequenceId, float /*tweenDuration*/) {
    _runningSequenceId = sequenceId;
}

} // namespace kilnbuilder
