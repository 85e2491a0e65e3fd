#pragma once

#include <functional>
#include <string>
#include <vector>

#include "core/Geometry.h"
#include "core/Director.h"

namespace kiln {

class Mat4;
class Node;

// The engine's version text, "quick-kiln 3.3".
const char* kilnVersion();

// The smallest power of two not below x, for 1 <= x <= 2^30; 0 gives 0.
int ccNextPOT(int x);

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

// Every node enumerateChildren(name) visits, in visiting order (not retained).
std::vector<Node*> findChildren(const Node& node, const std::string& name);

// atof that keeps at most 7 digits after the point; 0 for a null text.
double atof(const char* str);

// Wall-clock seconds since the epoch.
double gettime();

// The world-space union of the visible content of a subtree.
Rect getCascadeBoundingBox(Node* node);

} // namespace utils

// Matrix-stack helpers in the style of the old matrix library; they act on the
// stack selected by currentActiveStackType (always the model-view stack).
extern MATRIX_STACK_TYPE currentActiveStackType;
void kmGLPushMatrix();
void kmGLPopMatrix();
void kmGLLoadMatrix(const Mat4* matrix);
void kmGLTranslatef(float x, float y, float z);

} // namespace kiln
