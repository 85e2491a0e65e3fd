#pragma once

#include "core/Ref.h"
#include "core/Value.h"
#include "extensions/Control.h"

namespace kiln {
class Node;
}

namespace kilnbuilder {

class NodeLoader;

// Handlers a document names by selector: a menu item's (sender), a timeline
// callback's (sender node) and a control's (sender, event).
using MenuHandler = void (kiln::Ref::*)(kiln::Ref*);
using CallFuncHandler = void (kiln::Ref::*)(kiln::Node*);
using ControlHandler = kiln::extension::Control::Handler;

// Takes the named nodes and custom properties of a document.
class CCBMemberVariableAssigner {
public:
    virtual ~CCBMemberVariableAssigner() = default;
    virtual bool assignMemberVariable(kiln::Ref* target, const char* memberName, kiln::Node* node) = 0;
    virtual bool assignCustomProperty(kiln::Ref* /*target*/, const char* /*propertyName*/,
                                      const kiln::Value& /*value*/) {
        return false;
    }
};

// Turns the selector names of a document into handlers; none is nullptr.
class CCBSelectorResolver {
public:
    virtual ~CCBSelectorResolver() = default;
    virtual MenuHandler resolveMenuItemSelector(kiln::Ref* target, const char* selectorName) = 0;
    virtual CallFuncHandler resolveCallFuncSelector(kiln::Ref* /*target*/, const char* /*selectorName*/) {
        return nullptr;
    }
    virtual ControlHandler resolveControlSelector(kiln::Ref* target, const char* selectorName) = 0;
};

// Told when a node and its children have been read.
class NodeLoaderListener {
public:
    virtual ~NodeLoaderListener() = default;
    virtual void nodeLoaded(kiln::Node* node, NodeLoader* nodeLoader) = 0;
};

// The value of a Block property: a menu handler on its target.
struct BlockData {
    MenuHandler mSELMenuHandler = nullptr;
    kiln::Ref* _target = nullptr;
};

// The value of a BlockControl property: a control handler, its target and events.
struct BlockControlData {
    ControlHandler mSELControlHandler = nullptr;
    kiln::Ref* _target = nullptr;
    int mControlEvents = 0;
};

} // namespace kilnbuilder
