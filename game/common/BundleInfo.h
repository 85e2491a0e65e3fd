#pragma once

#include <string>

#include "core/Value.h"

namespace kiln {

// The application bundle's information keys ("CFBundleVersion",
// "ResourcesVersionCode"). Here they come from "bundle.json", a JSON object
// in the resource folder, read on first use; tests may set keys directly.
class BundleInfo {
public:
    static BundleInfo* getInstance();
    // Forgets what was read; the next use reads "bundle.json" again.
    static void destroyInstance();

    // The value under the key, or a value of kind none.
    Value objectForInfoDictionaryKey(const std::string& key);
    void setValue(const std::string& key, const Value& value);
    void removeValue(const std::string& key);

private:
    BundleInfo() = default;
    void loadOnce();

    bool _loaded = false;
    ValueMap _values;
};

} // namespace kiln
