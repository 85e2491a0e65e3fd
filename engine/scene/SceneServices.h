#pragma once

#include <cstdint>

#include "renderer/RenderServices.h"

namespace kiln {

class ActionManager;
class EventDispatcher;
class Scene;

// What the scene graph and the areas above it need from the director: the
// services each node takes when it is made (scheduler, action manager, event
// dispatcher), the running scene, and the projection that grids, cameras and
// render textures switch.
class SceneServices : public RenderServices {
public:
    // Custom event sent after every projection change.
    static const char* EVENT_PROJECTION_CHANGED;

    enum class Projection : int32_t {
        _2D = 0,
        _3D = 1,
        CUSTOM = 2,
        DEFAULT = _3D,
    };

    static SceneServices* get();
    static SceneServices* peek();
    static void setCurrent(SceneServices* services);

    virtual ActionManager* getActionManager() const = 0;
    virtual EventDispatcher* getEventDispatcher() const = 0;
    virtual Scene* getRunningScene() const = 0;

    virtual Projection getProjection() const = 0;
    virtual void setProjection(Projection projection) = 0;
    virtual float getZEye() const = 0;
    // The viewport over the whole window, through the GL view.
    virtual void setViewport() = 0;
    // The scissor box in points, through the GL view; nothing without one.
    virtual void setScissorInPoints(float x, float y, float width, float height) = 0;
    // The current scissor box in points, through the GL view; Rect::ZERO
    // without one.
    virtual Rect getScissorRect() const = 0;

protected:
    ~SceneServices() override = default;
};

} // namespace kiln
