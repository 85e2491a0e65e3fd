/*
 * Checks render commands against a live context. Quad and mesh material ids are XXH32 hashes of
 * fixed-layout keys, group commands take and free render queues, and the renderer must run queued
 * and grouped commands in a set order. Mesh commands are checked for the GL state they leave
 * behind and the uniforms they send. The fixtures stack: RenderCommandTest prepares GL and resets
 * the state cache after each test, MeshCommandTest adds a triangle's buffers and a 3D position
 * program state, and MeshLightTest runs a scene whose lights feed the lit uniforms. Commands are
 * queued by address, so each must outlive the render that runs it.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>
#include <xxhash.h>

#include "3d/BaseLight.h"
#include "GLCallCounter.h"
#include "RenderTestSupport.h"
#include "core/math/Mat4.h"
#include "core/math/Vec4.h"
#include "director/Director.h"
#include "renderer/CustomCommand.h"
#include "renderer/GLExtensions.h"
#include "renderer/GLProgram.h"
#include "renderer/GLProgramCache.h"
#include "renderer/GLProgramState.h"
#include "renderer/GLStateCache.h"
#include "renderer/GroupCommand.h"
#include "renderer/MeshCommand.h"
#include "renderer/QuadCommand.h"
#include "renderer/Renderer.h"
#include "scene/Scene.h"
#include "support/GLTestContext.h"

namespace kiln {
namespace {

// Same key layout QuadCommand hashes: four 32-bit words (program name, texture, blend source and
// destination), 16 bytes with seed 0. For example the alpha case hashes {spriteProgram, 5, src,
// dst}.
uint32_t expectedQuadMaterial(GLuint program, GLuint texture, const BlendFunc& blend) {
    const uint32_t key[4] = {program, texture, blend.src, blend.dst};
    return XXH32(key, sizeof(key), 0);
}

class RenderCommandTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(test::prepareRenderTest()); }
    void TearDown() override {
        GL::enableVertexAttribs(0);
        GL::invalidateStateCache();
    }

    // The director's renderer, ready to draw (group commands take their
    // queues from it).
    static Renderer* directorRenderer() {
        // initGLView is called only while isGLViewAssigned is false, so reusing the renderer
        // across tests does not set the view up twice.
        Renderer* renderer = Director::getInstance()->getRenderer();
        if (renderer && !renderer->isGLViewAssigned()) {
            renderer->initGLView();
        }
        return renderer;
    }
};

TEST_F(RenderCommandTest, QuadMaterialIdHashesProgramTextureAndBlend) {
    GLProgramState* sprite = GLProgramState::getOrCreateWithGLProgramName(
        GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR_NO_MVP);
    GLProgramState* uColor = GLProgramState::getOrCreateWithGLProgramName(
        GLProgram::SHADER_NAME_POSITION_TEXTURE_U_COLOR);
    ASSERT_NE(sprite, nullptr);
    ASSERT_NE(uColor, nullptr);
    const GLuint spriteProgram = sprite->getGLProgram()->getProgram();
    // A zeroed quad is enough: only the material id and order are checked, and nothing is drawn.
    V3F_C4B_T2F_Quad quad{};

    // The first three rows each change one input from the alpha row. The uColor row's program has
    // user uniforms, and its expected id is 0.
    struct Case {
        const char* name;
        GLProgramState* state;
        GLuint texture;
        BlendFunc blend;
        uint32_t expected;
    } cases[] = {
        {"alpha", sprite, 5, BlendFunc::ALPHA_PREMULTIPLIED,
         expectedQuadMaterial(spriteProgram, 5, BlendFunc::ALPHA_PREMULTIPLIED)},
        {"other destination", sprite, 5, BlendFunc::ADDITIVE,
         expectedQuadMaterial(spriteProgram, 5, BlendFunc::ADDITIVE)},
        {"other texture", sprite, 6, BlendFunc::ALPHA_PREMULTIPLIED,
         expectedQuadMaterial(spriteProgram, 6, BlendFunc::ALPHA_PREMULTIPLIED)},
        {"user uniform", uColor, 5, BlendFunc::ALPHA_PREMULTIPLIED, 0u},
    };
    std::vector<uint32_t> seen;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QuadCommand cmd;
        cmd.init(0, c.texture, c.state, c.blend, &quad, 1, Mat4::IDENTITY);
        EXPECT_EQ(cmd.getMaterialID(), c.expected);
        // Initialising again with the same material keeps the id.
        cmd.init(3, c.texture, c.state, c.blend, &quad, 1, Mat4::IDENTITY);
        EXPECT_EQ(cmd.getMaterialID(), c.expected);
        // The first argument of init is the global order, read back as a float.
        EXPECT_EQ(cmd.getGlobalOrder(), 3.0f);
        seen.push_back(cmd.getMaterialID());
    }
    // A different blend destination or a different texture gives a different hash.
    EXPECT_NE(seen[0], seen[1]);
    EXPECT_NE(seen[0], seen[2]);

    QuadCommand fresh;
    // A default-constructed command has material id 0, has blending disabled and is opaque.
    EXPECT_EQ(fresh.getType(), RenderCommand::Type::QUAD_COMMAND);
    EXPECT_EQ(fresh.getMaterialID(), 0u);
    EXPECT_EQ(fresh.getBlendType(), BlendFunc::DISABLE);
    EXPECT_FALSE(fresh.isTransparent());
}

TEST_F(RenderCommandTest, MeshMaterialIdHashesTwentyEightBytes) {
    MeshCommand mesh;
    int someState = 0;
    // The arguments map onto the key: texture 3, the state pointer, vbo 11, ibo 12, then the blend
    // pair.
    mesh.genMaterialID(3, &someState, 11, 12, BlendFunc::ALPHA_NON_PREMULTIPLIED);
    unsigned char key[28];
    const uint32_t texture = 3;
    // The pointer goes through uintptr_t into 8 bytes, so the key is 28 bytes whether pointers are
    // 4 or 8 bytes wide.
    const uint64_t state = reinterpret_cast<uintptr_t>(&someState);
    const uint32_t rest[4] = {11, 12, BlendFunc::ALPHA_NON_PREMULTIPLIED.src,
                              BlendFunc::ALPHA_NON_PREMULTIPLIED.dst};
    // Packed byte by byte in host order with no padding: texture at 0, the pointer at 4 and the
    // four words at 12.
    std::memcpy(key, &texture, 4);
    std::memcpy(key + 4, &state, 8);
    std::memcpy(key + 12, rest, 16);
    EXPECT_EQ(mesh.getMaterialID(), XXH32(key, sizeof(key), 0));
}

TEST_F(RenderCommandTest, GroupCommandsRecycleRenderQueues) {
    Renderer* renderer = directorRenderer();
    ASSERT_NE(renderer, nullptr);
    auto first = std::make_unique<GroupCommand>();
    auto second = std::make_unique<GroupCommand>();
    auto third = std::make_unique<GroupCommand>();
    // Each live group holds its own queue id, so the middle one differs from both neighbours.
    const int freed = second->getRenderQueueID();
    EXPECT_NE(first->getRenderQueueID(), freed);
    EXPECT_NE(third->getRenderQueueID(), freed);
    const int queues = renderer->getRenderQueueCount();
    // Destroying the group frees its queue id; the next group takes that id, and the renderer adds
    // no new queue.
    second.reset();
    GroupCommand fourth;
    EXPECT_EQ(fourth.getRenderQueueID(), freed);
    EXPECT_EQ(renderer->getRenderQueueCount(), queues);
}

TEST_F(RenderCommandTest, GroupIsDrawnAtItsPlaceAfterAFlush) {
    Renderer* renderer = directorRenderer();
    ASSERT_NE(renderer, nullptr);
    GLProgramState* sprite = GLProgramState::getOrCreateWithGLProgramName(
        GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR_NO_MVP);
    const GLuint white = test::whiteTexture();
    V3F_C4B_T2F_Quad quad = test::makeQuad(10, 10, 20, 20, Color4B(255, 255, 255, 255));

    std::vector<std::string> order;
    // record(name) makes a command callback that logs "name@draws", where draws is how many draw
    // calls GL has seen when the callback runs.
    auto record = [&order](const char* name) {
        return [&order, name] {
            order.push_back(std::string(name) + "@" + std::to_string(test::glCalls().draws.size()));
        };
    };
    QuadCommand before;
    before.init(0, white, sprite, BlendFunc::DISABLE, &quad, 1, Mat4::IDENTITY);
    CustomCommand first;
    first.init(0);
    first.func = record("first");
    GroupCommand group;
    group.init(0);
    CustomCommand inner;
    // inner has order -3 but sits in the group's queue, so it runs where the group sits in the
    // main queue, not before everything else.
    inner.init(-3);
    inner.func = record("inner");
    CustomCommand after;
    after.init(0);
    after.func = record("after");
    CustomCommand front;
    front.init(2);
    front.func = record("front");

    // front is queued first yet has order 2, so it runs last; the order-0 entries keep their
    // insertion order.
    renderer->addCommand(&front);
    renderer->addCommand(&before);
    renderer->addCommand(&group);
    renderer->pushGroup(group.getRenderQueueID());
    renderer->addCommand(&inner);
    renderer->popGroup();
    renderer->addCommand(&after);
    renderer->addCommand(&first);
    // Zeroes the draw log so the @ counts cover only this render.
    test::glCallsReset();
    // The quad is batched and the group flushes it (one draw) before inner runs. after and first
    // then run at order 0 in insertion order, and front runs at order 2. None of them draws, so
    // all read 1.
    renderer->render();
    // The quad queued before the group is drawn before the group's content.
    EXPECT_EQ(order, (std::vector<std::string>{"inner@1", "after@1", "first@1", "front@1"}));
    GL::deleteTexture(white);
}

// A right triangle of 100 pixels in the mesh's own buffers: position (3
// floats) and texture coordinates (2 floats), counter-clockwise.
class MeshCommandTest : public RenderCommandTest {
protected:
    void SetUp() override {
        RenderCommandTest::SetUp();
        // Five floats per vertex (stride 20): (0,0,0)/(0,0), (100,0,0)/(1,0) and (0,100,0)/(0,1);
        // the texture coordinates start 12 bytes in.
        const float vertices[] = {0, 0, 0, 0, 0, 100, 0, 0, 1, 0, 0, 100, 0, 0, 1};
        const unsigned short indices[] = {0, 1, 2};
        glGenBuffers(1, &vbo);
        glBindBuffer(GL_ARRAY_BUFFER, vbo);
        glBufferData(GL_ARRAY_BUFFER, sizeof(vertices), vertices, GL_STATIC_DRAW);
        glGenBuffers(1, &ibo);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ibo);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, sizeof(indices), indices, GL_STATIC_DRAW);
        // Unbinding after the upload leaves no buffer bound when the renderer starts.
        glBindBuffer(GL_ARRAY_BUFFER, 0);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);

        GLProgram* program = GLProgramCache::getInstance()->getGLProgram(GLProgram::SHADER_3D_POSITION);
        ASSERT_NE(program, nullptr);
        state = GLProgramState::create(program);
        // Retained here and released in TearDown, so the state lives through the whole test.
        state->retain();
        state->setVertexAttribPointer("a_position", 3, GL_FLOAT, GL_FALSE, 20, nullptr);
        state->setVertexAttribPointer("a_texCoord", 2, GL_FLOAT, GL_FALSE, 20,
                                      reinterpret_cast<GLvoid*>(12));
        renderer = directorRenderer();
        ASSERT_NE(renderer, nullptr);
    }

    void TearDown() override {
        KILN_SAFE_RELEASE(state);
        glDeleteBuffers(1, &vbo);
        glDeleteBuffers(1, &ibo);
        // The culling test switches the plain path on; clearing it here keeps it from reaching
        // later tests even when an assertion ends a test early.
        glext::setForcePlainPath(false);
        RenderCommandTest::TearDown();
    }

    // Places the triangle at (x, 100). Mirroring scales x by -1 before the translation (mv =
    // translation * flip), which flips the winding to clockwise, so back-face culling drops it.
    // For x = 400 the mirrored triangle spans x 300 to 400, and pixel (390, 110) maps back to (10,
    // 10) inside it; unmirrored at x = 100, pixel (110, 110) is also (10, 10).
    void setUpMesh(MeshCommand& mesh, float x, bool mirrored, bool cull, GLuint materialTexture) {
        Mat4 mv;
        Mat4::createTranslation(x, 100, 0, &mv);
        if (mirrored) {
            Mat4 flip;
            Mat4::createScale(-1, 1, 1, &flip);
            mv = mv * flip;
        }
        mesh.init(0, 0, state, BlendFunc::DISABLE, vbo, ibo, GL_TRIANGLES, GL_UNSIGNED_SHORT, 3, mv);
        mesh.setDisplayColor(Vec4(0, 1, 0, 1));
        mesh.setCullFaceEnabled(cull);
        // Meshes given the same materialTexture get the same id, which puts them in one run of a
        // material.
        mesh.genMaterialID(materialTexture, state, vbo, ibo, BlendFunc::DISABLE);
    }

    GLuint vbo = 0;
    GLuint ibo = 0;
    GLProgramState* state = nullptr;
    Renderer* renderer = nullptr;
};

TEST_F(MeshCommandTest, CullingLastsForARunOfOneMaterial) {
    // Runs every case on both the VAO path and the plain path.
    for (bool plain : {false, true}) {
        glext::setForcePlainPath(plain);
        struct Case {
            const char* name;
            GLuint secondMaterial;
            bool mirroredVisible;
        } cases[] = {
            {"same material keeps culling on", 0, false},
            {"new material switches it off", 1, true},
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (plain ? " (plain)" : " (VAO)"));
            // Prepared again for each case, as in SetUp, so each draw starts from the same GL
            // setup.
            ASSERT_TRUE(test::prepareRenderTest());
            MeshCommand first;
            MeshCommand second;
            setUpMesh(first, 100, false, true, 0);
            // The second mesh asks for no culling. With the same material it joins the first
            // mesh's run, culling stays on and the mirrored triangle leaves black. A new material
            // ends the run, culling goes off and the triangle shows green.
            setUpMesh(second, 400, true, false, c.secondMaterial);
            renderer->addCommand(&first);
            renderer->addCommand(&second);
            renderer->render();
            EXPECT_TRUE(test::pixelNear(test::readPixel(110, 110), {0, 255, 0, 255}));
            const test::Pixel expected =
                c.mirroredVisible ? test::Pixel{0, 255, 0, 255} : test::Pixel{0, 0, 0, 255};
            EXPECT_TRUE(test::pixelNear(test::readPixel(390, 110), expected));
            // Whatever the run did, culling is off once rendering ends.
            EXPECT_FALSE(glIsEnabled(GL_CULL_FACE));
        }
    }
}

TEST_F(MeshCommandTest, TransparentMeshDrawsAloneAndRestoresState) {
    MeshCommand mesh;
    setUpMesh(mesh, 600, false, true, 0);
    mesh.setDepthTestEnabled(true);
    mesh.setTransparent(true);
    renderer->addCommand(&mesh);
    test::GLCalls& calls = test::glCallsReset();
    renderer->clearDrawStats();
    renderer->render();
    // One transparent mesh makes one draw call, and the renderer's stats show one batch and three
    // vertices.
    EXPECT_EQ(calls.draws.size(), 1u);
    EXPECT_EQ(renderer->getDrawnBatches(), 1);
    EXPECT_EQ(renderer->getDrawnVertices(), 3);
    EXPECT_TRUE(test::pixelNear(test::readPixel(610, 110), {0, 255, 0, 255}));
    // Culling and depth testing, switched on by this mesh, are off again after the render.
    EXPECT_FALSE(glIsEnabled(GL_CULL_FACE));
    EXPECT_FALSE(glIsEnabled(GL_DEPTH_TEST));
}

// Light uniforms come from the running scene's lights.
class MeshLightTest : public MeshCommandTest {
protected:
    void SetUp() override {
        MeshCommandTest::SetUp();
        director = Director::getInstance();
        scene = Scene::create();
        ASSERT_NE(scene, nullptr);
        director->runWithScene(scene);
        // setNextScene makes the scene passed to runWithScene the running one at once, so execute
        // sees lights added to it without a frame.
        director->setNextScene();
        ASSERT_EQ(director->getRunningScene(), scene);
    }

    void TearDown() override {
        // Removing the children drops the lights the test added.
        scene->removeAllChildren();
        // Leave no running scene behind for the other tests.
        director->setNextScene();
        MeshCommandTest::TearDown();
    }

    // Same read-back as in the program tests, filled with -1 where GL writes nothing.
    std::vector<float> uniform(GLProgram* program, const char* name, size_t count) {
        std::vector<float> values(count, -1.0f);
        glGetUniformfv(program->getProgram(), program->getUniformLocation(name), values.data());
        return values;
    }

    Director* director = nullptr;
    Scene* scene = nullptr;
};

TEST_F(MeshLightTest, LitMeshSumsAmbientLightAndZeroFillsTheRest) {
    AmbientLight* ambient = AmbientLight::create(Color3B(255, 128, 0));
    ASSERT_NE(ambient, nullptr);
    // Intensity scales the color: (255, 128, 0) / 255 * 0.5 = (0.5, about 0.251, 0), the sum
    // checked below.
    ambient->setIntensity(0.5f);
    scene->addChild(ambient);
    ASSERT_EQ(scene->getLights().size(), 1u);

    GLProgram* program =
        GLProgramCache::getInstance()->getGLProgram(GLProgram::SHADER_3D_POSITION_NORMAL);
    ASSERT_NE(program, nullptr);
    GLProgramState* lit = GLProgramState::create(program);
    lit->setVertexAttribPointer("a_position", 3, GL_FLOAT, GL_FALSE, 20, nullptr);
    lit->setVertexAttribPointer("a_normal", 3, GL_FLOAT, GL_FALSE, 20, nullptr);
    MeshCommand mesh;
    mesh.init(0, 0, lit, BlendFunc::DISABLE, vbo, ibo, GL_TRIANGLES, GL_UNSIGNED_SHORT, 3,
              Mat4::IDENTITY);
    // Called directly, without the renderer; the uniforms it sets are read back from the program.
    mesh.execute();

    const std::vector<float> ambientSum = uniform(program, "u_AmbientLightSourceColor", 3);
    EXPECT_NEAR(ambientSum[0], 0.5f, 1e-5f);
    EXPECT_NEAR(ambientSum[1], 128.0f / 255.0f * 0.5f, 1e-5f);
    EXPECT_NEAR(ambientSum[2], 0.0f, 1e-6f);
    // Kinds with no light in the scene read a zero color, and the point range inverse reads 0.
    for (const char* name : {"u_DirLightSourceColor", "u_PointLightSourceColor",
                             "u_SpotLightSourceColor"}) {
        EXPECT_EQ(uniform(program, name, 3), (std::vector<float>{0, 0, 0})) << name;
    }
    EXPECT_EQ(uniform(program, "u_PointLightSourceRangeInverse", 1)[0], 0.0f);
}

TEST_F(MeshLightTest, LitMeshSendsEachLightToItsOwnUniforms) {
    // Direction (0, -3, 0) is sent normalised as (0, -1, 0), and colors arrive as 0..1 from the
    // 0..255 bytes.
    scene->addChild(DirectionLight::create(Vec3(0, -3, 0), Color3B(255, 0, 0)));
    scene->addChild(PointLight::create(Vec3(10, 20, 30), Color3B(0, 255, 0), 50.0f));
    // As the expected values show, the spot light's first vector is its direction and the second
    // its position. The angles 0.2 and 0.5 are sent as their cosines, and range 25 as 1/25 = 0.04.
    scene->addChild(SpotLight::create(Vec3(2, 0, 0), Vec3(-5, 0, 5), Color3B(0, 0, 255), 0.2f, 0.5f, 25.0f));

    GLProgram* program = GLProgramCache::getInstance()->getGLProgram(GLProgram::SHADER_3D_POSITION_NORMAL);
    ASSERT_NE(program, nullptr);
    GLProgramState* lit = GLProgramState::create(program);
    lit->setVertexAttribPointer("a_position", 3, GL_FLOAT, GL_FALSE, 20, nullptr);
    lit->setVertexAttribPointer("a_normal", 3, GL_FLOAT, GL_FALSE, 20, nullptr);
    MeshCommand mesh;
    mesh.init(0, 0, lit, BlendFunc::DISABLE, vbo, ibo, GL_TRIANGLES, GL_UNSIGNED_SHORT, 3, Mat4::IDENTITY);
    mesh.execute();

    struct Expected {
        const char* name;
        std::vector<float> values;
    };
    // With no ambient light in this scene, the ambient sum stays zero.
    const Expected expected[] = {
        {"u_DirLightSourceColor", {1, 0, 0}},
        {"u_DirLightSourceDirection", {0, -1, 0}},  // normalised
        {"u_PointLightSourceColor", {0, 1, 0}},
        {"u_PointLightSourcePosition", {10, 20, 30}},
        {"u_PointLightSourceRangeInverse", {1.0f / 50}},
        {"u_SpotLightSourceColor", {0, 0, 1}},
        {"u_SpotLightSourcePosition", {-5, 0, 5}},
        {"u_SpotLightSourceDirection", {1, 0, 0}},
        {"u_SpotLightSourceInnerAngleCos", {std::cos(0.2f)}},
        {"u_SpotLightSourceOuterAngleCos", {std::cos(0.5f)}},
        {"u_SpotLightSourceRangeInverse", {1.0f / 25}},
        {"u_AmbientLightSourceColor", {0, 0, 0}},
    };
    for (const Expected& e : expected) {
        SCOPED_TRACE(e.name);
        const std::vector<float> actual = uniform(program, e.name, e.values.size());
        for (size_t i = 0; i < e.values.size(); ++i) {
            EXPECT_NEAR(actual[i], e.values[i], 1e-4f) << i;
        }
    }
}

TEST_F(MeshLightTest, UnlitMeshTakesOnlyAmbientLight) {
    DirectionLight* sun = DirectionLight::create(Vec3(0, -1, 0), Color3B(255, 255, 255));
    ASSERT_NE(sun, nullptr);
    scene->addChild(sun);

    // The unlit program is the one in the fixture's 3D position state.
    GLProgram* program = state->getGLProgram();
    MeshCommand mesh;
    mesh.init(0, 0, state, BlendFunc::DISABLE, vbo, ibo, GL_TRIANGLES, GL_UNSIGNED_SHORT, 3,
              Mat4::IDENTITY);
    mesh.setDisplayColor(Vec4(1, 1, 1, 0.5f));
    mesh.execute();
    // The unlit program gets display color times the summed ambient color in u_color, with alpha
    // kept. With no ambient light, (1, 1, 1, 0.5) becomes (0, 0, 0, 0.5); the direction light does
    // not count.
    EXPECT_EQ(uniform(program, "u_color", 4), (std::vector<float>{0, 0, 0, 0.5f}));

    // An ambient light of matching flag tints it; one masked out does not.
    AmbientLight* ambient = AmbientLight::create(Color3B(255, 51, 0));
    ambient->setLightFlag(2);
    scene->addChild(ambient);
    // With mask 1 the light of flag 2 is left out, so u_color stays (0, 0, 0, 0.5).
    mesh.setLightMask(1);
    mesh.execute();
    EXPECT_EQ(uniform(program, "u_color", 4), (std::vector<float>{0, 0, 0, 0.5f}));
    // With mask 2 the light counts: 255/255 = 1 and 51/255 = 0.2, times display color 1, with
    // alpha still 0.5.
    mesh.setLightMask(2);
    mesh.execute();
    const std::vector<float> color = uniform(program, "u_color", 4);
    EXPECT_NEAR(color[0], 1.0f, 1e-6f);
    EXPECT_NEAR(color[1], 0.2f, 1e-6f);
    EXPECT_NEAR(color[3], 0.5f, 1e-6f);
}

} // namespace
} // namespace kiln
