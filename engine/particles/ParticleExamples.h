#pragma once

#include <new>

#include "core/CreateAutoreleased.h"
#include "particles/ParticleSystemQuad.h"

namespace kiln {

// The built-in soft white spot every preset draws with, decoded once into
// the texture cache under "/__firePngData"; null when it can't be decoded.
Texture2D* getDefaultParticleTexture();

// The eleven ready-made effects. Each is a quad emitter whose
// initialisation fills fixed values; they share this one template.
template <class Preset, int Slots>
class ParticlePreset : public ParticleSystemQuad {
public:
    static Preset* create() {
        return createAutoreleased(new (std::nothrow) Preset(), [&](Preset* preset) { return preset->init(); });
    }

    static Preset* createWithTotalParticles(int numberOfParticles) {
        return createAutoreleased(new (std::nothrow) Preset(), [&](Preset* preset) {
            return preset->initWithTotalParticles(numberOfParticles);
        });
    }

    bool init() override { return initWithTotalParticles(Slots); }

protected:
    ParticlePreset() = default;
};

#define KILN_PARTICLE_PRESET(Name, Slots)                                  \
    class Name : public ParticlePreset<Name, Slots> {                      \
    public:                                                                \
        bool initWithTotalParticles(int numberOfParticles) override;       \
                                                                           \
    protected:                                                             \
        Name() = default;                                                  \
        ~Name() override = default;                                        \
        friend class ParticlePreset<Name, Slots>;                          \
    }

KILN_PARTICLE_PRESET(ParticleFire, 250);
KILN_PARTICLE_PRESET(ParticleFireworks, 1500);
KILN_PARTICLE_PRESET(ParticleSun, 350);
KILN_PARTICLE_PRESET(ParticleGalaxy, 200);
KILN_PARTICLE_PRESET(ParticleFlower, 250);
KILN_PARTICLE_PRESET(ParticleMeteor, 150);
KILN_PARTICLE_PRESET(ParticleSpiral, 500);
KILN_PARTICLE_PRESET(ParticleExplosion, 700);
KILN_PARTICLE_PRESET(ParticleSmoke, 200);
KILN_PARTICLE_PRESET(ParticleSnow, 700);
KILN_PARTICLE_PRESET(ParticleRain, 1000);

#undef KILN_PARTICLE_PRESET

} // namespace kiln
