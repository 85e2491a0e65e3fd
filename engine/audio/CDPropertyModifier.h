#pragma once

#include "core/Ref.h"

namespace KilnAudio {

constexpr int kCDInterpolationLinear = 0;
constexpr int kCDInterpolationSCurve = 1;
constexpr int kCDInterpolationExponential = 2;

// A value from start to end over progress 0..1 along one of three curves; an
// unknown curve type is taken as linear.
class CDFloatInterpolator : public kiln::Ref {
public:
    CDFloatInterpolator() = default;
    void init(int type, float startVal, float endVal);
    float interpolate(float t) const;

    float start() const { return _start; }
    void setStart(float start) { _start = start; }
    float end() const { return _end; }
    void setEnd(float end) { _end = end; }
    int interpolationType() const { return _interpolationType; }
    void setInterpolationType(int type) { _interpolationType = type; }

private:
    float _start = 0.0f;
    float _end = 0.0f;
    float _lastValue = 0.0f;
    int _interpolationType = kCDInterpolationLinear;
};

// Moves one audio property of a retained target from a start to an end value
// as the caller reports progress through `modify`; subclasses name the
// property and how the target stops.
class CDPropertyModifier : public kiln::Ref {
public:
    CDPropertyModifier() = default;
    ~CDPropertyModifier() override;
    void init(kiln::Ref* target, int interpolationType, float startVal, float endVal);

    // Below 1 the curve's value; at 1 or above the end value, then the target
    // stops when asked to.
    void modify(float t);

    float startValue() const { return _startValue; }
    void setStartValue(float startValue);
    float endValue() const { return _endValue; }
    void setEndValue(float endValue);
    int interpolationType() const;
    void setInterpolationType(int type);
    bool stopTargetWhenComplete() const { return _stopTargetWhenComplete; }
    void setStopTargetWhenComplete(bool stop) { _stopTargetWhenComplete = stop; }
    kiln::Ref* target() const { return _target; }

    // The per-class operations; the base sets nothing, reads 0, stops nothing.
    virtual void _setTargetProperty(float value) {}
    virtual float _getTargetProperty() { return 0.0f; }
    virtual void _stopTarget() {}
    // The class of target the modifier acts on.
    virtual const char* _allowableType() const { return "NSObject"; }

private:
    CDFloatInterpolator* _interpolator = nullptr;
    float _startValue = 0.0f;
    float _endValue = 0.0f;
    kiln::Ref* _target = nullptr;
    bool _stopTargetWhenComplete = false;
};

// The five modifiers; a target of another class is left alone.
class CDSoundSourceFader : public CDPropertyModifier {
public:
    void _setTargetProperty(float value) override;
    float _getTargetProperty() override;
    void _stopTarget() override;
    const char* _allowableType() const override { return "CDSoundSource"; }
};

class CDSoundSourcePanner : public CDPropertyModifier {
public:
    void _setTargetProperty(float value) override;
    float _getTargetProperty() override;
    void _stopTarget() override;
    const char* _allowableType() const override { return "CDSoundSource"; }
};

class CDSoundSourcePitchBender : public CDPropertyModifier {
public:
    void _setTargetProperty(float value) override;
    float _getTargetProperty() override;
    void _stopTarget() override;
    const char* _allowableType() const override { return "CDSoundSource"; }
};

class CDSoundEngineFader : public CDPropertyModifier {
public:
    void _setTargetProperty(float value) override;
    float _getTargetProperty() override;
    void _stopTarget() override;
    const char* _allowableType() const override { return "CDSoundEngine"; }
};

class CDLongAudioSourceFader : public CDPropertyModifier {
public:
    void _setTargetProperty(float value) override;
    float _getTargetProperty() override;
    void _stopTarget() override;
    const char* _allowableType() const override { return "CDLongAudioSource"; }
};

} // namespace KilnAudio
