/*
 * Gives the writable folder in one spelling, through a heap singleton that holds no state.
 * replaceAll is the helper that turns its backslashes into slashes.
 */
#include "tarn/common/FileServer.h"

#include "platform/FileUtils.h"

namespace kiln {

namespace {

FileServer* s_fileServer = nullptr;

} // namespace

std::string& replaceAll(std::string& text, const std::string& from, const std::string& to) {
    if (from.empty()) {
        return text;
    }
    size_t position = 0;
    while ((position = text.find(from, position)) != std::string::npos) {
        text.replace(position, from.size(), to);
        // Skipping past the inserted text keeps a `to` that contains `from` from matching again:
        // "a" to "aa" in "aa" gives "aaaa" and stops.
        position += to.size();
    }
    return text;
}

FileServer* FileServer::getShareInstance() {
    if (!s_fileServer) {
        s_fileServer = new FileServer();
    }
    return s_fileServer;
}

void FileServer::destroyInstance() {
    delete s_fileServer;
    s_fileServer = nullptr;
}

std::string FileServer::getWritePath() const {
    std::string path = FileUtils::getInstance()->getWritablePath();
    replaceAll(path, "\\", "/");
    // An empty writable path becomes "/".
    if (path.empty() || path.back() != '/') {
        path += '/';
    }
    return path;
}

} // namespace kiln
