#pragma once

#include <mutex>
#include <string>
#include <sys/types.h>
#include <unordered_map>
#include <vector>

#include "core/Data.h"
#include "core/Value.h"

namespace kiln {

// Turns resource names into full paths (search paths crossed with resolution
// folders, a lookup dictionary, a full-path cache), reads whole files, reads
// and writes property lists, and names the writable folder. The platform
// class (FileUtilsLinux) supplies existence tests, the directory-and-name
// join, the writable folder and the property-list conversion.
class FileUtils {
public:
    // The singleton, created on first use; null if its init failed.
    static FileUtils* getInstance();
    static void destroyInstance();
    // The folders the program's launch chose, each absolute or empty for the
    // default: the resource root (also put first among the search paths) and
    // the writable folder. Applied to the instance and to every instance made
    // after a destroyInstance(): a reset forgets what was changed since the
    // launch, never where the game lives and saves.
    static void setLaunchFolders(const std::string& resourceRoot, const std::string& writablePath);

    virtual ~FileUtils();

    // Clears the full-path cache only.
    virtual void purgeCachedEntries();
    // A copy of the full-path cache (name, resolved path), taken under its lock.
    std::vector<std::pair<std::string, std::string>> getFullPathCache() const;

    // The whole file as text, up to its first zero byte; empty on failure.
    virtual std::string getStringFromFile(const std::string& filename);
    // The whole file; a null Data on failure or for an empty file.
    virtual Data getDataFromFile(const std::string& filename);
    // A malloc'd buffer with the file's bytes (the caller frees it), or null.
    virtual unsigned char* getFileData(const std::string& filename, const char* mode, ssize_t* size);
    // An entry of a zip archive opened by its exact path, malloc'd, or null.
    virtual unsigned char* getFileDataFromZip(const std::string& zipFilePath, const std::string& filename,
                                              ssize_t* size);

    // A full path, the name itself when nothing is found, or the empty string
    // for the empty name.
    virtual std::string fullPathForFilename(const std::string& filename) const;

    virtual void loadFilenameLookupDictionaryFromFile(const std::string& filename);
    virtual void setFilenameLookupDictionary(const ValueMap& filenameLookupDict);
    virtual std::string fullPathFromRelativeFile(const std::string& filename, const std::string& relativeFile);
    // A name read from a resource file (a map's tileset and image, a font's
    // page, a list's texture), taken relative to the folder of the file that
    // names it, with "." and ".." folded away. Such names may climb out of
    // that folder, as tools write them for resources in sibling folders, but
    // the result must lie inside a search path or the writable folder once
    // links are followed, and a relative result must be a file that a search
    // path holds (none is opened relative to the working folder). The empty
    // string, with a log line naming both files, otherwise.
    std::string resolveReferencedName(const std::string& name, const std::string& referringFile) const;

    virtual void setSearchResolutionsOrder(const std::vector<std::string>& searchResolutionsOrder);
    virtual void addSearchResolutionsOrder(const std::string& order, bool front = false);
    virtual const std::vector<std::string>& getSearchResolutionsOrder() const;

    virtual void setSearchPaths(const std::vector<std::string>& searchPaths);
    virtual const std::vector<std::string>& getSearchPaths() const;
    void setSearchRootPath(const char* path);
    void addSearchPath(const std::string& path, bool front = false);

    virtual std::string getWritablePath() const = 0;
    virtual void setWritablePath(const char* writablePath);

    virtual void setPopupNotify(bool notify);
    virtual bool isPopupNotify() const;

    // Property lists (a dictionary or an array at the root).
    virtual ValueMap getValueMapFromFile(const std::string& filename);
    virtual ValueMap getValueMapFromData(const char* filedata, int filesize);
    // Writes the map to the path as passed; false when the write failed.
    virtual bool writeToFile(const ValueMap& dict, const std::string& fullPath);
    virtual ValueVector getValueVectorFromFile(const std::string& filename);

    virtual bool isFileExist(const std::string& filename) const;
    virtual bool isAbsolutePath(const std::string& path) const;
    virtual bool isDirectoryExist(const std::string& dirPath) const;
    virtual bool createDirectory(const std::string& dirPath);
    virtual bool removeDirectory(const std::string& dirPath);
    virtual bool removeFile(const std::string& filepath);
    virtual bool renameFile(const std::string& path, const std::string& oldname, const std::string& name);
    // Size in bytes; 0 when the name is not found; -1 when it can't be read.
    virtual long getFileSize(const std::string& filepath);

    // Folder that plays the application bundle's part: relative search paths
    // resolve inside it. The base class has none.
    virtual void setResourceRoot(const std::string& root);
    virtual std::string getResourceRoot() const;

protected:
    FileUtils();

    virtual bool init();
    // Gives the instance the launch's folders (setLaunchFolders).
    void applyLaunchFolders();
    virtual std::string getNewFilename(const std::string& filename) const;
    virtual bool isFileExistInternal(const std::string& filename) const = 0;
    virtual bool isDirectoryExistInternal(const std::string& dirPath) const;
    virtual std::string getPathForFilename(const std::string& filename, const std::string& resolutionDirectory,
                                           const std::string& searchPath) const;
    virtual std::string getFullPathForDirectoryAndFilename(const std::string& directory,
                                                           const std::string& filename) const;
    virtual std::string searchFullPathForFilename(const std::string& filename) const;
    // True when the absolute, folded path lies inside a search path or the
    // writable folder.
    bool liesInResourceFolders(const std::string& path) const;

    // Full-path cache access; each takes the cache mutex (the texture loader
    // thread resolves names too).
    bool findCachedPath(const std::string& name, std::string* path) const;
    void insertCachedPath(const std::string& name, const std::string& path) const;
    void clearCachedPaths();

    ValueMap _filenameLookupDict;
    std::vector<std::string> _searchResolutionsOrderArray;
    std::vector<std::string> _searchPathArray;
    std::string _defaultResRootPath;
    mutable std::unordered_map<std::string, std::string> _fullPathCache;
    std::string _writablePath;
    mutable std::mutex _fullPathCacheMutex;

    static FileUtils* s_sharedFileUtils;

private:
    Data getData(const std::string& filename, bool forString);
};

} // namespace kiln
