#pragma once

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
// folders on the way; false when one could not be moved.
bool moveTreeInto(const std::string& from, const std::string& to);

// Removes a folder and everything in it; true when it is gone.
bool removeTree(const std::string& path);

} // namespace kiln::extension
