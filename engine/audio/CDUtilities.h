#pragma once

#include <string>

namespace KilnAudio {

class CDUtilities {
public:
    // An absolute path as it is; otherwise the last component is looked up as
    // a resource in the rest of the path's folder of the application's
    // resources (the resource root), and the input comes back when there is
    // no such resource.
    static std::string fullPathFromRelativePath(const std::string& path);
};

} // namespace KilnAudio
