#pragma once

#include "core/Ref.h"
#include "core/ccArray.h"

#include <string>
#include <sys/types.h>

namespace kiln {

class DataVisitor;

// The legacy ordered list of retained objects, over a raw ccArray.
class LegacyArray : public Ref, public Clonable {
public:
    // All creators return null when allocation fails.
    static LegacyArray* create();
    static LegacyArray* createWithObject(Ref* object);
    static LegacyArray* createWithCapacity(ssize_t capacity);
    static LegacyArray* createWithArray(LegacyArray* otherArray);
    // A property-list array read as one LegacyString per element.
    static LegacyArray* createWithContentsOfFile(const std::string& filename);
    // Same, but not autoreleased: the caller owns the one reference.
    static LegacyArray* createWithContentsOfFileThreadSafe(const std::string& filename);

    LegacyArray();
    ~LegacyArray() override;

    bool init();
    bool initWithObject(Ref* object);
    bool initWithCapacity(ssize_t capacity);
    bool initWithArray(LegacyArray* otherArray);

    ssize_t count() const { return data ? data->num : 0; }
    ssize_t capacity() const { return data ? data->max : 0; }
    ssize_t getIndexOfObject(Ref* object) const;
    // Null for an index outside the array.
    Ref* getObjectAtIndex(ssize_t index) const;
    Ref* getLastObject() const;
    Ref* getRandomObject() const;
    bool containsObject(Ref* object) const;
    bool isEqualToArray(LegacyArray* otherArray) const;

    void addObject(Ref* object);
    void addObjectsFromArray(LegacyArray* otherArray);
    void insertObject(Ref* object, ssize_t index);
    void setObject(Ref* object, ssize_t index);

    void removeLastObject(bool releaseObject = true);
    void removeObject(Ref* object, bool releaseObject = true);
    void removeObjectAtIndex(ssize_t index, bool releaseObject = true);
    void removeObjectsInArray(LegacyArray* otherArray);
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
    LegacyArray* clone() const override;

    ccArray* data;
};

} // namespace kiln
