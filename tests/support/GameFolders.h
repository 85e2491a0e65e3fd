#pragma once

#include <string>

namespace kiln::test {

// A game's folders as tarn sets them up: a resource root that the file
// utilities search (the default search path stands for it) and a writable
// folder, beside a folder outside both and an unrelated working folder that
// the process runs in while this lives. A fresh file utilities instance
// before and after; the previous working folder comes back. Paths end with "/".
class GameFolders {
public:
    GameFolders();
    ~GameFolders();
    GameFolders(const GameFolders&) = delete;
    GameFolders& operator=(const GameFolders&) = delete;

    std::string root;       // the resource root
    std::string writable;   // the writable folder
    std::string outside;    // in neither
    std::string elsewhere;  // the working folder meanwhile

    // Writes the text, making its folders.
    static void write(const std::string& path, const std::string& text);

private:
    std::string _base;
    std::string _previousWorkingFolder;
};

} // namespace kiln::test
