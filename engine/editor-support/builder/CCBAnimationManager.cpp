/*
 * Keeps a document's timelines and turns them into engine actions. Loaders fill per-node tables of
 * sequence properties, base values and objects, and every node named there except the root is held
 * in _heldNodes. Running a sequence stops what ran, resets each tabled node to its first keyframes
 * or base values, starts one action sequence per keyed property through getAction and
 * getEaseAction, and queues the callback and sound channels plus a delayed completion on the root.
 * The completion reaches the manager through a shared Link that the destructor clears;
 * sequenceCompleted records the finished name, starts any chained sequence and then tells the
 * delegate.
 */
#include "editor-support/builder/CCBAnimationManager.h"

#include <new>
#include <set>

#include "actions/CallFunc.h"
#include "actions/CallFuncN.h"
#include "actions/DelayTime.h"
#include "actions/FadeTo.h"
#include "actions/Hide.h"
#include "actions/MoveTo.h"
#include "actions/ScaleTo.h"
#include "actions/Sequence.h"
#include "actions/Show.h"
#include "actions/SkewTo.h"
#include "actions/TintTo.h"
#include "core/CreateAutoreleased.h"
#include "core/Log.h"
#include "editor-support/builder/CCBEaseInstant.h"
#include "editor-support/builder/CCBReader.h"
#include "editor-support/builder/CCBRotateTo.h"
#include "editor-support/builder/CCBSetSpriteFrame.h"
#include "editor-support/builder/CCBSoundEffect.h"
#include "editor-support/builder/NodeLoader.h"
#include "scene/Node.h"
#include "scene/Sprite.h"
#include "scene/SpriteFrame.h"

namespace kilnbuilder {

CCBAnimationManager* CCBAnimationManager::create() {
    return kiln::createAutoreleased(new (std::nothrow) CCBAnimationManager(), &CCBAnimationManager::init);
}

// The Link starts out pointing at this manager; the copies captured by completion actions are what
// the destructor's use_count check counts.
CCBAnimationManager::CCBAnimationManager() : _link(std::make_shared<Link>(Link{this})) { init(); }

CCBAnimationManager::~CCBAnimationManager() {
    // Cleared first, so a completion that fires after this point finds no manager and does
    // nothing.
    _link->manager = nullptr;
    // A completion still pending sits in the root's action manager, which
    // keeps the root alive; without one the root may already be gone, and
    // nothing of the manager is left to stop.
    if (_rootNode != nullptr && _link.use_count() > 1) {
        _rootNode->stopAllActions();
    }
    _rootNode = nullptr;
    setDelegate(nullptr);
}

void CCBAnimationManager::setSequences(const kiln::Vector<CCBSequence*>& sequences) { _sequences = sequences; }

void CCBAnimationManager::setDelegate(CCBAnimationManagerDelegate* delegate) {
    if (delegate == _delegate) {
        return;
    }
    // The new delegate is retained before the old one is released; a delegate that is not a Ref is
    // stored without any count.
    if (auto* ref = dynamic_cast<kiln::Ref*>(delegate)) {
        ref->retain();
    }
    if (auto* old = dynamic_cast<kiln::Ref*>(_delegate)) {
        old->release();
    }
    _delegate = delegate;
}

void CCBAnimationManager::setCallFunc(kiln::CallFunc* callFunc, const std::string& callbackKey) {
    // A null call-function removes the key, so a script-controlled callback key naming it then
    // adds no call.
    if (callFunc == nullptr) {
        _keyframeCallFuncs.erase(callbackKey);
    } else {
        _keyframeCallFuncs.insert(callbackKey, callFunc);
    }
}

void CCBAnimationManager::addNode(kiln::Node* node, const SequenceTable& sequences) {
    // A second call for the same node replaces its whole table rather than merging into it.
    holdNode(node);
    _nodeSequences[node] = sequences;
}

const CCBAnimationManager::SequenceTable* CCBAnimationManager::getNodeSequences(kiln::Node* node) const {
    auto it = _nodeSequences.find(node);
    return it == _nodeSequences.end() ? nullptr : &it->second;
}

void CCBAnimationManager::setBaseValue(const kiln::Value& value, kiln::Node* node, const std::string& propertyName) {
    holdNode(node);
    // Creates the node's map on first use; a later value for the same property overwrites the
    // earlier one.
    _baseValues[node][propertyName] = value;
}

const kiln::Value& CCBAnimationManager::getBaseValue(kiln::Node* node, const std::string& propertyName) const {
    auto it = _baseValues.find(node);
    // A missing node or property gives the shared Value::Null, which entry and channel below treat
    // as absent.
    if (it == _baseValues.end()) {
        return kiln::Value::Null;
    }
    auto value = it->second.find(propertyName);
    return value == it->second.end() ? kiln::Value::Null : value->second;
}

void CCBAnimationManager::setObject(kiln::Ref* object, kiln::Node* node, const std::string& propertyName) {
    holdNode(node);
    _objects[node].insert(propertyName, object);
}

kiln::Ref* CCBAnimationManager::getObject(kiln::Node* node, const std::string& propertyName) const {
    auto it = _objects.find(node);
    return it == _objects.end() ? nullptr : it->second.at(propertyName);
}

void CCBAnimationManager::moveAnimationsFromNode(kiln::Node* from, kiln::Node* to) {
    // Moving a node onto itself would move each entry onto itself and then erase it, so it returns
    // early.
    if (from == to) {
        return;
    }
    holdNode(to);
    auto base = _baseValues.find(from);
    if (base != _baseValues.end()) {
        // Any table `to` already had is replaced, not merged, and `from` is left with no entries,
        // so later runs no longer touch it.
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

void CCBAnimationManager::setRootNode(kiln::Node* node) {
    // holdNode skips only the current root, and the erase below drops the node if it was held
    // before it became the root, so either order of calls leaves the root unheld.
    _rootNode = node;
    // Held, the root would keep its own user object alive.
    if (node != nullptr && _heldNodes.contains(node)) {
        _heldNodes.eraseObject(node, true);
    }
}

void CCBAnimationManager::holdNode(kiln::Node* node) {
    // Null, the root and nodes already held are skipped, so each node is held at most once.
    if (node != nullptr && node != _rootNode && !_heldNodes.contains(node)) {
        _heldNodes.pushBack(node);
    }
}

void CCBAnimationManager::addDocumentCallbackNode(kiln::Node* node) {
    // Null nodes are neither held nor listed; the name and control-event lists are filled only by
    // their own calls.
    if (node != nullptr) {
        holdNode(node);
        _documentCallbackNodes.push_back(node);
    }
}
void CCBAnimationManager::addDocumentCallbackName(const std::string& name) { _documentCallbackNames.push_back(kiln::Value(name)); }
void CCBAnimationManager::addDocumentCallbackControlEvents(int events) {
    _documentCallbackControlEvents.push_back(kiln::Value(events));
}
void CCBAnimationManager::addDocumentOutletNode(kiln::Node* node) {
    if (node != nullptr) {
        holdNode(node);
        _documentOutletNodes.push_back(node);
    }
}
void CCBAnimationManager::addDocumentOutletName(const std::string& name) { _documentOutletNames.push_back(kiln::Value(name)); }

kiln::Vector<kiln::Node*> CCBAnimationManager::getDocumentCallbackNodes() const {
    // Builds a fresh vector on every call, so changing it does not touch the manager's list.
    kiln::Vector<kiln::Node*> nodes;
    for (kiln::Node* node : _documentCallbackNodes) {
        nodes.pushBack(node);
    }
    return nodes;
}

kiln::Vector<kiln::Node*> CCBAnimationManager::getDocumentOutletNodes() const {
    kiln::Vector<kiln::Node*> nodes;
    for (kiln::Node* node : _documentOutletNodes) {
        nodes.pushBack(node);
    }
    return nodes;
}

int CCBAnimationManager::getSequenceId(const char* name) const {
    // A null name matches nothing and gives -1; with duplicate names the first sequence in the
    // list wins.
    for (CCBSequence* sequence : _sequences) {
        if (name != nullptr && sequence->getName() == name) {
            return sequence->getSequenceId();
        }
    }
    return -1;
}

CCBSequence* CCBAnimationManager::getSequence(int sequenceId) const {
    // Linear scan: the first sequence with the id wins, and an unknown id gives null.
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
    // A null node, as a parentless node's getParent() gives, falls back to the size set by
    // setRootContainerSize.
    return node != nullptr ? node->getContentSize() : _rootContainerSize;
}

const char* CCBAnimationManager::getRunningSequenceName() const {
    // Null whenever the running id is -1, as after a completion or after running an unknown id.
    CCBSequence* sequence = _runningSequenceId != -1 ? getSequence(_runningSequenceId) : nullptr;
    return sequence != nullptr ? sequence->getName().c_str() : nullptr;
}

namespace {
// Reads one slot of a vector Value; a non-vector or a vector too short for the index gives
// Value::Null instead of indexing past its end.
const kiln::Value& entry(const kiln::Value& value, size_t index) {
    if (value.getType() != kiln::Value::Type::VECTOR || value.asValueVector().size() <= index) {
        return kiln::Value::Null;
    }
    return value.asValueVector()[index];
}

// One byte channel of a colour map, read by key; a value that is not a map, or a missing key,
// gives 0.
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
    // A segment lasts from the previous key to this one, or from time 0 without a previous key:
    // keys at 0.5 and 1.25 give 0.75.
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
    // Visibility and frame changes do not interpolate: they wait the whole segment and then switch
    // at the later key's time.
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
        // The third slot of the node's base position is its position type; the key's point is
        // converted against the parent's size, or the root container size without a parent.
        int type = entry(getBaseValue(node, name), 2).asInt();
        kiln::Vec2 point(entry(value, 0).asFloat(), entry(value, 1).asFloat());
        return kiln::MoveTo::create(duration,
                                    getAbsolutePosition(point, type, getContainerSize(node->getParent()), name));
    }
    if (name == "scale") {
        int type = entry(getBaseValue(node, name), 2).asInt();
        float x = entry(value, 0).asFloat();
        float y = entry(value, 1).asFloat();
        // Type 1 multiplies by the reader's resolution scale: a key of 2 with a resolution scale
        // of 2 targets 4.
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
    // A positive tween builds a one-off linear key at the tween's length; without a from key,
    // getAction makes its action last exactly tweenDuration, and it runs with no ease wrapper.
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
    // With a zero or negative tween the value is applied at once; position and scale use the type
    // kept in the node's base value.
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
        // Only a Sprite given a SpriteFrame object changes; anything else leaves the node as it
        // is.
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
    // A property with no keys in this sequence falls back to the node's base value and object
    // under that name.
    if (keyframes.empty()) {
        setAnimatedProperty(property->getName(), node, getBaseValue(node, property->getName()),
                            getObject(node, property->getName()), tweenDuration);
    } else {
        // The first key's value applies at once even when the key sits after time 0; runAction
        // then waits until that key's time.
        CCBKeyframe* first = keyframes.at(0);
        setAnimatedProperty(property->getName(), node, first->getValue(), first->getObject(), tweenDuration);
    }
}

void CCBAnimationManager::runAction(kiln::Node* node, CCBSequenceProperty* property, float tweenDuration) {
    auto& keyframes = property->getKeyframes();
    // With fewer than two keys there is no segment to animate; setFirstFrame has already placed
    // the only value.
    if (keyframes.size() < 2) {
        return;
    }
    kiln::Vector<kiln::FiniteTimeAction*> actions;
    // The first segment starts after the first key's time plus the tween: a key at 0.5 with a
    // tween of 0.3 waits 0.8.
    float delay = keyframes.at(0)->getTime() + tweenDuration;
    if (delay > 0) {
        actions.pushBack(kiln::DelayTime::create(delay));
    }
    // Segment i runs from key i to key i+1 with key i's easing, so the last key's easing is never
    // used.
    for (ssize_t i = 0; i + 1 < keyframes.size(); ++i) {
        CCBKeyframe* from = keyframes.at(i);
        kiln::ActionInterval* action = getAction(from, keyframes.at(i + 1), property->getName(), node);
        if (action != nullptr) {
            actions.pushBack(getEaseAction(action, from->getEasingType(), from->getEasingOpt()));
        }
    }
    if (!actions.empty()) {
        node->runAction(kiln::Sequence::create(actions));
    }
}

void CCBAnimationManager::runAnimationsForSequenceIdTweenDuration(int sequenceId, float tweenDuration) {
    if (_rootNode == nullptr) {
        kiln::log("CCBAnimationManager: no root node to run sequence %d on", sequenceId);
        return;
    }
    // Whatever ran before is cancelled, its completion, callbacks and sounds too.
    _rootNode->stopAllActions();
    // Only nodes added through addNode are stopped and reset here.
    for (auto& entry : _nodeSequences) {
        kiln::Node* node = entry.first;
        node->stopAllActions();
        // Names this sequence animates, so the base-value and object passes below leave them
        // alone.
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
                    // Properties not keyed by this sequence return to their base values, tweened
                    // when tweenDuration is positive.
                    setAnimatedProperty(value.first, node, value.second, nullptr, tweenDuration);
                }
            }
        }
        auto objects = _objects.find(node);
        if (objects != _objects.end()) {
            for (const auto& object : objects->second) {
                if (animated.count(object.first) == 0) {
                    // Objects not keyed by this sequence are restored with a null value and the
                    // stored object.
                    setAnimatedProperty(object.first, node, kiln::Value::Null, object.second, tweenDuration);
                }
            }
        }
    }
    CCBSequence* sequence = getSequence(sequenceId);
    if (sequence == nullptr) {
        // The nodes are back at their base values and nothing runs.
        kiln::log("CCBAnimationManager: no sequence %d to run", sequenceId);
        _runningSequenceId = -1;
        return;
    }
    // The channels go first: a key at the sequence's very end runs in the
    // same frame as the completion, which (chaining) stops the root's actions.
    if (sequence->getCallbackChannel() != nullptr) {
        if (kiln::Sequence* callbacks = actionForCallbackChannel(sequence->getCallbackChannel())) {
            _rootNode->runAction(callbacks);
        }
    }
    if (sequence->getSoundChannel() != nullptr) {
        if (kiln::Sequence* sounds = actionForSoundChannel(sequence->getSoundChannel())) {
            _rootNode->runAction(sounds);
        }
    }
    // The completion captures a copy of the shared Link rather than the manager, so it neither
    // keeps the manager alive nor calls into one already destroyed.
    std::shared_ptr<Link> link = _link;
    // The completion waits the sequence's duration plus the tween: 2.0 and 0.5 wait 2.5.
    _rootNode->runAction(kiln::Sequence::createWithTwoActions(
        kiln::DelayTime::create(sequence->getDuration() + tweenDuration), kiln::CallFunc::create([link]() {
            if (link->manager != nullptr) {
                link->manager->sequenceCompleted();
            }
        })));
    // Set only once everything is queued; until here the previous running id is still visible.
    _runningSequenceId = sequenceId;
}

void CCBAnimationManager::runAnimationsForSequenceNamedTweenDuration(const char* name, float tweenDuration) {
    // An unknown or null name gives id -1, which (with a root set) resets the nodes and then logs
    // that no such sequence exists.
    runAnimationsForSequenceIdTweenDuration(getSequenceId(name), tweenDuration);
}

void CCBAnimationManager::runAnimationsForSequenceNamed(const char* name) {
    runAnimationsForSequenceNamedTweenDuration(name, 0);
}

kiln::ActionInterval* CCBAnimationManager::getEaseAction(kiln::ActionInterval* action,
                                                         CCBKeyframe::EasingType easingType, float easingOption) {
    return kilnbuilder::getEaseAction(action, static_cast<int>(easingType), easingOption);
}

namespace {
// Appends the delay from `last` to a key's time, when there is one, and
// moves `last` to that time.
void appendDelay(kiln::Vector<kiln::FiniteTimeAction*>& actions, float& last, float time) {
    // The gap since the previous key: `last` at 0.5 and a key at 1.2 add a 0.7 delay; a zero or
    // negative gap adds nothing but still moves `last`.
    float delay = time - last;
    if (delay > 0) {
        actions.pushBack(kiln::DelayTime::create(delay));
    }
    last = time;
}

kiln::Sequence* sequenceOf(const kiln::Vector<kiln::FiniteTimeAction*>& actions) {
    return actions.empty() ? nullptr : kiln::Sequence::create(actions);
}
} // namespace

kiln::Sequence* CCBAnimationManager::actionForCallbackChannel(CCBSequenceProperty* channel) {
    if (channel == nullptr) {
        return nullptr;
    }
    kiln::Vector<kiln::FiniteTimeAction*> actions;
    float last = 0;
    bool called = false;
    for (CCBKeyframe* keyframe : channel->getKeyframes()) {
        appendDelay(actions, last, keyframe->getTime());
        // Each key's value is a vector holding the callback name and then its target type.
        std::string name = entry(keyframe->getValue(), 0).asString();
        int targetType = entry(keyframe->getValue(), 1).asInt();
        if (_jsControlled) {
            // Script-controlled keys are looked up as "type:name", so type 1 with name onHit looks
            // up "1:onHit"; a missing entry adds no call, though the key's delay stays.
            kiln::CallFunc* stored = _keyframeCallFuncs.at(std::to_string(targetType) + ":" + name);
            // Each run gets a clone, so the stored call-function itself is never placed in a
            // running sequence.
            if (kiln::CallFunc* call = stored != nullptr ? stored->clone() : nullptr) {
                actions.pushBack(call);
                called = true;
            }
            continue;
        }
        kiln::Ref* target = nullptr;
        // Any type other than document root or owner leaves the target null, so the key is skipped
        // below.
        if (targetType == static_cast<int>(CCBReader::TargetType::DOCUMENT_ROOT)) {
            target = _rootNode;
        } else if (targetType == static_cast<int>(CCBReader::TargetType::OWNER)) {
            target = _owner;
        }
        auto* resolver = dynamic_cast<CCBSelectorResolver*>(target);
        // A target that is not a resolver, an empty name or an unresolved handler each leave only
        // the key's delay in place.
        if (resolver == nullptr || name.empty()) {
            continue;
        }
        CallFuncHandler handler = resolver->resolveCallFuncSelector(target, name.c_str());
        if (handler == nullptr) {
            continue;
        }
        // The action keeps the target retained for as long as it exists.
        kiln::CallFuncN* call = kiln::CallFuncN::create([target, handler](kiln::Node* sender) { (target->*handler)(sender); });
        if (call != nullptr) {
            call->setTargetCallback(target);
            actions.pushBack(call);
            called = true;
        }
    }
    // Delays alone give null: a channel whose keys all fail to resolve runs nothing.
    return called ? sequenceOf(actions) : nullptr;
}

kiln::Sequence* CCBAnimationManager::actionForSoundChannel(CCBSequenceProperty* channel) {
    if (channel == nullptr) {
        return nullptr;
    }
    kiln::Vector<kiln::FiniteTimeAction*> actions;
    float last = 0;
    for (CCBKeyframe* keyframe : channel->getKeyframes()) {
        // Every sound key adds an effect built from the file name in slot 0 and the numbers in
        // slots 1 to 3, so any key gives a sequence.
        appendDelay(actions, last, keyframe->getTime());
        const kiln::Value& value = keyframe->getValue();
        actions.pushBack(CCBSoundEffect::actionWithSoundFile(entry(value, 0).asString(), entry(value, 1).asFloat(),
                                                             entry(value, 2).asFloat(), entry(value, 3).asFloat()));
    }
    return channel->getKeyframes().empty() ? nullptr : sequenceOf(actions);
}

void CCBAnimationManager::sequenceCompleted() {
    // A completion that arrives after the running id was reset, or for a sequence no longer in the
    // list, does nothing.
    CCBSequence* running = _runningSequenceId != -1 ? getSequence(_runningSequenceId) : nullptr;
    if (running == nullptr) {
        return;
    }
    // The delegate or a chained sequence's first frame may let go of the
    // manager (a script swapping the root's user object): it lives until
    // this completion is through.
    retain();
    // The name and chained id are copied before the chained run replaces the running id, and the
    // copy keeps the name valid for the delegate.
    std::string name = running->getName();
    int chained = running->getChainedSequenceId();
    _lastCompletedSequenceName = name;
    _runningSequenceId = -1;
    if (chained != -1) {
        // The chained sequence starts without a tween and before the delegate hears of the
        // finished one, so the delegate already sees the chained id as running.
        runAnimationsForSequenceIdTweenDuration(chained, 0);
    }
    if (_delegate != nullptr) {
        _delegate->sequenceNamedCompleted(name.c_str());
    }
    release();
}

} // namespace kilnbuilder
