/*
 * Float tweening for audio properties. CDFloatInterpolator maps progress t to a value between a
 * start and an end along a linear, S-curve or exponential shape. CDPropertyModifier owns one such
 * curve, retains a target and writes the curve's value into that target on each modify call.
 * Subclasses only supply how to set, read and stop one property; each casts the target with
 * dynamic_cast and does nothing, or reads 0, when the target is null or of another class. Until
 * init runs there is no curve, and modify writes only the start or the end value.
 */
#include "audio/CDPropertyModifier.h"

#include <cmath>

#include "audio/CDLongAudioSource.h"
#include "audio/openal/CDSoundEngine.h"
#include "audio/openal/CDSoundSource.h"

namespace KilnAudio {

void CDFloatInterpolator::init(int type, float startVal, float endVal) {
    _interpolationType = type;
    _start = startVal;
    _end = endVal;
}

float CDFloatInterpolator::interpolate(float t) const {
    if (!(t < 1.0f)) {
        return _end;  // at or past the end, and not a number
    }
    switch (_interpolationType) {
    case kCDInterpolationSCurve: {
        // Smoothstep 3t² − 2t³, computed in double: t 0.5 gives exactly half the span, and t 0.25
        // gives 0.15625 of it.
        float shape = static_cast<float>(static_cast<double>(t) * t * (3.0 - 2.0 * t));
        return _start + shape * (_end - _start);
    }
    case kCDInterpolationExponential:
        // Rising ends use 2^(10(t−1)) − 0.001, so most of the change comes late: t 0.5 gives
        // 0.03125 − 0.001 = 0.03025 of the span. t exactly 0 is pinned to the start.
        if (_end > _start) {
            float k = t == 0.0f ? 0.0f : static_cast<float>(std::pow(2.0, 10.0 * (t - 1.0)) - 0.001);
            return _start + (_end - _start) * k;
        }
        // Falling or equal ends use 1 − 2^(−10t), so most of the change comes early: start 1, end
        // 0 at t 0.5 gives 1 − 0.96875 = 0.03125.
        return _start + (_end - _start) * static_cast<float>(1.0 - std::pow(2.0, -10.0 * t));
    default:  // kCDInterpolationLinear and any unknown type
        return _start + (_end - _start) * t;
    }
}

CDPropertyModifier::~CDPropertyModifier() {
    KILN_SAFE_RELEASE(_target);
    KILN_SAFE_RELEASE(_interpolator);
}

void CDPropertyModifier::init(kiln::Ref* target, int interpolationType, float startVal, float endVal) {
    // The new target is retained before the old one is released, so re-initialising with the same
    // target does not free it in between.
    KILN_SAFE_RETAIN(target);
    KILN_SAFE_RELEASE(_target);
    _target = target;
    _startValue = startVal;
    _endValue = endVal;
    // Each init builds a fresh curve and clears the stop flag, so settings from an earlier run do
    // not carry over.
    KILN_SAFE_RELEASE(_interpolator);
    _interpolator = new CDFloatInterpolator();
    _interpolator->init(interpolationType, startVal, endVal);
    _stopTargetWhenComplete = false;
}

void CDPropertyModifier::modify(float t) {
    // NaN fails this test and takes the end branch. With no curve yet, the start value is written.
    if (t < 1.0f) {
        _setTargetProperty(_interpolator ? _interpolator->interpolate(t) : _startValue);
    } else {
        _setTargetProperty(_endValue);
        if (_stopTargetWhenComplete) {
            _stopTarget();
        }
    }
}

void CDPropertyModifier::setStartValue(float startValue) {
    _startValue = startValue;
    if (_interpolator) {
        _interpolator->setStart(startValue);
    }
}

// The value is kept both here and in the curve. modify writes _endValue itself once t reaches 1,
// and uses the curve below that.
void CDPropertyModifier::setEndValue(float endValue) {
    _endValue = endValue;
    if (_interpolator) {
        _interpolator->setEnd(endValue);
    }
}

int CDPropertyModifier::interpolationType() const {
    return _interpolator ? _interpolator->interpolationType() : kCDInterpolationLinear;
}

// With no curve yet the type is dropped, and interpolationType then reports linear.
void CDPropertyModifier::setInterpolationType(int type) {
    if (_interpolator) {
        _interpolator->setInterpolationType(type);
    }
}

namespace {
// Gives null for a null target or one of another class; each override below tests for that before
// acting.
template <class T>
T* targetAs(kiln::Ref* target) {
    return dynamic_cast<T*>(target);
}
} // namespace

void CDSoundSourceFader::_setTargetProperty(float value) {
    if (auto* source = targetAs<CDSoundSource>(target())) {
        source->setGain(value);
    }
}

float CDSoundSourceFader::_getTargetProperty() {
    auto* source = targetAs<CDSoundSource>(target());
    return source ? source->gain() : 0.0f;
}

void CDSoundSourceFader::_stopTarget() {
    if (auto* source = targetAs<CDSoundSource>(target())) {
        source->stop();
    }
}

void CDSoundSourcePanner::_setTargetProperty(float value) {
    if (auto* source = targetAs<CDSoundSource>(target())) {
        source->setPan(value);
    }
}

float CDSoundSourcePanner::_getTargetProperty() {
    auto* source = targetAs<CDSoundSource>(target());
    return source ? source->pan() : 0.0f;
}

void CDSoundSourcePanner::_stopTarget() {
    if (auto* source = targetAs<CDSoundSource>(target())) {
        source->stop();
    }
}

void CDSoundSourcePitchBender::_setTargetProperty(float value) {
    if (auto* source = targetAs<CDSoundSource>(target())) {
        source->setPitch(value);
    }
}

float CDSoundSourcePitchBender::_getTargetProperty() {
    auto* source = targetAs<CDSoundSource>(target());
    return source ? source->pitch() : 0.0f;
}

void CDSoundSourcePitchBender::_stopTarget() {
    if (auto* source = targetAs<CDSoundSource>(target())) {
        source->stop();
    }
}

void CDSoundEngineFader::_setTargetProperty(float value) {
    if (auto* engine = targetAs<CDSoundEngine>(target())) {
        engine->setMasterGain(value);
    }
}

float CDSoundEngineFader::_getTargetProperty() {
    auto* engine = targetAs<CDSoundEngine>(target());
    return engine ? engine->masterGain() : 0.0f;
}

void CDSoundEngineFader::_stopTarget() {
    if (auto* engine = targetAs<CDSoundEngine>(target())) {
        engine->stopAllSounds();
    }
}

void CDLongAudioSourceFader::_setTargetProperty(float value) {
    if (auto* source = targetAs<CDLongAudioSource>(target())) {
        source->setVolume(value);
    }
}

float CDLongAudioSourceFader::_getTargetProperty() {
    auto* source = targetAs<CDLongAudioSource>(target());
    return source ? source->volume() : 0.0f;
}

void CDLongAudioSourceFader::_stopTarget() {
    if (auto* source = targetAs<CDLongAudioSource>(target())) {
        source->pause();
    }
}

} // namespace KilnAudio
