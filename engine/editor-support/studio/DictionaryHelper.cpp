/*
 * Reads typed values out of rapidjson trees without failing on missing data. The value getters
 * look things up through presentMember and presentElement. These give null for a non-object root,
 * a missing or null member, a bad index or a null element. Each getter then checks the kind it
 * wants and falls back to the caller's default. Sub-dictionary lookups return references, so a
 * failed one returns one shared null value. The helper itself is made lazily as one shared
 * instance.
 */
#include "editor-support/studio/DictionaryHelper.h"

#include <cmath>
#include <cstdint>
#include <new>

#include "core/TextNumbers.h"

namespace kilnstudio {

namespace {

// A function-local static, so the reference handed back for every failed lookup outlives each
// call; it holds a null value.
const rapidjson::Value& sharedNullValue() {
    static const rapidjson::Value value;
    return value;
}

// root[key] when root is an object holding a non-null member of that name.
const rapidjson::Value* presentMember(const rapidjson::Value& root, const char* key) {
    if (!key || !root.IsObject()) {
        return nullptr;
    }
    auto it = root.FindMember(key);
    if (it == root.MemberEnd() || it->value.IsNull()) {
        return nullptr;
    }
    return &it->value;
}

// Element idx of the array root[key] when it exists and is not null.
const rapidjson::Value* presentElement(const rapidjson::Value& root, const char* key, int idx) {
    const rapidjson::Value* array = presentMember(root, key);
    if (!array || !array->IsArray() || idx < 0 || rapidjson::SizeType(idx) >= array->Size()) {
        return nullptr;
    }
    const rapidjson::Value& element = (*array)[rapidjson::SizeType(idx)];
    return element.IsNull() ? nullptr : &element;
}

// Example: 3e9 clamps to INT32_MAX and -2.7 truncates to -2; a NaN gives false, so the caller's
// default is used.
bool numberAsInt(const rapidjson::Value& v, int& out) {
    if (v.IsInt()) {
        out = v.GetInt();
        return true;
    }
    if (v.IsNumber()) {
        // Integers beyond int and floating numbers: the integer part, clamped.
        const double d = v.GetDouble();
        if (std::isnan(d)) {
            return false;
        }
        out = d >= 2147483647.0 ? INT32_MAX : d <= -2147483648.0 ? INT32_MIN : int(d);
        return true;
    }
    return false;
}

} // namespace

std::atomic<DictionaryHelper*> DictionaryHelper::s_sharedHelper{nullptr};

// When two threads race, compare_exchange_strong lets one pointer win. The loser deletes its own
// object and returns the winner's, which the failed exchange wrote into helper. If allocation
// fails, null is stored and returned, and the next call tries again.
DictionaryHelper* DictionaryHelper::getInstance() {
    DictionaryHelper* helper = s_sharedHelper.load();
    if (helper) {
        return helper;
    }
    auto* made = new (std::nothrow) DictionaryHelper();
    if (!s_sharedHelper.compare_exchange_strong(helper, made)) {
        delete made;
        return helper;
    }
    return made;
}

// The pointer is cleared before the delete, so a later getInstance makes a fresh helper.
void DictionaryHelper::destroyInstance() { delete s_sharedHelper.exchange(nullptr); }

// Unlike the value getters, a member that is present but null is returned as it is.
const rapidjson::Value& DictionaryHelper::getSubDictionary_json(const rapidjson::Value& root,
                                                                const char* key) {
    if (!key || !root.IsObject()) {
        return sharedNullValue();
    }
    auto it = root.FindMember(key);
    return it == root.MemberEnd() ? sharedNullValue() : it->value;
}

// Looks up root[key], then its element at index; a failure at either step yields the shared null
// value.
const rapidjson::Value& DictionaryHelper::getSubDictionary_json(const rapidjson::Value& root,
                                                                const char* key, int index) {
    return getSubDictionary_json(getSubDictionary_json(root, key), index);
}

const rapidjson::Value& DictionaryHelper::getSubDictionary_json(const rapidjson::Value& root,
                                                                int index) {
    // Callers keep inside the array; a stray index reads as null, not past it.
    if (!checkObjectExist_json(root, index)) {
        return sharedNullValue();
    }
    return root[rapidjson::SizeType(index)];
}

int DictionaryHelper::getIntValue_json(const rapidjson::Value& root, const char* key, int def) {
    const rapidjson::Value* v = presentMember(root, key);
    int out = def;
    return v && numberAsInt(*v, out) ? out : def;
}

float DictionaryHelper::getFloatValue_json(const rapidjson::Value& root, const char* key, float def) {
    const rapidjson::Value* v = presentMember(root, key);
    return v && v->IsNumber() ? kiln::textnum::narrowToFloat(v->GetDouble()) : def;
}

// Only a JSON true gives true; any other present, non-null value, such as 1 or "true", gives false
// rather than def.
bool DictionaryHelper::getBooleanValue_json(const rapidjson::Value& root, const char* key, bool def) {
    const rapidjson::Value* v = presentMember(root, key);
    return v ? v->IsTrue() : def;
}

const char* DictionaryHelper::getStringValue_json(const rapidjson::Value& root, const char* key,
                                                  const char* def) {
    const rapidjson::Value* v = presentMember(root, key);
    return v && v->IsString() ? v->GetString() : def;
}

// A present member that is not an array gives def.
int DictionaryHelper::getArrayCount_json(const rapidjson::Value& root, const char* key, int def) {
    const rapidjson::Value* v = presentMember(root, key);
    if (!v) {
        return def;
    }
    return v->IsArray() ? int(v->Size()) : def;
}

int DictionaryHelper::getIntValueFromArray_json(const rapidjson::Value& root, const char* arrayKey,
                                                int idx, int def) {
    const rapidjson::Value* v = presentElement(root, arrayKey, idx);
    int out = def;
    return v && numberAsInt(*v, out) ? out : def;
}

float DictionaryHelper::getFloatValueFromArray_json(const rapidjson::Value& root,
                                                    const char* arrayKey, int idx, float def) {
    const rapidjson::Value* v = presentElement(root, arrayKey, idx);
    return v && v->IsNumber() ? kiln::textnum::narrowToFloat(v->GetDouble()) : def;
}

bool DictionaryHelper::getBoolValueFromArray_json(const rapidjson::Value& root, const char* arrayKey,
                                                  int idx, bool def) {
    const rapidjson::Value* v = presentElement(root, arrayKey, idx);
    return v ? v->IsTrue() : def;
}

const char* DictionaryHelper::getStringValueFromArray_json(const rapidjson::Value& root,
                                                           const char* arrayKey, int idx,
                                                           const char* def) {
    const rapidjson::Value* v = presentElement(root, arrayKey, idx);
    return v && v->IsString() ? v->GetString() : def;
}

const rapidjson::Value& DictionaryHelper::getDictionaryFromArray_json(const rapidjson::Value& root,
                                                                      const char* key, int idx) {
    return getSubDictionary_json(root, key, idx);
}

bool DictionaryHelper::checkObjectExist_json(const rapidjson::Value& root) { return !root.IsNull(); }

// Unlike the getters, a member whose value is null still counts as existing here.
bool DictionaryHelper::checkObjectExist_json(const rapidjson::Value& root, const char* key) {
    return key && root.IsObject() && root.HasMember(key);
}

bool DictionaryHelper::checkObjectExist_json(const rapidjson::Value& root, int index) {
    return root.IsArray() && index >= 0 && rapidjson::SizeType(index) < root.Size();
}

} // namespace kilnstudio
