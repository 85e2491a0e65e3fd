/*
 * Resolves a relative sound path against FileUtils' resource root. The joined path is returned
 * only when it names an existing regular file; otherwise the input comes back unchanged.
 */
#include "audio/CDUtilities.h"

#include <sys/stat.h>

#include "platform/FileUtils.h"

namespace KilnAudio {

std::string CDUtilities::fullPathFromRelativePath(const std::string& path) {
    if (!path.empty() && path[0] == '/') {
        return path;
    }
    kiln::FileUtils* fileUtils = kiln::FileUtils::getInstance();
    if (!fileUtils || path.empty()) {
        return path;
    }
    std::string root = fileUtils->getResourceRoot();
    if (!root.empty() && root.back() != '/') {
        root += '/';
    }
    // Example: root "/res" and path "sfx/hit.wav" give "/res/sfx/hit.wav". A path ending in '/'
    // has an empty name and comes back as is.
    size_t slash = path.rfind('/');
    std::string directory = slash == std::string::npos ? "" : path.substr(0, slash + 1);
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    std::string candidate = root + directory + name;
    struct stat info;
    if (!name.empty() && stat(candidate.c_str(), &info) == 0 && S_ISREG(info.st_mode)) {
        return candidate;
    }
    return path;
}

} // namespace KilnAudio
