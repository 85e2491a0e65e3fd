#include "scene/Scene.h"

#include <algorithm>

#include "core/EventCustom.h"
#include "core/EventListenerCustom.h"
#include "core/StringUtils.h"
#include "scene/EventDispatcher.h"
#include "scene/SceneServices.h"

// Physics is an optional area: without it a scene has no world and
// createWithPhysics answers null.
#if __has_include("physics/PhysicsWorld.h")
#include "physics/PhysicsBody.h"
#include "physics/PhysicsWorld.h"
#define KILN_SCENE_HAS_PHYSICS 1
#endif
#include "core/CreateAutoreleased.h"
#include "renderer/Renderer.h"
#include "scene/Camera.h"

namespace kiln {

int Scene::g_physicsSceneCount = 0;

Scene::Scene() {
    _ignoreAnchorPointForPosition = true;
    setAnchorPoint(Vec2(0.5f, 0.5f));

    _defaultCamera = Camera::create();
    addChild(_defaultCamera);

    _event = SceneServices::get()->getEventDispatcher()->addCustomEventListener(
        SceneServices::EVENT_PROJECTION_CHANGED,
        [this](EventCustom* event) { onProjectionChanged(event); });
    _event->retain();
}

Scene::~Scene() {
    // Cameras outlive this body (children are released by the node base); they
    // must not reach back into a list that is gone.
    for (Camera* camera : _cameras) {
        camera->_scene = nullptr;
    }
    _cameras.clear();
    if (_physicsWorld) {
        g_physicsSceneCount--;
#ifdef KILN_SCENE_HAS_PHYSICS
        delete _physicsWorld;
#endif
        _physicsWorld = nullptr;
    }
    if (_event) {
        if (SceneServices* director = SceneServices::peek()) {
            director->getEventDispatcher()->removeEventListener(_event);
        }
        _event->release();
        _event = nullptr;
    }
}

Scene* Scene::create() {
    return createAutoreleased(new (std::nothrow) Scene(),
                              [](Scene* scene) { return scene->init(); });
}

Scene* Scene::createWithSize(const Size& size) {
    Scene* scene = new (std::nothrow) Scene();
    if (!scene) {
        return nullptr;
    }
    scene->setContentSize(size);
    scene->autorelease();
    return scene;
}

Scene* Scene::createWithPhysics() {
    return createAutoreleased(new (std::nothrow) Scene(),
                              [](Scene* scene) { return scene->initWithPhysics(); });
}

bool Scene::init() {
    setContentSize(SceneServices::get()->getWinSize());
    return true;
}

bool Scene::initWithPhysics() {
    SceneServices* director = SceneServices::get();
    if (!director) {
        return false;
    }
    setContentSize(director->getWinSize());
#ifdef KILN_SCENE_HAS_PHYSICS
    _physicsWorld = PhysicsWorld::construct(*this);
#endif
    if (!_physicsWorld) {
        return false;
    }
    scheduleUpdate();
    g_physicsSceneCount++;
    return true;
}

std::string Scene::getDescription() const {
    return StringUtils::format("<Scene | tag = %d>", _tag);
}

void Scene::addChild(Node* child, int localZOrder, int tag) {
    Node::addChild(child, localZOrder, tag);
    addChildToPhysicsWorld(child);
}

void Scene::addChild(Node* child, int localZOrder, const std::string& name) {
    Node::addChild(child, localZOrder, name);
    addChildToPhysicsWorld(child);
}

void Scene::addChildToPhysicsWorld(Node* child) {
    if (!_physicsWorld || !child) {
        return;
    }
#ifdef KILN_SCENE_HAS_PHYSICS
    // Pre-order: the node's body, then its descendants'.
    std::function<void(Node*)> addToWorld = [&](Node* node) {
        if (node->getPhysicsBody()) {
            _physicsWorld->addBody(node->getPhysicsBody());
        }
        for (Node* grandChild : node->getChildren()) {
            addToWorld(grandChild);
        }
    };
    addToWorld(child);
#endif
}

void Scene::update(float delta) {
    Node::update(delta);
#ifdef KILN_SCENE_HAS_PHYSICS
    if (_physicsWorld && _physicsWorld->isAutoStep()) {
        _physicsWorld->update(delta, false);
    }
#endif
}

void Scene::onProjectionChanged(EventCustom* /*event*/) {
    if (_defaultCamera) {
        _defaultCamera->initDefault();
    }
}

void Scene::render(Renderer* renderer) {
    SceneServices* director = SceneServices::get();
    const Mat4& transform = getNodeToParentTransform();
    Camera* defaultCamera = nullptr;

    auto renderPass = [&](Camera* camera) {
        Camera::setVisitingCamera(camera);
        director->pushMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_PROJECTION);
        director->loadMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_PROJECTION,
                             camera->getViewProjectionMatrix());
        visit(renderer, transform, 0);
        renderer->render();
        director->popMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_PROJECTION);
    };

    // A camera may leave the scene while another pass draws; walk a copy.
    std::vector<Camera*> cameras = _cameras;
    for (Camera* camera : cameras) {
        Camera::setVisitingCamera(camera);
        if (camera->getCameraFlag() == static_cast<unsigned short>(CameraFlag::DEFAULT)) {
            defaultCamera = camera;
            continue;
        }
        renderPass(camera);
    }
    if (defaultCamera) {
        renderPass(defaultCamera);
    }
    Camera::setVisitingCamera(nullptr);
}

} // namespace kiln
