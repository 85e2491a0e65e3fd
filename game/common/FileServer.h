#pragma once

#include <string>

namespace kiln {

// Replaces every occurrence of `from` in `text` by `to`, scanning from the
// start and going on after each inserted text; an empty `from` changes
// nothing. Answers `text`.
std::string& replaceAll(std::string& text, const std::string& from, const std::string& to);

// The folder that downloaded and uploaded files are written under.
class FileServer {
public:
    static FileServer* getShareInstance();
    static void destroyInstance();

    // The writable folder with forward slashes and a trailing slash, taken
    // from the file utilities at each call.
    std::string getWritePath() const;

private:
    FileServer() = default;
};

} // namespace kiln
