/*
 * Opens a zip archive held in the caller's memory through the memory file functions, using a file
 * name that encodes the buffer's address and size. After opening, setFilter walks every entry once
 * and records each name's position and uncompressed size in fileList. getFileData looks a name up
 * in that list, jumps straight to the recorded position, and reads and CRC-checks the whole entry.
 * The name iterators use the same unzFile cursor as getFileData.
 */
#include "platform/ZipFile.h"

#include <unzip.h>

#include <cstdint>
#include <cstdlib>
#include <new>
#include <unordered_map>

#include "core/Log.h"
#include "platform/ZipMemoryFile.h"
#include "platform/ZipUtils.h"

namespace kiln {

namespace {

const std::string s_emptyFilename;

} // namespace

struct ZipFilePrivate {
    struct ZipEntryInfo {
        // The saved position lets getFileData jump to an entry without walking the archive again.
        unz_file_pos pos;
        uint64_t uncompressed_size;
    };

    unzFile zipFile = nullptr;
    // Keyed by the full entry name; if two entries share a name, the later one wins.
    std::unordered_map<std::string, ZipFilePrivate::ZipEntryInfo> fileList;
};

ZipFile* ZipFile::createWithBuffer(const void* buffer, unsigned long size) {
    auto* zip = new (std::nothrow) ZipFile();
    if (zip && zip->initWithBuffer(buffer, size)) {
        return zip;
    }
    delete zip;
    return nullptr;
}

ZipFile::ZipFile() : _data(new ZipFilePrivate) {}

ZipFile::~ZipFile() {
    if (_data->zipFile) {
        unzClose(_data->zipFile);
    }
    delete _data;
}

bool ZipFile::initWithBuffer(const void* buffer, unsigned long size) {
    if (!buffer || size == 0) {
        return false;
    }
    // Opening again closes the previous archive and forgets its entry list.
    if (_data->zipFile) {
        unzClose(_data->zipFile);
        _data->zipFile = nullptr;
        _data->fileList.clear();
    }
    zlib_filefunc_def table;
    fill_memory_filefunc64_32(&table);
    char name[64];
    // The name is the buffer's address and size in hex, for example a size of 500 gives "1f4" as
    // the second field; fopen_mem_func parses it back.
    makeMemoryFileName(buffer, size, name, sizeof(name));
    _data->zipFile = unzOpen2(name, &table);
    if (!_data->zipFile) {
        kiln::log("ZipFile: not a readable zip archive (%lu bytes)", size);
        return false;
    }
    // The empty filter lists every entry.
    setFilter(s_emptyFilename);
    return true;
}

bool ZipFile::setFilter(const std::string& filter) {
    if (!_data->zipFile) {
        return false;
    }
    _data->fileList.clear();
    char name[257];
    unz_file_info64 info;
    int err = unzGoToFirstFile(_data->zipFile);
    while (err == UNZ_OK) {
        // Only 256 bytes of the name are requested, and a terminator is forced after them, so
        // longer names are cut and cannot match a lookup of the full name.
        if (unzGetCurrentFileInfo64(_data->zipFile, &info, name, sizeof(name) - 1, nullptr, 0, nullptr, 0) != UNZ_OK) {
            // A failure here stops the walk but keeps the entries found so far, and setFilter
            // still returns true.
            break;
        }
        name[sizeof(name) - 1] = '\0';
        unz_file_pos pos;
        if (unzGetFilePos(_data->zipFile, &pos) == UNZ_OK) {
            std::string entry(name);
            // This is a plain prefix test: the filter "data/" keeps "data/a.png" and drops
            // "img/b.png".
            if (filter.empty() || entry.compare(0, filter.size(), filter) == 0) {
                _data->fileList[entry] = ZipFilePrivate::ZipEntryInfo{pos, info.uncompressed_size};
            }
        }
        err = unzGoToNextFile(_data->zipFile);
    }
    return true;
}

unsigned char* ZipFile::getFileData(const std::string& fileName, ssize_t* size) {
    if (size) {
        *size = 0;
    }
    if (!_data->zipFile || fileName.empty()) {
        return nullptr;
    }
    auto it = _data->fileList.find(fileName);
    if (it == _data->fileList.end()) {
        return nullptr;
    }
    ZipFilePrivate::ZipEntryInfo& entry = it->second;
    // Oversized entries are rejected before any allocation; INT32_MAX is a limit because
    // unzReadCurrentFile returns an int count.
    if (entry.uncompressed_size > ZipUtils::getInflateOutputCap() || entry.uncompressed_size > INT32_MAX) {
        kiln::log("ZipFile: entry %s is too large (%llu bytes)", fileName.c_str(),
                  static_cast<unsigned long long>(entry.uncompressed_size));
        return nullptr;
    }
    if (unzGoToFilePos(_data->zipFile, &entry.pos) != UNZ_OK || unzOpenCurrentFile(_data->zipFile) != UNZ_OK) {
        kiln::log("ZipFile: cannot open entry %s", fileName.c_str());
        return nullptr;
    }
    const size_t length = size_t(entry.uncompressed_size);
    // At least one byte is allocated, so an empty entry still returns a non-null buffer with size
    // 0.
    auto* buffer = static_cast<unsigned char*>(std::malloc(length ? length : 1));
    if (!buffer) {
        unzCloseCurrentFile(_data->zipFile);
        return nullptr;
    }
    int read = length ? unzReadCurrentFile(_data->zipFile, buffer, unsigned(length)) : 0;
    // Closing checks the CRC once the whole entry was read.
    int closeErr = unzCloseCurrentFile(_data->zipFile);
    // A short read fails too, so a truncated entry never returns a partial buffer.
    if (read < 0 || size_t(read) != length || closeErr != UNZ_OK) {
        kiln::log("ZipFile: entry %s is corrupt or truncated", fileName.c_str());
        std::free(buffer);
        return nullptr;
    }
    if (size) {
        *size = ssize_t(length);
    }
    return buffer;
}

std::string ZipFile::getFirstFilename() {
    // Rewinds the cursor that getFileData also moves.
    if (!_data->zipFile || unzGoToFirstFile(_data->zipFile) != UNZ_OK) {
        return s_emptyFilename;
    }
    std::string name;
    unz_file_info info;
    getCurrentFileInfo(&name, &info);
    return name;
}

std::string ZipFile::getNextFilename() {
    if (!_data->zipFile || unzGoToNextFile(_data->zipFile) != UNZ_OK) {
        return s_emptyFilename;
    }
    std::string name;
    unz_file_info info;
    getCurrentFileInfo(&name, &info);
    return name;
}

int ZipFile::getCurrentFileInfo(std::string* filename, unz_file_info_s* info) {
    // Longer names are cut to 1024 bytes and terminated.
    char name[1025];
    int err = unzGetCurrentFileInfo(_data->zipFile, info, name, sizeof(name) - 1, nullptr, 0, nullptr, 0);
    if (err != UNZ_OK) {
        filename->clear();
    } else {
        name[sizeof(name) - 1] = '\0';
        filename->assign(name);
    }
    return err;
}

} // namespace kiln
