#pragma once

#include <cstddef>
#include <vector>

#include "core/Ref.h"

namespace KilnAudio {

// Something that can be muted (silent but running) and disabled (stopped).
class CDAudioInterruptProtocol {
public:
    virtual ~CDAudioInterruptProtocol() = default;
    virtual bool mute() const = 0;
    virtual void setMute(bool mute) = 0;
    virtual bool enabled() const = 0;
    virtual void setEnabled(bool enabled) = 0;
};

// Something that plays, pauses, stops and rewinds; each answers whether it worked.
class CDAudioTransportProtocol {
public:
    virtual ~CDAudioTransportProtocol() = default;
    virtual bool play() = 0;
    virtual bool pause() = 0;
    virtual bool stop() = 0;
    virtual bool rewind() = 0;
};

// Hands mute and enable on to every target; targets added later take the
// group's current flags. The group retains its targets (which are `Ref`s).
class CDAudioInterruptTargetGroup : public kiln::Ref, public CDAudioInterruptProtocol {
public:
    static CDAudioInterruptTargetGroup* create();
    CDAudioInterruptTargetGroup();
    ~CDAudioInterruptTargetGroup() override;

    // Ignored for a target that is not a `Ref`.
    void addAudioInterruptTarget(CDAudioInterruptProtocol* target);
    void removeAudioInterruptTarget(CDAudioInterruptProtocol* target);
    size_t targetCount() const { return _children.size(); }

    bool mute() const override { return _mute; }
    void setMute(bool mute) override;
    bool enabled() const override { return _enabled; }
    void setEnabled(bool enabled) override;

private:
    bool _mute = false;
    bool _enabled = true;
    std::vector<CDAudioInterruptProtocol*> _children;
};

} // namespace KilnAudio
