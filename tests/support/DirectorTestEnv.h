#pragma once

#include <memory>

#include "director/RenderView.h"

namespace kiln {
class Director;
class GLViewImpl;
}

namespace kiln::test {

// A director over a GL view whose render view has no surface of its own: the
// frame is drawn into the shared test context (960x640), and time comes from
// a clock the test advances.
class DirectorTestEnv {
public:
    // withGL: make the shared GL test context current first (drawing tests).
    explicit DirectorTestEnv(bool withGL = true, float width = 960, float height = 640);
    // Purges the director (as `end` does) and frees the touch slots.
    ~DirectorTestEnv();

    Director* director() const { return _director; }
    GLViewImpl* glView() const { return _glView; }
    RenderView* view() const { return _view.get(); }

    // Advances the test clock by dt seconds and runs one main-loop call.
    void step(float dt = 1.0f / 60);
    // Advances the test clock only.
    static void advanceClock(float dt);

private:
    std::unique_ptr<RenderView> _view;
    Director* _director = nullptr;
    GLViewImpl* _glView = nullptr;
};

} // namespace kiln::test
