/*
 * Implements a keyed store of retained Ref objects on a uthash table of DictElement nodes, with
 * _elements as the table head. The first setObject fixes whether keys are strings or integers.
 * keyKindIs logs and ignores later calls that use the other kind of key, and lookups on a
 * dictionary with no kind yet return null without logging. Adding an element retains its object;
 * removing one unlinks and deletes the element before releasing the object. Iteration follows
 * hh.next, the table's insertion order.
 */
#include "platform/LegacyDictionary.h"

#include "core/Log.h"
#include "platform/DataVisitor.h"
#include "platform/DictElement.h"
#include "platform/LegacyArray.h"
#include "platform/LegacyInteger.h"
#include "platform/LegacyString.h"

#include <cstring>
#include <new>

namespace kiln {

namespace {

// Wraps HASH_FIND_STR, which compares the key as a NUL-terminated string; an empty table finds
// nothing.
DictElement* findString(DictElement* table, const char* key)
{
    DictElement* found = nullptr;
    if (table != nullptr) {
        HASH_FIND_STR(table, key, found);
    }
    return found;
}

// The key is held in a local so that uthash can compare its sizeof(intptr_t) raw bytes against
// each stored _intKey.
DictElement* findInt(DictElement* table, intptr_t key)
{
    DictElement* found = nullptr;
    if (table != nullptr) {
        HASH_FIND(hh, table, &key, sizeof(key), found);
    }
    return found;
}

} // namespace

LegacyDictionary::LegacyDictionary() : _elements(nullptr), _dictType(DictType::UNKNOWN) {}

LegacyDictionary::~LegacyDictionary()
{
    removeAllObjects();
}

LegacyDictionary* LegacyDictionary::create()
{
    LegacyDictionary* dict = new (std::nothrow) LegacyDictionary();
    if (dict != nullptr) {
        dict->autorelease();
    }
    return dict;
}

LegacyDictionary* LegacyDictionary::createWithDictionary(LegacyDictionary* srcDict)
{
    return srcDict ? srcDict->clone() : nullptr;
}

unsigned int LegacyDictionary::count() const
{
    return HASH_COUNT(_elements);
}

DictElement* LegacyDictionary::getNextElement(DictElement* element)
{
    return element ? static_cast<DictElement*>(element->hh.next) : nullptr;
}

// Keys come back in table order, as LegacyString for string keys and LegacyInteger otherwise; an
// empty dictionary gives an empty array.
LegacyArray* LegacyDictionary::allKeys()
{
    LegacyArray* keys = LegacyArray::createWithCapacity(static_cast<ssize_t>(count()));
    if (keys == nullptr) {
        return nullptr;
    }
    for (DictElement* e = _elements; e != nullptr; e = getNextElement(e)) {
        if (_dictType == DictType::STRING_KEY) {
            keys->addObject(LegacyString::create(e->_strKey));
        } else {
            keys->addObject(LegacyInteger::create(static_cast<int>(e->_intKey)));
        }
    }
    return keys;
}

// True only when the dictionary already holds this kind of key. On a typed dictionary a mismatch
// is logged and returns false; an untyped one returns false without logging.
bool LegacyDictionary::keyKindIs(DictType kind, const char* op)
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

Ref* LegacyDictionary::objectForKey(const std::string& key)
{
    if (_dictType == DictType::UNKNOWN || _elements == nullptr || !keyKindIs(DictType::STRING_KEY, "objectForKey")) {
        return nullptr;
    }
    DictElement* e = findString(_elements, key.c_str());
    return e ? e->_object : nullptr;
}

Ref* LegacyDictionary::objectForKey(intptr_t key)
{
    if (_dictType == DictType::UNKNOWN || _elements == nullptr || !keyKindIs(DictType::INT_KEY, "objectForKey")) {
        return nullptr;
    }
    DictElement* e = findInt(_elements, key);
    return e ? e->_object : nullptr;
}

void LegacyDictionary::setObject(Ref* object, const std::string& key)
{
    if (object == nullptr) {
        return;
    }
    // The first insert fixes the key kind; removeAllObjects leaves _dictType as it is, so an
    // emptied dictionary keeps its kind.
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
        // The old object is retained across the swap, so it stays alive until the new entry is
        // linked, and its final release comes last.
        Ref* old = e->_object;
        old->retain();
        removeObjectForElememt(e);
        setObjectUnSafe(object, std::string(stored));
        old->release();
    }
}

void LegacyDictionary::setObject(Ref* object, intptr_t key)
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

void LegacyDictionary::setObjectUnSafe(Ref* object, const std::string& key)
{
    // A failed allocation is logged and the object is not retained, so its reference count is
    // unchanged.
    DictElement* e = new (std::nothrow) DictElement(key.c_str(), object);
    if (e == nullptr) {
        log("__Dictionary: out of memory adding key '%s'", key.c_str());
        return;
    }
    object->retain();
    HASH_ADD_STR(_elements, _strKey, e);
}

void LegacyDictionary::setObjectUnSafe(Ref* object, intptr_t key)
{
    DictElement* e = new (std::nothrow) DictElement(key, object);
    if (e == nullptr) {
        log("__Dictionary: out of memory adding key %ld", static_cast<long>(key));
        return;
    }
    object->retain();
    HASH_ADD(hh, _elements, _intKey, sizeof(e->_intKey), e);
}

void LegacyDictionary::removeObjectForKey(const std::string& key)
{
    if (_dictType == DictType::UNKNOWN || !keyKindIs(DictType::STRING_KEY, "removeObjectForKey")) {
        return;
    }
    removeObjectForElememt(findString(_elements, key.c_str()));
}

void LegacyDictionary::removeObjectForKey(intptr_t key)
{
    if (_dictType == DictType::UNKNOWN || !keyKindIs(DictType::INT_KEY, "removeObjectForKey")) {
        return;
    }
    removeObjectForElememt(findInt(_elements, key));
}

void LegacyDictionary::removeObjectForElememt(DictElement* element)
{
    if (element == nullptr) {
        return;
    }
    HASH_DEL(_elements, element);
    // The object pointer is read before the element is deleted, and the object is released only
    // after the element is gone from the table.
    Ref* object = element->_object;
    delete element;
    object->release();
}

void LegacyDictionary::removeAllObjects()
{
    // Unlink each element before releasing its object, so that a destructor
    // run by the release finds a consistent table.
    while (_elements != nullptr) {
        removeObjectForElememt(_elements);
    }
}

void LegacyDictionary::acceptVisitor(DataVisitor& visitor)
{
    visitor.visit(this);
}

LegacyDictionary* LegacyDictionary::clone() const
{
    // The copy's key kind is set by its first setObject, so it matches the source once any value
    // survives cloning; values that cannot be cloned are dropped.
    LegacyDictionary* copy = LegacyDictionary::create();
    if (copy == nullptr) {
        return nullptr;
    }
    for (DictElement* e = _elements; e != nullptr; e = getNextElement(e)) {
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
