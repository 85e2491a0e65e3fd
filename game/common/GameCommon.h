#pragma once

#include <cstdint>
#include <string>

namespace kiln {

// Decimal text of `number`; with `withSign`, a number above 0 gets a "+".
std::string StringFromNum(int32_t number, bool withSign);

// Start-up housekeeping of downloaded resources.
class GameCommon {
public:
    // User-default key of the resource-version code in use.
    static const char* const kVersionCodeKey;

    // Removes the downloaded resources when the bundle's resource-version
    // code is not below the stored one, then stores the bundle's code.
    // Always true.
    static bool CheckApkRes();
    // Removes the folder of downloaded resources with everything in it.
    static void deleteApkRes();
    // The writable folder followed by "tmpdir".
    static std::string downloadDir();
};

} // namespace kiln
