/*
 * Runs the emitter's life cycle: it allocates the particle records, spawns particles at the
 * emission rate, steps each live one every frame and retires the dead, and keeps texture, blend
 * and batch-node state consistent. initWithTotalParticles must succeed before update, because
 * update, addParticle and resetSystem index the record array it allocates. Live particles are
 * packed at the front of the array: addParticle fills the record just past them, and update moves
 * the last live record into the slot of each one that dies. Each frame, update emits new
 * particles, then moves, fades and resizes every live one and passes its drawn position to
 * updateQuadWithParticle, which this base leaves empty.
 */
#include "particles/ParticleSystem.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>

#include "core/CreateAutoreleased.h"
#include "core/Log.h"
#include "core/Random.h"
#include "core/math/Mat4.h"
#include "core/math/Vec3.h"
#include "particles/ParticleBatchNode.h"
#include "renderer/Texture2D.h"

namespace kiln {

namespace {

// Converts degrees to radians (pi / 180). Angles, angle variances and rotation rates are set in
// degrees, but the trig calls take radians.
constexpr float kDegToRad = 0.017453292f;
// Converts radians to degrees with the sign flipped, for rotationIsDir. For example, a straight-up
// direction of pi / 2 becomes a rotation of -90.
constexpr float kRadToDegNegated = -57.29578f;

// A fresh draw in [-1, 1).
inline float randomMinus1To1() { return 2.0f * random::next01() - 1.0f; }

// Clamps a drawn colour channel into [0, 1]. For example, a start red of 0.9 with variance 0.3 can
// draw 1.15, which is kept at 1.0.
inline float clampUnit(float v) {
    if (v < 0.0f) {
        return 0.0f;
    }
    return v < 1.0f ? v : 1.0f;
}

}  // namespace

ParticleSystem::ParticleSystem() = default;

// Detaches from the batch node before teardown, frees the record array that came from calloc, and
// drops the one texture reference that setTexture took.
ParticleSystem::~ParticleSystem() {
    if (_batchNode) {
        _batchNode->detachSystem(this);
    }
    std::free(_particles);
    _particles = nullptr;
    KILN_SAFE_RELEASE_NULL(_texture);
}

// Both factories pass a nothrow-allocated emitter and its initialiser to createAutoreleased. The
// file form succeeds only when initWithFile finds settings in the file.
ParticleSystem* ParticleSystem::create(const std::string& plistFile) {
    return createAutoreleased(new (std::nothrow) ParticleSystem(), [&](ParticleSystem* system) {
        return system->initWithFile(plistFile);
    });
}

ParticleSystem* ParticleSystem::createWithTotalParticles(int numberOfParticles) {
    return createAutoreleased(new (std::nothrow) ParticleSystem(), [&](ParticleSystem* system) {
        return system->initWithTotalParticles(numberOfParticles);
    });
}

// An emitter made with no total gets a pool of 150 records.
bool ParticleSystem::init() { return initWithTotalParticles(150); }

bool ParticleSystem::initWithTotalParticles(int numberOfParticles) {
    // The range is checked before any state changes, so a refused total leaves the old records and
    // count as they were. A total of zero is accepted and allocates nothing.
    if (numberOfParticles < 0 || numberOfParticles > MAX_TOTAL_PARTICLES) {
        log("ParticleSystem: a total of %d particles is outside 0..%d; refused", numberOfParticles,
            MAX_TOTAL_PARTICLES);
        return false;
    }
    // Re-initialising discards every live particle. calloc zeroes the new records, so atlasIndex,
    // timeToLive and every other field start at 0.
    std::free(_particles);
    _particles = nullptr;
    _particleCount = 0;
    _allocatedParticles = 0;
    _totalParticles = numberOfParticles;
    if (numberOfParticles > 0) {
        _particles = static_cast<sParticle*>(std::calloc(static_cast<size_t>(numberOfParticles), sizeof(sParticle)));
        if (!_particles) {
            log("ParticleSystem: not enough memory for %d particles", numberOfParticles);
            // If allocation fails, the emitter keeps no records and a total of 0, so addParticle
            // refuses every emission.
            _totalParticles = 0;
            return false;
        }
    }
    _allocatedParticles = numberOfParticles;
    // Under a batch node, record i owns atlas slot i from the start. update swaps these indices
    // later as particles die.
    if (_batchNode) {
        for (int i = 0; i < _totalParticles; ++i) {
            _particles[i].atlasIndex = static_cast<unsigned int>(i);
        }
    }
    // Only these run settings go back to their defaults. Colours, sizes, rates and the other
    // emission settings keep whatever they held.
    _isActive = true;
    _blendFunc = BlendFunc::ALPHA_PREMULTIPLIED;
    _positionType = PositionType::FREE;
    _emitterMode = Mode::GRAVITY;
    _isAutoRemoveOnFinish = false;
    return true;
}

void ParticleSystem::setTotalParticles(int totalParticles) { _totalParticles = totalParticles; }

// --- running --------------------------------------------------------------------

void ParticleSystem::onEnter() {
    Node::onEnter();
    // Schedules the per-frame update at priority 1 while the node is in the scene. onExit cancels
    // it before Node's own exit runs.
    scheduleUpdateWithPriority(1);
}

void ParticleSystem::onExit() {
    unscheduleUpdate();
    Node::onExit();
}

// Steps with dt 0: nothing new is emitted and no time passes. Particles whose timeToLive is
// already at or below 0 are still retired, and the rest are posted to the drawing hook again.
void ParticleSystem::updateWithNoTime() { update(0.0f); }

bool ParticleSystem::addParticle() {
    // Checks both the total and the allocation, because setTotalParticles can raise the total past
    // the number of records calloc gave.
    if (_particleCount >= _totalParticles || _particleCount >= _allocatedParticles) {
        return false;
    }
    // Reuses the record just past the live ones. initParticle rewrites every field except
    // atlasIndex, so the record keeps the atlas slot the last dead particle left there.
    initParticle(&_particles[_particleCount]);
    ++_particleCount;
    return true;
}

void ParticleSystem::stopSystem() {
    // Setting _elapsed to _duration and clearing the counter stops emission. Particles already out
    // keep living until their time runs out.
    _isActive = false;
    _elapsed = _duration;
    _emitCounter = 0;
}

void ParticleSystem::resetSystem() {
    _isActive = true;
    _elapsed = 0;
    // Zeroing every live timeToLive makes the next update retire them all. The survival test is
    // timeToLive > 0 after dt is subtracted, which fails even with dt 0.
    for (_particleIdx = 0; _particleIdx < _particleCount; ++_particleIdx) {
        _particles[_particleIdx].timeToLive = 0;
    }
}

Vec2 ParticleSystem::emitterWorldOrigin() const {
    // Reuses the origin that update cached for this frame's emission. Outside that window it
    // converts the node's origin to world space again.
    return _emitOriginCached ? _emitOrigin : convertToWorldSpace(Vec2::ZERO);
}

void ParticleSystem::initParticle(sParticle* p) {
    // Every ranged setting draws value + variance * r, with r in [-1, 1). For example, life 2 with
    // lifeVar 0.5 gives a life in [1.5, 2.5). The result is clamped at 0.
    float ttl = _life + _lifeVar * randomMinus1To1();
    p->timeToLive = ttl > 0.0f ? ttl : 0.0f;

    p->pos.x = _sourcePosition.x + _posVar.x * randomMinus1To1();
    p->pos.y = _sourcePosition.y + _posVar.y * randomMinus1To1();

    Color4F start;
    start.r = clampUnit(_startColor.r + _startColorVar.r * randomMinus1To1());
    start.g = clampUnit(_startColor.g + _startColorVar.g * randomMinus1To1());
    start.b = clampUnit(_startColor.b + _startColorVar.b * randomMinus1To1());
    start.a = clampUnit(_startColor.a + _startColorVar.a * randomMinus1To1());
    Color4F end;
    end.r = clampUnit(_endColor.r + _endColorVar.r * randomMinus1To1());
    end.g = clampUnit(_endColor.g + _endColorVar.g * randomMinus1To1());
    end.b = clampUnit(_endColor.b + _endColorVar.b * randomMinus1To1());
    end.a = clampUnit(_endColor.a + _endColorVar.a * randomMinus1To1());

    // Colour, size, spin and radius deltas are per-second rates: the start-to-end difference
    // spread over this particle's own life, so each reaches its end value as timeToLive reaches 0.
    // For example, alpha going from 1 to 0 over 2 s gives deltaColor.a = -0.5.
    const float life = p->timeToLive;
    p->color = start;
    p->deltaColor.r = (end.r - start.r) / life;
    p->deltaColor.g = (end.g - start.g) / life;
    p->deltaColor.b = (end.b - start.b) / life;
    p->deltaColor.a = (end.a - start.a) / life;

    float startSize = _startSize + _startSizeVar * randomMinus1To1();
    startSize = startSize > 0.0f ? startSize : 0.0f;
    p->size = startSize;
    // The sentinel is checked on the setting, not on a drawn value. When the setting equals it,
    // the size stays constant for the particle's whole life.
    if (_endSize == START_SIZE_EQUAL_TO_END_SIZE) {
        p->deltaSize = 0;
    } else {
        float endSize = _endSize + _endSizeVar * randomMinus1To1();
        endSize = endSize > 0.0f ? endSize : 0.0f;
        p->deltaSize = (endSize - startSize) / life;
    }

    const float startSpin = _startSpin + _startSpinVar * randomMinus1To1();
    const float endSpin = _endSpin + _endSpinVar * randomMinus1To1();
    p->rotation = startSpin;
    p->deltaRotation = (endSpin - startSpin) / life;

    // startPos records where the emitter was at spawn: in world space for FREE, as the node
    // position for RELATIVE. GROUPED leaves it untouched because update draws GROUPED particles at
    // pos alone.
    if (_positionType == PositionType::FREE) {
        p->startPos = emitterWorldOrigin();
    } else if (_positionType == PositionType::RELATIVE) {
        p->startPos = _position;
    }

    const float a = (_angle + _angleVar * randomMinus1To1()) * kDegToRad;

    // In gravity mode the initial velocity is speed along angle a. For example, angle 90 and speed
    // 100 give dir (0, 100); with rotationIsDir the rotation becomes atan2(100, 0) * -57.3 = -90.
    if (_emitterMode == Mode::GRAVITY) {
        const Vec2 v(std::cos(a), std::sin(a));
        const float speed = _modeA.speed + _modeA.speedVar * randomMinus1To1();
        p->modeA.dir = v * speed;
        p->modeA.radialAccel = _modeA.radialAccel + _modeA.radialAccelVar * randomMinus1To1();
        p->modeA.tangentialAccel = _modeA.tangentialAccel + _modeA.tangentialAccelVar * randomMinus1To1();
        if (_modeA.rotationIsDir) {
            p->rotation = std::atan2(p->modeA.dir.y, p->modeA.dir.x) * kRadToDegNegated;
        }
    } else {
        // Both radii are drawn every time. The sentinel on the endRadius setting only decides
        // whether deltaRadius is 0.
        const float startRadius = _modeB.startRadius + _modeB.startRadiusVar * randomMinus1To1();
        const float endRadius = _modeB.endRadius + _modeB.endRadiusVar * randomMinus1To1();
        p->modeB.radius = startRadius;
        p->modeB.deltaRadius = _modeB.endRadius == START_RADIUS_EQUAL_TO_END_RADIUS
                                   ? 0.0f
                                   : (endRadius - startRadius) / life;
        p->modeB.angle = a;
        p->modeB.degreesPerSecond =
            (_modeB.rotatePerSecond + _modeB.rotatePerSecondVar * randomMinus1To1()) * kDegToRad;
    }
}

void ParticleSystem::update(float dt) {
    // Emission and the duration clock run only while the emitter is active with a nonzero rate.
    // Particle motion below runs either way.
    if (_isActive && _emissionRate != 0.0f) {
        if (_particleCount < _totalParticles) {
            // Emission uses an accumulator: each frame adds dt, and each whole interval emits one
            // particle. For example, a rate of 50 gives an interval of 0.02 s; a dt of 0.05 emits
            // two particles and carries 0.01 into the next frame.
            const float rate = 1.0f / _emissionRate;
            _emitCounter += dt;
            // The world origin is computed and cached only when at least one particle will be
            // emitted. It is uncached right afterwards, so calls to initParticle outside update
            // compute it afresh.
            if (_positionType == PositionType::FREE && _emitCounter > rate) {
                _emitOrigin = convertToWorldSpace(Vec2::ZERO);
                _emitOriginCached = true;
            }
            while (_particleCount < _totalParticles && _emitCounter > rate) {
                if (!addParticle()) {
                    break;
                }
                _emitCounter -= rate;
            }
            _emitOriginCached = false;
        }
        _elapsed += dt;
        // An emitter with DURATION_INFINITY keeps emitting forever. Otherwise, the frame in which
        // elapsed time passes the duration calls stopSystem.
        if (_duration != DURATION_INFINITY && _duration < _elapsed) {
            stopSystem();
        }
    }

    _particleIdx = 0;

    Vec2 currentPosition = Vec2::ZERO;
    // The world-to-node mapping, taken once for the frame: drawn position =
    // particle position - (W * current - W * start), with W affine.
    float w00 = 1, w01 = 0, w10 = 0, w11 = 1;
    Vec2 currentInNode;
    if (_positionType == PositionType::FREE) {
        currentPosition = convertToWorldSpace(Vec2::ZERO);
        // Only the 2x2 linear part is kept. The translation cancels in currentInNode -
        // startInNode, so each particle's start needs just two multiply-adds per axis.
        const Mat4 worldToNode = getWorldToNodeTransform();
        w00 = worldToNode.m[0];
        w01 = worldToNode.m[4];
        w10 = worldToNode.m[1];
        w11 = worldToNode.m[5];
        currentInNode.x = w00 * currentPosition.x + w01 * currentPosition.y;
        currentInNode.y = w10 * currentPosition.x + w11 * currentPosition.y;
    } else if (_positionType == PositionType::RELATIVE) {
        currentPosition = _position;
    }

    const Vec2 gravity = _modeA.gravity;
    // Uses _yCoordFlipped as a multiplier: it scales the whole gravity-mode position step and the
    // y of the radius-mode position.
    const float flip = static_cast<float>(_yCoordFlipped);
    while (_particleIdx < _particleCount) {
        sParticle* p = &_particles[_particleIdx];
        p->timeToLive -= dt;

        if (p->timeToLive > 0.0f) {
            if (_emitterMode == Mode::GRAVITY) {
                Vec2 radial = Vec2::ZERO;
                // A particle at exactly the origin gets no radial or tangential push, which keeps
                // normalisation away from the zero vector.
                if (p->pos.x != 0.0f || p->pos.y != 0.0f) {
                    radial = p->pos.getNormalized();
                }
                // The tangential direction is the radial unit vector turned a quarter
                // counter-clockwise. Both are scaled by this particle's accelerations and added,
                // with gravity, to the velocity before the position step.
                Vec2 tangential(-radial.y, radial.x);
                radial *= p->modeA.radialAccel;
                tangential *= p->modeA.tangentialAccel;
                p->modeA.dir += (radial + tangential + gravity) * dt;
                p->pos += p->modeA.dir * dt * flip;
            } else if (_emitterMode == Mode::RADIUS) {
                p->modeB.angle += p->modeB.degreesPerSecond * dt;
                p->modeB.radius += p->modeB.deltaRadius * dt;
                // Places the particle on a circle of the current radius, on the side opposite the
                // angle. For example, angle 0 and radius 10 give (-10, 0).
                p->pos.x = -std::cos(p->modeB.angle) * p->modeB.radius;
                p->pos.y = -std::sin(p->modeB.angle) * p->modeB.radius * flip;
            }

            p->color.r += p->deltaColor.r * dt;
            p->color.g += p->deltaColor.g * dt;
            p->color.b += p->deltaColor.b * dt;
            p->color.a += p->deltaColor.a * dt;
            const float size = p->size + p->deltaSize * dt;
            // Size is clamped at 0 on every step; colour channels are not clamped here.
            p->size = size > 0.0f ? size : 0.0f;
            p->rotation += p->deltaRotation * dt;

            Vec2 newPos;
            if (_positionType == PositionType::FREE) {
                const Vec2 startInNode(w00 * p->startPos.x + w01 * p->startPos.y,
                                       w10 * p->startPos.x + w11 * p->startPos.y);
                // Subtracting how far the emitter has moved in node space since spawn leaves a
                // FREE particle where it was emitted in the world while the emitter travels.
                newPos = p->pos - (currentInNode - startInNode);
            } else if (_positionType == PositionType::RELATIVE) {
                newPos = p->pos - (currentPosition - p->startPos);
            } else {
                newPos = p->pos;
            }
            if (_batchNode) {
                // Batched particles are drawn in the batch node's space, so the emitter's own
                // position is added.
                newPos += _position;
            }
            updateQuadWithParticle(p, newPos);
            ++_particleIdx;
        } else {
            // Removal copies the last live record into this slot and does not advance
            // _particleIdx, so the moved particle is still stepped in this same pass.
            const unsigned int currentIndex = p->atlasIndex;
            const int last = _particleCount - 1;
            if (_particleIdx != last) {
                _particles[_particleIdx] = _particles[last];
            }
            if (_batchNode) {
                _batchNode->disableParticle(_atlasIndex + static_cast<int>(currentIndex));
                // The vacated record past the end takes the dead particle's atlas slot, so the
                // next addParticle reuses that slot. The moved record keeps its own index.
                _particles[last].atlasIndex = currentIndex;
            }
            --_particleCount;
            if (_particleCount == 0 && _isAutoRemoveOnFinish) {
                // With auto-remove set, the update ends as soon as the last particle dies, and
                // postStep is skipped.
                unscheduleUpdate();
                if (_parent) {
                    // Kept alive until the frame ends: the caller is still
                    // inside this update.
                    retain();
                    autorelease();
                    _parent->removeChild(this, true);
                }
                return;
            }
        }
    }

    if (_visible && !_batchNode) {
        // Batched emitters leave the per-frame finishing step to the batch node, and invisible
        // emitters skip it.
        postStep();
    }
}

// Both hooks do nothing in this base. A subclass that draws overrides them.
void ParticleSystem::updateQuadWithParticle(sParticle*, const Vec2&) {}

void ParticleSystem::postStep() {}

// --- texture and blending -------------------------------------------------------

void ParticleSystem::setTexture(Texture2D* texture) {
    // The emitter holds one reference on its texture. The new texture is retained before the old
    // one is released, and then the blend is adjusted to suit it.
    if (_texture == texture) {
        return;
    }
    KILN_SAFE_RETAIN(texture);
    KILN_SAFE_RELEASE(_texture);
    _texture = texture;
    updateBlendFunc();
}

void ParticleSystem::updateBlendFunc() {
    if (!_texture) {
        return;
    }
    // Only the default premultiplied blend is adjusted. It is kept, with opacity-modifies-RGB on,
    // for a premultiplied texture, and switched to the non-premultiplied blend otherwise. Any
    // other blend is left alone and the flag ends false.
    _opacityModifyRGB = false;
    if (_blendFunc.src == BlendFunc::ALPHA_PREMULTIPLIED.src &&
        _blendFunc.dst == BlendFunc::ALPHA_PREMULTIPLIED.dst) {
        if (_texture->hasPremultipliedAlpha()) {
            _opacityModifyRGB = true;
        } else {
            _blendFunc = BlendFunc::ALPHA_NON_PREMULTIPLIED;
        }
    }
}

void ParticleSystem::setBlendFunc(const BlendFunc& blendFunc) {
    // Acts only on a real change, so setting the same blend again does not rerun the texture
    // adjustment.
    if (_blendFunc.src != blendFunc.src || _blendFunc.dst != blendFunc.dst) {
        _blendFunc = blendFunc;
        updateBlendFunc();
    }
}

bool ParticleSystem::isBlendAdditive() const {
    return _blendFunc.src == BlendFunc::ADDITIVE.src && _blendFunc.dst == BlendFunc::ADDITIVE.dst;
}

void ParticleSystem::setBlendAdditive(bool additive) {
    // Turning additive off picks the alpha blend that matches the texture's premultiplication, or
    // the premultiplied one when there is no texture. _opacityModifyRGB is left as it was.
    if (additive) {
        _blendFunc = BlendFunc::ADDITIVE;
    } else if (_texture && !_texture->hasPremultipliedAlpha()) {
        _blendFunc = BlendFunc::ALPHA_NON_PREMULTIPLIED;
    } else {
        _blendFunc = BlendFunc::ALPHA_PREMULTIPLIED;
    }
}

void ParticleSystem::setBatchNode(ParticleBatchNode* batchNode) {
    // The batch node is not retained. The emitter detaches from the old node before switching,
    // then renumbers atlas slots over the records that are both allocated and within the total.
    if (_batchNode == batchNode) {
        return;
    }
    if (_batchNode) {
        _batchNode->detachSystem(this);
    }
    _batchNode = batchNode;
    if (batchNode) {
        batchNode->attachSystem(this);
        const int records = _totalParticles < _allocatedParticles ? _totalParticles : _allocatedParticles;
        for (int i = 0; i < records; ++i) {
            _particles[i].atlasIndex = static_cast<unsigned int>(i);
        }
    }
}

} // namespace kiln
