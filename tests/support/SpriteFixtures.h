#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "core/Types.h"
#include "support/DirectorTestEnv.h"
#include "support/GLTestContext.h"
#include "support/LogCapture.h"

namespace kiln::test {

// The colour of texel (col, row) of the patterned images below: every texel
// differs, so a pixel read back tells which texel was sampled. Row 0 is the
// first (top) row of the image.
Color4B texelColor(int col, int row);

// A fresh folder under the system temp folder, removed by ~TempFolder.
class TempFolder {
public:
    TempFolder();
    ~TempFolder();
    const std::string& path() const { return _path; }
    std::string file(const std::string& name) const { return _path + "/" + name; }

private:
    std::string _path;
};

// Writes an RGBA PNG (alpha kept) whose texel (col, row) is colour(col, row).
bool writePng(const std::string& path, int width, int height,
              const std::function<Color4B(int, int)>& colour = texelColor);
void writeText(const std::string& path, const std::string& text);

// An XML property list whose root dictionary holds `body`.
std::string plistDocument(const std::string& body);

// Pieces of property-list XML, for building fixtures inline.
namespace plist {
inline std::string key(const std::string& k) { return "<key>" + k + "</key>"; }
inline std::string str(const std::string& v) { return "<string>" + v + "</string>"; }
inline std::string real(double v) { return "<real>" + std::to_string(v) + "</real>"; }
inline std::string integer(int v) { return "<integer>" + std::to_string(v) + "</integer>"; }
inline std::string boolean(bool v) { return v ? "<true/>" : "<false/>"; }
inline std::string dict(const std::string& body) { return "<dict>" + body + "</dict>"; }
inline std::string array(const std::string& body) { return "<array>" + body + "</array>"; }
} // namespace plist

// A director drawing into the shared GL test context with a 2D projection
// (one point = one pixel, origin bottom-left); the sprite-frame and animation
// caches are destroyed when the test ends.
class SpriteSceneEnv {
public:
    SpriteSceneEnv();
    ~SpriteSceneEnv();
    DirectorTestEnv& env() { return _env; }

private:
    DirectorTestEnv _env;
};

// True when the framebuffer pixel at (x, y) is the colour (opaque).
bool pixelIs(int x, int y, const Color4B& colour, int tolerance = 2);

} // namespace kiln::test
