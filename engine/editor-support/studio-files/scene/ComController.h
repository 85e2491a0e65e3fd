#pragma once

#include "editor-support/studio-files/scene/InputDelegate.h"
#include "scene/Component.h"

namespace kiln {
class Ref;
}

namespace kilnstudio {

// A component that receives its owner's per-frame update and the input of an
// input delegate; scripts and subclasses give it behaviour.
class ComController : public kiln::Component, public InputDelegate {
public:
    static ComController* create();
    static kiln::Ref* createInstance();

    ComController();
    ~ComController() override;

    bool init() override;
    // Schedules the owner's update, which updates its components.
    void onEnter() override;
    void onExit() override;
    void update(float delta) override;
    bool isEnabled() const override;
    void setEnabled(bool enabled) override;
};

} // namespace kilnstudio
