#pragma once

#include <sys/types.h>

namespace kiln {

class Ref;

// A raw growable array of retained Ref pointers: each occurrence counts once.
// Allocated with malloc; grown by doubling.
struct ccArray {
    ssize_t num;
    ssize_t max;
    Ref** arr;
};

// A raw growable array of plain pointer-sized values; it counts nothing.
struct ccCArray {
    ssize_t num;
    ssize_t max;
    void** arr;
};

// Null when the record cannot be allocated. A capacity of 0 means 7.
ccArray* ccArrayNew(ssize_t capacity);
// Releases every element (last to first), frees everything, nulls `arr`.
void ccArrayFree(ccArray*& arr);
void ccArrayDoubleCapacity(ccArray* arr);
void ccArrayEnsureExtraCapacity(ccArray* arr, ssize_t extra);
void ccArrayShrink(ccArray* arr);
ssize_t ccArrayGetIndexOfObject(ccArray* arr, Ref* object);
bool ccArrayContainsObject(ccArray* arr, Ref* object);
// The caller has made room (see ccArrayEnsureExtraCapacity).
void ccArrayAppendObject(ccArray* arr, Ref* object);
void ccArrayAppendObjectWithResize(ccArray* arr, Ref* object);
void ccArrayAppendArray(ccArray* arr, ccArray* plusArr);
void ccArrayAppendArrayWithResize(ccArray* arr, ccArray* plusArr);
void ccArrayInsertObjectAtIndex(ccArray* arr, Ref* object, ssize_t index);
void ccArraySwapObjectsAtIndexes(ccArray* arr, ssize_t index1, ssize_t index2);
void ccArrayRemoveAllObjects(ccArray* arr);
void ccArrayRemoveObjectAtIndex(ccArray* arr, ssize_t index, bool releaseObject = true);
void ccArrayFastRemoveObjectAtIndex(ccArray* arr, ssize_t index);
void ccArrayFastRemoveObject(ccArray* arr, Ref* object);
void ccArrayRemoveObject(ccArray* arr, Ref* object, bool releaseObject = true);
void ccArrayRemoveArray(ccArray* arr, ccArray* minusArr);

// Null when the record cannot be allocated. A capacity of 0 means 7.
ccCArray* ccCArrayNew(ssize_t capacity);
void ccCArrayFree(ccCArray* arr);
void ccCArrayInsertValueAtIndex(ccCArray* arr, void* value, ssize_t index);
void ccCArrayRemoveValueAtIndex(ccCArray* arr, ssize_t index);

} // namespace kiln
