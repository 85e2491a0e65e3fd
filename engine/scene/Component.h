#pragma once

#include <string>

#include "core/Ref.h"

namespace kiln {

class Node;

// A named piece of behaviour attached to one node (its owner). The base class
// does nothing by itself; subclasses give onEnter, onExit and update meaning.
class Component : public Ref {
public:
    static Component* create();

    ~Component() override;

    virtual bool init();
    // Called when the component is added to / removed from its owner's container.
    virtual void onEnter();
    virtual void onExit();
    // Called every frame while the owner's per-frame update is scheduled.
    virtual void update(float delta);
    virtual bool serialize(void* r);
    virtual bool isEnabled() const { return _enabled; }
    virtual void setEnabled(bool enabled) { _enabled = enabled; }

    const std::string& getName() const { return _name; }
    // Renaming does not move the component to a new key in its container.
    void setName(const std::string& name) { _name = name; }
    Node* getOwner() const { return _owner; }
    void setOwner(Node* owner) { _owner = owner; }
    int getScriptType() const { return _scriptType; }

    // Event codes carried by component script events.
    enum { kComponentOnEnter = 0, kComponentOnExit = 1, kComponentOnUpdate = 2 };

protected:
    Component();

    Node* _owner = nullptr;  // not retained
    std::string _name;
    bool _enabled = true;
    int _scriptType = 0;

private:
    void sendComponentEventToScript(int action);
};

} // namespace kiln
