#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "core/Ref.h"

namespace kiln {
class Scheduler;
}

namespace KilnAudio::platform {

class AudioFileReader;
class FileAudioPlayer;

// What a file player tells its delegate, on the main thread.
class FileAudioPlayerDelegate {
public:
    virtual ~FileAudioPlayerDelegate() = default;
    virtual void audioPlayerDidFinishPlaying(FileAudioPlayer* player, bool successfully) {}
    virtual void audioPlayerBeginInterruption(FileAudioPlayer* player) {}
    virtual void audioPlayerEndInterruption(FileAudioPlayer* player) {}
};

// The platform's file audio player, as the long-audio channels use it: plays
// one file from a position, a number of extra loops (-1: for ever), at a
// volume; pause keeps the position, stop too (it only ends playback), the end
// of the file tells the delegate and returns to the start. Sound goes through
// the current OpenAL context on a source of the player's own, refilled from
// the file by a thread that runs while the player plays. Created and used on
// the main thread; the end of playback reaches the main thread through the
// director's scheduler.
class FileAudioPlayer : public kiln::Ref {
public:
    // A new player (one reference, the caller's) or null, with the reader's
    // error code in `error`.
    static FileAudioPlayer* createWithContentsOfFile(const std::string& path, long* error);
    ~FileAudioPlayer() override;

    bool prepareToPlay();
    // False when no sound can go out (no OpenAL context, an OpenAL error).
    bool play();
    void pause();
    void stop();
    bool isPlaying() const { return _playing; }

    double currentTime() const;
    void setCurrentTime(double seconds);
    double duration() const;

    float volume() const { return _volume; }
    void setVolume(float volume);
    long numberOfLoops() const { return _numberOfLoops; }
    void setNumberOfLoops(long loops);

    FileAudioPlayerDelegate* delegate() const { return _delegate; }
    void setDelegate(FileAudioPlayerDelegate* delegate) { _delegate = delegate; }
    const std::string& path() const { return _path; }

private:
    FileAudioPlayer() = default;

    bool ensureSource();
    // With the lock held: decode the next piece into `buffer` and queue it.
    bool queuePieceLocked(unsigned int buffer);
    int64_t playingFrameLocked() const;
    void refill();
    // Ends the refill thread and takes every buffer off the source; keeps the position.
    void halt();
    void finished(unsigned int generation);

    std::string _path;
    std::unique_ptr<AudioFileReader> _reader;
    int _channels = 0;
    int _rate = 0;
    int64_t _frames = 0;
    int64_t _pieceFrames = 0;

    FileAudioPlayerDelegate* _delegate = nullptr;
    float _volume = 1.0f;
    long _numberOfLoops = 0;
    bool _playing = false;

    unsigned int _source = 0;
    unsigned int _buffers[4] = {};
    bool _haveSource = false;

    // Shared with the refill thread.
    mutable std::mutex _mutex;
    std::condition_variable _wake;
    bool _exit = false;
    int64_t _position = 0;   // where playback (re)starts; the next frame to decode while playing
    int64_t _nextFrame = 0;
    long _loopsLeft = 0;
    std::deque<std::pair<int64_t, int64_t>> _queued;  // (first frame, frames) per queued buffer
    std::thread _thread;
    unsigned int _generation = 0;

    kiln::Scheduler* _scheduler = nullptr;
    std::shared_ptr<char> _alive = std::make_shared<char>();
};

} // namespace KilnAudio::platform
