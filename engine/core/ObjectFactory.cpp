/*
 * A name-to-creator registry behind a lazily made singleton. Building a TInfo with a name and a
 * creator registers a copy of it, so a static TInfo registers its type. createObject looks the
 * name up and calls whichever creator the record holds.
 */
#include "core/ObjectFactory.h"

#include <new>

namespace kiln {

ObjectFactory* ObjectFactory::_sharedFactory = nullptr;

ObjectFactory::TInfo::TInfo() = default;

ObjectFactory::TInfo::TInfo(const std::string& type, Instance ins) : _class(type), _fun(ins) {
    // If the factory cannot be allocated, the record is not registered anywhere.
    if (ObjectFactory* factory = ObjectFactory::getInstance()) {
        factory->registerType(*this);
    }
}

ObjectFactory::TInfo::TInfo(const std::string& type, const InstanceFunc& func)
    : _class(type), _func(func) {
    if (ObjectFactory* factory = ObjectFactory::getInstance()) {
        factory->registerType(*this);
    }
}

ObjectFactory::TInfo::TInfo(const TInfo& other)
    : _class(other._class), _fun(other._fun), _func(other._func) {}

ObjectFactory::TInfo& ObjectFactory::TInfo::operator=(const TInfo& other) {
    _class = other._class;
    _fun = other._fun;
    _func = other._func;
    return *this;
}

ObjectFactory::TInfo::~TInfo() {
    _class.clear();
    _fun = nullptr;
    _func = nullptr;
}

ObjectFactory* ObjectFactory::getInstance() {
    if (!_sharedFactory) {
        _sharedFactory = new (std::nothrow) ObjectFactory();
    }
    return _sharedFactory;
}

ObjectFactory::~ObjectFactory() { _typeMap.clear(); }

void ObjectFactory::registerType(const TInfo& t) {
    // emplace leaves an existing entry unchanged, so a second registration of the same name is
    // dropped silently.
    _typeMap.emplace(t._class, t);
}

Ref* ObjectFactory::createObject(const std::string& name) {
    auto found = _typeMap.find(name);
    if (found == _typeMap.end()) {
        return nullptr;
    }
    const TInfo& info = found->second;
    // When a record holds both kinds of creator, the plain function pointer wins.
    if (info._fun) {
        return info._fun();
    }
    if (info._func) {
        return info._func();
    }
    // A record registered with neither creator also yields null.
    return nullptr;
}

bool ObjectFactory::isRegistered(const std::string& name) const {
    return _typeMap.find(name) != _typeMap.end();
}

}  // namespace kiln
