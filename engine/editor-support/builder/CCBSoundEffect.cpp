/*
 * An instant action that stores a sound file with pitch, pan and gain and plays it once each time
 * it runs.
 */
#include "editor-support/builder/CCBSoundEffect.h"

#include <new>

#include "audio/SimpleAudioEngine.h"
#include "core/CreateAutoreleased.h"

namespace kilnbuilder {

CCBSoundEffect* CCBSoundEffect::actionWithSoundFile(const std::string& file, float pitch, float pan, float gain) {
    return kiln::createAutoreleased(new (std::nothrow) CCBSoundEffect(), [&](CCBSoundEffect* action) {
        action->_soundFile = file;
        action->_pitch = pitch;
        action->_pan = pan;
        action->_gain = gain;
        return true;
    });
}

// The copy carries all four settings, so a cloned key sounds the same.
CCBSoundEffect* CCBSoundEffect::clone() const { return actionWithSoundFile(_soundFile, _pitch, _pan, _gain); }

void CCBSoundEffect::update(float) {
    // An empty file name, or no audio engine instance, plays nothing.
    if (_soundFile.empty()) {
        return;
    }
    if (auto* audio = KilnAudio::SimpleAudioEngine::getInstance()) {
        audio->playEffect(_soundFile.c_str(), false, _pitch, _pan, _gain);
    }
}

} // namespace kilnbuilder
