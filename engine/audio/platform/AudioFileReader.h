#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace KilnAudio::platform {

// The platform's converting audio file reader, as the audio classes use it:
// opens any file libsndfile decodes (WAV, AIFF, CAF, FLAC, Ogg Vorbis, Opus,
// MP3, ...) and hands out interleaved signed 16-bit frames in native byte
// order at the file's own rate and channel count. One reader per thread.
class AudioFileReader {
public:
    // Null on failure; `error` (when given) receives the library's error code
    // (never 0 on failure).
    static std::unique_ptr<AudioFileReader> open(const std::string& path, long* error = nullptr);
    ~AudioFileReader();
    AudioFileReader(const AudioFileReader&) = delete;
    AudioFileReader& operator=(const AudioFileReader&) = delete;

    int channels() const { return _channels; }
    double sampleRate() const { return _sampleRate; }
    int64_t lengthFrames() const { return _frames; }

    // Up to `frames` frames into `out` (frames x channels samples); the count read.
    int64_t readFrames(int16_t* out, int64_t frames);
    bool seekFrame(int64_t frame);

private:
    AudioFileReader() = default;

    void* _file = nullptr;
    int _channels = 0;
    double _sampleRate = 0;
    int64_t _frames = 0;
};

} // namespace KilnAudio::platform
