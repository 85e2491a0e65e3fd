#include "core/AutoreleasePool.h"

#include <algorithm>
#include <new>

#include "core/Ref.h"

namespace kiln {

namespace {
// Entries of the largest buffer kept from one clearing to the next (1 MB).
constexpr size_t kKeptCapacity = 128 * 1024;
} // namespace

AutoreleasePool::AutoreleasePool(const std::string& name) : _name(name) {
    _managedObjectArray.reserve(150);
    PoolManager::getInstance()->push(this);
}

AutoreleasePool::~AutoreleasePool() {
    clear();
    PoolManager::getInstance()->pop();
}

void AutoreleasePool::addObject(Ref* object) { _managedObjectArray.push_back(object); }

void AutoreleasePool::clear() {
    // Objects autoreleased by destructors during the clearing land in the fresh
    // vector and are kept for the next clearing instead of being dropped.
    std::vector<Ref*> releasing;
    releasing.swap(_managedObjectArray);
    for (Ref* obj : releasing) {
        obj->release();
    }
    // The emptied buffer serves the next frame, which usually autoreleases as
    // many: growing a fresh one each time costs a copy per doubling, and for
    // large buffers a map and unmap of their pages. Very large ones go.
    if (releasing.capacity() > _managedObjectArray.capacity() && releasing.capacity() <= kKeptCapacity) {
        releasing.assign(_managedObjectArray.begin(), _managedObjectArray.end());
        _managedObjectArray.swap(releasing);
    }
    if (_managedObjectArray.capacity() < 150) {
        _managedObjectArray.reserve(150);
    }
}

bool AutoreleasePool::contains(Ref* object) const {
    return std::find(_managedObjectArray.begin(), _managedObjectArray.end(), object) !=
           _managedObjectArray.end();
}

PoolManager* PoolManager::s_singleInstance = nullptr;

PoolManager* PoolManager::getInstance() {
    if (s_singleInstance == nullptr) {
        s_singleInstance = new (std::nothrow) PoolManager();
        // The first pool pushes itself onto the new manager.
        new AutoreleasePool("kiln autorelease pool");
    }
    return s_singleInstance;
}

void PoolManager::destroyInstance() {
    delete s_singleInstance;
    s_singleInstance = nullptr;
}

PoolManager::PoolManager() { _releasePoolStack.reserve(10); }

PoolManager::~PoolManager() {
    while (!_releasePoolStack.empty()) {
        // The pool's destructor pops it from the stack.
        delete _releasePoolStack.back();
    }
}

AutoreleasePool* PoolManager::getCurrentPool() const { return _releasePoolStack.back(); }

void PoolManager::push(AutoreleasePool* pool) { _releasePoolStack.push_back(pool); }

void PoolManager::pop() {
    if (!_releasePoolStack.empty()) {
        _releasePoolStack.pop_back();
    }
}

bool PoolManager::isObjectInPools(Ref* object) const {
    for (const AutoreleasePool* pool : _releasePoolStack) {
        if (pool->contains(object)) {
            return true;
        }
    }
    return false;
}

} // namespace kiln
