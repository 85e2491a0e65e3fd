/*
 * Unpacks every entry of a zip archive with minizip into a target folder, walking the central
 * directory in order. Each name passes isConfinedRelativePath before any path is built from it;
 * folder entries create folders, and file entries get their parent folders and are streamed out in
 * 8 KiB pieces. A running total of bytes written across all entries is checked against maxBytes
 * after each read. Any failure closes the archive and returns false with a message in *error.
 */
#include "network/ZipExtractor.h"

#include <minizip/unzip.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <vector>

#include "network/AssetPaths.h"

namespace kiln::extension {

namespace {

constexpr size_t kBufferSize = 8192;
constexpr size_t kMaxNameLength = 512;

// Makes every folder of `path` (a folder path ending with '/').
bool makeFolders(const std::string& path) {
    // The search starts at index 1 so a leading '/' doesn't produce an empty name; for "a/b/" it
    // makes "a", then "a/b". EEXIST is accepted, and stat then confirms the existing name is a
    // folder and not a file.
    for (size_t at = path.find('/', 1); at != std::string::npos; at = path.find('/', at + 1)) {
        std::string part = path.substr(0, at);
        if (::mkdir(part.c_str(), 0755) != 0 && errno != EEXIST) {
            return false;
        }
        struct stat info {};
        if (::stat(part.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) {
            return false;
        }
    }
    return true;
}

} // namespace

bool ZipExtractor::extractAll(const std::string& zipPath, const std::string& folder, std::string* error,
                              uint64_t maxBytes) {
    unzFile zip = unzOpen(zipPath.c_str());
    if (!zip) {
        *error = "cannot open " + zipPath;
        return false;
    }
    unz_global_info global{};
    if (unzGetGlobalInfo(zip, &global) != UNZ_OK) {
        unzClose(zip);
        *error = "cannot read the archive's directory";
        return false;
    }
    uint64_t written = 0;
    std::vector<char> buffer(kBufferSize);
    for (uLong i = 0; i < global.number_entry; ++i) {
        // One byte longer than kMaxNameLength and zeroed; minizip gets sizeof - 1 bytes, and a
        // size_filename above kMaxNameLength means the name was cut, so the entry is rejected.
        char name[kMaxNameLength + 1] = {0};
        unz_file_info info{};
        if (unzGetCurrentFileInfo(zip, &info, name, sizeof(name) - 1, nullptr, 0, nullptr, 0) != UNZ_OK ||
            info.size_filename > kMaxNameLength) {
            unzClose(zip);
            *error = "cannot read an entry";
            return false;
        }
        // Built from size_filename rather than the terminator, so the whole stored name is
        // checked.
        std::string entry(name, info.size_filename);
        if (!isConfinedRelativePath(entry)) {
            unzClose(zip);
            *error = "entry \"" + entry + "\" leaves the folder";
            return false;
        }
        std::string target = folder + entry;
        // A trailing separator marks a folder entry; it is replaced by '/' so makeFolders also
        // makes the last folder, as "d\" becomes "d/".
        if (entry.back() == '/' || entry.back() == '\\') {
            if (!makeFolders(target.substr(0, target.size() - 1) + "/")) {
                unzClose(zip);
                *error = "cannot make the folder " + target;
                return false;
            }
        } else {
            FILE* out = nullptr;
            // opened records whether unzOpenCurrentFile succeeded, so unzCloseCurrentFile is still
            // paired with it when fopen fails.
            bool ok = makeFolders(folderOf(target)) && unzOpenCurrentFile(zip) == UNZ_OK;
            bool opened = ok;
            if (ok) {
                out = std::fopen(target.c_str(), "wb");
                ok = out != nullptr;
            }
            while (ok) {
                int n = unzReadCurrentFile(zip, buffer.data(), static_cast<unsigned>(buffer.size()));
                if (n < 0) {
                    *error = "cannot read the entry " + entry;
                    ok = false;
                    break;
                }
                if (n == 0) {
                    break;
                }
                // The total is counted before writing, so the piece that crosses the cap is never
                // written; with the default cap, an archive of 2^30 + 1 bytes fails on the read
                // that crosses it.
                written += static_cast<uint64_t>(n);
                if (written > maxBytes) {
                    *error = "the archive unpacks to more than its cap";
                    ok = false;
                    break;
                }
                // A short write ends the loop through ok rather than break.
                if (std::fwrite(buffer.data(), 1, static_cast<size_t>(n), out) != static_cast<size_t>(n)) {
                    *error = "cannot write " + target;
                    ok = false;
                }
            }
            // fclose runs whenever the file was opened, but its failure only sets the message if
            // nothing failed earlier, keeping the first cause.
            if (out && std::fclose(out) != 0 && ok) {
                *error = "cannot write " + target;
                ok = false;
            }
            // The entry's checksum is verified when it is closed after a full read.
            if (opened && unzCloseCurrentFile(zip) != UNZ_OK && ok) {
                *error = "the entry " + entry + " is corrupt";
                ok = false;
            }
            // Failures that set no message (making the folders, opening the entry or the file) get
            // a general one here.
            if (!ok) {
                if (error->empty()) {
                    *error = "cannot unpack the entry " + entry;
                }
                unzClose(zip);
                return false;
            }
        }
        reachUpdateStep("unpack-entry", entry);
        // Not called after the last entry, where minizip would report the end of the list.
        if (i + 1 < global.number_entry && unzGoToNextFile(zip) != UNZ_OK) {
            unzClose(zip);
            *error = "cannot move to the next entry";
            return false;
        }
    }
    unzClose(zip);
    return true;
}

} // namespace kiln::extension
