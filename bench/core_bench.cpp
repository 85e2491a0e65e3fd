// Core arithmetic and per-frame machinery: matrix products and inverses,
// affine transforms, the scheduler's update and custom event dispatch, the
// stepping of composite actions, and the making and freeing of nodes and
// sprites.
//   EGL_PLATFORM=surfaceless ./core_bench [--benchmark_filter=...]
#include <benchmark/benchmark.h>

#include <random>
#include <string>
#include <vector>

#include "actions/CallFunc.h"
#include "actions/DelayTime.h"
#include "actions/EaseSine.h"
#include "actions/MoveBy.h"
#include "actions/Repeat.h"
#include "actions/RepeatForever.h"
#include "actions/RotateBy.h"
#include "actions/ScaleBy.h"
#include "actions/Sequence.h"
#include "actions/Spawn.h"
#include "actions/Speed.h"
#include "HeadlessDirector.h"
#include "core/AffineTransform.h"
#include "core/AutoreleasePool.h"
#include "core/EventListenerCustom.h"
#include "core/EventListenerTouchOneByOne.h"
#include "core/EventTouch.h"
#include "core/Scheduler.h"
#include "core/Touch.h"
#include "core/math/KilnMath.h"
#include "director/Director.h"
#include "director/GLViewImpl.h"
#include "director/RenderView.h"
#include "renderer/Texture2D.h"
#include "renderer/TextureCache.h"
#include "scene/ActionManager.h"
#include "scene/EventDispatcher.h"
#include "scene/Node.h"
#include "scene/Sprite.h"

using namespace kiln;

namespace {

std::vector<Mat4> randomMatrices(size_t n) {
    std::mt19937 rng(42);
    std::uniform_real_distribution<float> dist(-2.0f, 2.0f);
    std::vector<Mat4> out(n);
    for (Mat4& m : out) {
        for (float& v : m.m) {
            v = dist(rng);
        }
        m.m[0] += 4.0f;  // keep them well away from singular
        m.m[5] += 4.0f;
        m.m[10] += 4.0f;
        m.m[15] += 4.0f;
    }
    return out;
}

// Indexing with i & 63 wraps into the 64 matrices because 64 is a power of two, so i = 63
// multiplies ms[63] by ms[0]; DoNotOptimize keeps the product from being dropped as unused.
void BM_Mat4Multiply(benchmark::State& state) {
    const std::vector<Mat4> ms = randomMatrices(64);
    Mat4 acc;
    size_t i = 0;
    for (auto _ : state) {
        Mat4::multiply(ms[i & 63], ms[(i + 1) & 63], &acc);
        benchmark::DoNotOptimize(acc);
        ++i;
    }
}
BENCHMARK(BM_Mat4Multiply);

// The copy into acc at the start of each pass means every in-place product starts from a source
// matrix instead of compounding earlier products; the offset of 7 pairs two different matrices,
// e.g. i = 60 gives ms[60] times ms[3].
void BM_Mat4MultiplyInPlace(benchmark::State& state) {
    const std::vector<Mat4> ms = randomMatrices(64);
    Mat4 acc;
    size_t i = 0;
    for (auto _ : state) {
        acc = ms[i & 63];
        acc.multiply(ms[(i + 7) & 63]);
        benchmark::DoNotOptimize(acc);
        ++i;
    }
}
BENCHMARK(BM_Mat4MultiplyInPlace);

// Each pass works on a fresh copy, so the 64 source matrices stay the same across iterations; both
// the return value of inverse() and m itself are kept live so the call cannot be optimised away.
void BM_Mat4Inverse(benchmark::State& state) {
    const std::vector<Mat4> ms = randomMatrices(64);
    size_t i = 0;
    for (auto _ : state) {
        Mat4 m = ms[i & 63];
        benchmark::DoNotOptimize(m.inverse());
        benchmark::DoNotOptimize(m);
        ++i;
    }
}
BENCHMARK(BM_Mat4Inverse);

// The points are transformed in place and never reset, so their values change from one iteration
// to the next; only the time is measured. Items are counted per point, so Arg(4) shows per-call
// overhead and Arg(1024) shows throughput.
void BM_Mat4TransformPoints(benchmark::State& state) {
    const Mat4 m = randomMatrices(1)[0];
    std::vector<Vec3> points(static_cast<size_t>(state.range(0)), Vec3(1.0f, 2.0f, 3.0f));
    for (auto _ : state) {
        for (Vec3& p : points) {
            m.transformPoint(&p);
        }
        benchmark::DoNotOptimize(points.data());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_Mat4TransformPoints)->Arg(4)->Arg(1024);

// The step is a translation by (1, 2) followed by a rotation of 0.01 applied to the starting
// transform.
void BM_AffineConcatAndApply(benchmark::State& state) {
    AffineTransform t = AffineTransformMake(1.0f, 0.1f, -0.1f, 1.0f, 3.0f, 4.0f);
    const AffineTransform step = AffineTransformRotate(AffineTransformTranslate(t, 1.0f, 2.0f), 0.01f);
    Vec2 p(1.0f, 1.0f);
    for (auto _ : state) {
        t = AffineTransformConcat(t, step);
        p = PointApplyAffineTransform(p, t);
        benchmark::DoNotOptimize(p);
        // Resetting t each pass makes every iteration concatenate the same two transforms, so
        // values never grow or shrink over millions of iterations.
        t = AffineTransform::IDENTITY;
    }
}
BENCHMARK(BM_AffineConcatAndApply);

// The same rotation by 0.5 is built once as an affine transform and once as a Mat4 about Z, so the
// affine and matrix rect paths are timed on equal input.
void BM_RectApplyTransform(benchmark::State& state) {
    const AffineTransform t = AffineTransformRotate(AffineTransform::IDENTITY, 0.5f);
    Mat4 m;
    Mat4::createRotationZ(0.5f, &m);
    const Rect r(10.0f, 20.0f, 30.0f, 40.0f);
    for (auto _ : state) {
        benchmark::DoNotOptimize(RectApplyAffineTransform(r, t));
        benchmark::DoNotOptimize(RectApplyTransform(r, m));
    }
}
BENCHMARK(BM_RectApplyTransform);

// One scheduler update over N per-frame callbacks spread over the three
// priority lists.
void BM_SchedulerUpdate(benchmark::State& state) {
    // The scheduler is made with new and released at the end; the lambdas capture sink by
    // reference, and sink outlives the release.
    auto* scheduler = new Scheduler();
    const int n = static_cast<int>(state.range(0));
    // Each callback uses the address of its own int as its target; the vector is sized before the
    // loop, so those addresses never move while callbacks are registered.
    std::vector<int> targets(static_cast<size_t>(n));
    float sink = 0.0f;
    for (int i = 0; i < n; ++i) {
        // (i % 3) - 1 gives priorities -1, 0, 1 for i = 0, 1, 2 and then repeats, so the n
        // callbacks are split about evenly over the three values.
        scheduler->schedulePerFrame([&sink](float dt) { sink += dt; }, &targets[static_cast<size_t>(i)],
                                    (i % 3) - 1, false);
    }
    for (auto _ : state) {
        scheduler->update(1.0f / 60.0f);
    }
    benchmark::DoNotOptimize(sink);
    // Items are callbacks, so the report gives callbacks run per second rather than updates per
    // second.
    state.SetItemsProcessed(state.iterations() * n);
    scheduler->release();
}
BENCHMARK(BM_SchedulerUpdate)->Arg(16)->Arg(1024)->Arg(10000);

// One custom event dispatched to N fixed-priority listeners.
void BM_CustomEventDispatch(benchmark::State& state) {
    auto* dispatcher = new EventDispatcher();
    dispatcher->setEnabled(true);
    const int n = static_cast<int>(state.range(0));
    int calls = 0;
    for (int i = 0; i < n; ++i) {
        auto* listener = EventListenerCustom::create("bench_event", [&calls](EventCustom*) { ++calls; });
        // Priorities 1 to n are all distinct, so the dispatcher has to order n separate
        // fixed-priority listeners.
        dispatcher->addEventListenerWithFixedPriority(listener, 1 + i);
    }
    for (auto _ : state) {
        dispatcher->dispatchCustomEvent("bench_event");
    }
    benchmark::DoNotOptimize(calls);
    state.SetItemsProcessed(state.iterations() * n);
    dispatcher->release();
}
BENCHMARK(BM_CustomEventDispatch)->Arg(16)->Arg(256);

// One touch through a whole gesture (began, moved, ended) offered to N
// one-by-one listeners; every listener claims it without swallowing, so the
// later phases visit all N claims.
void BM_TouchDispatch(benchmark::State& state) {
    // As in the custom-event case, priorities 1 to n are distinct; calls counts every phase
    // handled by every listener.
    auto* dispatcher = new EventDispatcher();
    dispatcher->setEnabled(true);
    const int n = static_cast<int>(state.range(0));
    int calls = 0;
    for (int i = 0; i < n; ++i) {
        auto* listener = EventListenerTouchOneByOne::create();
        // Returning true claims the touch, which is what makes the moved and ended phases reach
        // this listener.
        listener->onTouchBegan = [&calls](Touch*, Event*) { ++calls; return true; };
        listener->onTouchMoved = [&calls](Touch*, Event*) { ++calls; };
        listener->onTouchEnded = [&calls](Touch*, Event*) { ++calls; };
        dispatcher->addEventListenerWithFixedPriority(listener, 1 + i);
    }
    // One touch, id 0 at (10, 20), and one event are reused for every phase; only the event code
    // changes between dispatches.
    auto* touch = new Touch();
    touch->setTouchInfo(0, 10.0f, 20.0f);
    EventTouch event;
    event.setTouches({touch});
    for (auto _ : state) {
        for (auto code : {EventTouch::EventCode::BEGAN, EventTouch::EventCode::MOVED,
                          EventTouch::EventCode::ENDED}) {
            event.setEventCode(code);
            dispatcher->dispatchEvent(&event);
        }
    }
    benchmark::DoNotOptimize(calls);
    // Items are counted per listener per whole gesture, even though each iteration makes three
    // dispatches.
    state.SetItemsProcessed(state.iterations() * n);
    dispatcher->release();
    // The touch is released after the dispatcher, so no dispatch can run after the touch is gone.
    touch->release();
}
BENCHMARK(BM_TouchDispatch)->Arg(1000);

using bench::headlessDirector;

// A batch of objects made and autoreleased, then the pool drained, as a frame
// of a script that makes them would; time per object.
template <class Make>
void createAndDrain(benchmark::State& state, Make make) {
    // The pool is looked up once; clearing it after each batch frees that batch's n autoreleased
    // objects inside the timed loop, so the time per object covers both making and freeing.
    const int64_t n = state.range(0);
    AutoreleasePool* pool = PoolManager::getInstance()->getCurrentPool();
    for (auto _ : state) {
        for (int64_t i = 0; i < n; ++i) {
            benchmark::DoNotOptimize(make());
        }
        pool->clear();
    }
    state.SetItemsProcessed(state.iterations() * n);
}

void BM_NodeCreateRelease(benchmark::State& state) {
    // Nodes take services from the director, so without a headless surface the case is reported as
    // skipped instead of failing.
    if (!headlessDirector()) {
        state.SkipWithError("no headless GL surface");
        return;
    }
    createAndDrain(state, [] { return Node::create(); });
}
BENCHMARK(BM_NodeCreateRelease)->Arg(100)->Arg(10000);

void BM_SpriteCreateRelease(benchmark::State& state) {
    if (!headlessDirector()) {
        state.SkipWithError("no headless GL surface");
        return;
    }
    // A 4x4 RGBA8888 texture of 64 zero bytes is enough for sprite creation; it is made with new
    // and released only after every batch has been drained.
    const unsigned char pixels[4 * 4 * 4] = {};
    Texture2D* texture = new Texture2D();
    texture->initWithData(pixels, sizeof(pixels), Texture2D::PixelFormat::RGBA8888, 4, 4, Size(4, 4));
    createAndDrain(state, [texture] { return Sprite::createWithTexture(texture); });
    texture->release();
}
BENCHMARK(BM_SpriteCreateRelease)->Arg(100)->Arg(10000);

// One action-manager update over N nodes, each running a composite that
// never ends. Kind 0: a chain of eight moves and a call, repeated forever (a
// sequence steps through its nested pairs). Kind 1: a spawn of a repeated
// sequence with a delay and a call, an eased rotation and a sequence of two
// scales, repeated forever under a speed.
void BM_CompositeActionStep(benchmark::State& state) {
    if (!headlessDirector()) {
        state.SkipWithError("no headless GL surface");
        return;
    }
    // kind selects the action shape and n the number of nodes, in the order given by ArgNames
    // below.
    const int64_t kind = state.range(0);
    const int n = static_cast<int>(state.range(1));
    auto* manager = new ActionManager();
    std::vector<Node*> nodes;
    int calls = 0;
    // end is passed as the last argument to the variadic Sequence and Spawn creators to end their
    // lists.
    FiniteTimeAction* const end = nullptr;
    for (int i = 0; i < n; ++i) {
        Node* node = Node::create();
        // The extra retain keeps each node alive through the pool clear before timing; the
        // matching release is in the loop at the end.
        node->retain();
        nodes.push_back(node);
        auto call = [&calls] { return CallFunc::create([&calls] { ++calls; }); };
        Action* action;
        if (kind == 0) {
            Vector<FiniteTimeAction*> parts;
            // Eight moves of 0.25 make a 2-second sequence, so at 1/60 per update the call fires
            // once every 120 updates per node.
            for (int m = 0; m < 8; ++m) {
                parts.pushBack(MoveBy::create(0.25f, Vec2(1, 0)));
            }
            parts.pushBack(call());
            action = RepeatForever::create(Sequence::create(parts));
        } else {
            // Each part of the spawn lasts 0.6 of action time: 4 × (0.1 + 0.05), the 0.6 rotation,
            // and 0.3 + 0.3 of scaling; the two scales of 1.1 and 1/1.1 bring the node back to its
            // starting scale each cycle.
            FiniteTimeAction* repeated = Repeat::create(
                Sequence::create(MoveBy::create(0.1f, Vec2(1, 0)), DelayTime::create(0.05f), call(), end), 4);
            FiniteTimeAction* eased = EaseSineInOut::create(RotateBy::create(0.6f, 90.0f));
            FiniteTimeAction* scaled = Sequence::create(ScaleBy::create(0.3f, 1.1f), ScaleBy::create(0.3f, 1.0f / 1.1f), end);
            action = Speed::create(RepeatForever::create(Spawn::create(repeated, eased, scaled, end)), 1.5f);
        }
        manager->addAction(action, node, false);
    }
    // Draining here frees the objects that setup autoreleased, so that work does not fall into the
    // first timed update.
    PoolManager::getInstance()->getCurrentPool()->clear();
    for (auto _ : state) {
        manager->update(1.0f / 60.0f);
    }
    benchmark::DoNotOptimize(calls);
    state.SetItemsProcessed(state.iterations() * n);
    // The manager is released first, then each node gives up the reference taken at creation.
    manager->release();
    for (Node* node : nodes) {
        node->release();
    }
}
BENCHMARK(BM_CompositeActionStep)->ArgNames({"kind", "nodes"})->Args({0, 1000})->Args({1, 1000});

}  // namespace

// BENCHMARK_MAIN supplies main, which parses --benchmark_filter and the other library flags.
BENCHMARK_MAIN();
