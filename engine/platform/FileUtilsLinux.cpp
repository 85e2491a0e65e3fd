/*
 * Supplies the POSIX side of FileUtils: the singleton factory, existence tests and the
 * directory-and-name join, which turn a relative name into an absolute path under the resource
 * root. It also supplies the writable folder and property-list reading and writing. The resource
 * root and a relative writable folder are made absolute from the working directory when they are
 * set, so later lookups do not depend on where the process has since moved. Property-list reads
 * resolve the name, read the whole file, parse it and check the root's type, and give an empty
 * container on any failure.
 */
#include "platform/FileUtilsLinux.h"

#include <cstdlib>
#include <new>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include "core/Log.h"
#include "platform/AtomicFile.h"
#include "platform/PropertyList.h"

namespace kiln {

namespace {

// Any kind of entry counts, directories included; only the success of stat is tested.
bool entryExists(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0;
}

// HOME is used only when it is absolute; otherwise the password entry for the real user id is
// used, and /tmp when neither gives an absolute folder.
std::string homeDirectory() {
    const char* home = std::getenv("HOME");
    if (home && home[0] == '/') {
        return home;
    }
    if (const passwd* pw = getpwuid(getuid())) {
        if (pw->pw_dir && pw->pw_dir[0] == '/') {
            return pw->pw_dir;
        }
    }
    return "/tmp";
}

// The user's data directory per the XDG base-directory rules.
std::string userDataDirectory() {
    // A relative XDG_DATA_HOME is ignored, as the base-directory rules require, so the fallback is
    // the home folder plus /.local/share.
    const char* xdg = std::getenv("XDG_DATA_HOME");
    if (xdg && xdg[0] == '/') {
        return xdg;
    }
    return homeDirectory() + "/.local/share";
}

// Empty stays empty, so "unset" stays distinct from a folder; "/opt/game" becomes "/opt/game/" and
// "/opt/game/" is unchanged.
std::string withSlash(std::string path) {
    if (!path.empty() && path.back() != '/') {
        path += '/';
    }
    return path;
}

} // namespace

FileUtils* FileUtils::getInstance() {
    // Init is checked before applyLaunchFolders, so a failed init leaves the singleton null and
    // the next call tries again.
    if (!s_sharedFileUtils) {
        s_sharedFileUtils = new (std::nothrow) FileUtilsLinux();
        if (s_sharedFileUtils && !s_sharedFileUtils->init()) {
            delete s_sharedFileUtils;
            s_sharedFileUtils = nullptr;
        }
        if (s_sharedFileUtils) {
            s_sharedFileUtils->applyLaunchFolders();
        }
    }
    return s_sharedFileUtils;
}

FileUtilsLinux::FileUtilsLinux() {
    char cwd[4096];
    // If getcwd fails, for example because the path is longer than the buffer, the root falls back
    // to "/".
    _resourceRoot = withSlash(getcwd(cwd, sizeof(cwd)) ? cwd : "/");
}

void FileUtilsLinux::setResourceRoot(const std::string& root) {
    std::string absolute = root;
    if (!isAbsolutePath(absolute)) {
        char cwd[4096];
        absolute = withSlash(getcwd(cwd, sizeof(cwd)) ? cwd : "/") + root;
    }
    _resourceRoot = withSlash(absolute);
    // Cached full paths were joined onto the old root, so they are dropped.
    purgeCachedEntries();
}

std::string FileUtilsLinux::getResourceRoot() const { return _resourceRoot; }

std::string FileUtilsLinux::getWritablePath() const {
    // createDirectory runs on every call and its result is ignored, so a path that can't be made
    // is still returned.
    const std::string path = _writablePath.empty() ? userDataDirectory() + "/tarn/" : withSlash(_writablePath);
    // The folder must exist for callers that write straight into it.
    const_cast<FileUtilsLinux*>(this)->createDirectory(path);
    return path;
}

void FileUtilsLinux::setWritablePath(const char* writablePath) {
    std::string path = writablePath ? writablePath : "";
    // Empty stays empty so getWritablePath falls back to the user data folder; a relative folder
    // is fixed now, e.g. "saves" run from /home/u/game becomes /home/u/game/saves.
    if (!path.empty() && !isAbsolutePath(path)) {
        char cwd[4096];
        path = withSlash(getcwd(cwd, sizeof(cwd)) ? cwd : "/") + path;
    }
    FileUtils::setWritablePath(path.c_str());
}

std::string FileUtilsLinux::resourcePath(const std::string& directory, const std::string& name) const {
    if (name.empty()) {
        return "";
    }
    // The root ends with "/" and directory arrives with its own trailing slash from
    // isFileExistInternal: root /r/, "maps/" and "a.tmx" give /r/maps/a.tmx.
    const std::string path = _resourceRoot + directory + name;
    return entryExists(path) ? path : "";
}

bool FileUtilsLinux::isFileExistInternal(const std::string& filename) const {
    if (filename.empty()) {
        return false;
    }
    if (isAbsolutePath(filename)) {
        return entryExists(filename);
    }
    // The split keeps the slash with the folder, e.g. "ui/icons/x.png" becomes "ui/icons/" and
    // "x.png", so resourcePath can join them onto the root.
    const size_t pos = filename.find_last_of('/');
    if (pos == std::string::npos) {
        return !resourcePath("", filename).empty();
    }
    return !resourcePath(filename.substr(0, pos + 1), filename.substr(pos + 1)).empty();
}

bool FileUtilsLinux::isDirectoryExistInternal(const std::string& dirPath) const {
    if (dirPath.empty()) {
        return false;
    }
    // Relative folders are joined straight onto the root, which already ends in a slash.
    const std::string path = isAbsolutePath(dirPath) ? dirPath : _resourceRoot + dirPath;
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::string FileUtilsLinux::getFullPathForDirectoryAndFilename(const std::string& directory,
                                                               const std::string& filename) const {
    // Absolute search paths bypass the resource root; the join needs directory to end with a
    // slash.
    if (isAbsolutePath(directory)) {
        const std::string path = directory + filename;
        return entryExists(path) ? path : "";
    }
    return resourcePath(directory, filename);
}

ValueMap FileUtilsLinux::getValueMapFromFile(const std::string& filename) {
    const std::string fullPath = fullPathForFilename(filename);
    Data data = getDataFromFile(fullPath);
    if (data.isNull()) {
        return ValueMap();
    }
    Value root;
    // A parse failure and a root that is not a dictionary both give an empty map, so callers can't
    // tell an empty dictionary from a failure.
    if (!PropertyList::parse(reinterpret_cast<const char*>(data.getBytes()), size_t(data.getSize()), &root,
                             fullPath.c_str()) ||
        root.getType() != Value::Type::MAP) {
        return ValueMap();
    }
    return std::move(root.asValueMap());
}

ValueMap FileUtilsLinux::getValueMapFromData(const char* filedata, int filesize) {
    Value root;
    // filesize is an int, so zero and negative sizes are rejected before the size_t conversion.
    if (!filedata || filesize <= 0 ||
        !PropertyList::parse(filedata, size_t(filesize), &root, "property list data") ||
        root.getType() != Value::Type::MAP) {
        return ValueMap();
    }
    return std::move(root.asValueMap());
}

ValueVector FileUtilsLinux::getValueVectorFromFile(const std::string& filename) {
    const std::string fullPath = fullPathForFilename(filename);
    Data data = getDataFromFile(fullPath);
    if (data.isNull()) {
        return ValueVector();
    }
    Value root;
    if (!PropertyList::parse(reinterpret_cast<const char*>(data.getBytes()), size_t(data.getSize()), &root,
                             fullPath.c_str()) ||
        root.getType() != Value::Type::VECTOR) {
        return ValueVector();
    }
    return std::move(root.asValueVector());
}

bool FileUtilsLinux::writeToFile(const ValueMap& dict, const std::string& fullPath) {
    // The path is used as passed, not resolved through the search paths, and the serialized text
    // is handed over whole.
    return AtomicFile::write(fullPath, PropertyList::serialize(Value(dict)));
}

} // namespace kiln
