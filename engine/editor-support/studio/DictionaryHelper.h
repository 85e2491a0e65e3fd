/*
 * Declares one shared JSON lookup helper. Callers reach it through getInstance and call its typed
 * getters with a root value, a key or array index, and a default. The sub-dictionary getters
 * return references into the caller's document or to a single shared null value. Results are
 * therefore valid only while that document lives.
 */
#pragma once

#include <atomic>

#include <rapidjson/document.h>

namespace kilnstudio {

// Accessors over JSON values that answer a caller-given default when a key is
// missing or null. A value of another kind than the one asked for also gives
// the default.
class DictionaryHelper {
public:
    // Made on first use; gives null if allocation fails.
    static DictionaryHelper* getInstance();
    // Deletes the shared helper; pointers obtained from earlier calls must not be used after it.
    static void destroyInstance();

    const rapidjson::Value& getSubDictionary_json(const rapidjson::Value& root, const char* key);
    const rapidjson::Value& getSubDictionary_json(const rapidjson::Value& root, const char* key,
                                                  int index);
    const rapidjson::Value& getSubDictionary_json(const rapidjson::Value& root, int index);

    // A number that is not an int is truncated toward zero and clamped to the int range.
    int getIntValue_json(const rapidjson::Value& root, const char* key, int def = 0);
    float getFloatValue_json(const rapidjson::Value& root, const char* key, float def = 0.0f);
    bool getBooleanValue_json(const rapidjson::Value& root, const char* key, bool def = false);
    const char* getStringValue_json(const rapidjson::Value& root, const char* key,
                                    const char* def = nullptr);
    int getArrayCount_json(const rapidjson::Value& root, const char* key, int def = 0);

    int getIntValueFromArray_json(const rapidjson::Value& root, const char* arrayKey, int idx,
                                  int def = 0);
    float getFloatValueFromArray_json(const rapidjson::Value& root, const char* arrayKey, int idx,
                                      float def = 0.0f);
    bool getBoolValueFromArray_json(const rapidjson::Value& root, const char* arrayKey, int idx,
                                    bool def = false);
    const char* getStringValueFromArray_json(const rapidjson::Value& root, const char* arrayKey,
                                             int idx, const char* def = nullptr);
    const rapidjson::Value& getDictionaryFromArray_json(const rapidjson::Value& root,
                                                        const char* key, int idx);

    // True for any value except null.
    bool checkObjectExist_json(const rapidjson::Value& root);
    bool checkObjectExist_json(const rapidjson::Value& root, const char* key);
    bool checkObjectExist_json(const rapidjson::Value& root, int index);

private:
    // Private, so only getInstance creates the helper.
    DictionaryHelper() = default;
    // The armature loader's thread reads through it as well.
    static std::atomic<DictionaryHelper*> s_sharedHelper;
};

} // namespace kilnstudio
