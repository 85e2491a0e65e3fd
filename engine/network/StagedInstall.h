#pragma once

#include <set>
#include <string>
#include <utility>
#include <vector>

namespace kiln::extension {

// Puts a staged folder in place inside a storage folder so that a process
// killed at any point leaves either the previous version or a recorded
// switch that the next start completes. The switch is recorded in a journal
// file, written apart and renamed into place: that rename is the moment the
// new version counts as installed. Completing a switch may run any number of
// times (each step is skipped once done).
class StagedInstall {
public:
    // What a switch record says.
    struct Record {
        std::string note;
        std::set<std::string> removals;
        std::vector<std::pair<std::string, std::string>> renames;
    };

    // Both folders end with '/'; the journal is a file name in the storage folder.
    StagedInstall(std::string storagePath, std::string stagingPath, const std::string& journalName);

    // The first staged entry that could not take its place (a folder where a
    // file that stays is, a file where a folder is); empty when there is none.
    // `removals` are paths, relative to the storage folder, removed first.
    std::string findConflict(const std::set<std::string>& removals) const;

    // Records the switch: remove `removals`, move every staged file into
    // place, then rename each (from, to) pair (paths relative to the storage
    // folder). `note` is kept for the caller (a version). False when the
    // record could not be written (nothing changed then).
    bool commit(const std::set<std::string>& removals, const std::vector<std::pair<std::string, std::string>>& renames,
                const std::string& note);

    // A recorded switch exists (readable or not). A record whose writing
    // was cut short was never made: it is dropped first.
    bool pending() const;
    // Reads the recorded switch; false when there is none or it cannot be
    // read (cut short, or not written by commit).
    bool read(Record* record) const;
    // Makes the recorded switch, also one a killed process left; `note` gets
    // its note. False when a step failed: the record stays for a later try.
    // True with an empty note when there was nothing to make.
    bool complete(std::string* note);
    // The switch is made: the record and the staging folder go.
    void finish();

    // The first file in the storage folder that a switch may have moved
    // there: one with no staged file of its path (a move takes the staged
    // file away), outside the staging folder and the top-level names in
    // `own`. Empty when there is none, so that no staged file has reached the
    // storage folder yet.
    std::string findPossiblyMoved(const std::set<std::string>& own) const;
    // How emptying the storage folder went.
    enum class Emptied {
        EMPTIED,    // everything in it was removed
        SET_ASIDE,  // what could not be removed was moved aside with the folder, and an empty one made in its place
        FAILED,     // files stay in it
    };
    // Where neither version can be made whole: the switch, its staged files
    // and every file of the storage folder go, leaving it empty, so that the
    // shipped version is used. A file that cannot be removed (a read-only
    // folder) takes the whole folder aside to a sibling folder, named in
    // `left`, which a later start removes (dropSetAside); when that cannot be
    // done either, `left` names a file that stays.
    Emptied emptyStorage(std::string* left);
    // Removes the folders that emptyStorage set aside, where that can be done now.
    void dropSetAside() const;

private:
    std::string _storagePath;
    std::string _stagingPath;
    std::string _journalPath;
};

} // namespace kiln::extension
