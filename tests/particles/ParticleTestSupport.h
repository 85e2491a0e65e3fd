#pragma once

#include <new>
#include <vector>

#include "core/Random.h"
#include "core/Types.h"
#include "core/math/Vec2.h"
#include "particles/ParticleSystem.h"

namespace kiln::test {

// An emitter that records what the drawing hook receives each frame.
class RecordingEmitter : public ParticleSystem {
public:
    struct Drawn {
        Vec2 position;
        float size;
        float rotation;
        Color4F color;
    };

    static RecordingEmitter* create(int total) {
        auto* emitter = new (std::nothrow) RecordingEmitter();
        if (emitter && emitter->initWithTotalParticles(total)) {
            emitter->autorelease();
            return emitter;
        }
        delete emitter;
        return nullptr;
    }

    void updateQuadWithParticle(sParticle* particle, const Vec2& newPosition) override {
        drawn.push_back({newPosition, particle->size, particle->rotation, particle->color});
    }
    void postStep() override { ++postSteps; }

    // Runs one update after forgetting the previous frame's records.
    void step(float dt) {
        drawn.clear();
        update(dt);
    }

    sParticle& particle(int i) { return _particles[i]; }

    std::vector<Drawn> drawn;
    int postSteps = 0;
};

// The engine's variance draws, replayed from a seed: next() answers the r of
// the particle rules, in [-1, 1).
class Draws {
public:
    explicit Draws(uint32_t seed) { random::seed(seed); }
    float next() { return 2.0f * random::next01() - 1.0f; }
};

} // namespace kiln::test
