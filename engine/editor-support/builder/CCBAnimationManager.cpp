#include "editor-support/builder/CCBAnimationManager.h"

#include <new>

#include <set>

#include "actions/CallFunc.h"
#include "actions/DelayTime.h"
#include "actions/FadeTo.h"
#include "actions/Hide.h"
#include "actions/MoveTo.h"
#include "actions/ScaleTo.h"
#include "actions/Sequence.h"
#include "actions/Show.h"
#include "actions/SkewTo.h"
#include "actions/TintTo.h"
#include "core/Log.h"
#include "editor-support/builder/CCBEaseInstant.h"
#include "editor-support/builder/CCBReader.h"
#include "editor-support/builder/CCBRotateTo.h"
#include "editor-support/builder/CCBSetSpriteFrame.h"
#include "editor-support/builder/NodeLoader.h"
#include "scene/Node.h"
#include "scene/Sprite.h"
#include "scene/SpriteFrame.h"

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

int CCBAnimationManager::getSequenceId(const char* name) const {
    for (CCBSequence* sequence : _sequences) {
        if (name != nullptr && sequence->getName() == name) {
            return sequence->getSequenceId();
        }
    }
    return -1;
}

CCBSequence* CCBAnimationManager::getSequence(int sequenceId) const {
    for (CCBSequence* sequence : _sequences) {
        if (sequence->getSequenceId() == sequenceId) {
            return sequence;
        }
    }
    return nullptr;
}

float CCBAnimationManager::getSequenceDuration(const char* name) const {
    int id = getSequenceId(name);
    CCBSequence* sequence = id != -1 ? getSequence(id) : nullptr;
    return sequence != nullptr ? sequence->getDuration() : 0.0f;
}

kiln::Size CCBAnimationManager::getContainerSize(kiln::Node* node) const {
    return node != nullptr ? node->getContentSize() : _rootContainerSize;
}

const char* CCBAnimationManager::getRunningSequenceName() const {
    CCBSequence* sequence = _runningSequenceId != -1 ? getSequence(_runningSequenceId) : nullptr;
    return sequence != nullptr ? sequence->getName().c_str() : nullptr;
}

namespace {
const kiln::Value& entry(const kiln::Value& value, size_t index) {
    if (value.getType() != kiln::Value::Type::VECTOR || value.asValueVector().size() <= index) {
        return kiln::Value::Null;
    }
    return value.asValueVector()[index];
}

unsigned char channel(const kiln::Value& value, const char* key) {
    if (value.getType() != kiln::Value::Type::MAP) {
        return 0;
    }
    auto it = value.asValueMap().find(key);
    return it == value.asValueMap().end() ? 0 : it->second.asByte();
}
} // namespace

kiln::ActionInterval* CCBAnimationManager::getAction(CCBKeyframe* from, CCBKeyframe* to,
                                                     const std::string& name, kiln::Node* node) {
    float duration = to->getTime() - (from != nullptr ? from->getTime() : 0.0f);
    const kiln::Value& value = to->getValue();
    if (name == "rotationX") {
        return CCBRotateXTo::create(duration, value.asFloat());
    }
    if (name == "rotationY") {
        return CCBRotateYTo::create(duration, value.asFloat());
    }
    if (name == "rotation") {
        return CCBRotateTo::create(duration, value.asFloat());
    }
    if (name == "opacity") {
        return kiln::FadeTo::create(duration, value.asByte());
    }
    if (name == "color") {
        return kiln::TintTo::create(duration, channel(value, "r"), channel(value, "g"), channel(value, "b"));
    }
    if (name == "visible") {
        kiln::FiniteTimeAction* step = value.asBool() ? static_cast<kiln::FiniteTimeAction*>(kiln::Show::create())
                                                      : static_cast<kiln::FiniteTimeAction*>(kiln::Hide::create());
        return kiln::Sequence::createWithTwoActions(kiln::DelayTime::create(duration), step);
    }
    if (name == "displayFrame") {
        auto* frame = dynamic_cast<kiln::SpriteFrame*>(to->getObject());
        return kiln::Sequence::createWithTwoActions(kiln::DelayTime::create(duration),
                                                     CCBSetSpriteFrame::create(frame));
    }
    if (name == "position") {
        int type = entry(getBaseValue(node, name), 2).asInt();
        kiln::Vec2 point(entry(value, 0).asFloat(), entry(value, 1).asFloat());
        return kiln::MoveTo::create(duration,
                                    getAbsolutePosition(point, type, getContainerSize(node->getParent()), name));
    }
    if (name == "scale") {
        int type = entry(getBaseValue(node, name), 2).asInt();
        float x = entry(value, 0).asFloat();
        float y = entry(value, 1).asFloat();
        if (type == 1) {
            x *= CCBReader::getResolutionScale();
            y *= CCBReader::getResolutionScale();
        }
        return kiln::ScaleTo::create(duration, x, y);
    }
    if (name == "skew") {
        return kiln::SkewTo::create(duration, entry(value, 0).asFloat(), entry(value, 1).asFloat());
    }
    kiln::log("CCBReader: Failed to create animation for property: %s", name.c_str());
    return nullptr;
}

void CCBAnimationManager::setAnimatedProperty(const std::string& name, kiln::Node* node, const kiln::Value& value,
                                              kiln::Ref* object, float tweenDuration) {
    if (tweenDuration > 0) {
        auto* keyframe = CCBKeyframe::create();
        keyframe->setObject(object);
        keyframe->setValue(value);
        keyframe->setTime(tweenDuration);
        keyframe->setEasingType(CCBKeyframe::EasingType::LINEAR);
        if (kiln::ActionInterval* action = getAction(nullptr, keyframe, name, node)) {
            node->runAction(action);
        }
        return;
    }
    if (name == "position") {
        int type = entry(getBaseValue(node, name), 2).asInt();
        kiln::Vec2 point(entry(value, 0).asFloat(), entry(value, 1).asFloat());
        node->setPosition(getAbsolutePosition(point, type, getContainerSize(node->getParent()), name));
    } else if (name == "scale") {
        int type = entry(getBaseValue(node, name), 2).asInt();
        setRelativeScale(node, entry(value, 0).asFloat(), entry(value, 1).asFloat(), type, name);
    } else if (name == "skew") {
        node->setSkewX(entry(value, 0).asFloat());
        node->setSkewY(entry(value, 1).asFloat());
    } else if (name == "rotation") {
        node->setRotation(value.asFloat());
    } else if (name == "rotationX") {
        node->setRotationSkewX(value.asFloat());
    } else if (name == "rotationY") {
        node->setRotationSkewY(value.asFloat());
    } else if (name == "opacity") {
        node->setOpacity(value.asByte());
    } else if (name == "displayFrame") {
        auto* sprite = dynamic_cast<kiln::Sprite*>(node);
        auto* frame = dynamic_cast<kiln::SpriteFrame*>(object);
        if (sprite != nullptr && frame != nullptr) {
            sprite->setSpriteFrame(frame);
        }
    } else if (name == "color") {
        node->setColor(kiln::Color3B(channel(value, "r"), channel(value, "g"), channel(value, "b")));
    } else if (name == "visible") {
        node->setVisible(value.asBool());
    } else {
        kiln::log("unsupported property name is %s", name.c_str());
    }
}

void CCBAnimationManager::setFirstFrame(kiln::Node* node, CCBSequenceProperty* property, float tweenDuration) {
    auto& keyframes = property->getKeyframes();
    if (keyframes.empty()) {
        setAnimatedProperty(property->getName(), node, getBaseValue(node, property->getName()),
                            getObject(node, property->getName()), tweenDuration);
    } else {
        CCBKeyframe* first = keyframes.at(0);
        setAnimatedProperty(property->getName(), node, first->getValue(), first->getObject(), tweenDuration);
    }
}

void CCBAnimationManager::runAction(kiln::Node* node, CCBSequenceProperty* property, float tweenDuration) {
    auto& keyframes = property->getKeyframes();
    if (keyframes.size() < 2) {
        return;
    }
    kiln::Vector<kiln::FiniteTimeAction*> actions;
    float delay = keyframes.at(0)->getTime() + tweenDuration;
    if (delay > 0) {
        actions.pushBack(kiln::DelayTime::create(delay));
    }
    for (ssize_t i = 0; i + 1 < keyframes.size(); ++i) {
        CCBKeyframe* from = keyframes.at(i);
        kiln::ActionInterval* action = getAction(from, keyframes.at(i + 1), property->getName(), node);
        if (action != nullptr) {
            actions.pushBack(getEaseAction(action, static_cast<int>(from->getEasingType()), from->getEasingOpt()));
        }
    }
    if (!actions.empty()) {
        node->runAction(kiln::Sequence::create(actions));
    }
}

void CCBAnimationManager::runAnimationsForSequenceIdTweenDuration(int sequenceId, float tweenDuration) {
    CCBSequence* sequence = getSequence(sequenceId);
    if (_rootNode == nullptr || sequence == nullptr) {
        kiln::log("CCBAnimationManager: no sequence %d to run", sequenceId);
        return;
    }
    _rootNode->stopAllActions();
    for (auto& entry : _nodeSequences) {
        kiln::Node* node = entry.first;
        node->stopAllActions();
        std::set<std::string> animated;
        auto properties = entry.second.find(sequenceId);
        if (properties != entry.second.end()) {
            for (const auto& property : properties->second) {
                animated.insert(property.first);
                setFirstFrame(node, property.second, tweenDuration);
                runAction(node, property.second, tweenDuration);
            }
        }
        auto base = _baseValues.find(node);
        if (base != _baseValues.end()) {
            for (const auto& value : base->second) {
                if (animated.count(value.first) == 0) {
                    setAnimatedProperty(value.first, node, value.second, nullptr, tweenDuration);
                }
            }
        }
        auto objects = _objects.find(node);
        if (objects != _objects.end()) {
            for (const auto& object : objects->second) {
                if (animated.count(object.first) == 0) {
                    setAnimatedProperty(object.first, node, kiln::Value::Null, object.second, tweenDuration);
                }
            }
        }
    }
    _rootNode->runAction(kiln::Sequence::createWithTwoActions(
        kiln::DelayTime::create(sequence->getDuration() + tweenDuration),
        kiln::CallFunc::create([this]() { sequenceCompleted(); })));
    _runningSequenceId = sequenceId;
}

void CCBAnimationManager::runAnimationsForSequenceNamedTweenDuration(const char* name, float tweenDuration) {
    runAnimationsForSequenceIdTweenDuration(getSequenceId(name), tweenDuration);
}

void CCBAnimationManager::runAnimationsForSequenceNamed(const char* name) {
    runAnimationsForSequenceNamedTweenDuration(name, 0);
}

void CCBAnimationManager::sequenceCompleted() {
    CCBSequence* running = _runningSequenceId != -1 ? getSequence(_runningSequenceId) : nullptr;
    if (running == nullptr) {
        return;
    }
    int chained = running->getChainedSequenceId();
    _lastCompletedSequenceName = running->getName();
    _runningSequenceId = -1;
    if (chained != -1) {
        runAnimationsForSequenceIdTweenDuration(chained, 0);
    }
}

} // namespace kilnbuilder
