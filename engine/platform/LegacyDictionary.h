#pragma once

#include "core/Ref.h"

#include <cstdint>
#include <string>

namespace kiln {

class DataVisitor;
class DictElement;
class LegacyArray;

// The legacy map of retained objects under string or integer keys; one
// dictionary uses one key kind, fixed by its first setObject. Iteration
// follows insertion order.
class LegacyDictionary : public Ref, public Clonable {
public:
    enum class DictType { UNKNOWN = 0, STRING_KEY = 1, INT_KEY = 2 };

    // Autoreleased; null when allocation fails.
    static LegacyDictionary* create();
    static LegacyDictionary* createWithDictionary(LegacyDictionary* srcDict);

    LegacyDictionary();
    ~LegacyDictionary() override;

    unsigned int count() const;
    DictType getDictType() const { return _dictType; }
    // Keys as LegacyString or LegacyInteger objects, in insertion order.
    LegacyArray* allKeys();

    Ref* objectForKey(const std::string& key);
    Ref* objectForKey(intptr_t key);

    void setObject(Ref* object, const std::string& key);
    void setObject(Ref* object, intptr_t key);

    void removeObjectForKey(const std::string& key);
    void removeObjectForKey(intptr_t key);
    void removeObjectForElememt(DictElement* element);
    void removeAllObjects();

    // Insertion-order walk: the first element, then each one's successor.
    DictElement* getFirstElement() const { return _elements; }
    static DictElement* getNextElement(DictElement* element);

    virtual void acceptVisitor(DataVisitor& visitor);
    LegacyDictionary* clone() const override;

    // Head of the hash table, null while empty.
    DictElement* _elements;

private:
    bool keyKindIs(DictType kind, const char* op);
    void setObjectUnSafe(Ref* object, const std::string& key);
    void setObjectUnSafe(Ref* object, intptr_t key);

    DictType _dictType;
};

} // namespace kiln
