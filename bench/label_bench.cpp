// System-font labels made from font definitions: N labels of a fixed text
// whose definition fills them green, against the same labels filled white,
// drawn frame after frame with nothing changing. A label renders its text
// texture once; this shows any frame that renders it again. Whole frames
// (visit, draw, glFinish) are timed, in CPU time of the process and in wall
// time. Run by hand:
//   EGL_PLATFORM=surfaceless ./label_bench [frames] [labels]
#include <GLES2/gl2.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include "director/Director.h"
#include "director/GLViewImpl.h"
#include "director/HeadlessGLContext.h"
#include "director/RenderView.h"
#include "platform/FontDefinition.h"
#include "scene/Scene.h"
#include "scene/Sprite.h"
#include "text/Label.h"
#include "text/LabelTTF.h"

using namespace kiln;

namespace {

using Clock = std::chrono::steady_clock;

double cpuMs() {
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

double median(std::vector<double> values) {
    if (values.empty()) {
        return 0;
    }
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

struct Result {
    double cpu;
    double wall;
    int renders;
};

// One scene of n labels filled with the colour, drawn warm-up + frames times.
Result run(Director* director, const Color3B& fill, int labels, int frames, int warmup) {
    Scene* scene = Scene::create();
    std::vector<Label*> inner;
    for (int i = 0; i < labels; ++i) {
        FontDefinition definition;
        definition._fontName = "DejaVu Sans";
        definition._fontSize = 30;
        definition._fontFillColor = fill;
        LabelTTF* label = LabelTTF::createWithFontDefinition("compat label " + std::to_string(i), definition);
        label->setPosition(120.0f + static_cast<float>(i % 4) * 240.0f, 40.0f + static_cast<float>(i / 4) * 60.0f);
        scene->addChild(label);
        inner.push_back(label->getRenderLabel());
    }
    if (director->getRunningScene()) {
        director->replaceScene(scene);
    } else {
        director->runWithScene(scene);
    }
    director->mainLoop();  // makes the scene the running one

    std::vector<double> cpu;
    std::vector<double> wall;
    int renders = 0;
    for (int f = 0; f < warmup + frames; ++f) {
        // A text sprite without the mark was made by a render in this frame.
        for (Label* label : inner) {
            if (Sprite* sprite = label->getTextSprite()) {
                sprite->setName("seen");
            }
        }
        const double cpuStart = cpuMs();
        const Clock::time_point start = Clock::now();
        director->drawScene();
        glFinish();
        const double w = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
        const double c = cpuMs() - cpuStart;
        if (f >= warmup) {
            cpu.push_back(c);
            wall.push_back(w);
            for (Label* label : inner) {
                renders += label->getTextSprite() && label->getTextSprite()->getName() != "seen";
            }
        }
    }
    return {median(cpu), median(wall), renders};
}

}  // namespace

int main(int argc, char** argv) {
    const int frames = argc > 1 ? std::max(1, std::atoi(argv[1])) : 100;
    const int labels = argc > 2 ? std::max(1, std::atoi(argv[2])) : 20;
    const int warmup = 5;

    HeadlessGLContext context;
    if (!context.init() || !context.makeCurrent()) {
        std::fprintf(stderr, "label_bench: no GL ES 2.0 context\n");
        return 1;
    }
    RenderView::Config config;
    config.frame = Rect(0, 0, 960, 640);
    std::unique_ptr<RenderView> view = RenderView::createNull(config);
    Director* director = Director::getInstance();
    director->setOpenGLView(GLViewImpl::createWithEAGLView(view.get()));
    director->setProjection(Director::Projection::_2D);
    director->setDisplayStats(false);

    std::printf("label_bench: %d font-definition labels, %d frames (+%d warm-up), %s\n", labels, frames, warmup,
                reinterpret_cast<const char*>(glGetString(GL_RENDERER)));
    std::printf("%-12s | %12s %12s | %16s\n", "fill", "CPU ms/frame", "wall ms", "texture renders");
    struct Case {
        const char* name;
        Color3B fill;
    };
    for (const Case& c : {Case{"green", Color3B(0, 255, 0)}, Case{"white", Color3B::WHITE}}) {
        const Result r = run(director, c.fill, labels, frames, warmup);
        std::printf("%-12s | %12.3f %12.3f | %16d\n", c.name, r.cpu, r.wall, r.renders);
    }
    director->end();
    director->mainLoop();
    return 0;
}
