/*
 * Saves the current GL frame to an image file. captureScreen only records the request and queues a
 * single shared command on the renderer. When that command runs during drawing, it hands every
 * pending request to onCaptureScreen, which reads the pixels, flips the rows, saves the image and
 * reports the result to the callback. Relative file names are resolved inside the writable folder,
 * and names that could leave it are refused.
 */
#include "director/ScreenCapture.h"

#include <sys/stat.h>

#include <cfloat>
#include <cstring>
#include <memory>
#include <vector>

#include "core/Log.h"
#include "director/Director.h"
#include "director/GLView.h"
#include "platform/FileUtils.h"
#include "platform/Image.h"
#include "renderer/CustomCommand.h"
#include "renderer/GLFrame.h"
#include "renderer/Renderer.h"

namespace kiln {

namespace utils {

namespace {

struct CaptureRequest {
    CaptureCallback callback;
    std::string filename;
};

// One shared command, queued once per frame however many captures are asked
// for; it serves every request pending when it runs.
struct CaptureQueue {
    std::unique_ptr<CustomCommand> command;
    std::vector<CaptureRequest> pending;
    // The renderer and frame at which the command was queued. A null queuedOn means no command is
    // waiting, so the next request has to queue one.
    Renderer* queuedOn = nullptr;
    unsigned int queuedFrame = 0;
};

CaptureQueue& captureQueue() {
    static CaptureQueue s_queue;
    return s_queue;
}

void runPendingCaptures() {
    CaptureQueue& queue = captureQueue();
    std::vector<CaptureRequest> requests;
    // Pending requests are swapped out and queuedOn is cleared before any callback runs. A
    // callback that asks for another capture then queues a fresh command instead of growing the
    // list being iterated.
    requests.swap(queue.pending);
    queue.queuedOn = nullptr;
    for (const CaptureRequest& request : requests) {
        onCaptureScreen(request.callback, request.filename);
    }
}

bool fileHasContent(const std::string& path) {
    struct stat info;
    // Only a regular file with at least one byte counts. An empty or missing file counts as
    // failure.
    return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && info.st_size > 0;
}

// A relative name must stay inside the writable folder: no empty, "." or ".."
// components.
bool isConfinedRelativeName(const std::string& name) {
    if (name.empty()) {
        return false;
    }
    size_t start = 0;
    // Uses <= so a trailing slash yields a final empty part: "shots/" is refused, while
    // "shots/a.png" is accepted.
    while (start <= name.size()) {
        size_t slash = name.find('/', start);
        std::string part = name.substr(start, slash == std::string::npos ? std::string::npos
                                                                         : slash - start);
        if (part.empty() || part == "." || part == "..") {
            return false;
        }
        if (slash == std::string::npos) {
            break;
        }
        start = slash + 1;
    }
    return true;
}

} // namespace

std::string captureOutputPath(const std::string& filename) {
    FileUtils* fileUtils = FileUtils::getInstance();
    if (fileUtils->isAbsolutePath(filename)) {
        return filename;
    }
    if (!isConfinedRelativeName(filename)) {
        // An empty result means refusal; onCaptureScreen checks for it.
        return std::string();
    }
    return fileUtils->getWritablePath() + filename;
}

void captureScreen(const CaptureCallback& afterCaptured, const std::string& filename) {
    Director* director = Director::getInstance();
    Renderer* renderer = director->getRenderer();
    CaptureQueue& queue = captureQueue();
    if (!queue.command) {
        queue.command.reset(new CustomCommand());
    }
    // A command queued on a renderer that never drew it (a purged director, a
    // skipped frame's queue that was dropped) must not block later requests.
    bool stale = !queue.pending.empty() &&
                 (queue.queuedOn != renderer || queue.queuedFrame + 1 < director->getTotalFrames());
    if (stale) {
        queue.queuedOn = nullptr;
    }
    queue.pending.push_back(CaptureRequest{afterCaptured, filename});
    if (queue.queuedOn) {
        return;
    }
    queue.command->init(FLT_MAX);
    queue.command->func = runPendingCaptures;
    renderer->addCommand(queue.command.get());
    queue.queuedOn = renderer;
    queue.queuedFrame = director->getTotalFrames();
}

void onCaptureScreen(const CaptureCallback& afterCaptured, const std::string& filename) {
    bool succeeded = false;
    std::string outputFile = captureOutputPath(filename);

    GLView* view = Director::getInstance()->getOpenGLView();
    Size frameSize = view ? view->getFrameSize() : Size::ZERO;
    int width = static_cast<int>(frameSize.width);
    int height = static_cast<int>(frameSize.height);

    if (outputFile.empty()) {
        log("captureScreen: refused file name \"%s\" (outside the writable folder)",
            filename.c_str());
    } else if (width <= 0 || height <= 0) {
        log("captureScreen: no frame to capture");
    } else {
        // Four bytes per pixel, RGBA: a 960x640 frame needs 2,457,600 bytes in each buffer.
        size_t rowBytes = static_cast<size_t>(width) * 4;
        size_t size = rowBytes * static_cast<size_t>(height);
        // A failed nothrow allocation leaves succeeded false, and the callback is still called.
        std::unique_ptr<unsigned char[]> buffer(new (std::nothrow) unsigned char[size]);
        std::unique_ptr<unsigned char[]> flipped(new (std::nothrow) unsigned char[size]);
        if (buffer && flipped) {
            bool readOk = GL::readPixels(0, 0, width, height, buffer.get());
            for (int row = 0; row < height; ++row) {
                // glReadPixels returns the bottom row first, so row 0 is written to row height - 1
                // to give a top-down image.
                std::memcpy(flipped.get() + static_cast<size_t>(height - 1 - row) * rowBytes,
                            buffer.get() + static_cast<size_t>(row) * rowBytes, rowBytes);
            }
            Image* image = new (std::nothrow) Image();
            if (readOk && image &&
                image->initWithRawData(flipped.get(), static_cast<ssize_t>(size), width, height, 8,
                                       false)) {
                // The saver's answer alone is not trusted: the file must be there.
                succeeded = image->saveToFile(outputFile, true) && fileHasContent(outputFile);
            }
            if (!readOk) {
                log("captureScreen: reading the frame failed");
            }
            if (image) {
                image->release();
            }
        }
        if (!succeeded) {
            log("captureScreen: could not write \"%s\"", outputFile.c_str());
        }
    }

    // The callback runs on every path, success or not, with the resolved path; that path is empty
    // when the name was refused.
    if (afterCaptured) {
        afterCaptured(succeeded, outputFile);
    }
}

} // namespace utils

} // namespace kiln
