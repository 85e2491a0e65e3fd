/*
 * Implements the legacy dictionary as a uthash table of DictElement nodes headed by _elements,
 * keyed by string or by integer but never both. The first setObject fixes the key kind, and after
 * that an operation with the other kind is logged and ignored; removing every element does not
 * reset the kind. Each stored object is retained once when its element is added and released once
 * after its element is unlinked.
 */
#include "core/__Dictionary.h"

#include "core/DataVisitor.h"
#include "core/DictElement.h"
#include "core/Log.h"
#include "core/__Array.h"
#include "core/__Integer.h"
#include "core/__String.h"

#include <cstring>
#include <new>

namespace kiln {

namespace {

DictElement* findString(DictElement* table, const char* key)
{
    DictElement* found = nullptr;
    if (table != nullptr) {
        HASH_FIND_STR(table, key, found);
    }
    return found;
}

// The key is hashed as its raw bytes, so the length used here must match the one setObjectUnSafe
// uses when adding.
DictElement* findInt(DictElement* table, intptr_t key)
{
    DictElement* found = nullptr;
    if (table != nullptr) {
        HASH_FIND(hh, table, &key, sizeof(key), found);
    }
    return found;
}

} // namespace

__Dictionary::__Dictionary() : _elements(nullptr), _dictType(DictType::UNKNOWN) {}

__Dictionary::~__Dictionary()
{
    // Releases every stored object through the same unlink-then-release path as explicit removal.
    removeAllObjects();
}

__Dictionary* __Dictionary::create()
{
    __Dictionary* dict = new (std::nothrow) __Dictionary();
    if (dict != nullptr) {
        dict->autorelease();
    }
    return dict;
}

__Dictionary* __Dictionary::createWithDictionary(__Dictionary* srcDict)
{
    return srcDict ? srcDict->clone() : nullptr;
}

unsigned int __Dictionary::count() const
{
    return HASH_COUNT(_elements);
}

DictElement* __Dictionary::getNextElement(DictElement* element)
{
    // uthash links elements in insertion order, so walks from _elements follow the order keys were
    // added; a replaced key moves to the end because setObject removes and re-adds it.
    return element ? static_cast<DictElement*>(element->hh.next) : nullptr;
}

__Array* __Dictionary::allKeys()
{
    // Returns an autoreleased array of boxed keys: one __String per string key or one __Integer
    // per integer key, the latter cast down to int.
    __Array* keys = __Array::createWithCapacity(static_cast<ssize_t>(count()));
    if (keys == nullptr) {
        return nullptr;
    }
    for (DictElement* e = _elements; e != nullptr; e = getNextElement(e)) {
        if (_dictType == DictType::STRING_KEY) {
            keys->addObject(__String::create(e->_strKey));
        } else {
            keys->addObject(__Integer::create(static_cast<int>(e->_intKey)));
        }
    }
    return keys;
}

// True only when the kinds match; an UNKNOWN dictionary gives false silently, while a mismatch
// such as a string lookup on an integer-keyed dictionary also logs.
bool __Dictionary::keyKindIs(DictType kind, const char* op)
{
    if (_dictType == kind) {
        return true;
    }
    if (_dictType != DictType::UNKNOWN) {
        log("__Dictionary: %s with a %s key on a dictionary of %s keys is ignored", op,
            kind == DictType::STRING_KEY ? "string" : "integer",
            _dictType == DictType::STRING_KEY ? "string" : "integer");
    }
    return false;
}

Ref* __Dictionary::objectForKey(const std::string& key)
{
    if (_dictType == DictType::UNKNOWN || _elements == nullptr || !keyKindIs(DictType::STRING_KEY, "objectForKey")) {
        return nullptr;
    }
    DictElement* e = findString(_elements, key.c_str());
    return e ? e->_object : nullptr;
}

Ref* __Dictionary::objectForKey(intptr_t key)
{
    if (_dictType == DictType::UNKNOWN || _elements == nullptr || !keyKindIs(DictType::INT_KEY, "objectForKey")) {
        return nullptr;
    }
    DictElement* e = findInt(_elements, key);
    return e ? e->_object : nullptr;
}

void __Dictionary::setObject(Ref* object, const std::string& key)
{
    if (object == nullptr) {
        return;
    }
    if (_dictType == DictType::UNKNOWN) {
        _dictType = DictType::STRING_KEY;
    }
    if (!keyKindIs(DictType::STRING_KEY, "setObject")) {
        return;
    }
    // Looked up as stored, so an over-long key replaces its earlier entry
    // instead of adding a second element under the same stored key.
    char stored[DictElement::MAX_KEY_LEN + 1];
    DictElement::truncatedKey(key.c_str(), stored);
    DictElement* e = findString(_elements, stored);
    if (e == nullptr) {
        setObjectUnSafe(object, std::string(stored));
    } else if (e->_object != object) {
        Ref* old = e->_object;
        // The old object is held across its removal so it is not freed until the new element is in
        // place, and only then let go.
        old->retain();
        removeObjectForElememt(e);
        setObjectUnSafe(object, std::string(stored));
        old->release();
    }
}

void __Dictionary::setObject(Ref* object, intptr_t key)
{
    if (object == nullptr) {
        return;
    }
    if (_dictType == DictType::UNKNOWN) {
        _dictType = DictType::INT_KEY;
    }
    if (!keyKindIs(DictType::INT_KEY, "setObject")) {
        return;
    }
    DictElement* e = findInt(_elements, key);
    if (e == nullptr) {
        setObjectUnSafe(object, key);
    } else if (e->_object != object) {
        Ref* old = e->_object;
        old->retain();
        removeObjectForElememt(e);
        setObjectUnSafe(object, key);
        old->release();
    }
}

// No duplicate check here: callers must make sure the key is absent, as both setObject forms do,
// or the table would hold two elements for one key.
void __Dictionary::setObjectUnSafe(Ref* object, const std::string& key)
{
    DictElement* e = new (std::nothrow) DictElement(key.c_str(), object);
    if (e == nullptr) {
        log("__Dictionary: out of memory adding key '%s'", key.c_str());
        return;
    }
    // Retained only after the element exists, so an allocation failure leaves the object's count
    // untouched.
    object->retain();
    HASH_ADD_STR(_elements, _strKey, e);
}

void __Dictionary::setObjectUnSafe(Ref* object, intptr_t key)
{
    DictElement* e = new (std::nothrow) DictElement(key, object);
    if (e == nullptr) {
        log("__Dictionary: out of memory adding key %ld", static_cast<long>(key));
        return;
    }
    object->retain();
    HASH_ADD(hh, _elements, _intKey, sizeof(e->_intKey), e);
}

void __Dictionary::removeObjectForKey(const std::string& key)
{
    if (_dictType == DictType::UNKNOWN || !keyKindIs(DictType::STRING_KEY, "removeObjectForKey")) {
        return;
    }
    // A key that is not present finds null, which removeObjectForElememt ignores.
    removeObjectForElememt(findString(_elements, key.c_str()));
}

void __Dictionary::removeObjectForKey(intptr_t key)
{
    if (_dictType == DictType::UNKNOWN || !keyKindIs(DictType::INT_KEY, "removeObjectForKey")) {
        return;
    }
    removeObjectForElememt(findInt(_elements, key));
}

void __Dictionary::removeObjectForElememt(DictElement* element)
{
    if (element == nullptr) {
        return;
    }
    // Unlinked and deleted before the release, so a destructor run by the release cannot reach
    // this element.
    HASH_DEL(_elements, element);
    Ref* object = element->_object;
    delete element;
    object->release();
}

void __Dictionary::removeAllObjects()
{
    // Unlink each element before releasing its object, so that a destructor
    // run by the release finds a consistent table.
    while (_elements != nullptr) {
        removeObjectForElememt(_elements);
    }
}

void __Dictionary::acceptVisitor(DataVisitor& visitor)
{
    visitor.visit(this);
}

__Dictionary* __Dictionary::clone() const
{
    // The copy starts UNKNOWN and takes its key kind from its first setObject; an empty source
    // gives an empty, UNKNOWN copy.
    __Dictionary* copy = __Dictionary::create();
    if (copy == nullptr) {
        return nullptr;
    }
    for (DictElement* e = _elements; e != nullptr; e = getNextElement(e)) {
        // Values that are not Clonable, or whose clone is not a Ref, are left out of the copy.
        Clonable* clonable = dynamic_cast<Clonable*>(e->_object);
        if (clonable == nullptr) {
            continue;
        }
        Ref* value = dynamic_cast<Ref*>(clonable->clone());
        if (value == nullptr) {
            continue;
        }
        if (_dictType == DictType::STRING_KEY) {
            copy->setObject(value, std::string(e->_strKey));
        } else if (_dictType == DictType::INT_KEY) {
            copy->setObject(value, e->_intKey);
        }
    }
    return copy;
}

} // namespace kiln
