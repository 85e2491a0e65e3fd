// The director's scene switch: a push, a pop or a replace and the switch that
// follows at the next frame, with the enter, exit and cleanup walks of scenes
// of a few dozen nodes. Run by hand: build-bench/bench/core_scenes_bench.
#include <benchmark/benchmark.h>

#include <memory>

#include "HeadlessDirector.h"
#include "core/AutoreleasePool.h"
#include "director/Director.h"
#include "scene/Node.h"
#include "scene/Scene.h"

namespace kiln {
namespace {

using bench::headlessDirector;

// A scene as a menu or a level screen has it: a few layers of nodes.
Scene* makeScene(int nodes) {
    Scene* scene = Scene::create();
    Node* layer = nullptr;
    for (int i = 0; i < nodes; ++i) {
        if (i % 8 == 0) {
            layer = Node::create();
            scene->addChild(layer);
        }
        layer->addChild(Node::create());
    }
    return scene;
}

template <class Calls>
void switches(benchmark::State& state, Calls calls) {
    Director* director = headlessDirector();
    if (!director) {
        state.SkipWithError("no headless GL surface");
        return;
    }
    const int nodes = static_cast<int>(state.range(0));
    AutoreleasePool* pool = PoolManager::getInstance()->getCurrentPool();
    Scene* base = makeScene(nodes);
    director->runWithScene(base);
    director->setNextScene();
    pool->clear();
    for (auto _ : state) {
        calls(director, nodes);
        pool->clear();
    }
    director->popToRootScene();
    director->setNextScene();
    pool->clear();
    state.SetItemsProcessed(state.iterations());
}

// A pause screen opened and closed: two switches.
void BM_SceneSwitchPushPop(benchmark::State& state) {
    switches(state, [](Director* director, int nodes) {
        director->pushScene(makeScene(nodes));
        director->setNextScene();
        director->popScene();
        director->setNextScene();
    });
}
BENCHMARK(BM_SceneSwitchPushPop)->Arg(8)->Arg(64);

// One level replaced by the next: one switch.
void BM_SceneSwitchReplace(benchmark::State& state) {
    switches(state, [](Director* director, int nodes) {
        director->replaceScene(makeScene(nodes));
        director->setNextScene();
    });
}
BENCHMARK(BM_SceneSwitchReplace)->Arg(8)->Arg(64);

// The scene making alone, to take from the figures above.
void BM_SceneMakeOnly(benchmark::State& state) {
    switches(state, [](Director*, int nodes) { benchmark::DoNotOptimize(makeScene(nodes)); });
}
BENCHMARK(BM_SceneMakeOnly)->Arg(8)->Arg(64);

}  // namespace
}  // namespace kiln

BENCHMARK_MAIN();
