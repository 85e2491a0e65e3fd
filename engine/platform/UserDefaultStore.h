#pragma once

#include <string>

#include "core/Value.h"

namespace kiln {

// The persistent key-value store behind UserDefault: one property-list file,
// "UserDefaults.plist" in the writable folder, loaded at first use and
// written atomically by synchronize. Values are numbers (bool, integer,
// float, double) or strings; reads convert between them.
class UserDefaultStore {
public:
    static UserDefaultStore* getInstance();
    // Writes unsaved changes, then drops the store; the next getInstance
    // loads it again (from the writable folder of that moment).
    static void destroyInstance();

    // Null when the key has no value.
    const Value* objectForKey(const std::string& key) const;
    bool boolForKey(const std::string& key) const;
    int integerForKey(const std::string& key) const;
    float floatForKey(const std::string& key) const;
    double doubleForKey(const std::string& key) const;
    // False when the key has no value; numbers come back as their text.
    bool stringForKey(const std::string& key, std::string* out) const;

    void setObject(const std::string& key, const Value& value);

    // Writes the store to its file when it changed; false when that failed.
    bool synchronize();

    const std::string& getFilePath() const { return _filePath; }

private:
    UserDefaultStore();

    ValueMap _values;
    std::string _filePath;
    bool _dirty = false;
};

} // namespace kiln
