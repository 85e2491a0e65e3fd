/*
 * Checks how a Scene sets itself up and how its cameras choose which nodes are drawn in which
 * pass, using a DirectorTestEnv that owns a director and steps frames. ProbeNode records
 * name@cameraFlag each time it is drawn; once given a colour, it also queues a CustomCommand
 * filling its content rectangle, so pixel readbacks reveal which pass landed last. Each test
 * builds a scene, hands it to the director, steps one or two frames and compares the log or
 * pixels.
 */
#include <gtest/gtest.h>

#include <GLES2/gl2.h>

#include <string>
#include <vector>

#include "core/math/Vec3.h"
#include "director/Director.h"
#include "renderer/CustomCommand.h"
#include "renderer/GLProgram.h"
#include "renderer/GLProgramCache.h"
#include "renderer/GLStateCache.h"
#include "renderer/Renderer.h"
#include "scene/Camera.h"
#include "scene/Scene.h"
#include "support/DirectorTestEnv.h"
#include "support/GLTestContext.h"

namespace kiln {
namespace {

// Records which camera's pass drew it, and optionally fills a rectangle of its
// content size with one colour.
class ProbeNode : public Node {
public:
    // The log vector must outlive the node; the tests pass the fixture's member vector.
    static ProbeNode* create(std::vector<std::string>* log, const std::string& name) {
        auto* node = new ProbeNode();
        node->init();
        node->_log = log;
        node->_name = name;
        node->autorelease();
        return node;
    }

    void draw(Renderer* renderer, const Mat4& transform, uint32_t) override {
        const Camera* camera = Camera::getVisitingCamera();
        // A draw with no visiting camera is recorded with flag 0.
        _log->push_back(_name + "@" + std::to_string(camera ? camera->getCameraFlag() : 0));
        // Alpha stays 0 until setFill, so unfilled probes only log.
        if (_color[3] > 0) {
            _command.init(_globalZOrder);
            // The lambda copies the transform because the command runs later, when the renderer
            // flushes; the single _command member is reused on every draw.
            _command.func = [this, transform]() { fill(transform); };
            renderer->addCommand(&_command);
        }
    }

    void setFill(float r, float g, float b) {
        _color[0] = r;
        _color[1] = g;
        _color[2] = b;
        _color[3] = 1;
    }

private:
    void fill(const Mat4& transform) {
        GLProgram* program =
            GLProgramCache::getInstance()->getGLProgram(GLProgram::SHADER_NAME_POSITION_COLOR);
        float w = _contentSize.width;
        float h = _contentSize.height;
        // Two triangles covering (0, 0) to (w, h) in node space.
        const float vertices[] = {0, 0, w, 0, w, h, 0, 0, w, h, 0, h};
        std::vector<float> colors;
        // One RGBA colour for each of the six vertices.
        for (int i = 0; i < 6; ++i) {
            colors.insert(colors.end(), _color, _color + 4);
        }
        program->use();
        program->setUniformsForBuiltins(transform);
        GL::enableVertexAttribs(GL::VERTEX_ATTRIB_FLAG_POSITION | GL::VERTEX_ATTRIB_FLAG_COLOR);
        // Unbinding the VAO and array buffer makes the pointers below read from client memory;
        // attribute locations 0 and 1 are used directly for position and colour.
        GL::bindVAO(0);
        glBindBuffer(GL_ARRAY_BUFFER, 0);
        glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 0, vertices);
        glVertexAttribPointer(1, 4, GL_FLOAT, GL_FALSE, 0, colors.data());
        glDrawArrays(GL_TRIANGLES, 0, 6);
    }

    std::vector<std::string>* _log = nullptr;
    std::string _name;
    float _color[4] = {0, 0, 0, 0};
    CustomCommand _command;
};

class SceneTest : public ::testing::Test {
protected:
    std::vector<std::string> log;
    test::DirectorTestEnv env;
    // Declared after env, so env is constructed first and director() can be called here.
    Director* director = env.director();
};

TEST_F(SceneTest, NewSceneCoversTheWindowAndHoldsItsDefaultCamera) {
    Scene* scene = Scene::create();
    EXPECT_EQ(scene->getContentSize(), Size(960, 640));
    EXPECT_EQ(scene->getAnchorPoint(), Vec2(0.5f, 0.5f));
    EXPECT_TRUE(scene->isIgnoreAnchorPointForPosition());
    EXPECT_EQ(scene->getNodeToParentTransform(), Mat4::IDENTITY);
    ASSERT_EQ(scene->getChildrenCount(), 1);
    EXPECT_EQ(scene->getChildren().at(0), scene->getDefaultCamera());
    EXPECT_TRUE(scene->getCameras().empty()) << "cameras join when the scene runs";
    EXPECT_EQ(scene->getDescription(), "<Scene | tag = -1>");

    Scene* sized = Scene::createWithSize(Size(100, 50));
    EXPECT_EQ(sized->getContentSize(), Size(100, 50));
}

TEST_F(SceneTest, CameraMasksChooseThePassesANodeIsDrawnIn) {
    struct Case {
        unsigned short mask;
        std::vector<std::string> passes;
    };
    // Mask bits pick cameras: bit 1 is the default camera and bit 2 the USER1 camera. Mask 3 draws
    // in both passes, and mask 4 matches no camera.
    const Case cases[] = {
        {1, {"n@1"}},
        {2, {"n@2"}},
        {3, {"n@2", "n@1"}},  // the extra camera first, the default pass last
        {4, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mask);
        Scene* scene = Scene::create();
        Camera* extra = Camera::createOrthographic(960, 640, -1024, 1024);
        extra->setCameraFlag(CameraFlag::USER1);
        scene->addChild(extra);
        ProbeNode* node = ProbeNode::create(&log, "n");
        node->setCameraMask(c.mask);
        scene->addChild(node);
        director->replaceScene(scene);
        // The first step starts the replaced scene; the log is cleared so only the second, steady
        // frame is compared.
        env.step();
        log.clear();
        env.step();
        EXPECT_EQ(log, c.passes);
        // The visiting camera is reset to nullptr once the frame ends.
        EXPECT_EQ(Camera::getVisitingCamera(), nullptr);
    }
}

TEST_F(SceneTest, OnlyTheLastDefaultCameraRenders) {
    Scene* scene = Scene::create();
    // A second camera with the default flag; with two present, the log and the watcher show one
    // pass, made by the camera added last.
    Camera* second = Camera::create();
    scene->addChild(second);
    ProbeNode* node = ProbeNode::create(&log, "n");
    scene->addChild(node);

    const Camera* seen = nullptr;
    struct Watch : public Node {
        const Camera** seen = nullptr;
        void draw(Renderer*, const Mat4&, uint32_t) override { *seen = Camera::getVisitingCamera(); }
    };
    auto* watch = new Watch();
    watch->init();
    watch->seen = &seen;
    scene->addChild(watch);
    // The scene holds its own reference, so the creator's reference is dropped here.
    watch->release();

    director->runWithScene(scene);
    env.step();
    ASSERT_EQ(scene->getCameras().size(), 2u);
    EXPECT_EQ(log, std::vector<std::string>{"n@1"});
    EXPECT_EQ(seen, second);
}

TEST_F(SceneTest, TheDefaultPassLandsOnTop) {
    director->setProjection(Director::Projection::_2D);
    Scene* scene = Scene::create();
    Camera* extra = Camera::createOrthographic(960, 640, -1024, 1024);
    extra->setCameraFlag(CameraFlag::USER1);
    scene->addChild(extra);

    // Added first but drawn in the default pass: green over the left half.
    ProbeNode* front = ProbeNode::create(&log, "front");
    front->setContentSize(Size(480, 640));
    front->setFill(0, 1, 0);
    scene->addChild(front);
    // Added last, drawn by the extra camera's earlier pass: red over everything.
    ProbeNode* back = ProbeNode::create(&log, "back");
    back->setContentSize(Size(960, 640));
    back->setFill(1, 0, 0);
    back->setCameraMask(static_cast<unsigned short>(CameraFlag::USER1));
    scene->addChild(back);

    director->runWithScene(scene);
    env.step();
    // Pixel x 100 lies in the left half that front covers: its default pass runs after the USER1
    // pass, so green covers red there, while the right half stays red.
    EXPECT_TRUE(test::pixelNear(test::readPixel(100, 320), {0, 255, 0, 255}));
    EXPECT_TRUE(test::pixelNear(test::readPixel(800, 320), {255, 0, 0, 255}));
}

TEST_F(SceneTest, ProjectionChangesReinitialiseTheDefaultCamera) {
    Scene* scene = Scene::create();
    Camera* camera = scene->getDefaultCamera();
    // Changing the projection reconfigures the scene's default camera even before the scene runs.
    director->setProjection(Director::Projection::_2D);
    EXPECT_EQ(camera->getType(), Camera::Type::ORTHOGRAPHIC);
    Mat4 ortho;
    // The 2D camera uses the window's 960 x 640 extent with near and far at -1024 and 1024.
    Mat4::createOrthographicOffCenter(0, 960, 0, 640, -1024, 1024, &ortho);
    EXPECT_EQ(camera->getProjectionMatrix(), ortho);
    EXPECT_EQ(camera->getPosition3D(), Vec3(0, 0, 0));

    director->setProjection(Director::Projection::_3D);
    EXPECT_EQ(camera->getType(), Camera::Type::PERSPECTIVE);
    EXPECT_FLOAT_EQ(camera->getFieldOfView(), 60.0f);
    EXPECT_FLOAT_EQ(camera->getNearPlane(), 10.0f);
    EXPECT_FLOAT_EQ(camera->getFarPlane(), director->getZEye() + 320.0f);
    // In 3D the eye sits above the window centre (480, 320) at the director's Z eye distance.
    EXPECT_EQ(camera->getPosition3D(), Vec3(480, 320, director->getZEye()));
    // The default 3D camera reproduces the director's own projection.
    EXPECT_EQ(camera->getViewProjectionMatrix(),
              director->getMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_PROJECTION));
}

} // namespace
} // namespace kiln
