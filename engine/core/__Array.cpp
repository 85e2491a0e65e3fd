/*
 * Implements the legacy object list on a raw ccArray held in data, and the public methods check
 * data for null first, so an uninitialised array reads as empty. Creators allocate without
 * throwing, run an init method and pass the result to autoreleased. The exception is
 * createWithContentsOfFileThreadSafe, which returns its array without autoreleasing it. clone
 * copies the list element by element through each element's own clone.
 */
#include "core/__Array.h"

#include "core/DataVisitor.h"
#include "core/Value.h"
#include "core/__String.h"
#include "platform/FileUtils.h"

#include <algorithm>
#include <cstdlib>
#include <new>

namespace kiln {

namespace {

// Shared tail of the creators: null stays null, a failed init deletes the half-built array and
// returns null, and a successful one is autoreleased before it is returned.
__Array* autoreleased(__Array* array, bool ok)
{
    if (array == nullptr) {
        return nullptr;
    }
    if (!ok) {
        delete array;
        return nullptr;
    }
    array->autorelease();
    return array;
}

} // namespace

__Array::__Array() : data(nullptr) {}

__Array::~__Array()
{
    ccArrayFree(data);
}

__Array* __Array::create()
{
    __Array* array = new (std::nothrow) __Array();
    return autoreleased(array, array != nullptr && array->initWithCapacity(7));
}

__Array* __Array::createWithObject(Ref* object)
{
    __Array* array = new (std::nothrow) __Array();
    return autoreleased(array, array != nullptr && array->initWithObject(object));
}

__Array* __Array::createWithCapacity(ssize_t capacity)
{
    __Array* array = new (std::nothrow) __Array();
    return autoreleased(array, array != nullptr && array->initWithCapacity(capacity));
}

__Array* __Array::createWithArray(__Array* otherArray)
{
    // The copy comes from clone, so it holds clones of the elements rather than the same objects,
    // and it is already autoreleased.
    return otherArray ? otherArray->clone() : nullptr;
}

__Array* __Array::createWithContentsOfFile(const std::string& filename)
{
    __Array* array = createWithContentsOfFileThreadSafe(filename);
    if (array != nullptr) {
        array->autorelease();
    }
    return array;
}

__Array* __Array::createWithContentsOfFileThreadSafe(const std::string& filename)
{
    ValueVector items = FileUtils::getInstance()->getValueVectorFromFile(filename);
    __Array* array = new (std::nothrow) __Array();
    if (array == nullptr) {
        return nullptr;
    }
    if (!array->initWithCapacity(static_cast<ssize_t>(items.size()))) {
        delete array;
        return nullptr;
    }
    // Each value becomes one __String of its asString text, whatever kind of Value it was.
    for (const Value& v : items) {
        array->addObject(__String::create(v.asString()));
    }
    return array;
}

bool __Array::init()
{
    return initWithCapacity(7);
}

bool __Array::initWithObject(Ref* object)
{
    if (!initWithCapacity(7)) {
        return false;
    }
    addObject(object);
    return true;
}

bool __Array::initWithCapacity(ssize_t capacity)
{
    if (capacity < 0) {
        return false;
    }
    // Any storage from an earlier init is freed first, so calling an init method twice replaces
    // the contents instead of keeping the old block.
    ccArrayFree(data);
    data = ccArrayNew(capacity);
    return data != nullptr;
}

bool __Array::initWithArray(__Array* otherArray)
{
    // The capacity is at least one, so an empty source still yields a usable array; for example a
    // source of zero elements gives capacity 1.
    if (otherArray == nullptr || !initWithCapacity(std::max<ssize_t>(otherArray->count(), 1))) {
        return false;
    }
    addObjectsFromArray(otherArray);
    return true;
}

ssize_t __Array::getIndexOfObject(Ref* object) const
{
    return data ? ccArrayGetIndexOfObject(data, object) : -1;
}

Ref* __Array::getObjectAtIndex(ssize_t index) const
{
    if (data == nullptr || index < 0 || index >= data->num) {
        return nullptr;
    }
    return data->arr[index];
}

Ref* __Array::getLastObject() const
{
    return count() > 0 ? data->arr[data->num - 1] : nullptr;
}

Ref* __Array::getRandomObject() const
{
    if (count() == 0) {
        return nullptr;
    }
    // r falls in [0, 1]; rand() equal to RAND_MAX gives exactly 1 and is folded to 0. With 5
    // elements and r = 0.5 the index is 2.
    float r = static_cast<float>(std::rand()) / static_cast<float>(RAND_MAX);
    if (r >= 1.0f) {
        r = 0.0f;
    }
    ssize_t index = static_cast<ssize_t>(static_cast<float>(data->num) * r);
    // Float rounding of a large count may land on the count itself.
    if (index >= data->num) {
        index = data->num - 1;
    }
    return data->arr[index];
}

bool __Array::containsObject(Ref* object) const
{
    return data != nullptr && ccArrayContainsObject(data, object);
}

bool __Array::isEqualToArray(__Array* otherArray) const
{
    if (otherArray == nullptr) {
        return false;
    }
    const ssize_t n = count();
    if (otherArray->count() < n) {
        return false;
    }
    for (ssize_t i = 0; i < n; ++i) {
        // Elements are compared by pointer, position by position over this array's count, not by
        // their contents.
        if (data->arr[i] != otherArray->data->arr[i]) {
            return false;
        }
    }
    return true;
}

void __Array::addObject(Ref* object)
{
    if (data != nullptr && object != nullptr) {
        ccArrayAppendObjectWithResize(data, object);
    }
}

void __Array::addObjectsFromArray(__Array* otherArray)
{
    if (data != nullptr && otherArray != nullptr && otherArray->data != nullptr) {
        ccArrayAppendArrayWithResize(data, otherArray->data);
    }
}

void __Array::insertObject(Ref* object, ssize_t index)
{
    if (data != nullptr && object != nullptr) {
        ccArrayInsertObjectAtIndex(data, object, index);
    }
}

void __Array::setObject(Ref* object, ssize_t index)
{
    // A non-null result from getObjectAtIndex proves data exists and the index is in range;
    // storing the object already at that index does nothing.
    if (getObjectAtIndex(index) != nullptr && object != nullptr && object != data->arr[index]) {
        replaceObjectAtIndex(index, object);
    }
}

void __Array::removeLastObject(bool releaseObject)
{
    if (count() > 0) {
        ccArrayRemoveObjectAtIndex(data, data->num - 1, releaseObject);
    }
}

void __Array::removeObject(Ref* object, bool releaseObject)
{
    if (data != nullptr) {
        ccArrayRemoveObject(data, object, releaseObject);
    }
}

void __Array::removeObjectAtIndex(ssize_t index, bool releaseObject)
{
    if (data != nullptr) {
        ccArrayRemoveObjectAtIndex(data, index, releaseObject);
    }
}

void __Array::removeObjectsInArray(__Array* otherArray)
{
    if (data != nullptr && otherArray != nullptr && otherArray->data != nullptr) {
        ccArrayRemoveArray(data, otherArray->data);
    }
}

void __Array::removeAllObjects()
{
    if (data != nullptr) {
        ccArrayRemoveAllObjects(data);
    }
}

void __Array::fastRemoveObject(Ref* object)
{
    if (data != nullptr) {
        ccArrayFastRemoveObject(data, object);
    }
}

void __Array::fastRemoveObjectAtIndex(ssize_t index)
{
    if (data != nullptr) {
        ccArrayFastRemoveObjectAtIndex(data, index);
    }
}

void __Array::exchangeObject(Ref* object1, Ref* object2)
{
    const ssize_t index1 = getIndexOfObject(object1);
    // -1 means not found, and is also what getIndexOfObject returns when data is null, so a
    // missing object or missing storage leaves the order unchanged.
    if (index1 == -1) {
        return;
    }
    const ssize_t index2 = getIndexOfObject(object2);
    if (index2 == -1) {
        return;
    }
    ccArraySwapObjectsAtIndexes(data, index1, index2);
}

void __Array::exchangeObjectAtIndex(ssize_t index1, ssize_t index2)
{
    if (data != nullptr) {
        ccArraySwapObjectsAtIndexes(data, index1, index2);
    }
}

void __Array::replaceObjectAtIndex(ssize_t index, Ref* object, bool /*releaseObject*/)
{
    if (data == nullptr || object == nullptr || index < 0 || index >= data->num) {
        return;
    }
    // Insert first so that replacing an object by itself never frees it.
    ccArrayInsertObjectAtIndex(data, object, index);
    // After the insert the old object sits at index + 1 and is removed with release; for [A, B,
    // C], replacing index 1 by X goes [A, X, B, C] then [A, X, C].
    ccArrayRemoveObjectAtIndex(data, index + 1, true);
}

void __Array::reverseObjects()
{
    if (count() > 1) {
        // Only the pointers move, so no reference count changes; the count check also covers data
        // being null.
        std::reverse(data->arr, data->arr + data->num);
    }
}

void __Array::reduceMemoryFootprint()
{
    if (data != nullptr) {
        ccArrayShrink(data);
    }
}

void __Array::acceptVisitor(DataVisitor& visitor)
{
    visitor.visit(this);
}

__Array* __Array::clone() const
{
    __Array* array = new (std::nothrow) __Array();
    if (array == nullptr || !array->initWithCapacity(std::max<ssize_t>(count(), 1))) {
        delete array;
        return nullptr;
    }
    // Autoreleased before it is filled, so the returned copy carries no reference for the caller.
    array->autorelease();
    for (ssize_t i = 0; i < count(); ++i) {
        // Elements that are not Clonable, or whose clone is not a Ref, are skipped, so the copy
        // can be shorter than the source.
        Clonable* clonable = dynamic_cast<Clonable*>(data->arr[i]);
        if (clonable == nullptr) {
            continue;
        }
        Ref* copy = dynamic_cast<Ref*>(clonable->clone());
        if (copy != nullptr) {
            array->addObject(copy);
        }
    }
    return array;
}

} // namespace kiln
