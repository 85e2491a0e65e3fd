#pragma once

#include "audio/CDAudioInterrupt.h"
#include "core/Ref.h"

namespace KilnAudio {

class CDSoundEngine;

// One source of the sound engine held for the caller's own control; the
// engine's group searches skip it until this object is released.
class CDSoundSource : public kiln::Ref, public CDAudioInterruptProtocol, public CDAudioTransportProtocol {
public:
    CDSoundSource() = default;
    ~CDSoundSource() override;
    void init(unsigned int sourceId, int sourceIndex, CDSoundEngine* engine);

    float pitch();
    void setPitch(float pitch);
    // While muted, the gain set is kept for unmuting.
    float gain();
    void setGain(float gain);
    // The source's x position.
    float pan();
    void setPan(float pan);
    bool looping();
    void setLooping(bool looping);
    bool isPlaying();

    bool play() override;
    bool pause() override;
    bool stop() override;
    bool rewind() override;

    int soundId() const { return _soundId; }
    // Attaches the engine's buffer of that sound id.
    void setSoundId(int soundId);
    float durationInSeconds();

    bool mute() const override { return _mute; }
    void setMute(bool mute) override;
    bool enabled() const override { return _enabled; }
    void setEnabled(bool enabled) override;

    int lastError() const { return _lastError; }
    unsigned int sourceId() const { return _sourceId; }
    int sourceIndex() const { return _sourceIndex; }

    // --- used by the engine ---
    void _setSoundIdValue(int soundId) { _soundId = soundId; }
    // The engine goes away first: this object then acts on nothing.
    void _engineWillDie() { _engine = nullptr; }

private:
    int recordError();

    int _lastError = 0;
    unsigned int _sourceId = 0;
    int _sourceIndex = 0;
    CDSoundEngine* _engine = nullptr;
    int _soundId = -1;
    float _preMuteGain = 1.0f;
    bool _enabled = true;
    bool _mute = false;
};

} // namespace KilnAudio
