/*
 * Implements an ordered list of Ref pointers stored in a raw ccArray held in data. Members check
 * data or count first, because data stays null until an init succeeds and is left null by a failed
 * init. The create functions allocate without throwing, run an init, and pass the result through
 * autoreleased, which deletes the object if init failed. The default capacity is 7. Copies made by
 * createWithArray and clone hold clones of the elements, and elements that cannot be cloned are
 * left out.
 */
#include "platform/LegacyArray.h"

#include "core/Value.h"
#include "platform/DataVisitor.h"
#include "platform/FileUtils.h"
#include "platform/LegacyString.h"

#include <algorithm>
#include <cstdlib>
#include <new>

namespace kiln {

namespace {

// A failed allocation gives null, and a failed init deletes the new array instead of handing back
// an object with no storage.
LegacyArray* autoreleased(LegacyArray* array, bool ok)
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

LegacyArray::LegacyArray() : data(nullptr) {}

LegacyArray::~LegacyArray()
{
    ccArrayFree(data);
}

LegacyArray* LegacyArray::create()
{
    LegacyArray* array = new (std::nothrow) LegacyArray();
    return autoreleased(array, array != nullptr && array->initWithCapacity(7));
}

LegacyArray* LegacyArray::createWithObject(Ref* object)
{
    LegacyArray* array = new (std::nothrow) LegacyArray();
    return autoreleased(array, array != nullptr && array->initWithObject(object));
}

LegacyArray* LegacyArray::createWithCapacity(ssize_t capacity)
{
    LegacyArray* array = new (std::nothrow) LegacyArray();
    return autoreleased(array, array != nullptr && array->initWithCapacity(capacity));
}

LegacyArray* LegacyArray::createWithArray(LegacyArray* otherArray)
{
    return otherArray ? otherArray->clone() : nullptr;
}

// Adds the autorelease on top of the thread-safe loader; a null result is passed through
// unchanged.
LegacyArray* LegacyArray::createWithContentsOfFile(const std::string& filename)
{
    LegacyArray* array = createWithContentsOfFileThreadSafe(filename);
    if (array != nullptr) {
        array->autorelease();
    }
    return array;
}

LegacyArray* LegacyArray::createWithContentsOfFileThreadSafe(const std::string& filename)
{
    // Each element becomes a LegacyString of its string value; an empty vector gives an array with
    // capacity 0 and no elements.
    ValueVector items = FileUtils::getInstance()->getValueVectorFromFile(filename);
    LegacyArray* array = new (std::nothrow) LegacyArray();
    if (array == nullptr) {
        return nullptr;
    }
    if (!array->initWithCapacity(static_cast<ssize_t>(items.size()))) {
        delete array;
        return nullptr;
    }
    for (const Value& v : items) {
        array->addObject(LegacyString::create(v.asString()));
    }
    return array;
}

bool LegacyArray::init()
{
    return initWithCapacity(7);
}

bool LegacyArray::initWithObject(Ref* object)
{
    if (!initWithCapacity(7)) {
        return false;
    }
    addObject(object);
    return true;
}

bool LegacyArray::initWithCapacity(ssize_t capacity)
{
    // A negative capacity fails without touching the existing storage; otherwise the earlier
    // storage is freed before the new one is made, so re-initialising replaces it.
    if (capacity < 0) {
        return false;
    }
    ccArrayFree(data);
    data = ccArrayNew(capacity);
    return data != nullptr;
}

bool LegacyArray::initWithArray(LegacyArray* otherArray)
{
    // Capacity is at least 1, so an empty source still gets storage.
    if (otherArray == nullptr || !initWithCapacity(std::max<ssize_t>(otherArray->count(), 1))) {
        return false;
    }
    addObjectsFromArray(otherArray);
    return true;
}

ssize_t LegacyArray::getIndexOfObject(Ref* object) const
{
    return data ? ccArrayGetIndexOfObject(data, object) : -1;
}

Ref* LegacyArray::getObjectAtIndex(ssize_t index) const
{
    // The bounds check here is what setObject relies on to reject out-of-range indices.
    if (data == nullptr || index < 0 || index >= data->num) {
        return nullptr;
    }
    return data->arr[index];
}

Ref* LegacyArray::getLastObject() const
{
    // count() > 0 implies data is non-null, so index num - 1 is valid.
    return count() > 0 ? data->arr[data->num - 1] : nullptr;
}

Ref* LegacyArray::getRandomObject() const
{
    if (count() == 0) {
        return nullptr;
    }
    // r is in [0, 1] and equals 1 only when rand() returns RAND_MAX; that case is moved to 0 so
    // the index stays below the count. Example: 4 objects and r = 0.6 give index 2.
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

bool LegacyArray::containsObject(Ref* object) const
{
    return data != nullptr && ccArrayContainsObject(data, object);
}

bool LegacyArray::isEqualToArray(LegacyArray* otherArray) const
{
    if (otherArray == nullptr) {
        return false;
    }
    const ssize_t n = count();
    if (otherArray->count() < n) {
        return false;
    }
    for (ssize_t i = 0; i < n; ++i) {
        if (data->arr[i] != otherArray->data->arr[i]) {
            return false;
        }
    }
    return true;
}

void LegacyArray::addObject(Ref* object)
{
    // Null objects, and arrays without storage, are ignored without any message.
    if (data != nullptr && object != nullptr) {
        ccArrayAppendObjectWithResize(data, object);
    }
}

void LegacyArray::addObjectsFromArray(LegacyArray* otherArray)
{
    if (data != nullptr && otherArray != nullptr && otherArray->data != nullptr) {
        ccArrayAppendArrayWithResize(data, otherArray->data);
    }
}

void LegacyArray::insertObject(Ref* object, ssize_t index)
{
    if (data != nullptr && object != nullptr) {
        ccArrayInsertObjectAtIndex(data, object, index);
    }
}

void LegacyArray::setObject(Ref* object, ssize_t index)
{
    // Only replaces an existing slot. An out-of-range index, a null object or the object already
    // there is a no-op, and nothing is appended.
    if (getObjectAtIndex(index) != nullptr && object != nullptr && object != data->arr[index]) {
        replaceObjectAtIndex(index, object);
    }
}

void LegacyArray::removeLastObject(bool releaseObject)
{
    if (count() > 0) {
        ccArrayRemoveObjectAtIndex(data, data->num - 1, releaseObject);
    }
}

void LegacyArray::removeObject(Ref* object, bool releaseObject)
{
    if (data != nullptr) {
        ccArrayRemoveObject(data, object, releaseObject);
    }
}

void LegacyArray::removeObjectAtIndex(ssize_t index, bool releaseObject)
{
    if (data != nullptr) {
        ccArrayRemoveObjectAtIndex(data, index, releaseObject);
    }
}

void LegacyArray::removeObjectsInArray(LegacyArray* otherArray)
{
    if (data != nullptr && otherArray != nullptr && otherArray->data != nullptr) {
        ccArrayRemoveArray(data, otherArray->data);
    }
}

void LegacyArray::removeAllObjects()
{
    if (data != nullptr) {
        ccArrayRemoveAllObjects(data);
    }
}

void LegacyArray::fastRemoveObject(Ref* object)
{
    if (data != nullptr) {
        ccArrayFastRemoveObject(data, object);
    }
}

void LegacyArray::fastRemoveObjectAtIndex(ssize_t index)
{
    if (data != nullptr) {
        ccArrayFastRemoveObjectAtIndex(data, index);
    }
}

void LegacyArray::exchangeObject(Ref* object1, Ref* object2)
{
    // Both objects must be present. getIndexOfObject gives -1 when data is null, so data is
    // non-null by the time of the swap.
    const ssize_t index1 = getIndexOfObject(object1);
    if (index1 == -1) {
        return;
    }
    const ssize_t index2 = getIndexOfObject(object2);
    if (index2 == -1) {
        return;
    }
    ccArraySwapObjectsAtIndexes(data, index1, index2);
}

void LegacyArray::exchangeObjectAtIndex(ssize_t index1, ssize_t index2)
{
    if (data != nullptr) {
        ccArraySwapObjectsAtIndexes(data, index1, index2);
    }
}

void LegacyArray::replaceObjectAtIndex(ssize_t index, Ref* object, bool /*releaseObject*/)
{
    if (data == nullptr || object == nullptr || index < 0 || index >= data->num) {
        return;
    }
    // Insert first so that replacing an object by itself never frees it.
    ccArrayInsertObjectAtIndex(data, object, index);
    // Example: [A, B, C] with X at index 1 becomes [A, X, B, C] after the insert, and removing
    // index 2 drops B to leave [A, X, C].
    ccArrayRemoveObjectAtIndex(data, index + 1, true);
}

void LegacyArray::reverseObjects()
{
    if (count() > 1) {
        // Swaps the stored pointers in place; no object is retained or released.
        std::reverse(data->arr, data->arr + data->num);
    }
}

void LegacyArray::reduceMemoryFootprint()
{
    if (data != nullptr) {
        ccArrayShrink(data);
    }
}

void LegacyArray::acceptVisitor(DataVisitor& visitor)
{
    visitor.visit(this);
}

LegacyArray* LegacyArray::clone() const
{
    LegacyArray* array = new (std::nothrow) LegacyArray();
    // Capacity is at least 1 even for an empty source; a failed allocation or init yields null,
    // and the copy is autoreleased before it is filled.
    if (array == nullptr || !array->initWithCapacity(std::max<ssize_t>(count(), 1))) {
        delete array;
        return nullptr;
    }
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
