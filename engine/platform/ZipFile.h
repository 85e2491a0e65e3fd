#pragma once

#include <string>
#include <sys/types.h>

struct unz_file_info_s;

namespace kiln {

struct ZipFilePrivate;

// A zip archive read from a memory buffer: entries by name, or walked in
// archive order. The buffer is not copied and must outlive the object.
class ZipFile {
public:
    // A new archive over the buffer, or null; the caller deletes it.
    static ZipFile* createWithBuffer(const void* buffer, unsigned long size);

    ZipFile();
    virtual ~ZipFile();

    bool initWithBuffer(const void* buffer, unsigned long size);

    // Rebuilds the list of readable entries: those whose names start with the
    // prefix (every entry for the empty prefix). False without an open archive.
    bool setFilter(const std::string& filter);

    // The entry's bytes in a malloc'd buffer (the caller frees it), or null.
    // `size` (may be null) receives the length, 0 on failure.
    unsigned char* getFileData(const std::string& fileName, ssize_t* size);

    // Entry names in archive order; the empty name at the end or on failure.
    // The cursor is shared with getFileData.
    std::string getFirstFilename();
    std::string getNextFilename();

    // The reader's result code; fills the name (empty on failure) and info.
    int getCurrentFileInfo(std::string* filename, unz_file_info_s* info);

    ZipFile(const ZipFile&) = delete;
    ZipFile& operator=(const ZipFile&) = delete;

private:
    ZipFilePrivate* _data;
};

} // namespace kiln
