/*
 * Stores registered classes in a map from name to their class methods (selector to return type and
 * callable) and their instance selectors, behind a lazily created shared instance. Lookups by
 * class and selector return pointers into that map.
 */
#include "platform/ClassMethodRegistry.h"

namespace kiln {

namespace {
ClassMethodRegistry* s_registry = nullptr;
}

// Created on first call; destroyInstance frees it, and the next call starts an empty registry.
ClassMethodRegistry* ClassMethodRegistry::getInstance() {
    if (!s_registry) {
        s_registry = new ClassMethodRegistry();
    }
    return s_registry;
}

void ClassMethodRegistry::destroyInstance() {
    delete s_registry;
    s_registry = nullptr;
}

// operator[] inserts an empty entry when the class is missing and leaves an existing class's
// methods untouched, so registering twice has no further effect.
void ClassMethodRegistry::registerClass(const std::string& className) { _classes[className]; }

void ClassMethodRegistry::addClassMethod(const std::string& className, const std::string& selector,
                                         const std::string& returnType, const Method& method) {
    // Creates the class when it is missing; adding the same selector again replaces the earlier
    // signature.
    _classes[className].classMethods[selector] = Signature{returnType, method};
}

void ClassMethodRegistry::addInstanceMethod(const std::string& className, const std::string& selector) {
    _classes[className].instanceMethods[selector] = true;
}

// Removing a class frees its signatures, so pointers that classMethodSignature returned for it
// become invalid.
void ClassMethodRegistry::removeClass(const std::string& className) { _classes.erase(className); }

bool ClassMethodRegistry::hasClass(const std::string& className) const {
    return _classes.count(className) != 0;
}

// A linear scan over every class that checks both maps and stops at the first match.
bool ClassMethodRegistry::hasSelector(const std::string& selector) const {
    for (const auto& entry : _classes) {
        if (entry.second.classMethods.count(selector) || entry.second.instanceMethods.count(selector)) {
            return true;
        }
    }
    return false;
}

const ClassMethodRegistry::Signature* ClassMethodRegistry::classMethodSignature(const std::string& className,
                                                                                const std::string& selector) const {
    auto cls = _classes.find(className);
    if (cls == _classes.end()) {
        return nullptr;
    }
    auto method = cls->second.classMethods.find(selector);
    // The pointer addresses the map entry itself; re-adding the selector overwrites what it points
    // at.
    return method == cls->second.classMethods.end() ? nullptr : &method->second;
}

} // namespace kiln
