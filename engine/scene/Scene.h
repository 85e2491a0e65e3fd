#pragma once

#include <string>
#include <vector>

#include "scene/Node.h"

namespace kiln {

class BaseLight;
class Camera;
class EventCustom;
class EventListenerCustom;
class PhysicsWorld;
class Renderer;

// Root of a displayed tree. Renders its tree once per attached camera, the
// default camera's pass last so that what it draws lands on top.
class Scene : public Node {
public:
    static Scene* create();
    static Scene* createWithSize(const Size& size);
    static Scene* createWithPhysics();

    ~Scene() override;

    bool init() override;
    bool initWithPhysics();

    std::string getDescription() const override;

    using Node::addChild;
    void addChild(Node* child, int localZOrder, int tag) override;
    void addChild(Node* child, int localZOrder, const std::string& name) override;

    void update(float delta) override;

    virtual void render(Renderer* renderer);

    const std::vector<Camera*>& getCameras() const { return _cameras; }
    Camera* getDefaultCamera() const { return _defaultCamera; }
    const std::vector<BaseLight*>& getLights() const { return _lights; }
    PhysicsWorld* getPhysicsWorld() const { return _physicsWorld; }
    void addChildToPhysicsWorld(Node* child);

    void onProjectionChanged(EventCustom* event);

    // The number of live scenes that own a physics world.
    static int g_physicsSceneCount;

protected:
    Scene();

    friend class Camera;
    friend class BaseLight;

    std::vector<Camera*> _cameras;  // not retained; in order of entering
    Camera* _defaultCamera = nullptr;
    EventListenerCustom* _event = nullptr;
    std::vector<BaseLight*> _lights;
    PhysicsWorld* _physicsWorld = nullptr;
};

} // namespace kiln
