/*
 * Builds small zip archives on disk with minizip, then checks how ZipFile, FileUtils and the
 * in-memory file callbacks read them back. makeZip writes the archive and returns its bytes;
 * ZipFile::createWithBuffer opens those bytes, and readEntry pulls one entry out through
 * getFileData. The tests cover entry lookup, listing names in archive order, the name filter,
 * inputs that are refused, and truncated or bit-flipped archives. The last test drives the open,
 * read, seek, write and close callbacks directly over a fixed 16-byte buffer.
 */
#include <gtest/gtest.h>

#include <unzip.h>
#include <zip.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "core/Log.h"
#include "platform/FileUtils.h"
#include "platform/ZipFile.h"
#include "platform/ZipMemoryFile.h"

namespace kiln {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<unsigned char>;
using Entries = std::vector<std::pair<std::string, std::string>>;

// Scratch directory for one test; the destructor removes the whole tree, including any archives
// written into it.
struct TempDir {
    fs::path path;
    TempDir() {
        // mkdtemp rewrites the XXXXXX in place, so the pattern has to be a writable array and not
        // a string literal.
        char pattern[] = "/tmp/kiln-zip-XXXXXX";
        path = mkdtemp(pattern);
    }
    ~TempDir() { fs::remove_all(path); }
};

// Writes an archive with the entries, in order (deflated, or stored when
// `store` is set), and returns its bytes.
Bytes makeZip(const fs::path& file, const Entries& entries, bool store = false) {
    // APPEND_STATUS_CREATE truncates an existing file, so calling makeZip again on the same path
    // replaces the earlier archive.
    zipFile zf = zipOpen(file.c_str(), APPEND_STATUS_CREATE);
    // These are EXPECT checks and not ASSERT because gtest's ASSERT macros can only be used in
    // functions that return void.
    EXPECT_NE(nullptr, zf);
    for (const auto& e : entries) {
        zip_fileinfo info;
        // Zeroing zip_fileinfo gives every entry a zero timestamp and zero attributes, so the
        // bytes depend only on the names, contents and method.
        std::memset(&info, 0, sizeof(info));
        // Method 0 with level 0 writes the entry stored, without compression; otherwise it is
        // deflated at zlib's default level.
        EXPECT_EQ(ZIP_OK, zipOpenNewFileInZip(zf, e.first.c_str(), &info, nullptr, 0, nullptr, 0, nullptr,
                                              store ? 0 : Z_DEFLATED, store ? 0 : Z_DEFAULT_COMPRESSION));
        EXPECT_EQ(ZIP_OK, zipWriteInFileInZip(zf, e.second.data(), unsigned(e.second.size())));
        EXPECT_EQ(ZIP_OK, zipCloseFileInZip(zf));
    }
    EXPECT_EQ(ZIP_OK, zipClose(zf, nullptr));
    // The archive is read back from disk after zipClose, because the central directory is only
    // complete once the file is closed.
    std::ifstream in(file, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Fetches one entry and returns it as text. found reports whether getFileData returned a buffer,
// which the test then releases with std::free.
std::string readEntry(ZipFile* zip, const std::string& name, bool* found) {
    ssize_t size = -1;
    unsigned char* data = zip->getFileData(name, &size);
    *found = data != nullptr;
    std::string text = data ? std::string(reinterpret_cast<char*>(data), size_t(size)) : "";
    if (!data) {
        // On a miss the size must be written back as 0, not left at the -1 set above.
        EXPECT_EQ(0, size);
    }
    std::free(data);
    return text;
}

// c.bin is built with an explicit length of 12 (four control bytes, a space and "charlie") so its
// leading NUL is kept. "empty" checks that a zero-length entry is still reported as found.
const Entries kEntries = {
    {"a.txt", "alpha alpha alpha alpha"},
    {"dir/b.txt", "bravo"},
    {"dir/c.bin", std::string("\0\1\2\3 charlie", 12)},
    {"empty", ""},
};

TEST(ZipFileTest, ReadsEntriesFromMemory) {
    TempDir tmp;
    // Each pass rebuilds the archive at the same path: first with deflated entries, then with
    // stored ones.
    for (bool store : {false, true}) {
        Bytes archive = makeZip(tmp.path / "t.zip", kEntries, store);
        ZipFile* zip = ZipFile::createWithBuffer(archive.data(), archive.size());
        ASSERT_NE(nullptr, zip);
        for (const auto& e : kEntries) {
            bool found = false;
            EXPECT_EQ(e.second, readEntry(zip, e.first, &found)) << e.first;
            EXPECT_TRUE(found) << e.first;
        }
        // Lookups match names exactly: changing case in the name or in its directory part misses,
        // and so does the empty name.
        for (const char* absent : {"A.txt", "DIR/b.txt", "nothing", ""}) {
            bool found = true;
            readEntry(zip, absent, &found);
            EXPECT_FALSE(found) << absent;
        }
        // Names in archive order; the cursor ends with the empty name.
        std::vector<std::string> names;
        for (std::string n = zip->getFirstFilename(); !n.empty(); n = zip->getNextFilename()) {
            names.push_back(n);
        }
        EXPECT_EQ((std::vector<std::string>{"a.txt", "dir/b.txt", "dir/c.bin", "empty"}), names);
        // Once the cursor has passed the last name, getNextFilename keeps returning the empty
        // string.
        EXPECT_EQ("", zip->getNextFilename());

        // With the "dir/" filter set, a.txt can no longer be found, while dir/b.txt still reads
        // back as "bravo".
        ASSERT_TRUE(zip->setFilter("dir/"));
        bool found = true;
        readEntry(zip, "a.txt", &found);
        EXPECT_FALSE(found);
        EXPECT_EQ("bravo", readEntry(zip, "dir/b.txt", &found));
        // zip is deleted before archive goes out of scope at the end of the pass, so the buffer it
        // was opened on stays valid for its whole life.
        delete zip;
    }
}

TEST(ZipFileTest, RefusesWhatIsNotAnArchive) {
    TempDir tmp;
    Bytes empty = makeZip(tmp.path / "empty.zip", {});
    // The zip reader refuses an archive without entries; were it opened, it
    // would list nothing.
    if (ZipFile* zip = ZipFile::createWithBuffer(empty.data(), empty.size())) {
        EXPECT_EQ("", zip->getFirstFilename());
        delete zip;
    }

    // A zero length, a null pointer with a nonzero length, and bytes without zip structure are
    // each refused with nullptr.
    EXPECT_EQ(nullptr, ZipFile::createWithBuffer(empty.data(), 0));
    EXPECT_EQ(nullptr, ZipFile::createWithBuffer(nullptr, 10));
    const char junk[] = "this is not a zip archive at all";
    EXPECT_EQ(nullptr, ZipFile::createWithBuffer(junk, sizeof(junk)));

    // A default-constructed ZipFile has no archive: the filter is refused, listing yields nothing,
    // and a lookup returns null.
    ZipFile unopened;
    EXPECT_FALSE(unopened.setFilter(""));
    EXPECT_EQ("", unopened.getFirstFilename());
    ssize_t size = 5;
    // size starts at 5, so the 0 checked next shows that the failed lookup wrote it.
    EXPECT_EQ(nullptr, unopened.getFileData("a.txt", &size));
    EXPECT_EQ(0, size);
}

// Truncations and byte flips of a small archive: opening may fail, and an
// entry either reads back exactly or is refused (the CRC and sizes guard it).
TEST(ZipFileTest, CorruptArchivesNeverCrash) {
    TempDir tmp;
    const Entries entries = {{"one.txt", "first entry, first entry"}, {"two/x", "second"}};
    const Bytes archive = makeZip(tmp.path / "c.zip", entries);
    // Opens one byte variant. Any entry that does read back must match the original exactly, and
    // the name listing must run to its end.
    auto probe = [&](const Bytes& bytes) {
        // An exact-size heap copy, so the sanitizers see any over-read.
        auto* copy = static_cast<unsigned char*>(std::malloc(bytes.size() ? bytes.size() : 1));
        std::memcpy(copy, bytes.data(), bytes.size());
        if (ZipFile* zip = ZipFile::createWithBuffer(copy, bytes.size())) {
            for (const auto& e : entries) {
                bool found = false;
                std::string got = readEntry(zip, e.first, &found);
                if (found) {
                    EXPECT_EQ(e.second, got);
                }
            }
            // The loop body is empty: walking the names only exercises the cursor over a damaged
            // central directory.
            for (std::string n = zip->getFirstFilename(); !n.empty(); n = zip->getNextFilename()) {
            }
            delete zip;
        }
        std::free(copy);
    };
    setLogForwarder([](const char*, void*) {}, nullptr);
    // Every proper prefix, from 1 byte up to size minus 1, is probed; the whole archive is not.
    for (size_t cut = 1; cut < archive.size(); ++cut) {
        probe(Bytes(archive.begin(), archive.begin() + cut));
    }
    for (size_t i = 0; i < archive.size(); ++i) {
        // Each byte is flipped three ways: the lowest bit (0x01), bit 6 (0x40) and all eight bits
        // (0xFF). That makes three probes per byte.
        for (unsigned char flip : {0x01, 0x40, 0xFF}) {
            Bytes changed = archive;
            changed[i] ^= flip;
            probe(changed);
        }
    }
    setLogForwarder(nullptr, nullptr);
}

TEST(ZipFileTest, FileUtilsReadsAnEntryFromAnArchiveOnDisk) {
    TempDir tmp;
    const fs::path path = tmp.path / "disk.zip";
    makeZip(path, kEntries);
    FileUtils* fu = FileUtils::getInstance();
    ssize_t size = -1;
    // getFileDataFromZip opens the archive by path and returns the entry in a buffer that the
    // caller frees.
    unsigned char* data = fu->getFileDataFromZip(path.string(), "dir/b.txt", &size);
    ASSERT_NE(nullptr, data);
    EXPECT_EQ("bravo", std::string(reinterpret_cast<char*>(data), size_t(size)));
    std::free(data);
    // Misses: a name with different case, an absent entry, an empty archive path, and a path with
    // no file behind it.
    struct Case {
        std::string archive, entry;
    } misses[] = {{path.string(), "Dir/b.txt"}, {path.string(), "none"}, {"", "a.txt"},
                  {(tmp.path / "absent.zip").string(), "a.txt"}};
    for (const Case& c : misses) {
        // size is reset to -1 on each pass, so every miss has to write 0 itself.
        size = -1;
        EXPECT_EQ(nullptr, fu->getFileDataFromZip(c.archive, c.entry, &size)) << c.archive << " " << c.entry;
        EXPECT_EQ(0, size);
    }
}

TEST(ZipFileTest, MemoryFileFunctionsBehaveLikeAFile) {
    char buffer[16] = "0123456789";
    char name[64];
    // Puts into name a string that tells fopen_mem_func which buffer to use and its 10-byte limit.
    makeMemoryFileName(buffer, 10, name, sizeof(name));
    // Names that do not describe a usable buffer are refused.
    EXPECT_EQ(nullptr, fopen_mem_func(nullptr, "0 a", 1));
    EXPECT_EQ(nullptr, fopen_mem_func(nullptr, "1234 0", 1));

    voidpf reader = fopen_mem_func(nullptr, name, ZLIB_FILEFUNC_MODE_READ);
    ASSERT_NE(nullptr, reader);
    char out[16] = {};
    EXPECT_EQ(4u, fread_mem_func(nullptr, reader, out, 4));
    EXPECT_EQ("0123", std::string(out, 4));
    // Trace after reading 4 bytes (position 4): CUR+2 gives 6, SET 1 gives 1, END+0 gives 10. SET
    // 11 and CUR+5 from 10 would pass the 10-byte limit, so they return 1 and leave the position
    // at 10. Origin 7 is not a known origin, so it returns -1 and the position is unchanged.
    struct Seek {
        uLong offset;
        int origin;
        long result;
        long tell;
    } seeks[] = {
        {2, ZLIB_FILEFUNC_SEEK_CUR, 0, 6}, {1, ZLIB_FILEFUNC_SEEK_SET, 0, 1}, {0, ZLIB_FILEFUNC_SEEK_END, 0, 10},
        {11, ZLIB_FILEFUNC_SEEK_SET, 1, 10}, {5, ZLIB_FILEFUNC_SEEK_CUR, 1, 10}, {0, 7, -1, 10},
    };
    for (const Seek& s : seeks) {
        EXPECT_EQ(s.result, fseek_mem_func(nullptr, reader, s.offset, s.origin));
        EXPECT_EQ(s.tell, ftell_mem_func(nullptr, reader));
    }
    // The position is 10, the limit, so the read returns nothing.
    EXPECT_EQ(0u, fread_mem_func(nullptr, reader, out, 4));  // at the end
    EXPECT_EQ(0, ferror_mem_func(nullptr, reader));
    EXPECT_EQ(0, fclose_mem_func(nullptr, reader));

    // A created file starts empty: seeking past its limit zero-fills.
    voidpf writer = fopen_mem_func(nullptr, name, ZLIB_FILEFUNC_MODE_CREATE | ZLIB_FILEFUNC_MODE_WRITE);
    ASSERT_NE(nullptr, writer);
    // A created file's length starts at 0, so seeking to the end lands at 0.
    EXPECT_EQ(0, fseek_mem_func(nullptr, writer, 0, ZLIB_FILEFUNC_SEEK_END));
    EXPECT_EQ(0, ftell_mem_func(nullptr, writer));
    EXPECT_EQ(2u, fwrite_mem_func(nullptr, writer, "ab", 2));
    // Seeking to 5 when only 2 bytes are written zero-fills bytes 2 to 4; bytes 5 to 9 still hold
    // "56789".
    EXPECT_EQ(0, fseek_mem_func(nullptr, writer, 5, ZLIB_FILEFUNC_SEEK_SET));
    EXPECT_EQ(0, std::memcmp(buffer, "ab\0\0\0" "56789", 10));
    // Six bytes written at 5 with a limit of 10 leave room for only 5, so the final "!" is
    // dropped.
    EXPECT_EQ(5u, fwrite_mem_func(nullptr, writer, "vwxyz!", 6));  // clipped at the size
    EXPECT_EQ(0, std::memcmp(buffer, "ab\0\0\0vwxyz", 10));
    // Byte 10 is the original terminator of buffer; it stays zero, so nothing was written past the
    // limit.
    EXPECT_EQ('\0', buffer[10]);
    fclose_mem_func(nullptr, writer);
}

} // namespace
} // namespace kiln
