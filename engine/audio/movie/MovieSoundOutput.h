#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <string>

namespace kiln {

// The sound of a movie through OpenAL: 16-bit interleaved samples queued on a
// streaming source. It opens a device and context of its own and makes that
// context current for the calling thread only, so the engine's other audio
// keeps its context. Every call is made on the one thread that opened it.
class MovieSoundOutput {
public:
    // Null (with the reason in `error`) when no device or context can be had.
    static std::unique_ptr<MovieSoundOutput> open(int sampleRate, int channels, std::string* error);
    ~MovieSoundOutput();
    MovieSoundOutput(const MovieSoundOutput&) = delete;
    MovieSoundOutput& operator=(const MovieSoundOutput&) = delete;

    int getSampleRate() const { return _sampleRate; }
    int getChannels() const { return _channels; }

    // Appends `frames` frames (a sample per channel each).
    void queue(const int16_t* samples, int frames);
    // Seconds queued and not yet heard.
    double queuedSeconds();
    void play();
    void pause();
    // Drops everything queued and rests stopped.
    void flush();
    // Gives back the buffers heard so far and, while playing, restarts a
    // source that ran dry before more samples came.
    void service();

private:
    MovieSoundOutput() = default;
    void bind();
    void restartIfStarved();

    struct Pending {
        unsigned int buffer;
        int frames;
    };

    void* _device = nullptr;
    void* _context = nullptr;
    unsigned int _source = 0;
    bool _hasSource = false;
    bool _playing = false;
    int _sampleRate = 0;
    int _channels = 0;
    std::deque<Pending> _queued;
    std::deque<unsigned int> _spare;
};

} // namespace kiln
