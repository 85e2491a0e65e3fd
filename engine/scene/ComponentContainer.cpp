#include "scene/ComponentContainer.h"

#include <new>

#include "scene/Component.h"
#include "scene/Node.h"

namespace kiln {

ComponentContainer::ComponentContainer(Node* owner) : _owner(owner) {}

ComponentContainer::~ComponentContainer() {
    delete _components;
    _components = nullptr;
}

Component* ComponentContainer::get(const std::string& name) const {
    if (!_components) {
        return nullptr;
    }
    return _components->at(name);
}

bool ComponentContainer::add(Component* component) {
    if (!component) {
        return false;
    }
    if (!_components) {
        _components = new (std::nothrow) Map<std::string, Component*>();
        if (!_components) {
            return false;
        }
    }
    if (_components->contains(component->getName())) {
        return false;
    }
    component->setOwner(_owner);
    _components->insert(component->getName(), component);
    component->onEnter();
    return true;
}

void ComponentContainer::detach(Component* component) {
    component->onExit();
    component->setOwner(nullptr);
}

bool ComponentContainer::remove(const std::string& name) {
    if (!_components) {
        return false;
    }
    auto it = _components->find(name);
    if (it == _components->end()) {
        return false;
    }
    Component* component = it->second;
    // Kept alive across onExit, which may drop other references.
    component->retain();
    detach(component);
    _components->erase(name);
    component->release();
    return true;
}

bool ComponentContainer::remove(Component* component) {
    if (!_components || !component) {
        return false;
    }
    for (auto it = _components->begin(); it != _components->end(); ++it) {
        if (it->second != component) {
            continue;
        }
        // Erase by key: onExit may have changed the map.
        const std::string key = it->first;
        component->retain();
        detach(component);
        _components->erase(key);
        component->release();
        return true;
    }
    return false;
}

void ComponentContainer::removeAll() {
    if (!_components) {
        return;
    }
    // A copy: onExit may look up or remove siblings.
    Map<std::string, Component*> snapshot(*_components);
    for (auto& entry : snapshot) {
        detach(entry.second);
    }
    _components->clear();
    delete _components;
    _components = nullptr;
    if (_owner) {
        _owner->unscheduleUpdate();
    }
}

void ComponentContainer::visit(float delta) {
    if (!_components) {
        return;
    }
    // The owner may leave the tree (and lose its last other reference) while a
    // component runs.
    if (_owner) {
        _owner->retain();
    }
    // A copy: a component may add or remove components while it updates.
    Map<std::string, Component*> snapshot(*_components);
    for (auto& entry : snapshot) {
        entry.second->update(delta);
    }
    if (_owner) {
        _owner->release();
    }
}

bool ComponentContainer::isEmpty() const { return !_components || _components->empty(); }

} // namespace kiln
