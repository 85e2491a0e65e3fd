#include "platform/AtomicFile.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

#include "core/Log.h"

namespace kiln {

namespace {

// A temporary's name: "." + the file's name + this + six letters or digits.
// Hidden, and with a word of the engine's own, so that no game's file is
// taken for one.
const char kTemporaryInfix[] = ".kiln-";
constexpr size_t kTemporaryLetters = 6;
// Names already taken are drawn again; this many tries means something else
// is wrong.
constexpr int kNamingAttempts = 32;

std::function<void(const std::string&)>& pauseForTests() {
    static std::function<void(const std::string&)> pause;
    return pause;
}
bool s_unnamedTemporariesAllowed = true;

// Where a path's file lives: the folder to open ("." for a bare name), the
// folder as the path spells it (for names and log lines: "" or ending in a
// slash), and the file's own name.
struct AtomicTarget {
    std::string folder;
    std::string prefix;
    std::string base;
};

AtomicTarget atomicTargetOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos) {
        return {".", "", path};
    }
    return {path.substr(0, slash + 1), path.substr(0, slash + 1), path.substr(slash + 1)};
}

std::string temporaryStem(const AtomicTarget& target) { return "." + target.base + kTemporaryInfix; }

bool isTemporaryName(const std::string& name, const std::string& stem) {
    if (name.size() != stem.size() + kTemporaryLetters || name.compare(0, stem.size(), stem) != 0) {
        return false;
    }
    for (size_t i = stem.size(); i < name.size(); ++i) {
        const char c = name[i];
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))) {
            return false;
        }
    }
    return true;
}

std::string newTemporaryPath(const AtomicTarget& target) {
    static const char letters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    unsigned char bytes[kTemporaryLetters];
    if (::getrandom(bytes, sizeof(bytes), GRND_NONBLOCK) != ssize_t(sizeof(bytes))) {
        // No entropy yet (early boot): the names only need to differ, and a
        // taken one is drawn again.
        static std::atomic<uint64_t> counter{0};
        uint64_t x = uint64_t(std::chrono::steady_clock::now().time_since_epoch().count()) ^
                     (uint64_t(::getpid()) << 32) ^ (counter.fetch_add(1) * 0x9E3779B97F4A7C15ull);
        for (unsigned char& b : bytes) {
            x = x * 6364136223846793005ull + 1442695040888963407ull;
            b = static_cast<unsigned char>(x >> 56);
        }
    }
    std::string path = target.prefix + temporaryStem(target);
    for (unsigned char b : bytes) {
        path += letters[b % (sizeof(letters) - 1)];
    }
    return path;
}

int flockRetrying(int fd, int operation) {
    int result;
    do {
        result = ::flock(fd, operation);
    } while (result != 0 && errno == EINTR);
    return result;
}

// 0, or the errno of the write or the flush that failed.
int writeWholeAndFlush(int fd, const char* data, size_t size) {
    size_t written = 0;
    while (written < size) {
        const ssize_t n = ::write(fd, data + written, size - written);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            return errno;
        }
        written += size_t(n);
    }
    return ::fsync(fd) == 0 ? 0 : errno;
}

// The last steps of both ways: the pause for tests, then the rename, which
// lands the write. The temporary goes when the rename fails. 0 or an errno.
int renameIntoPlace(const std::string& temp, const std::string& path) {
    if (pauseForTests()) {
        pauseForTests()(temp);
    }
    if (std::rename(temp.c_str(), path.c_str()) != 0) {
        const int error = errno;
        ::unlink(temp.c_str());
        return error;
    }
    return 0;
}

enum class UnnamedWrite { Landed, Failed, NotAvailable };

// The data is written into a file with no name, locked and flushed, and only
// then linked under a temporary name: a kill before the link leaves nothing,
// and the named temporary is locked from its first moment.
UnnamedWrite writeThroughUnnamedFile(const AtomicTarget& target, const std::string& path, const char* data,
                                     size_t size, int* error) {
    const int fd = ::open(target.folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0644);
    if (fd < 0) {
        // Kernels without O_TMPFILE see a directory opened for writing.
        if (errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL) {
            return UnnamedWrite::NotAvailable;
        }
        *error = errno;
        return UnnamedWrite::Failed;
    }
    // Cannot wait: no one else can reach the file yet. Where the filesystem
    // has no locks the cleaning cannot lock, so removes nothing, either.
    flockRetrying(fd, LOCK_EX);
    *error = writeWholeAndFlush(fd, data, size);
    if (*error != 0) {
        ::close(fd);
        return UnnamedWrite::Failed;
    }
    char procPath[40];
    std::snprintf(procPath, sizeof(procPath), "/proc/self/fd/%d", fd);
    bool throughProc = true;
    std::string temp;
    int linkError = EEXIST;
    for (int attempt = 0; attempt < kNamingAttempts && linkError == EEXIST; ++attempt) {
        temp = newTemporaryPath(target);
        if (throughProc) {
            if (::linkat(AT_FDCWD, procPath, AT_FDCWD, temp.c_str(), AT_SYMLINK_FOLLOW) == 0) {
                linkError = 0;
                break;
            }
            linkError = errno;
            if (linkError == EEXIST) {
                continue;
            }
            // No /proc: linking the descriptor itself needs a capability on
            // older kernels.
            throughProc = false;
        }
        linkError = ::linkat(fd, "", AT_FDCWD, temp.c_str(), AT_EMPTY_PATH) == 0 ? 0 : errno;
    }
    if (linkError != 0) {
        ::close(fd);
        if (linkError == EEXIST) {
            *error = EEXIST;
            return UnnamedWrite::Failed;
        }
        // The named way reports any real fault (a full disk, a folder gone).
        return UnnamedWrite::NotAvailable;
    }
    *error = renameIntoPlace(temp, path);
    // The lock goes only now, after the rename.
    ::close(fd);
    return *error == 0 ? UnnamedWrite::Landed : UnnamedWrite::Failed;
}

// The named way: the temporary is created and locked while the folder's own
// lock is held shared; the cleaning holds it exclusive for its scan, so it
// never meets a temporary between its creation and its lock. 0 or an errno.
int writeThroughNamedFile(const AtomicTarget& target, const std::string& path, const char* data, size_t size) {
    // A folder that cannot be locked (some network filesystems) leaves only
    // the check of the link count below.
    const int folderFd = ::open(target.folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folderFd >= 0) {
        flockRetrying(folderFd, LOCK_SH);
    }
    std::string temp;
    int fd = -1;
    int error = EEXIST;
    for (int attempt = 0; attempt < kNamingAttempts && fd < 0; ++attempt) {
        temp = newTemporaryPath(target);
        fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
        if (fd < 0) {
            error = errno;
            if (error == EEXIST) {
                continue;
            }
            break;
        }
        flockRetrying(fd, LOCK_EX);
        // Removed by a cleaning before the lock: make another.
        struct stat st {};
        if (::fstat(fd, &st) == 0 && st.st_nlink == 0) {
            ::close(fd);
            fd = -1;
            error = EEXIST;
        }
    }
    if (folderFd >= 0) {
        ::close(folderFd);
    }
    if (fd < 0) {
        return error;
    }
    error = writeWholeAndFlush(fd, data, size);
    if (error != 0) {
        ::unlink(temp.c_str());
    } else {
        error = renameIntoPlace(temp, path);
    }
    ::close(fd);
    return error;
}

} // namespace

bool AtomicFile::write(const std::string& path, const void* data, size_t size) {
    const AtomicTarget target = atomicTargetOf(path);
    const char* bytes = static_cast<const char*>(data);
    int error = 0;
    if (target.base.empty()) {
        error = path.empty() ? ENOENT : EISDIR;
    } else {
        UnnamedWrite unnamed = UnnamedWrite::NotAvailable;
        if (s_unnamedTemporariesAllowed) {
            unnamed = writeThroughUnnamedFile(target, path, bytes, size, &error);
        }
        if (unnamed == UnnamedWrite::NotAvailable) {
            error = writeThroughNamedFile(target, path, bytes, size);
        }
    }
    if (error != 0) {
        kiln::log("FileUtils: cannot write %s: %s", path.c_str(), std::strerror(error));
        return false;
    }
    removeCutWrites(path);
    return true;
}

bool AtomicFile::write(const std::string& path, const std::string& bytes) {
    return write(path, bytes.data(), bytes.size());
}

void AtomicFile::removeCutWrites(const std::string& path) {
    const AtomicTarget target = atomicTargetOf(path);
    if (target.base.empty()) {
        return;
    }
    const int folderFd = ::open(target.folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folderFd < 0) {
        return;
    }
    // A write naming its temporary right now: the next cleaning comes soon
    // enough. A folder without locks is scanned all the same.
    if (::flock(folderFd, LOCK_EX | LOCK_NB) != 0 && (errno == EWOULDBLOCK || errno == EINTR)) {
        ::close(folderFd);
        return;
    }
    DIR* dir = ::fdopendir(folderFd);
    if (!dir) {
        ::close(folderFd);
        return;
    }
    const std::string stem = temporaryStem(target);
    while (const dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        if (!isTemporaryName(name, stem)) {
            continue;
        }
        // Links and folders are not the engine's; a FIFO must not block.
        const int fd = ::openat(folderFd, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) {
            continue;
        }
        struct stat opened {};
        struct stat named {};
        // A write under way, here or in another program, holds its lock; the
        // name must still be the file locked.
        if (::fstat(fd, &opened) == 0 && S_ISREG(opened.st_mode) && ::flock(fd, LOCK_EX | LOCK_NB) == 0 &&
            ::fstatat(folderFd, name.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 && named.st_ino == opened.st_ino &&
            named.st_dev == opened.st_dev && ::unlinkat(folderFd, name.c_str(), 0) == 0) {
            kiln::log("FileUtils: removed %s%s, left by a write to %s that was cut short", target.prefix.c_str(),
                      name.c_str(), target.base.c_str());
        }
        ::close(fd);
    }
    ::closedir(dir);
}

void AtomicFile::setPauseForTests(std::function<void(const std::string& tempPath)> pause) {
    pauseForTests() = std::move(pause);
}

void AtomicFile::setUnnamedTemporariesForTests(bool enabled) { s_unnamedTemporariesAllowed = enabled; }

} // namespace kiln
