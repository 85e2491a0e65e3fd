#pragma once

#include <cstdint>
#include <uthash.h>

namespace kiln {

class Ref;

// One entry of a LegacyDictionary: its key (string or integer), its object
// (retained by the dictionary) and the hash-table link.
class DictElement {
public:
    // Longest string key kept; a longer key keeps its last characters.
    static constexpr int MAX_KEY_LEN = 256;

    DictElement(const char* strKey, Ref* object);
    DictElement(intptr_t intKey, Ref* object);

    const char* getStrKey() const { return _strKey; }
    intptr_t getIntKey() const { return _intKey; }
    Ref* getObject() const { return _object; }

    // Stores the string key as the dictionary will hold it.
    static void truncatedKey(const char* key, char out[MAX_KEY_LEN + 1]);

private:
    friend class LegacyDictionary;

    char _strKey[MAX_KEY_LEN + 1];
    intptr_t _intKey;
    Ref* _object;

public:
    UT_hash_handle hh;
};

} // namespace kiln
