#pragma once

#include <functional>
#include <string>

namespace kiln {

namespace utils {

// Called with whether the file was written and the path it was written to.
using CaptureCallback = std::function<void(bool succeeded, const std::string& outputFile)>;

// Saves the frame being drawn (PNG or JPEG by the file's extension) once the
// renderer has drawn this frame's queue. A relative name lands in the writable
// folder (names that climb out of it are refused); an absolute path is used as
// is. Several requests in one frame are all served.
void captureScreen(const CaptureCallback& afterCaptured, const std::string& filename);
// The capture itself, run by the renderer with the frame's GL state.
void onCaptureScreen(const CaptureCallback& afterCaptured, const std::string& filename);
// Where a capture named `filename` is written; empty when the name is refused.
std::string captureOutputPath(const std::string& filename);

} // namespace utils

} // namespace kiln
