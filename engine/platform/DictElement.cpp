/*
 * Builds one dictionary entry with its hash handle zeroed. A string key, with null read as empty,
 * keeps at most its last MAX_KEY_LEN characters; an integer key leaves the string key all zeros.
 */
#include "platform/DictElement.h"

#include <cstring>

namespace kiln {

void DictElement::truncatedKey(const char* key, char out[MAX_KEY_LEN + 1])
{
    const size_t len = std::strlen(key);
    const char* start = key;
    if (len > static_cast<size_t>(MAX_KEY_LEN)) {
        // A 300-character key keeps its last 256.
        start = key + len - MAX_KEY_LEN;
    }
    std::strncpy(out, start, MAX_KEY_LEN);
    out[MAX_KEY_LEN] = '\0';
}

DictElement::DictElement(const char* strKey, Ref* object) : _intKey(0), _object(object)
{
    std::memset(&hh, 0, sizeof(hh));
    truncatedKey(strKey ? strKey : "", _strKey);
}

DictElement::DictElement(intptr_t intKey, Ref* object) : _intKey(intKey), _object(object)
{
    std::memset(&hh, 0, sizeof(hh));
    std::memset(_strKey, 0, sizeof(_strKey));
}

} // namespace kiln
