#pragma once

#include <functional>
#include <string>

namespace kiln::extension {

// A path that a manifest, a version file or a zip entry names must stay
// inside the folder it is joined to: not empty, not absolute, no ".."
// component, no NUL byte.
bool isConfinedRelativePath(const std::string& path);

// Compares two version texts part by part ("1.10" is above "1.9"): parts are
// split at '.', '-' and '_'; two numeric parts compare as numbers, others
// as text; missing parts count as "0". Negative, zero or positive.
int compareVersions(const std::string& a, const std::string& b);

// The MD5 digest of a file's bytes as lower-case hexadecimal; empty when the
// file cannot be read.
std::string md5OfFile(const std::string& path);

// The folder of a path (up to and including its last '/' or '\'); empty when
// there is none.
std::string folderOf(const std::string& path);

// Moves every file under `from` to the same place under `to`, making
// folders on the way; false when one could not be moved. `moved` hears the
// target of each file moved.
bool moveTreeInto(const std::string& from, const std::string& to,
                  const std::function<void(const std::string& target)>& moved = nullptr);

// Removes a folder and everything in it; true when it is gone.
bool removeTree(const std::string& path);

// Tests stop an update at a chosen step (to kill its process there): the
// hook hears each step as it is reached, with what it concerns ("unpack-entry"
// and the entry's name; "install-commit" and the storage folder;
// "install-move" and the target of a moved file). None by default; set it
// before any update starts.
using UpdateStepHook = std::function<void(const std::string& step, const std::string& detail)>;
void setUpdateStepHook(UpdateStepHook hook);
void reachUpdateStep(const std::string& step, const std::string& detail);

} // namespace kiln::extension
