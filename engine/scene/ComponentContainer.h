#pragma once

#include <string>

#include "core/Map.h"

namespace kiln {

class Component;
class Node;

// The components of one node, keyed by name. Not reference counted: the owner
// creates it on its first addComponent and deletes it in its destructor.
class ComponentContainer {
public:
    explicit ComponentContainer(Node* owner);
    virtual ~ComponentContainer();

    // The component stored under the name, or null.
    virtual Component* get(const std::string& name) const;
    // False, changing nothing, when the name is taken (or the component is null).
    virtual bool add(Component* component);
    virtual bool remove(const std::string& name);
    // True only when the component was found and removed.
    virtual bool remove(Component* component);
    // Removes every component and stops the owner's per-frame update.
    virtual void removeAll();
    // Updates every component; called from the owner's update.
    virtual void visit(float delta);

    bool isEmpty() const;
    Node* getOwner() const { return _owner; }

protected:
    Map<std::string, Component*>* _components = nullptr;
    Node* _owner = nullptr;  // not retained

private:
    void detach(Component* component);

    ComponentContainer(const ComponentContainer&) = delete;
    ComponentContainer& operator=(const ComponentContainer&) = delete;
};

} // namespace kiln
