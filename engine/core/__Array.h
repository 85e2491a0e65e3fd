#pragma once

#include "core/Ref.h"
#include "core/ccArray.h"

#include <string>
#include <sys/types.h>

namespace kiln {

class DataVisitor;

// The legacy ordered list of retained objects, over a raw ccArray.
class __Array : public Ref, public Clonable {
public:
    // All creators return null when allocation fails.
    static __Array* create();
    static __Array* createWithObject(Ref* object);
    static __Array* createWithCapacity(ssize_t capacity);
    static __Array* createWithArray(__Array* otherArray);
    // A property-list array read as one __String per element.
    static __Array* createWithContentsOfFile(const std::string& filename);
    // Same, but not autoreleased: the caller owns the one reference.
    static __Array* createWithContentsOfFileThreadSafe(const std::string& filename);

    __Array();
    ~__Array() override;

    bool init();
    bool initWithObject(Ref* object);
    bool initWithCapacity(ssize_t capacity);
    bool initWithArray(__Array* otherArray);

    ssize_t count() const { return data ? data->num : 0; }
    ssize_t capacity() const { return data ? data->max : 0; }
    ssize_t getIndexOfObject(Ref* object) const;
    // Null for an index outside the array.
    Ref* getObjectAtIndex(ssize_t index) const;
    Ref* getLastObject() const;
    Ref* getRandomObject() const;
    bool containsObject(Ref* object) const;
    bool isEqualToArray(__Array* otherArray) const;

    void addObject(Ref* object);
    void addObjectsFromArray(__Array* otherArray);
    void insertObject(Ref* object, ssize_t index);
    void setObject(Ref* object, ssize_t index);

    void removeLastObject(bool releaseObject = true);
    void removeObject(Ref* object, bool releaseObject = true);
    void removeObjectAtIndex(ssize_t index, bool releaseObject = true);
    void removeObjectsInArray(__Array* otherArray);
    void removeAllObjects();
    void fastRemoveObject(Ref* object);
    void fastRemoveObjectAtIndex(ssize_t index);

    void exchangeObject(Ref* object1, Ref* object2);
    void exchangeObjectAtIndex(ssize_t index1, ssize_t index2);
    // The old object is released whatever releaseObject says.
    void replaceObjectAtIndex(ssize_t index, Ref* object, bool releaseObject = true);
    void reverseObjects();
    void reduceMemoryFootprint();

    Ref** begin() const { return data ? data->arr : nullptr; }
    Ref** end() const { return data ? data->arr + data->num : nullptr; }

    virtual void acceptVisitor(DataVisitor& visitor);
    __Array* clone() const override;

    ccArray* data;
};

} // namespace kiln
