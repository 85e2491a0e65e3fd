#pragma once

#include <string>
#include <vector>

namespace KilnAudio {

// Decoded PCM ready for an OpenAL buffer.
struct CDAudioData {
    std::vector<unsigned char> bytes;
    int format = 0;  // AL_FORMAT_MONO8 .. AL_FORMAT_STEREO16
    int frequency = 0;
};

// Decodes an effect file: a path whose extension is "wav" (any case), or
// that has none, goes to the wave reader, every other one to the converting
// reader. False on any failure (missing file, unsupported format).
bool CDGetOpenALAudioData(const std::string& path, CDAudioData* out);

// Little-endian linear PCM in a RIFF WAVE file, 8 or 16 bits, mono or
// stereo; the data bytes are kept as stored (8-bit stays unsigned). The data
// size is taken from the file only as far as the file holds it.
bool CDloadWaveAudioData(const std::string& path, CDAudioData* out);

// Anything the converting reader decodes, mono or stereo, as signed 16-bit
// samples in native byte order at the file's rate.
bool CDloadCafAudioData(const std::string& path, CDAudioData* out);

// Asks the OpenAL implementation for a mixer output rate through its
// "alcMacOSXMixerOutputRate" extension; nothing when it has none.
void alcMacOSXMixerOutputRateProc(double rate);

} // namespace KilnAudio
