/*
 * Two malloc-backed pointer arrays, each holding num live entries in a block of max slots. ccArray
 * retains each Ref it stores and releases it on removal unless told not to; ccCArray stores raw
 * values and leaves their lifetime to the caller. ccArray grows through ccArrayDoubleCapacity and
 * ccArrayEnsureExtraCapacity, ccCArray doubles inside its insert, and growth that fails aborts the
 * process.
 */
#include "core/ccArray.h"

#include "core/Log.h"
#include "core/Ref.h"

#include <cstdlib>
#include <cstring>

namespace kiln {

namespace {

// Used when a caller passes zero or a negative capacity.
constexpr ssize_t kDefaultCapacity = 7;

// Growth failures cannot be reported through these void functions; running
// on with a block that is too small would corrupt memory, so stop here.
void* reallocOrDie(void* block, size_t bytes)
{
    // Asking for at least one byte keeps realloc from being called with size 0.
    void* grown = std::realloc(block, bytes == 0 ? 1 : bytes);
    if (grown == nullptr) {
        log("ccArray: out of memory growing to %zu bytes", bytes);
        std::abort();
    }
    return grown;
}

bool validIndex(const ccArray* arr, ssize_t index)
{
    // A null array or an index outside 0..num-1 is rejected, which lets the swap and removal
    // functions return quietly.
    return arr != nullptr && index >= 0 && index < arr->num;
}

} // namespace

ccArray* ccArrayNew(ssize_t capacity)
{
    if (capacity <= 0) {
        capacity = kDefaultCapacity;
    }
    ccArray* arr = static_cast<ccArray*>(std::malloc(sizeof(ccArray)));
    if (arr == nullptr) {
        return nullptr;
    }
    arr->num = 0;
    arr->max = capacity;
    arr->arr = static_cast<Ref**>(std::calloc(static_cast<size_t>(capacity), sizeof(Ref*)));
    if (arr->arr == nullptr) {
        std::free(arr);
        return nullptr;
    }
    return arr;
}

void ccArrayFree(ccArray*& arr)
{
    if (arr == nullptr) {
        return;
    }
    // Elements are released before the block that holds them is freed.
    ccArrayRemoveAllObjects(arr);
    std::free(arr->arr);
    std::free(arr);
    arr = nullptr;
}

void ccArrayDoubleCapacity(ccArray* arr)
{
    // Each call doubles the capacity: 7 goes to 14, then 28; a max of zero restarts at 1.
    arr->max = arr->max > 0 ? arr->max * 2 : 1;
    arr->arr = static_cast<Ref**>(reallocOrDie(arr->arr, static_cast<size_t>(arr->max) * sizeof(Ref*)));
}

void ccArrayEnsureExtraCapacity(ccArray* arr, ssize_t extra)
{
    // Doubles until the room suffices: num 7, max 7, extra 10 doubles twice, to 28.
    while (arr->max < arr->num + extra) {
        ccArrayDoubleCapacity(arr);
    }
}

void ccArrayShrink(ccArray* arr)
{
    // Trims max down to num but never below one slot, so an empty array keeps a 1-slot block and
    // is left alone once it has one.
    if (arr->max > arr->num && !(arr->num == 0 && arr->max == 1)) {
        arr->max = arr->num > 0 ? arr->num : 1;
        arr->arr = static_cast<Ref**>(reallocOrDie(arr->arr, static_cast<size_t>(arr->max) * sizeof(Ref*)));
    }
}

ssize_t ccArrayGetIndexOfObject(ccArray* arr, Ref* object)
{
    // Matches by pointer identity and returns the first occurrence, or -1.
    for (ssize_t i = 0; i < arr->num; ++i) {
        if (arr->arr[i] == object) {
            return i;
        }
    }
    return -1;
}

bool ccArrayContainsObject(ccArray* arr, Ref* object)
{
    return ccArrayGetIndexOfObject(arr, object) != -1;
}

void ccArrayAppendObject(ccArray* arr, Ref* object)
{
    // Null objects are dropped without growing the array.
    if (object == nullptr) {
        return;
    }
    // A caller that forgot to make room must not write past the block.
    if (arr->num >= arr->max) {
        ccArrayEnsureExtraCapacity(arr, 1);
    }
    object->retain();
    arr->arr[arr->num] = object;
    arr->num++;
}

void ccArrayAppendObjectWithResize(ccArray* arr, Ref* object)
{
    ccArrayEnsureExtraCapacity(arr, 1);
    ccArrayAppendObject(arr, object);
}

void ccArrayAppendArray(ccArray* arr, ccArray* plusArr)
{
    // Count fixed first: plusArr may be arr itself.
    const ssize_t count = plusArr->num;
    for (ssize_t i = 0; i < count; ++i) {
        ccArrayAppendObject(arr, plusArr->arr[i]);
    }
}

void ccArrayAppendArrayWithResize(ccArray* arr, ccArray* plusArr)
{
    ccArrayEnsureExtraCapacity(arr, plusArr->num);
    ccArrayAppendArray(arr, plusArr);
}

void ccArrayInsertObjectAtIndex(ccArray* arr, Ref* object, ssize_t index)
{
    // index == num is allowed and appends; an index outside 0..num, or a null object, is ignored.
    if (object == nullptr || index < 0 || index > arr->num) {
        return;
    }
    ccArrayEnsureExtraCapacity(arr, 1);
    const ssize_t remaining = arr->num - index;
    if (remaining > 0) {
        // Shifts the tail up one slot: inserting at 1 into [A,B,C] moves B and C to slots 2 and 3.
        std::memmove(&arr->arr[index + 1], &arr->arr[index], sizeof(Ref*) * static_cast<size_t>(remaining));
    }
    object->retain();
    arr->arr[index] = object;
    arr->num++;
}

void ccArraySwapObjectsAtIndexes(ccArray* arr, ssize_t index1, ssize_t index2)
{
    if (!validIndex(arr, index1) || !validIndex(arr, index2)) {
        return;
    }
    Ref* tmp = arr->arr[index1];
    arr->arr[index1] = arr->arr[index2];
    arr->arr[index2] = tmp;
}

void ccArrayRemoveAllObjects(ccArray* arr)
{
    while (arr->num > 0) {
        arr->num--;
        // num drops before each release, so the count never covers a slot whose object that
        // release may free.
        arr->arr[arr->num]->release();
    }
}

void ccArrayRemoveObjectAtIndex(ccArray* arr, ssize_t index, bool releaseObject)
{
    if (!validIndex(arr, index)) {
        return;
    }
    // With releaseObject false, the caller takes over the array's reference.
    if (releaseObject && arr->arr[index] != nullptr) {
        arr->arr[index]->release();
    }
    arr->num--;
    const ssize_t remaining = arr->num - index;
    if (remaining > 0) {
        // Closes the gap: removing index 1 from [A,B,C,D] moves C and D down to slots 1 and 2.
        std::memmove(&arr->arr[index], &arr->arr[index + 1], sizeof(Ref*) * static_cast<size_t>(remaining));
    }
}

void ccArrayFastRemoveObjectAtIndex(ccArray* arr, ssize_t index)
{
    if (!validIndex(arr, index)) {
        return;
    }
    arr->arr[index]->release();
    const ssize_t last = --arr->num;
    // The last element fills the hole, so order is lost: removing index 0 from [A,B,C] leaves
    // [C,B].
    arr->arr[index] = arr->arr[last];
}

void ccArrayFastRemoveObject(ccArray* arr, Ref* object)
{
    const ssize_t index = ccArrayGetIndexOfObject(arr, object);
    if (index != -1) {
        ccArrayFastRemoveObjectAtIndex(arr, index);
    }
}

void ccArrayRemoveObject(ccArray* arr, Ref* object, bool releaseObject)
{
    const ssize_t index = ccArrayGetIndexOfObject(arr, object);
    // Only the first occurrence is removed.
    if (index != -1) {
        ccArrayRemoveObjectAtIndex(arr, index, releaseObject);
    }
}

void ccArrayRemoveArray(ccArray* arr, ccArray* minusArr)
{
    // Walking an array while removing its own entries would skip elements as they shift, so the
    // self case clears everything instead.
    if (arr == minusArr) {
        ccArrayRemoveAllObjects(arr);
        return;
    }
    for (ssize_t i = 0; i < minusArr->num; ++i) {
        // One occurrence in arr is removed for each entry in minusArr.
        ccArrayRemoveObject(arr, minusArr->arr[i]);
    }
}

ccCArray* ccCArrayNew(ssize_t capacity)
{
    if (capacity <= 0) {
        capacity = kDefaultCapacity;
    }
    ccCArray* arr = static_cast<ccCArray*>(std::malloc(sizeof(ccCArray)));
    if (arr == nullptr) {
        return nullptr;
    }
    arr->num = 0;
    arr->max = capacity;
    // Unlike ccArrayNew, the slots start uninitialised; only the first num are meaningful.
    arr->arr = static_cast<void**>(std::malloc(static_cast<size_t>(capacity) * sizeof(void*)));
    if (arr->arr == nullptr) {
        std::free(arr);
        return nullptr;
    }
    return arr;
}

void ccCArrayFree(ccCArray* arr)
{
    if (arr == nullptr) {
        return;
    }
    // The stored values are not freed; they stay the caller's.
    std::free(arr->arr);
    std::free(arr);
}

void ccCArrayInsertValueAtIndex(ccCArray* arr, void* value, ssize_t index)
{
    if (index < 0 || index > arr->num) {
        return;
    }
    // Keeps one free slot at all times.
    if (arr->num + 1 >= arr->max) {
        // Example: num 6, max 7 doubles max to 14 before the insert, so num 7 stays below max.
        arr->max = arr->max > 0 ? arr->max * 2 : 2;
        arr->arr = static_cast<void**>(reallocOrDie(arr->arr, static_cast<size_t>(arr->max) * sizeof(void*)));
    }
    const ssize_t remaining = arr->num - index;
    if (remaining > 0) {
        std::memmove(&arr->arr[index + 1], &arr->arr[index], sizeof(void*) * static_cast<size_t>(remaining));
    }
    arr->arr[index] = value;
    arr->num++;
}

void ccCArrayRemoveValueAtIndex(ccCArray* arr, ssize_t index)
{
    if (index < 0 || index >= arr->num) {
        return;
    }
    arr->num--;
    // Shifts each later value down one slot.
    for (ssize_t i = index; i < arr->num; ++i) {
        arr->arr[i] = arr->arr[i + 1];
    }
}

} // namespace kiln
