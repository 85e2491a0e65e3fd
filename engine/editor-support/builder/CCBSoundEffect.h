#pragma once

#include <string>

#include "actions/ActionInstant.h"

namespace kilnbuilder {

// A key of a sequence's sound channel: plays one effect, once, through the
// simple audio engine with the key's pitch, pan and gain.
class CCBSoundEffect : public kiln::ActionInstant {
public:
    static CCBSoundEffect* actionWithSoundFile(const std::string& file, float pitch, float pan, float gain);

    CCBSoundEffect* clone() const override;
    CCBSoundEffect* reverse() const override { return clone(); }
    void update(float t) override;

    const std::string& getSoundFile() const { return _soundFile; }
    float getPitch() const { return _pitch; }
    float getPan() const { return _pan; }
    float getGain() const { return _gain; }

private:
    std::string _soundFile;
    float _pitch = 1.0f;
    float _pan = 0.0f;
    float _gain = 1.0f;
};

} // namespace kilnbuilder
