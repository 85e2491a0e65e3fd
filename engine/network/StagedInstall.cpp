/*
 * Carries a staged version into a storage folder through a journal. commit writes the removals and
 * renames as hex fields, one per line, to a side file and renames it over the journal path.
 * complete then replays that record: it applies the removals, moves the staged tree in and applies
 * the renames, and finish drops the staging tree and the journal. The removal and rename steps
 * check the disk before acting, so a rerun after a kill skips work already done. findConflict and
 * findPossiblyMoved only inspect the two trees, while emptyStorage and dropSetAside clear storage
 * when no version can be restored.
 */
#include "network/StagedInstall.h"

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

#include "core/Log.h"
#include "network/AssetPaths.h"

namespace kiln::extension {

namespace fs = std::filesystem;

namespace {

// Required first line of a record; read rejects any file whose first line differs, so a file
// commit did not write is never replayed.
constexpr const char* kHeader = "kiln-install 1";
// Required last line; read accepts a record only when this line is present and nothing follows it,
// which is how a cut-short record is told apart.
constexpr const char* kEnd = "end";

// Fields are written as hexadecimal: paths and versions may hold any byte.
std::string toHex(const std::string& text) {
    static const char digits[] = "0123456789abcdef";
    std::string hex;
    // Each byte becomes two lowercase digits, high nibble first: byte 0x3A gives "3a". The output
    // is twice the input's length and holds no space or newline that could split a journal line.
    for (unsigned char c : text) {
        hex += digits[c >> 4];
        hex += digits[c & 15];
    }
    return hex;
}

// Inverse of toHex: it accepts only an even count of lowercase hex digits. On failure `text` may
// hold the bytes decoded so far.
bool fromHex(const std::string& hex, std::string* text) {
    if (hex.size() % 2 != 0) {
        return false;
    }
    text->clear();
    for (size_t i = 0; i < hex.size(); i += 2) {
        int value = 0;
        for (size_t j = i; j < i + 2; ++j) {
            char c = hex[j];
            // '0'..'9' map to 0..9 and 'a'..'f' to 10..15; any other character, including 'A',
            // gives -1 and fails the decode.
            int digit = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
            if (digit < 0) {
                return false;
            }
            // Two digits per byte: "3a" gives 3*16+10 = 58.
            value = value * 16 + digit;
        }
        text->push_back(static_cast<char>(value));
    }
    return true;
}

// Writes `content` beside `path` and renames it into place, so that `path`
// is either absent or whole.
bool writeWhole(const std::string& path, const std::string& content) {
    std::string part = path + ".part";
    FILE* file = std::fopen(part.c_str(), "wb");
    if (!file) {
        return false;
    }
    // fflush hands the buffered bytes to the descriptor and fsync pushes them to disk, so the
    // rename below never publishes a file whose contents are not yet stored.
    bool ok = std::fwrite(content.data(), 1, content.size(), file) == content.size() && std::fflush(file) == 0 &&
              ::fsync(fileno(file)) == 0;
    // fclose runs even after a failed write so the handle is always closed; its own failure also
    // fails the write.
    ok = std::fclose(file) == 0 && ok;
    // The rename is the only step that touches `path`, so a reader sees either the previous file
    // or the whole new one.
    ok = ok && std::rename(part.c_str(), path.c_str()) == 0;
    if (!ok) {
        // A failed attempt removes its .part file here; pending() also removes a leftover one.
        std::remove(part.c_str());
    }
    return ok;
}

} // namespace

// The journal path is built by plain concatenation, so storagePath must end with '/'.
StagedInstall::StagedInstall(std::string storagePath, std::string stagingPath, const std::string& journalName)
    : _storagePath(std::move(storagePath)), _stagingPath(std::move(stagingPath)),
      _journalPath(_storagePath + journalName) {}

// Walks the staged tree and checks the storage entry with the same relative path. A staged folder
// clashes with an existing file unless that file is listed in `removals`. A staged file clashes
// with any existing folder, because complete never removes folders. The first clash in walk order
// is returned as a message.
std::string StagedInstall::findConflict(const std::set<std::string>& removals) const {
    std::error_code error;
    // An error opening or advancing the walk ends it quietly, so an unreadable staging tree
    // reports no conflict.
    for (auto it = fs::recursive_directory_iterator(_stagingPath, error);
         !error && it != fs::recursive_directory_iterator(); it.increment(error)) {
        std::string relative = fs::relative(it->path(), _stagingPath, error).generic_string();
        fs::path target = fs::path(_storagePath) / relative;
        // Errors here read as "absent" and "not a folder", so a target that cannot be inspected
        // raises no conflict.
        std::error_code ignored;
        bool targetExists = fs::exists(target, ignored);
        bool targetIsFolder = fs::is_directory(target, ignored);
        if (it->is_directory(ignored)) {
            if (targetExists && !targetIsFolder && removals.count(relative) == 0) {
                return relative + " is a folder of the new version and a file of the installed one";
            }
        } else if (targetIsFolder) {
            return relative + " is a file of the new version and a folder of the installed one";
        }
    }
    return std::string();
}

// Builds the whole record in memory so that it lands in one writeWhole call. No file outside the
// journal changes. Removals are written in the set's sorted order and renames in the given order,
// the order complete replays them.
bool StagedInstall::commit(const std::set<std::string>& removals,
                           const std::vector<std::pair<std::string, std::string>>& renames,
                           const std::string& note) {
    std::ostringstream out;
    out << kHeader << "\nnote " << toHex(note) << "\n";
    for (const std::string& path : removals) {
        out << "remove " << toHex(path) << "\n";
    }
    for (const auto& rename : renames) {
        out << "rename " << toHex(rename.first) << " " << toHex(rename.second) << "\n";
    }
    out << kEnd << "\n";
    if (!writeWhole(_journalPath, out.str())) {
        kiln::log("Cannot record the switch to the new version in %s", _journalPath.c_str());
        return false;
    }
    return true;
}

bool StagedInstall::pending() const {
    // Discarding the .part first drops a record whose writing stopped before its rename, so only a
    // renamed journal counts.
    std::remove((_journalPath + ".part").c_str());
    std::error_code ignored;
    return fs::exists(_journalPath, ignored);
}

// Each line must be one of the four kinds with exactly its field count. An extra field, bad hex, a
// path isConfinedRelativePath rejects, or any line after end fails the whole read. *record may
// then hold a partial parse.
bool StagedInstall::read(Record* record) const {
    *record = Record();
    std::set<std::string>* removals = &record->removals;
    std::vector<std::pair<std::string, std::string>>* renames = &record->renames;
    std::string* note = &record->note;
    std::ifstream in(_journalPath, std::ios::binary);
    std::string line;
    if (!std::getline(in, line) || line != kHeader) {
        return false;
    }
    bool ended = false;
    while (std::getline(in, line)) {
        if (ended) {
            return false;
        }
        std::istringstream fields(line);
        std::string kind, first, second, rest;
        // Missing fields stay empty and any fifth field lands in `rest`, which is how the checks
        // below count fields: "rename 61 62" fills first and second and leaves rest empty.
        fields >> kind >> first >> second >> rest;
        std::string a, b;
        if (kind == kEnd && first.empty()) {
            ended = true;
        } else if (kind == "note" && second.empty() && fromHex(first, &a)) {
            *note = a;
        } else if (kind == "remove" && second.empty() && fromHex(first, &a) && isConfinedRelativePath(a)) {
            removals->insert(a);
        } else if (kind == "rename" && rest.empty() && fromHex(first, &a) && fromHex(second, &b) &&
                   isConfinedRelativePath(a) && isConfinedRelativePath(b)) {
            renames->emplace_back(a, b);
        } else {
            return false;
        }
    }
    // A header without an end line means the file was cut short.
    return ended;
}

bool StagedInstall::complete(std::string* note) {
    note->clear();
    if (!pending()) {
        return true;
    }
    Record record;
    bool readable = read(&record);
    const std::set<std::string>& removals = record.removals;
    const std::vector<std::pair<std::string, std::string>>& renames = record.renames;
    *note = record.note;
    if (!readable) {
        // A record is written whole or not at all: this one is no record of ours.
        kiln::log("%s is not a record of a switch; ignored and removed", _journalPath.c_str());
        note->clear();
        // Deleting the unreadable journal lets this and later starts proceed with the installed
        // version.
        std::remove(_journalPath.c_str());
        return true;
    }
    std::error_code error;
    for (const std::string& path : removals) {
        fs::path target = fs::path(_storagePath) / path;
        // A folder standing there now was moved in by an earlier try.
        if (!fs::is_directory(target, error)) {
            // Removal errors are ignored and the loop goes on. Folders are left standing, which
            // findConflict accounts for.
            fs::remove(target, error);
        }
    }
    // The callback reports each target to reachUpdateStep under the step name install-move. A
    // failed move keeps the journal, so a later start retries from the removals.
    if (!moveTreeInto(_stagingPath, _storagePath,
                      [](const std::string& target) { reachUpdateStep("install-move", target); })) {
        return false;
    }
    for (const auto& rename : renames) {
        std::string from = _storagePath + rename.first;
        // A missing source is taken as renamed by an earlier try, so a rerun does not fail on it.
        if (fs::exists(from, error)) {
            fs::rename(from, _storagePath + rename.second, error);
            if (error) {
                kiln::log("Cannot rename %s: %s", from.c_str(), error.message().c_str());
                return false;
            }
        }
    }
    return true;
}

void StagedInstall::finish() {
    // Staging goes before the journal: if the process is killed between the two, the journal
    // survives and the next start replays it.
    removeTree(_stagingPath);
    std::remove(_journalPath.c_str());
}

// Reports a storage file with no staged counterpart, since a move takes the staged file away.
// Top-level names in `own` and the staging folder itself are skipped along with everything under
// them. fs::equivalent matches the staging folder even when it is spelled differently.
std::string StagedInstall::findPossiblyMoved(const std::set<std::string>& own) const {
    std::error_code error;
    for (auto it = fs::recursive_directory_iterator(_storagePath, error);
         !error && it != fs::recursive_directory_iterator(); it.increment(error)) {
        std::error_code ignored;
        std::string relative = fs::relative(it->path(), _storagePath, ignored).generic_string();
        bool isFolder = it->is_directory(ignored);
        if ((it.depth() == 0 && own.count(relative) > 0) ||
            (isFolder && fs::equivalent(it->path(), _stagingPath, ignored))) {
            if (isFolder) {
                // Skips the folder's contents as well as the folder.
                it.disable_recursion_pending();
            }
            continue;
        }
        if (!isFolder && !fs::exists(fs::path(_stagingPath) / relative, ignored)) {
            return relative;
        }
    }
    return std::string();
}

namespace {

// The folders emptyStorage sets aside: the storage folder's name and this.
const char* const kSetAsideSuffix = ".kiln-set-aside-";

std::string withoutSlash(std::string path) {
    // The size check keeps "/" from becoming empty; "a/b//" gives "a/b".
    while (path.size() > 1 && path.back() == '/') {
        path.pop_back();
    }
    return path;
}

// A file or folder in `folder` (itself when it is no folder); empty when it holds none.
std::string firstEntry(const std::string& folder) {
    std::error_code error;
    if (!fs::is_directory(folder, error)) {
        return fs::exists(folder, error) ? folder : std::string();
    }
    fs::recursive_directory_iterator it(folder, error);
    // The walk's first entry is returned, whichever it is; an error opening the folder counts as
    // empty.
    return error || it == fs::recursive_directory_iterator() ? std::string() : it->path().string();
}

} // namespace

StagedInstall::Emptied StagedInstall::emptyStorage(std::string* left) {
    left->clear();
    std::error_code ignored;
    // First tries plain deletion; whatever survives is found by firstEntry.
    removeTree(_storagePath);
    std::string stays = firstEntry(_storagePath);
    if (stays.empty()) {
        // Storage is recreated so that callers always find the folder present after EMPTIED.
        fs::create_directories(_storagePath, ignored);
        return Emptied::EMPTIED;
    }
    // Files its folders do not let go of: the folder itself may still move,
    // when its own parent can be written.
    const std::string folder = withoutSlash(_storagePath);
    // Tries suffixes 1 to 100 and skips names already taken by earlier set-asides. The first
    // failed rename stops the attempts.
    for (int i = 1; i <= 100; ++i) {
        const std::string aside = folder + kSetAsideSuffix + std::to_string(i);
        if (fs::exists(aside, ignored)) {
            continue;
        }
        std::error_code error;
        fs::rename(folder, aside, error);
        if (error) {
            break;
        }
        // The storage folder comes back empty under its own name after its contents moved to
        // `aside`.
        fs::create_directories(_storagePath, ignored);
        *left = aside;
        return Emptied::SET_ASIDE;
    }
    *left = stays;
    return Emptied::FAILED;
}

void StagedInstall::dropSetAside() const {
    const fs::path folder(withoutSlash(_storagePath));
    // For storage "/data/ext/" the prefix is "ext" followed by kSetAsideSuffix, matched among the
    // siblings in "/data".
    const std::string prefix = folder.filename().string() + kSetAsideSuffix;
    std::error_code error;
    std::vector<fs::path> found;
    for (auto it = fs::directory_iterator(folder.parent_path(), error);
         !error && it != fs::directory_iterator(); it.increment(error)) {
        // rfind at position 0 tests only for the prefix at the start of the name.
        if (it->path().filename().string().rfind(prefix, 0) == 0) {
            found.push_back(it->path());
        }
    }
    // Matches are collected first and removed afterwards, so the removal does not change the
    // folder being iterated.
    for (const fs::path& path : found) {
        removeTree(path.string());
    }
}

} // namespace kiln::extension
