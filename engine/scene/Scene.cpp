/*
 * Defines the root node of a frame. It owns a default camera, keeps a list of cameras that point
 * back into it, and may hold a physics world reached only through ScenePhysicsHooks. When a
 * physics scene gains a child, the physics bodies of that child and all its descendants are
 * registered with the world, and update steps the world each frame. render draws the scene once
 * per camera, leaving the default-flagged camera for last. The scene also listens for projection
 * changes in order to reset its default camera.
 */
#include "scene/Scene.h"

#include <algorithm>

#include "core/EventCustom.h"
#include "core/EventListenerCustom.h"
#include "core/StringUtils.h"
#include "scene/EventDispatcher.h"
#include "scene/SceneServices.h"
#include "core/CreateAutoreleased.h"
#include "renderer/Renderer.h"
#include "scene/Camera.h"
// Physics is an area above this one: without its hooks a scene has no world
// and createWithPhysics answers null.
#include "scene/ScenePhysicsHooks.h"

namespace kiln {

// Counts live scenes that own a physics world: it rises in initWithPhysics only after a world
// exists and falls in the destructor.
int Scene::g_physicsSceneCount = 0;

// The anchor is centred but ignored for position, so setting the scene's position does not shift
// it by half its size.
Scene::Scene() {
    _ignoreAnchorPointForPosition = true;
    setAnchorPoint(Vec2(0.5f, 0.5f));

    _defaultCamera = Camera::create();
    addChild(_defaultCamera);

    _event = SceneServices::get()->getEventDispatcher()->addCustomEventListener(
        SceneServices::EVENT_PROJECTION_CHANGED,
        [this](EventCustom* event) { onProjectionChanged(event); });
    // Retained so the destructor can still remove and release the listener.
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
        if (ScenePhysicsHooks* hooks = ScenePhysicsHooks::get()) {
            hooks->destroyWorld(_physicsWorld);
        }
        _physicsWorld = nullptr;
    }
    if (_event) {
        // peek is used rather than get. The listener is removed only when peek returns services,
        // but its reference is released either way.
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

// Unlike create, this does not call init, so the given size is kept instead of the window size.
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

// Fails without services, without physics hooks, or when the hooks create no world. The update is
// scheduled and the count raised only on success.
bool Scene::initWithPhysics() {
    SceneServices* director = SceneServices::get();
    if (!director) {
        return false;
    }
    setContentSize(director->getWinSize());
    if (ScenePhysicsHooks* hooks = ScenePhysicsHooks::get()) {
        _physicsWorld = hooks->createWorld(*this);
    }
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
    // Not for a child the node refused.
    if (child && child->getParent() == this) {
        addChildToPhysicsWorld(child);
    }
}

void Scene::addChild(Node* child, int localZOrder, const std::string& name) {
    Node::addChild(child, localZOrder, name);
    // Not for a child the node refused.
    if (child && child->getParent() == this) {
        addChildToPhysicsWorld(child);
    }
}

void Scene::addChildToPhysicsWorld(Node* child) {
    if (!_physicsWorld || !child) {
        return;
    }
    ScenePhysicsHooks* hooks = ScenePhysicsHooks::get();
    // Pre-order: the node's body, then its descendants'.
    std::function<void(Node*)> addToWorld = [&](Node* node) {
        if (node->getPhysicsBody()) {
            hooks->addBody(_physicsWorld, node->getPhysicsBody());
        }
        for (Node* grandChild : node->getChildren()) {
            addToWorld(grandChild);
        }
    };
    addToWorld(child);
}

// The base update runs first, then the world steps by the same delta.
void Scene::update(float delta) {
    Node::update(delta);
    if (_physicsWorld) {
        ScenePhysicsHooks::get()->updateWorld(_physicsWorld, delta);
    }
}

void Scene::onProjectionChanged(EventCustom* /*event*/) {
    if (_defaultCamera) {
        _defaultCamera->initDefault();
    }
}

// Each pass loads the camera's view-projection matrix onto the projection stack, visits the whole
// scene with that camera marked as visiting, and flushes the renderer, so camera-filtered nodes
// are queued separately for each pass. With cameras [default, A, B], the passes run A, B, then
// default.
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
    // Cleared so visits outside render see no visiting camera.
    Camera::setVisitingCamera(nullptr);
}

} // namespace kiln
