/*
 * Declares the emitter node and the particle record it steps. Each sParticle carries both gravity
 * and radius state, and only the part matching _emitterMode is read. The emitter owns an array of
 * _allocatedParticles records; the first _particleCount are live, and emission fills at most
 * _totalParticles of them. Each setting ending in Var is a half-range: at spawn the value drawn is
 * value + Var * r, with r in [-1, 1). An init method (by total, file or dictionary) must succeed
 * before the node updates; the emitter holds one reference on its texture and only a non-owning
 * pointer to its batch node.
 */
#pragma once

#include <cstdint>
#include <string>

#include "core/Types.h"
#include "core/Value.h"
#include "core/math/Vec2.h"
#include "scene/Node.h"
#include "scene/TextureProtocol.h"

namespace kiln {

class ParticleBatchNode;
class Texture2D;

// One particle slot. Both motion parts are kept in every record.
struct sParticle {
    // pos is the particle's place before update applies the offset for the position type. startPos
    // is where the emitter was at spawn, used by FREE and RELATIVE.
    Vec2 pos;
    Vec2 startPos;
    Color4F color;
    // deltaColor, deltaSize and deltaRotation are per-second rates set at spawn, so each end value
    // is reached as timeToLive reaches 0.
    Color4F deltaColor;
    float size = 0.0f;
    float deltaSize = 0.0f;
    float rotation = 0.0f;
    float deltaRotation = 0.0f;
    // Seconds left to live. The record is retired once this is no longer above 0 after a step.
    float timeToLive = 0.0f;
    // Offset of the particle's slot in the batch node's atlas, added to _atlasIndex. When a
    // particle dies, its offset passes to the next particle that fills the freed record.
    unsigned int atlasIndex = 0;

    struct {
        // Velocity in units per second, changed each step by the radial, tangential and gravity
        // accelerations.
        Vec2 dir;
        float radialAccel = 0.0f;
        float tangentialAccel = 0.0f;
    } modeA;

    struct {
        // Both are stored in radians; degreesPerSecond is converted from the degree setting at
        // spawn.
        float angle = 0.0f;
        float degreesPerSecond = 0.0f;
        float radius = 0.0f;
        float deltaRadius = 0.0f;
    } modeB;
};

// The emitter: emits particles at a fixed rate, moves them in gravity or
// radius mode, fades their colour, size and spin over their life, and hands
// each living particle to the drawing hook. This base draws nothing.
class ParticleSystem : public Node, public TextureProtocol {
public:
    // Scripts and property lists pass these as the integers 0 and 1.
    enum class Mode { GRAVITY, RADIUS };
    // 0 world-anchored, 1 parent-anchored, 2 emitter-anchored.
    enum class PositionType { FREE, RELATIVE, GROUPED };

    // Duration sentinel: update never stops an emitter whose duration equals this value.
    static constexpr float DURATION_INFINITY = -1.0f;
    // endSize sentinel: particles keep their start size for their whole life.
    static constexpr float START_SIZE_EQUAL_TO_END_SIZE = -1.0f;
    // endRadius sentinel: particles keep their start radius.
    static constexpr float START_RADIUS_EQUAL_TO_END_RADIUS = -1.0f;
    // Most particle slots one emitter may allocate; larger totals (from a
    // file, a script or a caller) are refused.
    static constexpr int MAX_TOTAL_PARTICLES = 131072;

    static ParticleSystem* create(const std::string& plistFile);
    static ParticleSystem* createWithTotalParticles(int numberOfParticles);

    // --- initialisation ---
    bool init() override;
    // Allocates the records and resets the run state. Returns false for totals outside
    // 0..MAX_TOTAL_PARTICLES and for failed allocations.
    virtual bool initWithTotalParticles(int numberOfParticles);
    // Reads the settings from a property-list file; the file's folder becomes the base for its
    // texture name.
    bool initWithFile(const std::string& plistFile);
    // The one-argument form uses no folder. With a folder given, the folder also stands in for the
    // list file when the texture name is resolved.
    bool initWithDictionary(const ValueMap& dictionary);
    bool initWithDictionary(const ValueMap& dictionary, const std::string& dirname);

    // --- running ---
    void onEnter() override;
    void onExit() override;
    void update(float dt) override;
    virtual void updateWithNoTime();
    // Spawns one particle into the next free record. Returns false when the emitter is full by
    // total or by allocation.
    bool addParticle();
    void stopSystem();
    void resetSystem();
    // True only when the count equals the total exactly.
    bool isFull() const { return _particleCount == _totalParticles; }
    virtual bool isActive() const { return _isActive; }
    unsigned int getParticleCount() const { return static_cast<unsigned int>(_particleCount); }
    // The drawing hook, called once per living particle and frame.
    virtual void updateQuadWithParticle(sParticle* particle, const Vec2& newPosition);
    // Runs after a frame's update when the emitter is visible and not batched.
    virtual void postStep();

    // When set, the emitter removes itself from its parent once its last particle dies.
    virtual bool isAutoRemoveOnFinish() const { return _isAutoRemoveOnFinish; }
    virtual void setAutoRemoveOnFinish(bool value) { _isAutoRemoveOnFinish = value; }

    // --- gravity mode ---
    virtual const Vec2& getGravity() const { return _modeA.gravity; }
    virtual void setGravity(const Vec2& gravity) { _modeA.gravity = gravity; }
    virtual float getSpeed() const { return _modeA.speed; }
    virtual void setSpeed(float speed) { _modeA.speed = speed; }
    virtual float getSpeedVar() const { return _modeA.speedVar; }
    virtual void setSpeedVar(float speed) { _modeA.speedVar = speed; }
    virtual float getTangentialAccel() const { return _modeA.tangentialAccel; }
    virtual void setTangentialAccel(float t) { _modeA.tangentialAccel = t; }
    virtual float getTangentialAccelVar() const { return _modeA.tangentialAccelVar; }
    virtual void setTangentialAccelVar(float t) { _modeA.tangentialAccelVar = t; }
    virtual float getRadialAccel() const { return _modeA.radialAccel; }
    virtual void setRadialAccel(float t) { _modeA.radialAccel = t; }
    virtual float getRadialAccelVar() const { return _modeA.radialAccelVar; }
    virtual void setRadialAccelVar(float t) { _modeA.radialAccelVar = t; }
    // With rotationIsDir set, each particle's starting rotation follows its initial velocity
    // instead of the spin settings.
    virtual bool getRotationIsDir() const { return _modeA.rotationIsDir; }
    virtual void setRotationIsDir(bool t) { _modeA.rotationIsDir = t; }

    // --- radius mode ---
    virtual float getStartRadius() const { return _modeB.startRadius; }
    virtual void setStartRadius(float r) { _modeB.startRadius = r; }
    virtual float getStartRadiusVar() const { return _modeB.startRadiusVar; }
    virtual void setStartRadiusVar(float r) { _modeB.startRadiusVar = r; }
    virtual float getEndRadius() const { return _modeB.endRadius; }
    virtual void setEndRadius(float r) { _modeB.endRadius = r; }
    virtual float getEndRadiusVar() const { return _modeB.endRadiusVar; }
    virtual void setEndRadiusVar(float r) { _modeB.endRadiusVar = r; }
    virtual float getRotatePerSecond() const { return _modeB.rotatePerSecond; }
    virtual void setRotatePerSecond(float d) { _modeB.rotatePerSecond = d; }
    virtual float getRotatePerSecondVar() const { return _modeB.rotatePerSecondVar; }
    virtual void setRotatePerSecondVar(float d) { _modeB.rotatePerSecondVar = d; }

    // --- emission and appearance ---
    float getDuration() const { return _duration; }
    void setDuration(float duration) { _duration = duration; }
    Mode getEmitterMode() const { return _emitterMode; }
    void setEmitterMode(Mode mode) { _emitterMode = mode; }
    PositionType getPositionType() const { return _positionType; }
    void setPositionType(PositionType type) { _positionType = type; }
    const Vec2& getSourcePosition() const { return _sourcePosition; }
    void setSourcePosition(const Vec2& pos) { _sourcePosition = pos; }
    const Vec2& getPosVar() const { return _posVar; }
    void setPosVar(const Vec2& pos) { _posVar = pos; }
    float getLife() const { return _life; }
    void setLife(float life) { _life = life; }
    float getLifeVar() const { return _lifeVar; }
    void setLifeVar(float lifeVar) { _lifeVar = lifeVar; }
    // Emission angle in degrees: the launch direction in gravity mode, and the starting angle in
    // radius mode.
    float getAngle() const { return _angle; }
    void setAngle(float angle) { _angle = angle; }
    float getAngleVar() const { return _angleVar; }
    void setAngleVar(float angleVar) { _angleVar = angleVar; }
    float getStartSize() const { return _startSize; }
    void setStartSize(float startSize) { _startSize = startSize; }
    float getStartSizeVar() const { return _startSizeVar; }
    void setStartSizeVar(float sizeVar) { _startSizeVar = sizeVar; }
    float getEndSize() const { return _endSize; }
    void setEndSize(float endSize) { _endSize = endSize; }
    float getEndSizeVar() const { return _endSizeVar; }
    void setEndSizeVar(float sizeVar) { _endSizeVar = sizeVar; }
    const Color4F& getStartColor() const { return _startColor; }
    void setStartColor(const Color4F& color) { _startColor = color; }
    const Color4F& getStartColorVar() const { return _startColorVar; }
    void setStartColorVar(const Color4F& color) { _startColorVar = color; }
    const Color4F& getEndColor() const { return _endColor; }
    void setEndColor(const Color4F& color) { _endColor = color; }
    const Color4F& getEndColorVar() const { return _endColorVar; }
    void setEndColorVar(const Color4F& color) { _endColorVar = color; }
    float getStartSpin() const { return _startSpin; }
    void setStartSpin(float spin) { _startSpin = spin; }
    float getStartSpinVar() const { return _startSpinVar; }
    void setStartSpinVar(float pinVar) { _startSpinVar = pinVar; }
    float getEndSpin() const { return _endSpin; }
    void setEndSpin(float endSpin) { _endSpin = endSpin; }
    float getEndSpinVar() const { return _endSpinVar; }
    void setEndSpinVar(float endSpinVar) { _endSpinVar = endSpinVar; }
    // Particles per second. A rate of 0 stops emission but not motion.
    float getEmissionRate() const { return _emissionRate; }
    void setEmissionRate(float rate) { _emissionRate = rate; }
    virtual int getTotalParticles() const { return _totalParticles; }
    // A plain store here; emission never goes past the allocated records.
    virtual void setTotalParticles(int totalParticles);
    // The number of records actually allocated; it can differ from the total after
    // setTotalParticles.
    int getAllocatedParticles() const { return _allocatedParticles; }
    // First slot of this emitter's range in the batch node's atlas; each particle's atlasIndex is
    // an offset from it.
    int getAtlasIndex() const { return _atlasIndex; }
    void setAtlasIndex(int index) { _atlasIndex = index; }
    // Defaults to 1; initWithDictionary reads it from the list, with 1 when the key is absent.
    int getYCoordFlipped() const { return _yCoordFlipped; }
    const std::string& getConfigName() const { return _configName; }
    // Only the first getParticleCount() records are live; the rest hold retired or unused data.
    const sParticle* getParticles() const { return _particles; }
    float getElapsed() const { return _elapsed; }
    // Time carried toward the next emission interval.
    float getEmitCounter() const { return _emitCounter; }

    // --- batch node (weak) ---
    virtual ParticleBatchNode* getBatchNode() const { return _batchNode; }
    virtual void setBatchNode(ParticleBatchNode* batchNode);

    // --- texture and blending ---
    Texture2D* getTexture() const override { return _texture; }
    void setTexture(Texture2D* texture) override;
    void setBlendFunc(const BlendFunc& blendFunc) override;
    const BlendFunc& getBlendFunc() const override { return _blendFunc; }
    virtual bool isBlendAdditive() const;
    virtual void setBlendAdditive(bool value);
    void setOpacityModifyRGB(bool value) override { _opacityModifyRGB = value; }
    bool isOpacityModifyRGB() const override { return _opacityModifyRGB; }

    // --- Node overrides that keep their Node effect ---
    void setScaleX(float scaleX) override { Node::setScaleX(scaleX); }
    void setScaleY(float scaleY) override { Node::setScaleY(scaleY); }
    void setScale(float scale) override { Node::setScale(scale); }
    using Node::setScale;
    void setRotation(float rotation) override { Node::setRotation(rotation); }

protected:
    ParticleSystem();
    ~ParticleSystem() override;

    // Fills the record at `particle` from the emitter's settings (draws the
    // random numbers in their fixed order).
    void initParticle(sParticle* particle);
    // Virtual so that derived emitters can change how the blend follows the texture.
    virtual void updateBlendFunc();
    // The emitter's origin in world space, cached while an update emits.
    Vec2 emitterWorldOrigin() const;

    // Emitter-wide gravity-mode settings. Each Var is drawn once per particle at spawn; gravity
    // applies to every particle without variation.
    struct GravityMode {
        Vec2 gravity;
        float speed = 0.0f;
        float speedVar = 0.0f;
        float tangentialAccel = 0.0f;
        float tangentialAccelVar = 0.0f;
        float radialAccel = 0.0f;
        float radialAccelVar = 0.0f;
        bool rotationIsDir = false;
    } _modeA;

    // Radius-mode settings, with rates given in degrees.
    struct RadiusMode {
        float startRadius = 0.0f;
        float startRadiusVar = 0.0f;
        float endRadius = 0.0f;
        float endRadiusVar = 0.0f;
        float rotatePerSecond = 0.0f;
        float rotatePerSecondVar = 0.0f;
    } _modeB;

    Mode _emitterMode = Mode::GRAVITY;
    PositionType _positionType = PositionType::FREE;

    // Owned records from calloc, released with free and replaced by each initWithTotalParticles.
    sParticle* _particles = nullptr;
    // Live records, packed at the front of _particles.
    int _particleCount = 0;
    int _totalParticles = 0;
    int _allocatedParticles = 0;

    // Seconds accumulated since the last emission; each emitted particle takes off one interval.
    float _emitCounter = 0.0f;
    // Seconds run while active, compared with _duration.
    float _elapsed = 0.0f;
    float _duration = 0.0f;
    bool _isActive = true;
    float _emissionRate = 0.0f;
    // Loop cursor that update and resetSystem both use as a member instead of a local.
    int _particleIdx = 0;

    Vec2 _sourcePosition;
    Vec2 _posVar;
    float _life = 0.0f;
    float _lifeVar = 0.0f;
    float _angle = 0.0f;
    float _angleVar = 0.0f;
    float _startSize = 0.0f;
    float _startSizeVar = 0.0f;
    float _endSize = 0.0f;
    float _endSizeVar = 0.0f;
    Color4F _startColor;
    Color4F _startColorVar;
    Color4F _endColor;
    Color4F _endColorVar;
    float _startSpin = 0.0f;
    float _startSpinVar = 0.0f;
    float _endSpin = 0.0f;
    float _endSpinVar = 0.0f;

    Texture2D* _texture = nullptr;
    BlendFunc _blendFunc = BlendFunc::ALPHA_PREMULTIPLIED;
    bool _opacityModifyRGB = false;
    // Multiplier on particle motion; 1 leaves motion unflipped.
    int _yCoordFlipped = 1;
    std::string _configName;

    ParticleBatchNode* _batchNode = nullptr;
    // Added to each particle's atlasIndex when update disables that particle's slot in the batch
    // node.
    int _atlasIndex = 0;
    bool _isAutoRemoveOnFinish = false;

private:
    // The dictionary form with the list file whose folder texture names are
    // relative to (empty for a dictionary made in code).
    bool initWithDictionary(const ValueMap& dictionary, const std::string& dirname, const std::string& listFile);

    // Set while update() emits, so that each new particle does not walk the
    // parent chain for the world origin again.
    bool _emitOriginCached = false;
    // The origin cached in update for the particles emitted that frame.
    Vec2 _emitOrigin;
};

} // namespace kiln
