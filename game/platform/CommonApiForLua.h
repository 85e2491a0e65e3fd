#pragma once

#include <string>

namespace kiln {

// The bundle's version readers for scripts, reached through the class-method
// bridge as "CommonApiForLua" "getCurVersion".
class CommonApiForLua {
public:
    // The bundle's "CFBundleVersion" text (empty when missing).
    static std::string getCurVersion();
    // Makes the class known to the class-method bridge.
    static void registerClass();
};

} // namespace kiln
