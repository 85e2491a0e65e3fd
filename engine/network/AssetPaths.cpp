/*
 * Path, version and file helpers for the updater. They check that a relative path cannot leave its
 * folder, order version texts part by part, hash a file with OpenSSL's MD5, and move or remove
 * folder trees through std::filesystem calls that report through error codes instead of throwing.
 * A process-wide hook hears named steps whenever reachUpdateStep is called.
 */
#include "network/AssetPaths.h"

#include "core/Log.h"

#include <openssl/evp.h>

#include <cctype>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <utility>
#include <vector>

namespace kiln::extension {

namespace {

// Splits at any one of the separator characters and keeps empty parts. For example, "a..b" gives
// {"a", "", "b"}, and an empty text gives one empty part.
std::vector<std::string> splitAt(const std::string& text, const char* separators) {
    std::vector<std::string> parts;
    size_t start = 0;
    for (;;) {
        size_t found = text.find_first_of(separators, start);
        parts.push_back(text.substr(start, found == std::string::npos ? std::string::npos : found - start));
        if (found == std::string::npos) {
            return parts;
        }
        start = found + 1;
    }
}

// True only for a non-empty run of digits, so signs, spaces or letters make a part compare as
// text.
bool isNumber(const std::string& text) {
    if (text.empty()) {
        return false;
    }
    for (char c : text) {
        if (!std::isdigit(static_cast<unsigned char>(c))) {
            return false;
        }
    }
    return true;
}

} // namespace

bool isConfinedRelativePath(const std::string& path) {
    // A std::string can hold a NUL byte, but C path functions would stop at it, so such a path is
    // refused here.
    if (path.empty() || path[0] == '/' || path[0] == '\\' || path.find('\0') != std::string::npos) {
        return false;
    }
    // A drive letter ("C:") is absolute where backslashes are separators.
    if (path.size() >= 2 && path[1] == ':') {
        return false;
    }
    // Each component is checked on its own, with both slash kinds as separators. So "a/../b"
    // fails, while "a/..b" and "..." pass.
    for (const std::string& part : splitAt(path, "/\\")) {
        if (part == "..") {
            return false;
        }
    }
    return true;
}

int compareVersions(const std::string& a, const std::string& b) {
    std::vector<std::string> left = splitAt(a, ".-_");
    std::vector<std::string> right = splitAt(b, ".-_");
    // Runs over the longer list, and a missing or empty part counts as "0". So "1.0" equals "1",
    // and "1..2" equals "1.0.2".
    size_t count = std::max(left.size(), right.size());
    for (size_t i = 0; i < count; ++i) {
        std::string l = i < left.size() && !left[i].empty() ? left[i] : "0";
        std::string r = i < right.size() && !right[i].empty() ? right[i] : "0";
        if (isNumber(l) && isNumber(r)) {
            // Leading zeros are stripped but one digit is always kept, because npos is capped at
            // size - 1. So "007" becomes "7" and "000" becomes "0". With equal lengths, the text
            // compare below then orders the digits as numbers.
            l.erase(0, std::min(l.find_first_not_of('0'), l.size() - 1));
            r.erase(0, std::min(r.find_first_not_of('0'), r.size() - 1));
            if (l.size() != r.size()) {
                // A longer digit run is the larger number, so "10" against "9" gives 1 and "1.10"
                // ranks above "1.9".
                return l.size() < r.size() ? -1 : 1;
            }
        }
        // A numeric part against a text part, or two text parts, compare as byte strings. For
        // example, "1a" is below "1b".
        int c = l.compare(r);
        if (c != 0) {
            return c < 0 ? -1 : 1;
        }
    }
    return 0;
}

std::string md5OfFile(const std::string& path) {
    FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) {
        return std::string();
    }
    // The unique_ptr frees the digest context on every return path.
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
    bool ok = ctx && EVP_DigestInit_ex(ctx.get(), EVP_md5(), nullptr) == 1;
    unsigned char buffer[8192];
    size_t n = 0;
    // Reads 8 KiB at a time, and a failed init or update ends the loop. The ferror check below
    // tells a read error apart from the end of the file.
    while (ok && (n = std::fread(buffer, 1, sizeof(buffer), file)) > 0) {
        ok = EVP_DigestUpdate(ctx.get(), buffer, n) == 1;
    }
    ok = ok && !std::ferror(file);
    std::fclose(file);
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    if (!ok || EVP_DigestFinal_ex(ctx.get(), digest, &size) != 1) {
        return std::string();
    }
    static const char hex[] = "0123456789abcdef";
    std::string text;
    // Writes two lower-case hex digits per byte, high nibble first, so MD5's 16 bytes give 32
    // characters.
    for (unsigned int i = 0; i < size; ++i) {
        text += hex[digest[i] >> 4];
        text += hex[digest[i] & 15];
    }
    return text;
}

std::string folderOf(const std::string& path) {
    size_t split = path.find_last_of("/\\");
    // Keeps the separator. For example, "a/b/c.zip" gives "a/b/", and "c.zip" gives an empty text.
    return split == std::string::npos ? std::string() : path.substr(0, split + 1);
}

bool moveTreeInto(const std::string& from, const std::string& to,
                  const std::function<void(const std::string& target)>& moved) {
    namespace fs = std::filesystem;
    std::error_code error;
    // A missing source counts as nothing to move and succeeds.
    if (!fs::exists(from, error)) {
        return true;
    }
    bool ok = true;
    for (auto it = fs::recursive_directory_iterator(from, error); !error && it != fs::recursive_directory_iterator();
         it.increment(error)) {
        // Folders are not moved themselves. They are made under `to` as the files in them need
        // them.
        if (!it->is_regular_file(error)) {
            continue;
        }
        fs::path relative = fs::relative(it->path(), from, error);
        fs::path target = fs::path(to) / relative;
        fs::create_directories(target.parent_path(), error);
        fs::rename(it->path(), target, error);
        // A failed move is logged and skipped, so the remaining files still move. The error is
        // cleared so the loop condition does not end the walk on it.
        if (error) {
            kiln::log("Cannot move %s into place: %s", it->path().c_str(), error.message().c_str());
            ok = false;
            error.clear();
        } else if (moved) {
            moved(target.string());
        }
    }
    // An iteration error ends the loop early and also makes the result false.
    return ok && !error;
}

namespace {
// A function-local static, so the hook exists before its first use from any file.
UpdateStepHook& stepHook() {
    static UpdateStepHook hook;
    return hook;
}
} // namespace

void setUpdateStepHook(UpdateStepHook hook) {
    stepHook() = std::move(hook);
}

void reachUpdateStep(const std::string& step, const std::string& detail) {
    // With no hook set, a step is simply passed over.
    if (stepHook()) {
        stepHook()(step, detail);
    }
}

bool removeTree(const std::string& path) {
    std::error_code ignored;
    // Errors are ignored, and the result comes only from checking that nothing remains. A path
    // that never existed therefore counts as removed.
    std::filesystem::remove_all(path, ignored);
    return !std::filesystem::exists(path, ignored);
}

} // namespace kiln::extension
