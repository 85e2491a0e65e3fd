#pragma once

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "platform/MoviePlayback.h"

namespace kiln {

class Scheduler;

// Plays a movie file or stream with FFmpeg's libraries: a worker thread
// demuxes and decodes, paces the pictures by the clock, converts them to RGBA
// for the main thread to take, and plays the sound through OpenAL. Its
// reports (the end, a failure) are carried to the main thread by the
// scheduler. Before play, it shows the first picture (or the one a seek
// lands on). Destroying it stops and joins its worker.
class MovieDecoder : public MoviePlayback {
public:
    MovieDecoder();
    ~MovieDecoder() override;
    MovieDecoder(const MovieDecoder&) = delete;
    MovieDecoder& operator=(const MovieDecoder&) = delete;

    void open(const std::string& url) override;
    void play() override;
    void pause() override;
    void stop() override;
    void seek(double seconds) override;
    double currentTime() const override;
    bool takePicture(Picture* picture) override;

    // Stops the worker and waits for it; afterwards the decoder plays nothing
    // and reports nothing. Main thread; may be called more than once.
    void shutdown();
    // Every live decoder, shut down (the program's exit).
    static void shutdownAll();

    // What the worker learnt of the source (false and 0 until it is open).
    bool isOpen() const { return _opened.load(); }
    bool hasSound() const { return _hasSound.load(); }
    double getDuration() const { return _duration.load(); }

private:
    class Worker;
    struct Control;

    std::shared_ptr<Control> _control;
    std::thread _thread;
    Scheduler* _scheduler = nullptr;
    // Queued reports hold it weakly: they are dropped once the decoder is gone.
    std::shared_ptr<MovieDecoder*> _self;
    std::atomic<bool> _opened{false};
    std::atomic<bool> _hasSound{false};
    std::atomic<double> _duration{0};
    bool _failed = false;
    std::string _failure;

    friend class Worker;
    void post(bool finished, const std::string& failure);
};

} // namespace kiln
