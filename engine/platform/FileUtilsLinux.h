#pragma once

#include <string>

#include "platform/FileUtils.h"

namespace kiln {

// The POSIX back end. A read-only resource root folder takes the part of an
// application bundle: relative candidates resolve to absolute paths inside
// it. The writable folder is "tarn" under the user's data directory
// ($XDG_DATA_HOME, else ~/.local/share) unless overridden.
class FileUtilsLinux : public FileUtils {
public:
    FileUtilsLinux();

    std::string getWritablePath() const override;
    // A relative folder is taken from the current directory and kept absolute.
    void setWritablePath(const char* writablePath) override;
    ValueMap getValueMapFromFile(const std::string& filename) override;
    ValueMap getValueMapFromData(const char* filedata, int filesize) override;
    bool writeToFile(const ValueMap& dict, const std::string& fullPath) override;
    ValueVector getValueVectorFromFile(const std::string& filename) override;

    // Defaults to the current directory at start-up; `tarn --resource-root`.
    void setResourceRoot(const std::string& root) override;
    std::string getResourceRoot() const override;

protected:
    bool isFileExistInternal(const std::string& filename) const override;
    // Relative directory candidates are looked up inside the resource root.
    bool isDirectoryExistInternal(const std::string& dirPath) const override;
    std::string getFullPathForDirectoryAndFilename(const std::string& directory,
                                                   const std::string& filename) const override;

private:
    // The resource's absolute path when root/directory/name exists, else empty.
    std::string resourcePath(const std::string& directory, const std::string& name) const;

    std::string _resourceRoot;  // absolute, ends with "/"
};

} // namespace kiln
