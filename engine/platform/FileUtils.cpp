/*
 * Finds files for the engine and reads them. A relative name is first mapped through the filename
 * lookup dictionary, then tried in each search path with each resolution folder in turn, and the
 * first existing path is cached under a mutex; changing the search paths, the resolution order or
 * the lookup dictionary clears that cache. Whole files come back as malloc'd buffers or Data, from
 * disk or from a zip entry. resolveReferencedName keeps names found inside resource files within
 * the search paths, the writable folder or the referring file's folder, following links. The
 * remaining methods create, remove and rename files and folders.
 */
#include "platform/FileUtils.h"

#include <unzip.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include "core/Log.h"
#include "core/ScriptEngineManager.h"
#include "platform/ZipUtils.h"

namespace kiln {

// The one shared instance; destroyInstance deletes and nulls it, and setLaunchFolders applies
// folders to it only while it is set.
FileUtils* FileUtils::s_sharedFileUtils = nullptr;

namespace {

// Process-wide, so every instance reads and writes the same flag.
bool s_popupNotify = true;

// False for an empty string.
bool endsWithSlash(const std::string& s) { return !s.empty() && s.back() == '/'; }

// A name is confined when it stays inside the folder it is joined to.
bool hasParentComponent(const std::string& name) {
    // Splits on '/' only and checks each component, including the empty one after a trailing
    // slash: "a/../b" and ".." are true, "a..b" and "..." are false. The loop runs while start <=
    // size so the last component is examined, and stops once start passes the end.
    size_t start = 0;
    while (start <= name.size()) {
        size_t end = name.find('/', start);
        if (end == std::string::npos) {
            end = name.size();
        }
        if (name.compare(start, end - start, "..") == 0 && end - start == 2) {
            return true;
        }
        start = end + 1;
    }
    return false;
}

// Folds "." and ".." components and repeated separators ('\\' separates
// too, as tools on other systems write it). False when ".." climbs above the
// start of the path.
bool foldPath(const std::string& path, std::string* folded) {
    // Example: "a/./b//../c" folds to "a/c", "\\x\\y" to "/x/y", "" to "", and "a/../.." returns
    // false with *folded untouched.
    std::vector<std::string> parts;
    size_t start = 0;
    while (start <= path.size()) {
        size_t end = path.find_first_of("/\\", start);
        if (end == std::string::npos) {
            end = path.size();
        }
        const std::string part = path.substr(start, end - start);
        if (part == "..") {
            if (parts.empty()) {
                return false;
            }
            parts.pop_back();
        } else if (!part.empty() && part != ".") {
            parts.push_back(part);
        }
        start = end + 1;
    }
    // Splitting drops the leading empty component, so a leading separator is put back as "/"; "/"
    // alone folds to "/".
    std::string result = !path.empty() && (path[0] == '/' || path[0] == '\\') ? "/" : "";
    for (size_t i = 0; i < parts.size(); ++i) {
        result += (i ? "/" : "") + parts[i];
    }
    *folded = result;
    return true;
}

// True when the path names something inside the folder (not the folder itself).
bool isInsideFolder(const std::string& path, const std::string& folder) {
    // Expects a folded folder without a trailing slash. With "/res": "/res/a" is inside, "/resx/a"
    // is not (no '/' after the prefix), and "/res/" and "/res" are too short.
    if (folder == "/") {
        return path.size() > 1;
    }
    return path.size() > folder.size() + 1 && path.compare(0, folder.size(), folder) == 0 &&
           path[folder.size()] == '/';
}

// Keeps the trailing slash: "a/b/c.png" gives "a/b/", a bare name gives "".
std::string folderPart(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// Removes a tree depth first without following symbolic links. Each folder's
// entries are read and the folder closed before descending, so at most one
// directory stream is open at a time.
bool removeTree(const std::string& path) {
    struct stat st;
    // lstat rather than stat, so a link is removed itself and its target, even a folder, is never
    // entered.
    if (lstat(path.c_str(), &st) != 0) {
        kiln::log("Fail to remove: %s ", path.c_str());
        return false;
    }
    if (S_ISDIR(st.st_mode)) {
        std::vector<std::string> children;
        DIR* dir = opendir(path.c_str());
        if (!dir) {
            kiln::log("Fail to remove: %s ", path.c_str());
            return false;
        }
        while (struct dirent* entry = readdir(dir)) {
            if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0) {
                continue;
            }
            children.push_back(entry->d_name);
        }
        closedir(dir);
        const std::string prefix = endsWithSlash(path) ? path : path + "/";
        for (const std::string& child : children) {
            // Stops at the first failure; entries already removed stay removed and the rest stay
            // in place.
            if (!removeTree(prefix + child)) {
                return false;
            }
        }
    }
    // remove deletes a file or, once its children are gone, the now empty folder.
    if (remove(path.c_str()) != 0) {
        kiln::log("Fail to remove: %s ", path.c_str());
        return false;
    }
    return true;
}

// The length of an open regular file, or -1 (folders and other kinds of
// file have no length worth reading).
long regularFileLength(FILE* fp) {
    struct stat st;
    // Works on the already open stream, so the length belongs to the file actually opened.
    if (fstat(fileno(fp), &st) != 0 || !S_ISREG(st.st_mode)) {
        return -1;
    }
    return long(st.st_size);
}

} // namespace

FileUtils::FileUtils() = default;

FileUtils::~FileUtils() = default;

void FileUtils::destroyInstance() {
    // Scripts keep the instance as plain userdata.
    ScriptEngineManager::plainObjectDying(s_sharedFileUtils);
    // Nulled after deletion so a later setLaunchFolders only stores the folders.
    delete s_sharedFileUtils;
    s_sharedFileUtils = nullptr;
}

namespace {

struct LaunchFolders {
    std::string resourceRoot;
    std::string writablePath;
};

// Never destroyed: an instance may still be made while the program ends.
LaunchFolders& launchFolders() {
    static LaunchFolders* folders = new LaunchFolders;
    return *folders;
}

} // namespace

// The folders are stored first so that applyLaunchFolders, run at once on a live instance, reads
// the new values.
void FileUtils::setLaunchFolders(const std::string& resourceRoot, const std::string& writablePath) {
    launchFolders() = LaunchFolders{resourceRoot, writablePath};
    if (s_sharedFileUtils) {
        s_sharedFileUtils->applyLaunchFolders();
    }
}

// An empty field leaves the matching setting as it was. The resource root goes to the front of the
// search paths, so it is searched before every other path.
void FileUtils::applyLaunchFolders() {
    const LaunchFolders& launch = launchFolders();
    if (!launch.resourceRoot.empty()) {
        setResourceRoot(launch.resourceRoot);
        addSearchPath(launch.resourceRoot, true);
    }
    if (!launch.writablePath.empty()) {
        setWritablePath(launch.writablePath.c_str());
    }
}

bool FileUtils::init() {
    // Seeds the default root as the only search path and the empty resolution, so the lookup loops
    // try at least root plus name; with an empty root that is the bare name.
    _searchPathArray.push_back(_defaultResRootPath);
    _searchResolutionsOrderArray.push_back("");
    return true;
}

void FileUtils::purgeCachedEntries() { clearCachedPaths(); }

// The cache is touched from const lookups, so every access holds the mutex; on a miss *path is
// left as it was.
bool FileUtils::findCachedPath(const std::string& name, std::string* path) const {
    std::lock_guard<std::mutex> lock(_fullPathCacheMutex);
    auto it = _fullPathCache.find(name);
    if (it == _fullPathCache.end()) {
        return false;
    }
    *path = it->second;
    return true;
}

void FileUtils::insertCachedPath(const std::string& name, const std::string& path) const {
    std::lock_guard<std::mutex> lock(_fullPathCacheMutex);
    // emplace keeps an existing entry, so when two lookups race the first stored path stays.
    _fullPathCache.emplace(name, path);
}

void FileUtils::clearCachedPaths() {
    std::lock_guard<std::mutex> lock(_fullPathCacheMutex);
    _fullPathCache.clear();
}

// ---- reading whole files -------------------------------------------------

Data FileUtils::getData(const std::string& filename, bool forString) {
    if (filename.empty()) {
        // An empty name gives Data::Null; every other failure gives a default Data.
        return Data::Null;
    }
    const std::string fullPath = getInstance()->fullPathForFilename(filename);
    FILE* fp = std::fopen(fullPath.c_str(), forString ? "rt" : "rb");
    if (!fp) {
        return Data();
    }
    const long size = regularFileLength(fp);
    if (size <= 0) {
        // Empty files, and streams without a length (folders), give nothing.
        std::fclose(fp);
        return Data();
    }
    // String reads get one spare byte for the terminator: a 10-byte file gets an 11-byte buffer.
    const size_t capacity = size_t(size) + (forString ? 1 : 0);
    auto* buffer = static_cast<unsigned char*>(std::malloc(capacity));
    if (!buffer) {
        std::fclose(fp);
        return Data();
    }
    const size_t read = std::fread(buffer, 1, size_t(size), fp);
    std::fclose(fp);
    // A short read keeps what arrived; only a read of nothing fails. buffer[read] stays inside the
    // buffer since read is at most size.
    if (read == 0) {
        std::free(buffer);
        return Data();
    }
    if (forString) {
        buffer[read] = '\0';
    }
    Data data;
    // The buffer goes into data and is not freed here.
    data.fastSet(buffer, ssize_t(read));
    return data;
}

std::string FileUtils::getStringFromFile(const std::string& filename) {
    Data data = getData(filename, true);
    if (data.isNull()) {
        return "";
    }
    // Example: file bytes "ab\0cd" give the string "ab".
    const char* text = reinterpret_cast<const char*>(data.getBytes());
    // Text ends at the first zero byte; the reader put one after the last byte.
    return std::string(text, strnlen(text, size_t(data.getSize())));
}

Data FileUtils::getDataFromFile(const std::string& filename) { return getData(filename, false); }

unsigned char* FileUtils::getFileData(const std::string& filename, const char* mode, ssize_t* size) {
    // *size is zeroed first, so every failure reports 0 bytes. The caller owns the returned
    // malloc'd buffer and frees it with free.
    if (size) {
        *size = 0;
    }
    if (filename.empty() || !mode) {
        return nullptr;
    }
    const std::string fullPath = fullPathForFilename(filename);
    FILE* fp = std::fopen(fullPath.c_str(), mode);
    if (!fp) {
        return nullptr;
    }
    const long length = regularFileLength(fp);
    if (length < 0) {
        std::fclose(fp);
        return nullptr;
    }
    // An empty file still gives a (one-byte) buffer: null means failure.
    auto* buffer = static_cast<unsigned char*>(std::malloc(length > 0 ? size_t(length) : 1));
    if (!buffer) {
        std::fclose(fp);
        return nullptr;
    }
    // *size is what fread returned, which may be less than the length.
    const size_t read = length > 0 ? std::fread(buffer, 1, size_t(length), fp) : 0;
    std::fclose(fp);
    if (size) {
        *size = ssize_t(read);
    }
    return buffer;
}

unsigned char* FileUtils::getFileDataFromZip(const std::string& zipFilePath, const std::string& filename,
                                             ssize_t* size) {
    if (size) {
        *size = 0;
    }
    if (zipFilePath.empty()) {
        return nullptr;
    }
    unzFile file = unzOpen(zipFilePath.c_str());
    if (!file) {
        return nullptr;
    }
    unsigned char* buffer = nullptr;
    // do/while(false) lets every failure break out to the single unzClose below.
    do {
        // The last argument 1 asks minizip for a case-sensitive name match.
        if (unzLocateFile(file, filename.c_str(), 1) != UNZ_OK) {
            break;
        }
        // The name is fetched only because the info call takes a buffer; one byte of it is held
        // back from the size passed.
        char entryName[260];
        unz_file_info info;
        if (unzGetCurrentFileInfo(file, &info, entryName, sizeof(entryName) - 1, nullptr, 0, nullptr, 0) !=
            UNZ_OK) {
            break;
        }
        // Checked before allocating: the stated size must fit the inflate cap and an int, since
        // unzReadCurrentFile takes an unsigned count and returns an int.
        if (info.uncompressed_size > ZipUtils::getInflateOutputCap() || info.uncompressed_size > INT32_MAX) {
            kiln::log("FileUtils: zip entry %s is too large", filename.c_str());
            break;
        }
        if (unzOpenCurrentFile(file) != UNZ_OK) {
            break;
        }
        const size_t length = size_t(info.uncompressed_size);
        // A zero-length entry gets a one-byte buffer and no read, so success stays non-null.
        buffer = static_cast<unsigned char*>(std::malloc(length ? length : 1));
        if (!buffer) {
            unzCloseCurrentFile(file);
            break;
        }
        int read = length ? unzReadCurrentFile(file, buffer, unsigned(length)) : 0;
        int closeErr = unzCloseCurrentFile(file);
        // Anything but exactly the stated length, or an error when closing the entry, discards the
        // buffer and returns null.
        if (read < 0 || size_t(read) != length || closeErr != UNZ_OK) {
            kiln::log("FileUtils: zip entry %s in %s is corrupt or truncated", filename.c_str(),
                      zipFilePath.c_str());
            std::free(buffer);
            buffer = nullptr;
            break;
        }
        if (size) {
            *size = ssize_t(length);
        }
    } while (false);
    unzClose(file);
    return buffer;
}

// ---- resolution ------------------------------------------------------------

std::string FileUtils::getNewFilename(const std::string& filename) const {
    // Names missing from the lookup dictionary pass through unchanged; a mapping {"a.png":
    // "a.pvr"} turns "a.png" into "a.pvr".
    auto it = _filenameLookupDict.find(filename);
    if (it == _filenameLookupDict.end()) {
        return filename;
    }
    return it->second.asString();
}

std::string FileUtils::getPathForFilename(const std::string& filename, const std::string& resolutionDirectory,
                                          const std::string& searchPath) const {
    std::string file = filename;
    std::string filePath;
    // The resolution folder goes between the name's own folder and its file: "ui/btn.png" with
    // resolution "hd/" in search path "/res/" becomes "/res/ui/hd/btn.png".
    const size_t pos = filename.find_last_of('/');
    if (pos != std::string::npos) {
        filePath = filename.substr(0, pos + 1);
        file = filename.substr(pos + 1);
    }
    const std::string directory = searchPath + filePath + resolutionDirectory;
    return getFullPathForDirectoryAndFilename(directory, file);
}

std::string FileUtils::getFullPathForDirectoryAndFilename(const std::string& directory,
                                                          const std::string& filename) const {
    std::string path = directory;
    // A separator is added unless the directory is empty; the result is empty when nothing exists
    // there.
    if (!directory.empty() && directory.back() != '/') {
        path += '/';
    }
    path += filename;
    return isFileExistInternal(path) ? path : "";
}

std::string FileUtils::fullPathForFilename(const std::string& filename) const {
    if (filename.empty()) {
        return "";
    }
    // Absolute names come back unchanged without checking that they exist.
    if (isAbsolutePath(filename)) {
        return filename;
    }
    std::string cached;
    // The cache is keyed by the name as given, before lookup mapping.
    if (findCachedPath(filename, &cached)) {
        return cached;
    }
    const std::string newFilename = getNewFilename(filename);
    // Search paths form the outer loop, so every resolution folder of the first path is tried
    // before the second path.
    for (const std::string& searchPath : _searchPathArray) {
        for (const std::string& resolution : _searchResolutionsOrderArray) {
            std::string fullPath = getPathForFilename(newFilename, resolution, searchPath);
            if (!fullPath.empty()) {
                insertCachedPath(filename, fullPath);
                return fullPath;
            }
        }
    }
    (void)s_popupNotify;
    // Not found: the name comes back unchanged and nothing is cached, which
    // searchFullPathForFilename detects by comparing.
    return filename;
}

std::string FileUtils::searchFullPathForFilename(const std::string& filename) const {
    if (isAbsolutePath(filename)) {
        return filename;
    }
    std::string path = fullPathForFilename(filename);
    // Turns the not-found result of fullPathForFilename into an empty string.
    return path == filename ? "" : path;
}

std::string FileUtils::fullPathFromRelativeFile(const std::string& filename, const std::string& relativeFile) {
    // Joins the referring file's folder, slash kept, to the mapped name without checking existence
    // or folding: "b.png" beside "data/a.plist" gives "data/b.png".
    const size_t pos = relativeFile.rfind('/');
    const std::string folder = pos == std::string::npos ? "" : relativeFile.substr(0, pos + 1);
    return folder + getNewFilename(filename);
}

namespace {

// The search paths as absolute folders (relative ones inside the resource
// root), then the writable folder.
std::vector<std::string> resourceFolders(const FileUtils& files) {
    std::vector<std::string> roots;
    for (const std::string& searchPath : files.getSearchPaths()) {
        // Relative search paths go under the resource root. The writable path goes last even when
        // empty; liesInFolders skips folders that are not absolute.
        roots.push_back(files.isAbsolutePath(searchPath) ? searchPath : files.getResourceRoot() + searchPath);
    }
    roots.push_back(files.getWritablePath());
    return roots;
}

// True when the absolute, folded path lies inside one of the folders, as written.
bool liesInFolders(const std::string& path, const std::vector<std::string>& folders) {
    // Purely lexical: each absolute folder is folded before the prefix test, and no link is
    // followed.
    for (const std::string& folder : folders) {
        std::string folded;
        if (!folder.empty() && folder[0] == '/' && foldPath(folder, &folded) && isInsideFolder(path, folded)) {
            return true;
        }
    }
    return false;
}

// The path with every link resolved, or empty when something on it is missing.
std::string realPathOf(const std::string& path) {
    // realpath with a null buffer allocates the result, which is freed here after copying.
    char* real = realpath(path.c_str(), nullptr);
    if (!real) {
        return "";
    }
    std::string result = real;
    std::free(real);
    return result;
}

// True when the resolved name, opened as its reader opens it, is a file
// inside a search path, the writable folder or ownFolder (when not empty)
// once links are followed, in the folders as in the name; a log line names
// a refused name.
bool confinedToResourceFolders(const FileUtils& files, const std::string& resolved, const std::string& ownFolder,
                               const std::string& name, const std::string& referringFile) {
    // A relative result is opened through the search paths; one that none of
    // them holds would be opened relative to the working folder instead.
    const std::string full = files.isAbsolutePath(resolved) ? resolved : files.fullPathForFilename(resolved);
    // fullPathForFilename hands an unfound name back unchanged, so a relative result here means no
    // folder holds it.
    if (!files.isAbsolutePath(full)) {
        kiln::log("FileUtils: \"%s\" named in \"%s\" is found in no search path or the writable folder",
                  name.c_str(), referringFile.c_str());
        return false;
    }
    std::vector<std::string> folders = resourceFolders(files);
    // The referring file's own folder counts only when the caller passes one.
    if (!ownFolder.empty()) {
        folders.push_back(ownFolder);
    }
    const std::string real = realPathOf(full);
    if (real.empty()) {
        // Nothing there at all: the reader reports the missing file. A link
        // that leads nowhere may lead outside later.
        struct stat st;
        // ENOENT from lstat means not even a link is there, so only the lexical test applies; a
        // dangling link makes lstat succeed and ends in the refusal below, as does any other
        // error.
        if (lstat(full.c_str(), &st) != 0 && errno == ENOENT) {
            if (liesInFolders(full, folders)) {
                return true;
            }
            kiln::log("FileUtils: \"%s\" named in \"%s\" lies outside the search paths and the writable folder",
                      name.c_str(), referringFile.c_str());
            return false;
        }
        kiln::log("FileUtils: \"%s\" named in \"%s\" can't be followed to a file", name.c_str(),
                  referringFile.c_str());
        return false;
    }
    // Each folder is resolved too, so a folder reached through a link compares by its target;
    // relative or missing folders resolve to empty and are skipped.
    for (const std::string& folder : folders) {
        const std::string realFolder = files.isAbsolutePath(folder) ? realPathOf(folder) : std::string();
        if (!realFolder.empty() && isInsideFolder(real, realFolder)) {
            return true;
        }
    }
    kiln::log("FileUtils: \"%s\" named in \"%s\" leads to \"%s\", which lies outside the search paths and the "
              "writable folder",
              name.c_str(), referringFile.c_str(), real.c_str());
    return false;
}

} // namespace

bool FileUtils::liesInResourceFolders(const std::string& path) const {
    // Lexical check only; links are not followed.
    return liesInFolders(path, resourceFolders(*this));
}

// Every result is checked where its reader will open it: a relative one
// through the search paths (never from the working folder), with links
// followed, so that a link inside a resource folder leads nowhere outside.
std::string FileUtils::resolveReferencedName(const std::string& name, const std::string& referringFile) const {
    // Checks use the name after the lookup dictionary; log lines show the name as given.
    const std::string mapped = getNewFilename(name);
    // A leading backslash also counts as absolute here, unlike in isAbsolutePath.
    const bool absolute = !mapped.empty() && (mapped[0] == '/' || mapped[0] == '\\');
    std::string resolved;
    if (mapped.empty()) {
        // nothing to resolve
    } else if (absolute) {
        // An absolute name that climbs above '/' fails folding and falls through to the refusal at
        // the end.
        if (foldPath(mapped, &resolved)) {
            return confinedToResourceFolders(*this, resolved, "", name, referringFile) ? resolved : "";
        }
    } else {
        const std::string folder = folderPart(referringFile);
        std::string below;
        // A name that stays below the referring file's folder reaches nothing
        // that file did not; joined to the name as given, it keeps the form
        // the search paths resolve.
        if (foldPath(mapped, &below) && !below.empty() && foldPath(folder + below, &resolved)) {
            const std::string ownFolder = isAbsolutePath(folder) ? folder : std::string();
            return confinedToResourceFolders(*this, resolved, ownFolder, name, referringFile) ? resolved : "";
        }
        // One that climbs out of the folder must land in a resource folder.
        if (foldPath(folder + mapped, &resolved) && !resolved.empty() && !isAbsolutePath(resolved)) {
            return confinedToResourceFolders(*this, resolved, "", name, referringFile) ? resolved : "";
        }
        // Last try, for a name that climbs above a relative folder: the referring file is located
        // and its absolute folder used, so "../../x.png" in "ui/menu.plist" found at
        // "/res/ui/menu.plist" folds to "/x.png" and is then checked.
        const std::string full = isAbsolutePath(folder) ? folder : folderPart(fullPathForFilename(referringFile));
        if (isAbsolutePath(full) && foldPath(full + mapped, &resolved)) {
            return confinedToResourceFolders(*this, resolved, "", name, referringFile) ? resolved : "";
        }
    }
    // Reached for an empty mapped name and whenever a branch's folding failed.
    kiln::log("FileUtils: \"%s\" named in \"%s\" lies outside the search paths and the writable folder",
              name.c_str(), referringFile.c_str());
    return "";
}

void FileUtils::setSearchResolutionsOrder(const std::vector<std::string>& searchResolutionsOrder) {
    // Cached paths were found with the old order, so they are dropped.
    clearCachedPaths();
    _searchResolutionsOrderArray.clear();
    bool existDefault = false;
    // Each non-empty folder gets a trailing slash and duplicates stay in order. The empty entry
    // means no resolution folder and is appended last when missing, so plain names are always
    // tried.
    for (std::string folder : searchResolutionsOrder) {
        if (folder.empty()) {
            existDefault = true;
        } else if (!endsWithSlash(folder)) {
            folder += '/';
        }
        _searchResolutionsOrderArray.push_back(folder);
    }
    if (!existDefault) {
        _searchResolutionsOrderArray.push_back("");
    }
}

void FileUtils::addSearchResolutionsOrder(const std::string& order, bool front) {
    std::string folder = order;
    // Unlike setSearchResolutionsOrder, adds no default entry; an empty order is stored as it is.
    if (!folder.empty() && !endsWithSlash(folder)) {
        folder += '/';
    }
    if (front) {
        _searchResolutionsOrderArray.insert(_searchResolutionsOrderArray.begin(), folder);
    } else {
        _searchResolutionsOrderArray.push_back(folder);
    }
}

const std::vector<std::string>& FileUtils::getSearchResolutionsOrder() const { return _searchResolutionsOrderArray; }

const std::vector<std::string>& FileUtils::getSearchPaths() const { return _searchPathArray; }

void FileUtils::setSearchPaths(const std::vector<std::string>& searchPaths) {
    clearCachedPaths();
    _searchPathArray.clear();
    bool existDefaultRootPath = false;
    for (const std::string& entry : searchPaths) {
        // Relative entries go under the default root: with root "/res/", {"hd", "/abs"} becomes
        // "/res/hd/", "/abs/", then "/res/" is appended because no entry equalled it. An empty
        // root with an empty entry stays empty, without a slash.
        std::string path = isAbsolutePath(entry) ? entry : _defaultResRootPath + entry;
        if (!path.empty() && !endsWithSlash(path)) {
            path += '/';
        }
        if (path == _defaultResRootPath) {
            existDefaultRootPath = true;
        }
        _searchPathArray.push_back(path);
    }
    if (!existDefaultRootPath) {
        _searchPathArray.push_back(_defaultResRootPath);
    }
}

void FileUtils::addSearchPath(const std::string& searchpath, bool front) {
    // Joined as in setSearchPaths; front puts the path before all others so it is searched first.
    std::string path = isAbsolutePath(searchpath) ? searchpath : _defaultResRootPath + searchpath;
    if (!path.empty() && !endsWithSlash(path)) {
        path += '/';
    }
    if (front) {
        _searchPathArray.insert(_searchPathArray.begin(), path);
    } else {
        _searchPathArray.push_back(path);
    }
    for (const std::string& entry : _searchPathArray) {
        kiln::log("_searchPathArray--------%s---------------%s", entry.c_str(), searchpath.c_str());
    }
}

// Affects only how later setSearchPaths and addSearchPath calls join relative entries; existing
// search paths keep their old prefix. Null becomes empty.
void FileUtils::setSearchRootPath(const char* path) { _defaultResRootPath = path ? path : ""; }

void FileUtils::setFilenameLookupDictionary(const ValueMap& filenameLookupDict) {
    // Cached entries were resolved through the old mapping, so they are dropped.
    clearCachedPaths();
    _filenameLookupDict = filenameLookupDict;
}

void FileUtils::loadFilenameLookupDictionaryFromFile(const std::string& filename) {
    // fullPathForFilename returns the name itself when nothing is found, so this is empty only for
    // an empty name.
    const std::string fullPath = fullPathForFilename(filename);
    if (fullPath.empty()) {
        return;
    }
    ValueMap dict = getInstance()->getValueMapFromFile(fullPath);
    if (dict.empty()) {
        return;
    }
    // A file without metadata.version reads as version 0 and is refused.
    int version = 0;
    auto metadata = dict.find("metadata");
    if (metadata != dict.end() && metadata->second.getType() == Value::Type::MAP) {
        const ValueMap& meta = metadata->second.asValueMap();
        auto v = meta.find("version");
        if (v != meta.end()) {
            version = v->second.asInt();
        }
    }
    if (version != 1) {
        kiln::log("FileUtils: filename lookup file %s has an unsupported version (%d)", filename.c_str(), version);
        return;
    }
    auto filenames = dict.find("filenames");
    // A version-1 file without a "filenames" map clears the lookup to an empty map.
    if (filenames != dict.end() && filenames->second.getType() == Value::Type::MAP) {
        setFilenameLookupDictionary(filenames->second.asValueMap());
    } else {
        setFilenameLookupDictionary(ValueMap());
    }
}

// ---- writable folder, flags, property lists (platform forms elsewhere) -------

void FileUtils::setWritablePath(const char* writablePath) { _writablePath = writablePath ? writablePath : ""; }

void FileUtils::setPopupNotify(bool notify) { s_popupNotify = notify; }

bool FileUtils::isPopupNotify() const { return s_popupNotify; }

ValueMap FileUtils::getValueMapFromFile(const std::string&) { return ValueMap(); }

ValueMap FileUtils::getValueMapFromData(const char*, int) { return ValueMap(); }

bool FileUtils::writeToFile(const ValueMap&, const std::string&) { return false; }

ValueVector FileUtils::getValueVectorFromFile(const std::string&) { return ValueVector(); }

void FileUtils::setResourceRoot(const std::string&) {}

std::string FileUtils::getResourceRoot() const { return ""; }

// ---- file system -------------------------------------------------------------

bool FileUtils::isFileExist(const std::string& filename) const {
    // Absolute names are checked directly; relative ones go through the search paths, which also
    // fills the path cache.
    if (isAbsolutePath(filename)) {
        return isFileExistInternal(filename);
    }
    return !searchFullPathForFilename(filename).empty();
}

// Only a leading '/' counts: "\\x" and "C:/x" are relative here.
bool FileUtils::isAbsolutePath(const std::string& path) const { return !path.empty() && path[0] == '/'; }

bool FileUtils::isDirectoryExistInternal(const std::string& dirPath) const {
    struct stat st;
    // stat follows links, so a link to a folder counts as a folder.
    return stat(dirPath.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool FileUtils::isDirectoryExist(const std::string& dirPath) const {
    if (isAbsolutePath(dirPath)) {
        return isDirectoryExistInternal(dirPath);
    }
    std::string cached;
    // Directory and file lookups share one cache keyed by name; a hit is checked against the disk
    // again.
    if (findCachedPath(dirPath, &cached)) {
        return isDirectoryExistInternal(cached);
    }
    for (const std::string& searchPath : _searchPathArray) {
        for (const std::string& resolution : _searchResolutionsOrderArray) {
            const std::string candidate = searchPath + dirPath + resolution;
            if (isDirectoryExistInternal(candidate)) {
                insertCachedPath(dirPath, candidate);
                return true;
            }
        }
    }
    return false;
}

bool FileUtils::createDirectory(const std::string& path) {
    if (path.empty()) {
        return false;
    }
    // A relative path is looked up through the search paths first, so a match there counts as
    // existing.
    if (isDirectoryExist(path)) {
        return true;
    }
    // Example: "/a/b//c" splits into "/", "a/", "b/", "c", built up as "/", "/a/", "/a/b/",
    // "/a/b/c".
    std::vector<std::string> components;
    size_t start = 0;
    for (;;) {
        const size_t found = path.find_first_of("/\\", start);
        if (found == std::string::npos) {
            if (start < path.size()) {
                components.push_back(path.substr(start));
            }
            break;
        }
        // A component is everything up to and including its separator; a bare
        // separator past the first ("a//b") is an empty component.
        if (found != start || start == 0) {
            components.push_back(path.substr(start, found + 1 - start));
        }
        start = found + 1;
    }
    std::string subpath;
    for (const std::string& component : components) {
        subpath += component;
        // Prefixes that already open as folders are skipped.
        if (DIR* dir = opendir(subpath.c_str())) {
            closedir(dir);
            continue;
        }
        // EEXIST is let through, whether a folder appeared meanwhile or something else is in the
        // way; the final stat tells which.
        if (mkdir(subpath.c_str(), 0777) != 0 && errno != EEXIST) {
            kiln::log("FileUtils: cannot create directory %s: %s", subpath.c_str(), std::strerror(errno));
            return false;
        }
    }
    // A name without any separator is a folder too (relative to the current
    // directory); report what is there, not what was hoped for.
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool FileUtils::removeDirectory(const std::string& path) {
    // A trailing slash is required: "/tmp/x" is refused, "/tmp/x/" is removed with all it holds.
    if (path.empty() || !endsWithSlash(path)) {
        return false;
    }
    return removeTree(path);
}

// On POSIX std::remove also removes an empty folder.
bool FileUtils::removeFile(const std::string& path) { return std::remove(path.c_str()) == 0; }

bool FileUtils::renameFile(const std::string& path, const std::string& oldname, const std::string& name) {
    // The names come from callers such as updaters and scripts: keep them in
    // the folder they name.
    if (hasParentComponent(oldname) || hasParentComponent(name) || isAbsolutePath(oldname) ||
        isAbsolutePath(name)) {
        kiln::log("FileUtils: refusing to rename %s to %s outside %s", oldname.c_str(), name.c_str(), path.c_str());
        return false;
    }
    // path is joined without a separator, so it needs its trailing slash: "/w" and "a.tmp" give
    // "/wa.tmp".
    const std::string oldPath = path + oldname;
    const std::string newPath = path + name;
    if (std::rename(oldPath.c_str(), newPath.c_str()) != 0) {
        kiln::log("FileUtils: cannot rename %s to %s: %s", oldPath.c_str(), newPath.c_str(), std::strerror(errno));
        return false;
    }
    return true;
}

// A relative name not found gives 0 and a stat failure gives -1; stat follows links.
long FileUtils::getFileSize(const std::string& filepath) {
    std::string fullpath = filepath;
    if (!isAbsolutePath(filepath)) {
        fullpath = searchFullPathForFilename(filepath);
        if (fullpath.empty()) {
            return 0;
        }
    }
    struct stat st;
    if (stat(fullpath.c_str(), &st) != 0) {
        return -1;
    }
    return long(st.st_size);
}

std::vector<std::pair<std::string, std::string>> FileUtils::getFullPathCache() const {
    std::lock_guard<std::mutex> lock(_fullPathCacheMutex);
    // Returns a copy taken under the lock, so the caller can iterate while lookups go on.
    return std::vector<std::pair<std::string, std::string>>(_fullPathCache.begin(), _fullPathCache.end());
}

} // namespace kiln
