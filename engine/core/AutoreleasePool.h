#pragma once

#include <string>
#include <vector>

namespace kiln {

class Ref;

// Holds one reference per entry and gives each back, in insertion order, when cleared.
class AutoreleasePool {
public:
    explicit AutoreleasePool(const std::string& name);
    ~AutoreleasePool();

    void addObject(Ref* object);
    void clear();
    bool contains(Ref* object) const;
    const std::string& getName() const { return _name; }
    size_t size() const { return _managedObjectArray.size(); }

private:
    std::vector<Ref*> _managedObjectArray;
    std::string _name;
};

// The process-wide stack of pools; the last pool is the current one.
class PoolManager {
public:
    static PoolManager* getInstance();
    static void destroyInstance();

    AutoreleasePool* getCurrentPool() const;
    void push(AutoreleasePool* pool);
    void pop();
    bool isObjectInPools(Ref* object) const;

private:
    PoolManager();
    ~PoolManager();

    std::vector<AutoreleasePool*> _releasePoolStack;
    static PoolManager* s_singleInstance;
};

} // namespace kiln
