#pragma once

#include <string>

#include "ModelFixtures.h"
#include "director/Director.h"
#include "support/DirectorTestEnv.h"
#include "support/GLTestContext.h"

namespace kiln {
class Scene;
}

namespace kiln::test3d {

// A director with the 3D projection drawing into the shared GL test
// context: at z = 0 one point is one pixel, origin bottom-left, and the
// camera looks down -z. The 3D caches are emptied when it goes.
class Scene3DEnv {
public:
    Scene3DEnv();
    ~Scene3DEnv();

    Director* director() const { return _env.director(); }
    // Runs (or replaces) the scene and draws one frame.
    void show(Scene* scene);
    void step(float dt = 1.0f / 60) { _env.step(dt); }

private:
    test::DirectorTestEnv _env;
};

// The pixel at (x, y) (origin bottom-left) has the colour within tolerance
// (alpha not compared).
bool pixelIs(int x, int y, uint8_t r, uint8_t g, uint8_t b, int tolerance = 3);
std::string pixelText(int x, int y);

// Models written into a folder for drawing tests. Each is made of unit
// shapes (a model unit at scale 100 is 100 pixels).
struct ModelFiles {
    explicit ModelFiles(const TempFolder& folder);
    std::string triangle;      // untextured OBJ triangle, corners (-1,-1) (1,-1) (0,1)
    std::string quad;          // textured OBJ quad (-1,-1)..(1,1) with normals (0,0,1)
    std::string backQuad;      // the same quad wound clockwise (its back faces the camera)
    std::string quadPattern;   // 2x2 PNG: red, green / blue, white
    std::string white;         // 2x2 white PNG
    std::string skinned;       // .c3t: skinned triangle on bone "b0" with animations
                               // "slide" (to x = 2) and "lift" (to y = 2), 1 second each
    std::string skinnedTextured;  // the same with texture coordinates and normals
};

} // namespace kiln::test3d
