#pragma once

#include <cstddef>
#include <functional>
#include <string>

namespace kiln {

// Replaces files whole: a reader, or the next run after a crash, finds the
// old file or the whole new one, never a part.
//
// A write's data goes into an unnamed file in the target's folder (O_TMPFILE)
// and gets a name only once it is whole and on disk: the temporary name
// ".<file>.kiln-XXXXXX", which is then renamed over the file. Where unnamed
// files are not available it is created under that name from the start. The
// temporary is held locked (flock) from before it has a name until the write
// is over, so a kill leaves at most one temporary, unlocked, that the next
// cleaning removes; a write under way, here or in another program, is never
// taken.
class AtomicFile {
public:
    // Replaces `path` with `size` bytes. False, with one log line, when any
    // step fails (the file is then as it was). A write that lands also
    // removes the temporaries earlier writes to `path` left (removeCutWrites).
    static bool write(const std::string& path, const void* data, size_t size);
    static bool write(const std::string& path, const std::string& bytes);

    // Removes what writes to `path` left when they were cut short: regular
    // files named ".<file>.kiln-" and six letters or digits that no write
    // holds locked, one log line each. Nothing else is touched, whatever its
    // name. Skipped when a write is naming its temporary in the folder right
    // then (the next cleaning does it).
    static void removeCutWrites(const std::string& path);

    // For tests only; not to be changed while a write runs.
    // Called in every write once its temporary has its name, before the
    // rename (an empty function: none).
    static void setPauseForTests(std::function<void(const std::string& tempPath)> pause);
    // False: writes make a named temporary from the start, as where the
    // filesystem has no unnamed files; true (the default) uses them again.
    static void setUnnamedTemporariesForTests(bool enabled);
};

} // namespace kiln
