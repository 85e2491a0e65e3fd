#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace kiln::test {

// A short movie the tests write themselves with FFmpeg's libraries: MPEG-4
// pictures of solid colours, one colour a segment, and optionally a sine tone
// as 16-bit PCM, in the container the file's extension names (".mkv", ".avi",
// ".mp4", ...).
struct MovieSpec {
    struct Segment {
        uint8_t r, g, b;
        int frames;
    };
    int width = 64;
    int height = 32;
    int fps = 10;
    std::vector<Segment> segments;
    // 0: no sound stream.
    double toneHz = 0;
    int sampleRate = 22050;
    int channels = 1;
};

// False, with the reason in `error`, when the file cannot be written.
bool writeTestMovie(const std::string& path, const MovieSpec& spec, std::string* error);

// Sound only, as MPEG audio files joined end to end (one file a segment, as
// `cat a.mp3 b.mp3 > joined.mp3` makes them): each segment a sine tone with
// its own channel count. MP3 through LAME when FFmpeg has it, else MP2.
struct JoinedSoundSegment {
    int channels;
    double toneHz;
    double seconds;
};
bool writeJoinedMpegAudio(const std::string& path, int sampleRate, const std::vector<JoinedSoundSegment>& segments,
                          std::string* error);

// Seconds of the whole movie.
inline double movieSeconds(const MovieSpec& spec) {
    int frames = 0;
    for (const auto& s : spec.segments) {
        frames += s.frames;
    }
    return static_cast<double>(frames) / spec.fps;
}

} // namespace kiln::test
