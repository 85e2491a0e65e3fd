/*
 * Scene3DEnv wraps a test director with the 3D projection. Its show method starts the first scene
 * or swaps in later ones, then draws a single frame. pixelIs and pixelText read the frame back for
 * assertions. ModelFiles writes OBJ, PNG and .c3t files into a temporary folder. The two .c3t
 * documents come from one builder, so the textured variant differs only in its extra vertex
 * columns and material.
 */
#include "Scene3DFixture.h"

#include <cstdio>

#include "3d/Animation3D.h"
#include "3d/Bundle3D.h"
#include "3d/Sprite3DCache.h"
#include "renderer/TextureCache.h"
#include "scene/Scene.h"

namespace kiln::test3d {

// The projection is set once at construction, so every scene this environment shows is drawn in
// 3D.
Scene3DEnv::Scene3DEnv() : _env(true) { _env.director()->setProjection(Director::Projection::_3D); }

// Empties the 3D caches and all textures when the environment goes away. Models and textures
// loaded by one test are therefore not found in a cache by the next.
Scene3DEnv::~Scene3DEnv() {
    Sprite3DCache::destroyInstance();
    Animation3DCache::destroyInstance();
    Bundle3D::destroyInstance();
    if (TextureCache* cache = _env.director()->getTextureCache()) {
        cache->removeAllTextures();
    }
}

void Scene3DEnv::show(Scene* scene) {
    // runWithScene is used only when nothing runs yet; later calls replace the running scene.
    // Either way, step then draws the frame.
    if (director()->getRunningScene()) {
        director()->replaceScene(scene);
    } else {
        director()->runWithScene(scene);
    }
    _env.step();
}

bool pixelIs(int x, int y, uint8_t r, uint8_t g, uint8_t b, int tolerance) {
    const test::Pixel p = test::readPixel(x, y);
    // The expected pixel borrows the alpha that was read, so only red, green and blue are
    // compared.
    return test::pixelNear(p, test::Pixel{r, g, b, p.a}, tolerance);
}

std::string pixelText(int x, int y) {
    const test::Pixel p = test::readPixel(x, y);
    char text[64];
    std::snprintf(text, sizeof(text), "(%d,%d) = %d %d %d %d", x, y, p.r, p.g, p.b, p.a);
    return text;
}

namespace {

// Builds a .c3t JSON text for one triangle bound to bone "b0". Each vertex row is its position,
// then the optional texture coordinate and normal, then four blend weights and four blend indices.
// The attribute list must name columns in the same order as the numbers in v0, v1 and v2.
std::string skinnedDocument(bool textured) {
    // Position, [tex coord, normal,] blend weight, blend index.
    std::string attributes =
        R"({"size":3,"type":"GL_FLOAT","attribute":"VERTEX_ATTRIB_POSITION"},)";
    std::string v0 = "-1,-1,0,";
    std::string v1 = "1,-1,0,";
    std::string v2 = "0,1,0,";
    if (textured) {
        attributes += R"({"size":2,"type":"GL_FLOAT","attribute":"VERTEX_ATTRIB_TEX_COORD"},)"
                      R"({"size":3,"type":"GL_FLOAT","attribute":"VERTEX_ATTRIB_NORMAL"},)";
        // Five extra floats per vertex: two for the texture coordinate and three for the normal
        // (0,0,1).
        v0 += "0,0,0,0,1,";
        v1 += "1,0,0,0,1,";
        v2 += "0.5,1,0,0,1,";
    }
    attributes += R"({"size":4,"type":"GL_FLOAT","attribute":"VERTEX_ATTRIB_BLEND_WEIGHT"},)"
                  R"({"size":4,"type":"GL_FLOAT","attribute":"VERTEX_ATTRIB_BLEND_INDEX"})";
    // Weight 1 on blend index 0 and none elsewhere, so every vertex follows bone b0 alone.
    const std::string skin = "1,0,0,0,0,0,0,0";
    const std::string materials =
        textured ? R"([{"id":"m","textures":[{"filename":"white.png","type":"DIFFUSE","wrapModeU":"CLAMP","wrapModeV":"CLAMP"}]}])"
                 : R"([{"id":"m"}])";
    return R"({"version":"0.3","meshes":[{"attributes":[)" + attributes + R"(],"vertices":[)" + v0 +
           skin + "," + v1 + skin + "," + v2 + skin +
           R"(],"parts":[{"id":"tri","indices":[0,1,2]}]}],"materials":)" + materials +
           R"(,"nodes":[{"id":"b0","skeleton":true},{"id":"model","parts":[
             {"meshpartid":"tri","materialid":"m","bones":[{"node":"b0"}]}]}],
           "animations":[
             {"id":"slide","length":1,"bones":[{"boneId":"b0","keyframes":[
               {"keytime":0,"translation":[0,0,0]},{"keytime":1,"translation":[2,0,0]}]}]},
             {"id":"lift","length":1,"bones":[{"boneId":"b0","keyframes":[
               {"keytime":0,"translation":[0,0,0]},{"keytime":1,"translation":[0,2,0]}]}]}]})";
}

} // namespace

ModelFiles::ModelFiles(const TempFolder& folder) {
    triangle = folder.file("triangle.obj");
    // OBJ face indices count from 1, so "f 1 2 3" uses the three vertices above.
    writeText(triangle, "v -1 -1 0\nv 1 -1 0\nv 0 1 0\nf 1 2 3\n");
    const std::string corners =
        "v -1 -1 0\nv 1 -1 0\nv 1 1 0\nv -1 1 0\nvt 0 0\nvt 1 0\nvt 1 1\nvt 0 1\nvn 0 0 1\n";
    quad = folder.file("quad.obj");
    writeText(quad, corners + "f 1/1/1 2/2/1 3/3/1 4/4/1\n");
    backQuad = folder.file("back.obj");
    // Lists the corners as 1,4,3,2 instead of 1,2,3,4, which reverses the winding.
    writeText(backQuad, corners + "f 1/1/1 4/4/1 3/3/1 2/2/1\n");
    quadPattern = folder.file("pattern.png");
    // writePng passes (col, row), so the table is indexed [row][col]: row 0 holds red and green.
    writePng(quadPattern, 2, 2, [](int col, int row) {
        static const Color4B colours[2][2] = {{Color4B(255, 0, 0, 255), Color4B(0, 255, 0, 255)},
                                              {Color4B(0, 0, 255, 255), Color4B(255, 255, 255, 255)}};
        return colours[row][col];
    });
    white = folder.file("white.png");
    writePng(white, 2, 2, [](int, int) { return Color4B(255, 255, 255, 255); });
    skinned = folder.file("skinned.c3t");
    writeText(skinned, skinnedDocument(false));
    skinnedTextured = folder.file("skinned_textured.c3t");
    writeText(skinnedTextured, skinnedDocument(true));
}

} // namespace kiln::test3d
