#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace kiln {

// What plays a movie view's content: opens a file or a stream, decodes and
// plays it, and hands out its pictures. The movie view (NativeMoviePlayer)
// drives it; an area above the platform supplies it (the platform has no
// decoder of its own). Every call is made on the main thread, and the two
// reports below arrive there too.
class MoviePlayback {
public:
    // One decoded picture: RGBA, 8 bits a channel, rows top first.
    struct Picture {
        int width = 0;
        int height = 0;
        std::vector<uint8_t> rgba;
        // Grows with every new picture; 0 before the first.
        uint64_t serial = 0;
    };

    virtual ~MoviePlayback() = default;

    // Starts loading the source in the background (a path or a URL that the
    // decoder understands). Called once, before any other call.
    virtual void open(const std::string& url) = 0;
    virtual void play() = 0;
    virtual void pause() = 0;
    // Stops and goes back to the start.
    virtual void stop() = 0;
    virtual void seek(double seconds) = 0;
    // The position shown, in seconds.
    virtual double currentTime() const = 0;
    // Copies the newest picture into `picture` when it is newer than the
    // serial `picture` holds; false otherwise.
    virtual bool takePicture(Picture* picture) = 0;

    // The end of the movie was reached (the playback rests stopped at its start).
    std::function<void()> onFinished;
    // The source could not be opened or decoded; the text says why.
    std::function<void(const std::string& reason)> onFailed;
};

} // namespace kiln
