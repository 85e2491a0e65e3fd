// Falling boxes: N boxes dropped onto a static floor into a pile, stepped at
// 60 Hz for a number of steps, headless. Prints one result line per run:
//   physicsbench: engine=kiln boxes=N draw=0|1 steps=S step_median_ms=...
//                 step_mean_ms=... frame_median_ms=... total_ms=...
// "step" is the world's update (the library step and the body-to-node pass),
// in processor time;
// "frame" is a whole director frame with the world's debug drawing (draw=1)
// finished on the GPU. Run by hand (bench/physics.sh compares with LÖVE):
//   EGL_PLATFORM=surfaceless [PHYSICS_SUBSTEPS=n] ./physics_bench [boxes] [draw 0|1] [steps]
#include <GLES2/gl2.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <vector>

#include "core/AutoreleasePool.h"
#include "director/Director.h"
#include "physics/PhysicsBody.h"
#include "physics/PhysicsWorld.h"
#include "director/GLViewImpl.h"
#include "scene/Node.h"
#include "scene/Scene.h"

using namespace kiln;

namespace {

using Clock = std::chrono::steady_clock;

double msSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// Processor time of this thread: steps are timed by it, so that other work
// on the machine does not count.
double cpuMs() {
    timespec ts;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
}

// The director's clock: exactly one 60 Hz step per frame.
int64_t s_micros = 1000000;
bool fixedClock(int64_t* seconds, int64_t* microseconds, void*) {
    *seconds = s_micros / 1000000;
    *microseconds = s_micros % 1000000;
    return true;
}

constexpr float kBox = 8.0f;
constexpr float kGap = 1.0f;

// The same layout as bench/love-physics: columns of boxes above a floor.
Scene* makeScene(int boxes) {
    Scene* scene = Scene::createWithPhysics();
    const int columns = boxes >= 5000 ? 100 : 50;
    const float width = columns * (kBox + kGap);
    const float left = 480.0f - width / 2;
    Node* floor = Node::create();
    floor->setPosition(480, 20);
    floor->setPhysicsBody(PhysicsBody::createEdgeSegment(Vec2(-width / 2 - 20, 0), Vec2(width / 2 + 20, 0),
                                                         PhysicsMaterial(0.0f, 0.0f, 0.7071f)));
    scene->addChild(floor);
    for (int i = 0; i < boxes; ++i) {
        Node* node = Node::create();
        node->setPosition(left + (i % columns) * (kBox + kGap) + kBox / 2,
                          40 + (i / columns) * (kBox + kGap) + kBox / 2);
        // The library multiplies the two frictions where LÖVE takes their
        // geometric mean: 0.7071 here meets 0.5 there.
        node->setPhysicsBody(PhysicsBody::createBox(Size(kBox, kBox), PhysicsMaterial(1.0f, 0.0f, 0.7071f)));
        scene->addChild(node);
    }
    return scene;
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

double mean(const std::vector<double>& values) {
    double sum = 0;
    for (double v : values) {
        sum += v;
    }
    return values.empty() ? 0 : sum / values.size();
}

} // namespace

int main(int argc, char** argv) {
    const int boxes = argc > 1 ? std::atoi(argv[1]) : 1000;
    const bool draw = argc > 2 && std::atoi(argv[2]) != 0;
    const int steps = argc > 3 ? std::atoi(argv[3]) : 600;

    Director* director = Director::getInstance();
    director->setClock(fixedClock, nullptr);
    GLViewImpl* view = GLViewImpl::createWithRect("physics", Rect(0, 0, 960, 640), 1.0f);
    if (!view) {
        std::fprintf(stderr, "physicsbench: no headless GL view\n");
        return 1;
    }
    director->setOpenGLView(view);
    director->setProjection(Director::Projection::_2D);
    director->setDisplayStats(false);

    Scene* scene = makeScene(boxes);
    PhysicsWorld* world = scene->getPhysicsWorld();
    // More substeps let the library's solver hold a tall pile up (see bench/physics.sh).
    const char* substeps = std::getenv("PHYSICS_SUBSTEPS");
    world->setSubsteps(substeps ? std::max(1, std::atoi(substeps)) : 1);
    std::vector<double> stepTimes;
    std::vector<double> frameTimes;
    const Clock::time_point start = Clock::now();
    if (draw) {
        world->setDebugDrawMask(PhysicsWorld::DEBUGDRAW_SHAPE);
        director->runWithScene(scene);
        director->mainLoop();  // the scene enters
        // The frame steps the world itself, so that the step can be timed
        // apart from the drawing (the same step the scene's update makes).
        world->setAutoStep(false);
        for (int i = 0; i < steps; ++i) {
            s_micros += 16667;
            const Clock::time_point frame = Clock::now();
            const double step = cpuMs();
            world->update(1.0f / 60, false);
            stepTimes.push_back(cpuMs() - step);
            director->mainLoop();
            glFinish();
            frameTimes.push_back(msSince(frame));
        }
    } else {
        scene->retain();
        for (int i = 0; i < steps; ++i) {
            const double step = cpuMs();
            world->update(1.0f / 60, false);
            stepTimes.push_back(cpuMs() - step);
        }
    }
    const double total = msSince(start);

    float top = 0;
    for (PhysicsBody* body : world->getAllBodies()) {
        top = std::max(top, body->getPosition().y);
    }
    std::printf("physicsbench: engine=kiln boxes=%d draw=%d steps=%d step_median_ms=%.3f step_mean_ms=%.3f "
                "frame_median_ms=%.3f total_ms=%.1f pile_top=%.0f substeps=%d\n",
                boxes, draw ? 1 : 0, steps, median(stepTimes), mean(stepTimes), median(frameTimes), total, top,
                world->getSubsteps());
    if (!draw) {
        scene->release();
    }
    director->end();
    director->mainLoop();
    PoolManager::getInstance()->getCurrentPool()->clear();
    return 0;
}
