/*
 * Loads models through Sprite3D and checks what they draw by reading pixels back. It also checks
 * which shader a mesh gets, how the sprite cache shares data, how failed loads behave, and how
 * mesh visibility, culling, blending and skinning behave. Each test builds a scene, places sprites
 * at 100 pixels per model unit through place, and draws it with env.show. After that, env.step
 * draws further frames once state has changed.
 */
#include <gtest/gtest.h>

#include <string>

#include "3d/BaseLight.h"
#include "3d/Bone3D.h"
#include "3d/Bundle3D.h"
#include "3d/Mesh.h"
#include "3d/MeshSkin.h"
#include "3d/MeshVertexData.h"
#include "3d/Sprite3D.h"
#include "3d/Sprite3DCache.h"
#include "3d/Skeleton3D.h"
#include "Scene3DFixture.h"
#include "platform/FileUtils.h"
#include "renderer/GLProgram.h"
#include "renderer/GLProgramCache.h"
#include "renderer/GLProgramState.h"
#include "renderer/Renderer.h"
#include "scene/Scene.h"

namespace kiln {
namespace {

using test3d::pixelIs;
using test3d::pixelText;

class Sprite3DTest : public ::testing::Test {
protected:
    // A sprite of the model at the centre of the view, 100 pixels per unit.
    Sprite3D* place(const std::string& model, const std::string& texture = "") {
        // An empty texture name picks the one-argument create, so the model's own material decides
        // the texture.
        Sprite3D* sprite = texture.empty() ? Sprite3D::create(model) : Sprite3D::create(model, texture);
        if (sprite) {
            sprite->setPosition3D(Vec3(480, 320, 0));
            sprite->setScale(100);
        }
        return sprite;
    }

    // Finds the shader name by comparing the mesh's program pointer with each cached program. It
    // returns "?" when none of the five names match.
    static const char* programName(Mesh* mesh) {
        GLProgram* program = mesh->getGLProgramState()->getGLProgram();
        for (const char* name :
             {GLProgram::SHADER_3D_POSITION, GLProgram::SHADER_3D_POSITION_TEXTURE, GLProgram::SHADER_3D_SKINPOSITION_TEXTURE,
              GLProgram::SHADER_3D_POSITION_NORMAL_TEXTURE,
              GLProgram::SHADER_3D_SKINPOSITION_NORMAL_TEXTURE}) {
            if (GLProgramCache::getInstance()->getGLProgram(name) == program) {
                return name;
            }
        }
        return "?";
    }

    // Members are built in declaration order, so folder exists before files writes into it. They
    // are destroyed in reverse, so env empties the caches before folder goes.
    test3d::TempFolder folder;
    test3d::Scene3DEnv env;
    test3d::ModelFiles files{folder};
};

TEST_F(Sprite3DTest, DrawsUntexturedAndTexturedModels) {
    Scene* scene = Scene::create();
    Sprite3D* triangle = place(files.triangle);
    ASSERT_NE(triangle, nullptr);
    triangle->setColor(Color3B(0, 255, 0));
    triangle->setPositionX(240);
    scene->addChild(triangle);
    Sprite3D* quad = place(files.quad, files.quadPattern);
    ASSERT_NE(quad, nullptr);
    quad->setPositionX(720);
    scene->addChild(quad);
    env.show(scene);

    // The triangle spans x 140..340 and y 220..420, with its tip at (240, 420). (240, 430) is
    // therefore just above it.
    EXPECT_TRUE(pixelIs(240, 300, 0, 255, 0)) << pixelText(240, 300);
    EXPECT_TRUE(pixelIs(240, 430, 0, 0, 0)) << pixelText(240, 430);  // outside, above the tip
    // The quad spans x 620..820 and y 220..420. Each probe is a quadrant centre, 50 pixels in from
    // a corner.
    EXPECT_TRUE(pixelIs(670, 370, 255, 0, 0)) << pixelText(670, 370);    // top left
    EXPECT_TRUE(pixelIs(770, 370, 0, 255, 0)) << pixelText(770, 370);    // top right
    EXPECT_TRUE(pixelIs(670, 270, 0, 0, 255)) << pixelText(670, 270);    // bottom left
    EXPECT_TRUE(pixelIs(770, 270, 255, 255, 255)) << pixelText(770, 270);
    EXPECT_TRUE(pixelIs(720, 430, 0, 0, 0)) << pixelText(720, 430);

    // The content size is the box in the parent's plane.
    EXPECT_NEAR(quad->getContentSize().width, 2, 1e-4);
    // The box is in parent space with scale 100 applied: 720 - 100 = 620 and 320 + 100 = 420. The
    // content size above stays in model units.
    const AABB& box = quad->getAABB();
    EXPECT_NEAR(box._min.x, 620, 1e-3);
    EXPECT_NEAR(box._max.y, 420, 1e-3);
}

// An exporter's file: aligned columns, a material library, two untextured
// groups. Each group draws its own triangle in its own colour.
TEST_F(Sprite3DTest, UntexturedGroupsDrawTheirOwnBuffers) {
    test3d::writeText(folder.file("pair.mtl"),
                      "# Blender MTL File: 'pair.blend'\n# Material Count: 2\n\n"
                      "newmtl red\nNs  96.078431\nKa  1.000000  1.000000  1.000000\n"
                      "Kd  0.800000  0.000000  0.000000\nillum  2\n\n"
                      "newmtl blue\nNs  96.078431\nKd  0.000000  0.000000  0.800000\nillum  2\n");
    // Mixed spacing, comments and "s off" lines must all parse. Each "g" line with its own
    // "usemtl" yields a separate child node.
    test3d::writeText(folder.file("pair.obj"),
                      "# Blender v2.79 (sub 0) OBJ File: 'pair.blend'\n# www.blender.org\n"
                      "mtllib pair.mtl\n"
                      "v  -2.000000  -1.000000  0.000000\nv  -0.200000  -1.000000  0.000000\n"
                      "v  -1.100000   1.000000  0.000000\n"
                      "v   0.200000  -1.000000  0.000000\nv   2.000000  -1.000000  0.000000\n"
                      "v   1.100000   1.000000  0.000000\n"
                      "g left\nusemtl red\ns off\nf  1  2  3\n"
                      "g right\nusemtl blue\ns off\nf  4  5  6\n");
    Scene* scene = Scene::create();
    Sprite3D* pair = place(folder.file("pair.obj"));
    ASSERT_NE(pair, nullptr);
    ASSERT_EQ(pair->getChildrenCount(), 2);
    pair->getChildByName("left")->setColor(Color3B(255, 0, 0));
    pair->getChildByName("right")->setColor(Color3B(0, 0, 255));
    scene->addChild(pair);
    env.show(scene);
    // At y 300 (0.2 units below centre) the left triangle is centred near x -1.1 units, that is
    // 370 pixels, and the right near 1.1, that is 590. The gap from -0.2 to 0.2 covers pixels
    // 460..500.
    EXPECT_TRUE(pixelIs(370, 300, 255, 0, 0)) << pixelText(370, 300);
    EXPECT_TRUE(pixelIs(590, 300, 0, 0, 255)) << pixelText(590, 300);
    EXPECT_TRUE(pixelIs(480, 300, 0, 0, 0)) << pixelText(480, 300);  // the gap between them
}

TEST_F(Sprite3DTest, DepthHidesFartherModelsWhateverTheOrder) {
    Scene* scene = Scene::create();
    Sprite3D* nearQuad = place(files.quad, files.quadPattern);
    nearQuad->setPosition3D(Vec3(480, 320, 50));
    Sprite3D* farQuad = place(files.quad, files.white);
    farQuad->setPosition3D(Vec3(530, 320, -50));
    scene->addChild(nearQuad);
    // The farther quad is drawn second, so only the depth test keeps it behind the nearer quad.
    scene->addChild(farQuad);  // drawn after the nearer one
    env.show(scene);
    // Where both cover the view, the nearer pattern shows (the nearer quad
    // looks larger: its red quadrant is centred 55 pixels off the middle).
    EXPECT_TRUE(pixelIs(425, 375, 255, 0, 0)) << pixelText(425, 375);
    EXPECT_TRUE(pixelIs(535, 265, 255, 255, 255)) << pixelText(535, 265);
    EXPECT_TRUE(pixelIs(535, 375, 0, 255, 0)) << pixelText(535, 375);
    // The far quad shows beyond the near one's right edge.
    const int x = 480 + 125;
    EXPECT_TRUE(pixelIs(x, 320, 255, 255, 255)) << pixelText(x, 320);
}

TEST_F(Sprite3DTest, BackFacesAreCulledUntilCullingIsTurnedOff) {
    Scene* scene = Scene::create();
    Sprite3D* back = place(files.backQuad, files.white);
    scene->addChild(back);
    env.show(scene);
    // The clockwise quad shows its back to the camera and is culled, leaving the clear colour.
    EXPECT_TRUE(pixelIs(480, 320, 0, 0, 0)) << pixelText(480, 320);

    back->setCullFaceEnabled(false);
    env.step();
    // One more frame picks up the change, and the white back face now shows.
    EXPECT_TRUE(pixelIs(480, 320, 255, 255, 255)) << pixelText(480, 320);

    // Rebinding the material (a new texture, a light switching programs)
    // keeps the sprite's choice.
    back->setTexture(files.quadPattern);
    scene->addChild(AmbientLight::create(Color3B(255, 255, 255)));
    env.step();
    ASSERT_TRUE(back->isUsingLightPrograms());
    EXPECT_FALSE(pixelIs(480, 320, 0, 0, 0)) << pixelText(480, 320);
    // (430, 370) is the top-left quadrant centre, so the new pattern's red shows under the white
    // ambient light.
    EXPECT_TRUE(pixelIs(430, 370, 255, 0, 0)) << pixelText(430, 370);
}

TEST_F(Sprite3DTest, TranslucentSpritesBlendAndSortAsTransparent) {
    Scene* scene = Scene::create();
    Sprite3D* quad = place(files.quad, files.white);
    quad->setOpacity(128);
    scene->addChild(quad);
    env.show(scene);
    // White at opacity 128 over a black background reads about 128 grey, hence the tolerance of 4.
    EXPECT_TRUE(pixelIs(480, 320, 128, 128, 128, 4)) << pixelText(480, 320);
    MeshCommand& command = quad->getMesh()->getMeshCommand();
    EXPECT_TRUE(command.isTransparent());
    // Its order is its distance in front of the camera.
    EXPECT_NEAR(command.getGlobalOrder(), env.director()->getZEye(), 0.5f);

    quad->setOpacity(255);
    // With full opacity, even an additive blend is no longer sorted as transparent. White added to
    // black stays white.
    quad->setBlendFunc(BlendFunc::ADDITIVE);
    EXPECT_EQ(quad->getMesh()->getBlendFunc(), BlendFunc::ADDITIVE);
    env.step();
    EXPECT_FALSE(command.isTransparent());
    EXPECT_TRUE(pixelIs(480, 320, 255, 255, 255)) << pixelText(480, 320);
}

TEST_F(Sprite3DTest, ProgramFollowsAttributesTextureSkinAndLights) {
    struct Case {
        const char* label;
        std::string model;
        std::string texture;
        const char* unlit;
        const char* lit;
    };
    // Untextured models keep the plain position shader even when lit. Skinned models use the
    // skinned texture shader even without a texture, and switch to the normal variant only when
    // they have normals.
    const Case cases[] = {
        {"untextured", files.triangle, "", GLProgram::SHADER_3D_POSITION, GLProgram::SHADER_3D_POSITION},
        {"textured with normals", files.quad, files.white, GLProgram::SHADER_3D_POSITION_TEXTURE,
         GLProgram::SHADER_3D_POSITION_NORMAL_TEXTURE},
        {"skinned untextured", files.skinned, "", GLProgram::SHADER_3D_SKINPOSITION_TEXTURE,
         GLProgram::SHADER_3D_SKINPOSITION_TEXTURE},
        {"skinned textured with normals", files.skinnedTextured, "",
         GLProgram::SHADER_3D_SKINPOSITION_TEXTURE, GLProgram::SHADER_3D_SKINPOSITION_NORMAL_TEXTURE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        Scene* scene = Scene::create();
        Sprite3D* sprite = place(c.model, c.texture);
        ASSERT_NE(sprite, nullptr);
        scene->addChild(sprite);
        env.show(scene);
        EXPECT_STREQ(programName(sprite->getMesh()), c.unlit);

        DirectionLight* light = DirectionLight::create(Vec3(0, 0, -1), Color3B(255, 255, 255));
        light->setLightFlag(LightFlag::LIGHT1);
        scene->addChild(light);
        sprite->setLightMask(1);  // the light's flag is not in the mask
        env.step();
        EXPECT_STREQ(programName(sprite->getMesh()), c.unlit);
        // Flag 3 shares bit 1 with the sprite's mask, so this light now applies and the lit
        // program is chosen.
        light->setLightFlag(3u);
        env.step();
        EXPECT_STREQ(programName(sprite->getMesh()), c.lit);
        // Once the light is removed, the next frame returns to the unlit program.
        light->removeFromParent();
        env.step();
        EXPECT_STREQ(programName(sprite->getMesh()), c.unlit);
    }
}

TEST_F(Sprite3DTest, CacheSharesBuffersNotProgramStates) {
    const std::string path = files.quad;
    Sprite3D* first = Sprite3D::create(path);
    ASSERT_NE(first, nullptr);
    // The second sprite reads no file: the model may even be gone.
    test3d::writeText(path, "");
    Sprite3D* second = Sprite3D::create(path);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(first->getMesh()->getVertexBuffer(), second->getMesh()->getVertexBuffer());
    EXPECT_EQ(first->getMesh()->getMeshIndexData(), second->getMesh()->getMeshIndexData());
    // The vertex and index data are shared, but each sprite gets its own program state, so
    // per-sprite settings do not leak.
    EXPECT_NE(first->getMesh()->getGLProgramState(), second->getMesh()->getGLProgramState());
    EXPECT_EQ(Sprite3DCache::getInstance()->size(), 1u);

    // A name that resolves to another file after the search paths change is
    // that other file.
    test3d::TempFolder a;
    test3d::TempFolder b;
    test3d::writeText(a.file("m.obj"), "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n");
    test3d::writeText(b.file("m.obj"), "v 0 0 0\nv 1 0 0\nv 0 1 0\nv 1 1 0\nf 1 2 3\nf 2 4 3\n");
    FileUtils* fileUtils = FileUtils::getInstance();
    const std::vector<std::string> saved = fileUtils->getSearchPaths();
    fileUtils->setSearchPaths({a.path()});
    Sprite3D* fromA = Sprite3D::create("m.obj");
    fileUtils->setSearchPaths({b.path()});
    Sprite3D* fromB = Sprite3D::create("m.obj");
    // The saved paths are restored before the ASSERTs, which return early on failure and would
    // otherwise leave them changed. Index counts 3 and 6 show each name was loaded from the folder
    // it resolved to.
    fileUtils->setSearchPaths(saved);
    ASSERT_NE(fromA, nullptr);
    ASSERT_NE(fromB, nullptr);
    EXPECT_EQ(fromA->getMesh()->getIndexCount(), 3);
    EXPECT_EQ(fromB->getMesh()->getIndexCount(), 6);
}

TEST_F(Sprite3DTest, FailedLoadsGiveNullAndNoCacheEntry) {
    test3d::writeText(folder.file("broken.c3t"), R"({"version":"0.3","materials":[]})");
    test3d::writeBytes(folder.file("broken.c3b"), {'C', '3', 'B', 0, 0, 3, 0, 0, 0, 0});
    // An unknown ending, no ending, an unsupported format, a missing file and two malformed files.
    // Each must give null and log at least one line.
    const std::string cases[] = {"m.x", "abc", folder.file("model.fbx"), folder.file("missing.obj"),
                                 folder.file("broken.c3t"), folder.file("broken.c3b")};
    for (const std::string& path : cases) {
        SCOPED_TRACE(path);
        test3d::LogCapture log;
        EXPECT_EQ(Sprite3D::create(path), nullptr);
        EXPECT_GT(log.lines().size(), 0u);
    }
    // No failed load may leave an entry behind.
    EXPECT_EQ(Sprite3DCache::getInstance()->size(), 0u);
    // An upper-case ending loads like a lower-case one.
    test3d::writeText(folder.file("UP.OBJ"), "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n");
    EXPECT_NE(Sprite3D::create(folder.file("UP.OBJ")), nullptr);
}

TEST_F(Sprite3DTest, MeshesVisibilityAndTheBox) {
    // Two groups give two bone-less nodes: one child sprite per part.
    const std::string two = folder.file("two.obj");
    // Vertex 4 is used only by group b. Each group becomes its own child sprite, and the parent
    // holds no mesh.
    test3d::writeText(two, "v 0 0 0\nv 1 0 0\nv 0 1 0\nv 5 5 5\ng a\nf 1 2 3\ng b\nf 1 2 4\n");
    Sprite3D* parent = Sprite3D::create(two);
    ASSERT_NE(parent, nullptr);
    EXPECT_EQ(parent->getMeshCount(), 0);
    ASSERT_EQ(parent->getChildrenCount(), 2);
    EXPECT_EQ(parent->getChildByName("b")->getName(), "b");

    Sprite3D* sprite = Sprite3D::create(files.skinned);
    ASSERT_NE(sprite, nullptr);
    // With one mesh, both -1 and 1 are out of range.
    EXPECT_EQ(sprite->getMeshByIndex(-1), nullptr);
    EXPECT_EQ(sprite->getMeshByIndex(1), nullptr);
    EXPECT_EQ(sprite->getMeshByName("model"), sprite->getMesh());
    const AABB before = sprite->getAABB();
    EXPECT_FALSE(before.isEmpty());
    sprite->getMesh()->setVisible(false);
    // Hiding the only mesh empties the box (no sentinel-sized box).
    EXPECT_TRUE(sprite->getAABB().isEmpty());
    EXPECT_EQ(sprite->getBoundingBox().size.width, 0);
    sprite->getMesh()->setVisible(true);
    // Showing the mesh again restores the same box.
    EXPECT_EQ(sprite->getAABB()._max, before._max);
}

TEST_F(Sprite3DTest, SkinnedMeshesDeformAsTheirBonesMove) {
    for (const std::string* model : {&files.skinned, &files.skinnedTextured}) {
        SCOPED_TRACE(*model);
        Scene* scene = Scene::create();
        Sprite3D* sprite = place(*model);
        ASSERT_NE(sprite, nullptr);
        sprite->setColor(Color3B(0, 255, 0));
        scene->addChild(sprite);
        env.show(scene);
        ASSERT_NE(sprite->getMesh()->getSkin(), nullptr);
        // At scale 100 the triangle covers the centre. x = 680 lies 2 units to the right and is
        // outside it.
        EXPECT_TRUE(pixelIs(480, 300, 0, 255, 0)) << pixelText(480, 300);
        EXPECT_TRUE(pixelIs(680, 300, 0, 0, 0)) << pixelText(680, 300);

        Bone3D* bone = sprite->getSkeleton()->getBoneByName("b0");
        float shift[3] = {2, 0, 0};
        // Moving b0 by 2 units moves the whole triangle 200 pixels right, since every vertex has
        // full weight on b0.
        bone->setAnimationValue(shift, nullptr, nullptr, this);
        env.step();
        EXPECT_TRUE(pixelIs(480, 300, 0, 0, 0)) << pixelText(480, 300);
        EXPECT_TRUE(pixelIs(680, 300, 0, 255, 0)) << pixelText(680, 300);
        // Without new values the bone keeps its last pose.
        env.step();
        EXPECT_TRUE(pixelIs(680, 300, 0, 255, 0)) << pixelText(680, 300);
    }
}

} // namespace
} // namespace kiln
