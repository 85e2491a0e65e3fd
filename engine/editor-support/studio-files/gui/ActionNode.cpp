/*
 * Loads the key frames of one widget's UI action from either a JSON object or a binary tree, files
 * them by kind into separate lists, and turns each list into a chain of timed actions. Both
 * loaders gather the shared frame fields into an ActionFrameRecord, build one frame per value kind
 * present, and then bind the widget found under the action tag in the loaded root. A change of
 * unit time or widget rebuilds the actions, so actions exist only once both a widget and at least
 * two frames of one kind are present. Playing runs the combined action on the widget, while
 * updateActionToTimeLine sets the widget directly to the state at a given time without scheduling
 * anything.
 */
#include "editor-support/studio-files/gui/ActionNode.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "actions/ActionInterval.h"
#include "actions/Sequence.h"
#include "actions/Spawn.h"
#include "core/EngineUtils.h"
#include "core/TextNumbers.h"
#include "editor-support/studio/CsbLoader.h"
#include "editor-support/studio/DictionaryHelper.h"
#include "scene/Node.h"
#include "ui/Helper.h"
#include "ui/Widget.h"

namespace kilnstudio {

using kiln::ActionInterval;
using kiln::FiniteTimeAction;

namespace {

// Keys of one frame record, read in one place for both forms.
struct ActionFrameRecord {
    int frameIndex = 0;
    int easingType = 0;
    std::vector<float> parameters;
};

// Builds one frame of kind T from the shared record fields and autoreleases it; null when
// allocation fails, in which case the caller adds nothing.
template <class T>
T* newActionFrame(const ActionFrameRecord& record) {
    auto* frame = new (std::nothrow) T();
    if (!frame) {
        return nullptr;
    }
    frame->autorelease();
    frame->setFrameIndex(record.frameIndex);
    frame->setEasingType(record.easingType);
    frame->setEasingParameter(record.parameters);
    return frame;
}

// Keeps the low eight bits, so 300 becomes 44 and -1 becomes 255.
uint8_t colourByte(int value) { return static_cast<uint8_t>(value & 0xff); }

} // namespace

ActionNode::ActionNode() = default;

ActionNode::~ActionNode() {
    // Releases the built actions and the retained widget; the frame lists are then emptied.
    KILN_SAFE_RELEASE_NULL(_spawn);
    KILN_SAFE_RELEASE_NULL(_playSequence);
    KILN_SAFE_RELEASE_NULL(_widget);
    for (auto& list : _frameLists) {
        list.clear();
    }
}

void ActionNode::setUnitTime(float unitTime) {
    _unitTime = unitTime;
    // Durations depend on unit time, so the actions are rebuilt at once.
    refreshActionProperty();
}

void ActionNode::setActionNode(kiln::Node* node) {
    kiln::assignRetained(_widget, node);
    // A new widget needs new actions, because the built actions run on this node.
    refreshActionProperty();
}

void ActionNode::insertFrame(int index, ActionFrame* frame) {
    // A frame whose kind falls outside 0 to _frameListCount - 1 is ignored, as it is in addFrame
    // and deleteFrame.
    if (!frame || frame->getFrameType() < 0 || frame->getFrameType() >= _frameListCount) {
        return;
    }
    auto& list = _frameLists[frame->getFrameType()];
    // An index out of range appends: with three frames, -1 or 7 both become 3.
    if (index < 0 || index > list.size()) {
        index = static_cast<int>(list.size());
    }
    list.insert(index, frame);
}

void ActionNode::addFrame(ActionFrame* frame) {
    if (!frame || frame->getFrameType() < 0 || frame->getFrameType() >= _frameListCount) {
        return;
    }
    // Frames are appended in the order given; later steps walk each list in stored order, so each
    // list should hold rising frame indexes.
    _frameLists[frame->getFrameType()].pushBack(frame);
}

void ActionNode::deleteFrame(ActionFrame* frame) {
    if (!frame || frame->getFrameType() < 0 || frame->getFrameType() >= _frameListCount) {
        return;
    }
    _frameLists[frame->getFrameType()].eraseObject(frame);
}

void ActionNode::clearAllFrame() {
    for (int i = 0; i < _frameListCount; ++i) {
        _frameLists[i].clear();
    }
}

const kiln::Vector<ActionFrame*>* ActionNode::getFrameList(int frameType) const {
    if (frameType < 0 || frameType >= _frameListCount) {
        return nullptr;
    }
    return &_frameLists[frameType];
}

// Adds to any frames already held rather than replacing them, then binds the widget that has the
// read action tag.
void ActionNode::initWithDictionary(const rapidjson::Value& options, kiln::Ref* root) {
    auto* dict = DictionaryHelper::getInstance();
    _actionTag = dict->getIntValue_json(options, "ActionTag");
    const int records = dict->getArrayCount_json(options, "actionframelist");
    for (int i = 0; i < records; ++i) {
        const rapidjson::Value& item = dict->getSubDictionary_json(options, "actionframelist", i);
        ActionFrameRecord record;
        record.frameIndex = dict->getIntValue_json(item, "frameid");
        record.easingType = dict->getIntValue_json(item, "tweenType");
        const int parameters = dict->getArrayCount_json(item, "tweenParameter");
        for (int j = 0; j < parameters; ++j) {
            record.parameters.push_back(dict->getFloatValueFromArray_json(item, "tweenParameter", j));
        }
        // One record can give up to five frames of different kinds, all sharing its index, easing
        // and parameters; only positionx, scalex and colorr are checked for presence, and their
        // partner keys are read without a check.
        if (dict->checkObjectExist_json(item, "positionx")) {
            if (auto* frame = newActionFrame<ActionMoveFrame>(record)) {
                frame->setPosition(kiln::Vec2(dict->getFloatValue_json(item, "positionx"),
                                              dict->getFloatValue_json(item, "positiony")));
                addFrame(frame);
            }
        }
        if (dict->checkObjectExist_json(item, "scalex")) {
            if (auto* frame = newActionFrame<ActionScaleFrame>(record)) {
                frame->setScaleX(dict->getFloatValue_json(item, "scalex"));
                frame->setScaleY(dict->getFloatValue_json(item, "scaley"));
                addFrame(frame);
            }
        }
        if (dict->checkObjectExist_json(item, "rotation")) {
            if (auto* frame = newActionFrame<ActionRotationFrame>(record)) {
                frame->setRotation(dict->getFloatValue_json(item, "rotation"));
                addFrame(frame);
            }
        }
        if (dict->checkObjectExist_json(item, "opacity")) {
            if (auto* frame = newActionFrame<ActionFadeFrame>(record)) {
                frame->setOpacity(dict->getIntValue_json(item, "opacity"));
                addFrame(frame);
            }
        }
        if (dict->checkObjectExist_json(item, "colorr")) {
            if (auto* frame = newActionFrame<ActionTintFrame>(record)) {
                frame->setColor(kiln::Color3B(colourByte(dict->getIntValue_json(item, "colorr")),
                                              colourByte(dict->getIntValue_json(item, "colorg")),
                                              colourByte(dict->getIntValue_json(item, "colorb"))));
                addFrame(frame);
            }
        }
    }
    // Only binds the widget; the actions are built by the unit time set after loading.
    initActionNodeFromRoot(root);
}

void ActionNode::initWithBinary(CsbLoader* loader, stExpCsbNode* node, kiln::Ref* root) {
    // A null node gives no fields and no frames, but the root is still searched with the current
    // tag.
    stExpCsbNode* children = node ? node->GetChildArray(loader) : nullptr;
    const int count = node ? node->GetChildNum() : 0;
    stExpCsbNode* frameList = nullptr;
    for (int i = 0; i < count; ++i) {
        const char* key = children[i].GetName(loader);
        if (std::strcmp(key, "ActionTag") == 0) {
            _actionTag = kiln::textnum::readInt(children[i].GetValue(loader));
        } else if (std::strcmp(key, "actionframelist") == 0) {
            frameList = &children[i];
        }
    }
    // Without an actionframelist key no frames are added.
    const int records = frameList ? frameList->GetChildNum() : 0;
    stExpCsbNode* recordNodes = frameList ? frameList->GetChildArray(loader) : nullptr;
    for (int i = 0; i < records; ++i) {
        stExpCsbNode* fields = recordNodes[i].GetChildArray(loader);
        const int fieldCount = recordNodes[i].GetChildNum();
        ActionFrameRecord record;
        // These partner values are reset for each record: a move frame built before positionx is
        // read gets x 0, and a tint built before colorg or colorb gets 255 for each missing one.
        float positionX = 0;
        float scaleX = 0;
        int green = 255;
        int blue = 255;
        // The binary form makes each frame as soon as its last key is read:
        // index, easing and parameters must stand before the value keys.
        for (int j = 0; j < fieldCount; ++j) {
            const char* key = fields[j].GetName(loader);
            const char* value = fields[j].GetValue(loader);
            if (std::strcmp(key, "frameid") == 0) {
                record.frameIndex = kiln::textnum::readInt(value);
            } else if (std::strcmp(key, "tweenType") == 0) {
                record.easingType = kiln::textnum::readInt(value);
            } else if (std::strcmp(key, "tweenParameter") == 0) {
                stExpCsbNode* numbers = fields[j].GetChildArray(loader);
                const int numberCount = fields[j].GetChildNum();
                for (int k = 0; k < numberCount; ++k) {
                    record.parameters.push_back(static_cast<float>(kiln::utils::atof(numbers[k].GetValue(loader))));
                }
            } else if (std::strcmp(key, "positionx") == 0) {
                positionX = static_cast<float>(kiln::utils::atof(value));
            } else if (std::strcmp(key, "positiony") == 0) {
                // The move frame is made on positiony, so positionx must come first in the record.
                if (auto* frame = newActionFrame<ActionMoveFrame>(record)) {
                    frame->setPosition(kiln::Vec2(positionX, static_cast<float>(kiln::utils::atof(value))));
                    addFrame(frame);
                }
            } else if (std::strcmp(key, "scalex") == 0) {
                scaleX = static_cast<float>(kiln::utils::atof(value));
            } else if (std::strcmp(key, "scaley") == 0) {
                if (auto* frame = newActionFrame<ActionScaleFrame>(record)) {
                    frame->setScaleX(scaleX);
                    frame->setScaleY(static_cast<float>(kiln::utils::atof(value)));
                    addFrame(frame);
                }
            } else if (std::strcmp(key, "rotation") == 0) {
                if (auto* frame = newActionFrame<ActionRotationFrame>(record)) {
                    frame->setRotation(static_cast<float>(kiln::utils::atof(value)));
                    addFrame(frame);
                }
            } else if (std::strcmp(key, "opacity") == 0) {
                if (auto* frame = newActionFrame<ActionFadeFrame>(record)) {
                    frame->setOpacity(kiln::textnum::readInt(value));
                    addFrame(frame);
                }
            } else if (std::strcmp(key, "colorb") == 0) {
                blue = kiln::textnum::readInt(value);
            } else if (std::strcmp(key, "colorg") == 0) {
                green = kiln::textnum::readInt(value);
            } else if (std::strcmp(key, "colorr") == 0) {
                // The tint is made on colorr, so colorg and colorb must come before it; with
                // colorr first the colour is (r, 255, 255).
                if (auto* frame = newActionFrame<ActionTintFrame>(record)) {
                    frame->setColor(kiln::Color3B(colourByte(kiln::textnum::readInt(value)), colourByte(green), colourByte(blue)));
                    addFrame(frame);
                }
            }
        }
    }
    initActionNodeFromRoot(root);
}

void ActionNode::initActionNodeFromRoot(kiln::Ref* root) {
    // A root that is not a widget leaves the current binding as it is.
    auto* rootWidget = dynamic_cast<kiln::ui::Widget*>(root);
    if (!rootWidget) {
        return;
    }
    if (auto* widget = kiln::ui::Helper::seekActionWidgetByActionTag(rootWidget, _actionTag)) {
        // Bound directly rather than through setActionNode, so no rebuild happens here; when no
        // widget has the tag, the previous widget stays bound.
        kiln::assignRetained(_widget, static_cast<kiln::Node*>(widget));
    }
}

kiln::Node* ActionNode::getActionNode() { return _widget; }

// Uses the front frame of each list, for example fronts 3 and 5 give 3; with every list empty the
// result is 0.
int ActionNode::getFirstFrameIndex() const {
    int first = 99999;
    bool any = false;
    for (int i = 0; i < _frameListCount; ++i) {
        if (!_frameLists[i].empty()) {
            any = true;
            first = std::min(first, _frameLists[i].front()->getFrameIndex());
        }
    }
    return any ? first : 0;
}

// Uses the back frame of each list; with every list empty the result is 0.
int ActionNode::getLastFrameIndex() const {
    int last = -1;
    bool any = false;
    for (int i = 0; i < _frameListCount; ++i) {
        if (!_frameLists[i].empty()) {
            any = true;
            last = std::max(last, _frameLists[i].back()->getFrameIndex());
        }
    }
    return any ? last : 0;
}

// Each list of two or more frames becomes one Sequence of steps between neighbouring frames, and
// all Sequences go into one Spawn so the kinds play side by side; a list of one frame adds
// nothing.
kiln::Spawn* ActionNode::refreshActionProperty() {
    if (!_widget) {
        return nullptr;
    }
    kiln::Vector<FiniteTimeAction*> sequences;
    for (int i = 0; i < _frameListCount; ++i) {
        const auto& list = _frameLists[i];
        if (list.size() < 2) {
            continue;
        }
        kiln::Vector<FiniteTimeAction*> steps;
        for (ssize_t j = 1; j < list.size(); ++j) {
            ActionFrame* src = list.at(j - 1);
            ActionFrame* dest = list.at(j);
            // Frame indexes 0, 10, 15 at unit time 0.1 give steps of 1.0 and 0.5 seconds; each
            // step is made from the destination frame alone.
            const float duration = static_cast<float>(dest->getFrameIndex() - src->getFrameIndex()) * _unitTime;
            if (ActionInterval* action = dest->getAction(duration)) {
                steps.pushBack(action);
            }
        }
        if (!steps.empty()) {
            if (auto* sequence = kiln::Sequence::create(steps)) {
                sequences.pushBack(sequence);
            }
        }
    }
    // Both the old play wrapper and the old Spawn are dropped, so isActionDoneOnce reports true
    // until the next play.
    KILN_SAFE_RELEASE_NULL(_playSequence);
    KILN_SAFE_RELEASE_NULL(_spawn);
    if (!sequences.empty()) {
        _spawn = kiln::Spawn::create(sequences);
        KILN_SAFE_RETAIN(_spawn);
    }
    return _spawn;
}

void ActionNode::playAction() {
    if (!_widget || !_spawn) {
        return;
    }
    // Each play wraps the Spawn in a fresh one-item Sequence, and stopAction stops exactly that
    // wrapper on the widget.
    KILN_SAFE_RELEASE_NULL(_playSequence);
    kiln::Vector<FiniteTimeAction*> one;
    one.pushBack(_spawn);
    _playSequence = kiln::Sequence::create(one);
    KILN_SAFE_RETAIN(_playSequence);
    runAction();
}

void ActionNode::runAction() {
    kiln::Node* node = getActionNode();
    if (node && _playSequence) {
        node->runAction(_playSequence);
    }
}

void ActionNode::stopAction() {
    kiln::Node* node = getActionNode();
    if (node && _playSequence) {
        node->stopAction(_playSequence);
    }
}

bool ActionNode::isActionDoneOnce() {
    // A track never played, without a widget or without actions reports done, so it never holds
    // back the owner's end check.
    if (!_playSequence) {
        return true;
    }
    return _playSequence->isDone();
}

// Each list is scanned for its first frame at or after `time`; the result is the outcome of the
// last list that found one, and a list whose frames all lie before `time` changes nothing.
bool ActionNode::updateActionToTimeLine(float time) {
    bool decided = false;
    for (int i = 0; i < _frameListCount; ++i) {
        const auto& list = _frameLists[i];
        for (ssize_t j = 0; j < list.size(); ++j) {
            ActionFrame* frame = list.at(j);
            const float frameTime = static_cast<float>(frame->getFrameIndex()) * _unitTime;
            if (frameTime == time) {
                easingToFrame(1.0f, 1.0f, nullptr, frame);
                decided = true;
                break;
            }
            // A first frame later than `time` sets the widget to that frame but reports undecided.
            if (frameTime > time) {
                if (j == 0) {
                    easingToFrame(1.0f, 1.0f, nullptr, frame);
                    decided = false;
                } else {
                    // Between frames: frames 10 and 20 at unit time 0.1 with time 1.5 give srcTime
                    // 1.0, duration 1.0 and fraction 0.5; the source frame is applied in full
                    // first, then the blend toward the destination.
                    ActionFrame* src = list.at(j - 1);
                    const float duration =
                        static_cast<float>(frame->getFrameIndex() - src->getFrameIndex()) * _unitTime;
                    const float srcTime = static_cast<float>(src->getFrameIndex()) * _unitTime;
                    easingToFrame(duration, 1.0f, nullptr, src);
                    // A zero-length step (equal indexes or unit time 0) has no
                    // in-between: the destination is reached.
                    const float fraction = duration > 0 ? (time - srcTime) / duration : 1.0f;
                    easingToFrame(duration, fraction, src, frame);
                    decided = true;
                }
                break;
            }
        }
    }
    return decided;
}

void ActionNode::easingToFrame(float duration, float delayTime, ActionFrame* srcFrame, ActionFrame* destFrame) {
    // The action is given the source frame so it can blend from it; with a null source it is built
    // from the destination alone.
    ActionInterval* action = destFrame ? destFrame->getAction(duration, srcFrame) : nullptr;
    kiln::Node* node = getActionNode();
    if (action && node) {
        // update sets the action's progress directly (1.0 is its end), putting the widget in that
        // state without the scheduler.
        action->startWithTarget(node);
        action->update(delayTime);
    }
}

} // namespace kilnstudio
