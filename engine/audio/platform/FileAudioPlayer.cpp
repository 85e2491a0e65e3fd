/*
 * Streams a file through one OpenAL source and four rotating buffers. play() queues up to four
 * pieces of about 0.1 s and starts a thread that, every 20 ms, unqueues the processed buffers,
 * refills them from the reader and restarts a starved source. `_mutex` guards the reader, the
 * position and `_queued` between the two threads. `_queued` holds the start frame and frame count
 * of each queued buffer, so the source's sample offset maps back to a file frame. When the data
 * runs out, the thread posts finished() to the engine thread, guarded by a weak pointer and a
 * generation number. halt() joins the thread and saves the position; pause, stop and seeking all
 * go through it.
 */
#include "audio/platform/FileAudioPlayer.h"

#include <chrono>
#include <cmath>
#include <vector>

#include <AL/al.h>
#include <AL/alc.h>

#include "audio/platform/AudioFileReader.h"
#include "audio/platform/AudioSession.h"
#include "core/CoreServices.h"
#include "core/Scheduler.h"

namespace KilnAudio::platform {

namespace {
constexpr double kPieceSeconds = 0.1;
constexpr auto kRefillPeriod = std::chrono::milliseconds(20);
constexpr long kUnsupportedChannels = 1001;
} // namespace

FileAudioPlayer* FileAudioPlayer::createWithContentsOfFile(const std::string& path, long* error) {
    long code = 0;
    std::unique_ptr<AudioFileReader> reader = AudioFileReader::open(path, &code);
    // Only mono and stereo 16-bit formats are used, so files with more channels are rejected with
    // kUnsupportedChannels.
    if (reader && reader->channels() > 2) {
        reader.reset();
        code = kUnsupportedChannels;
    }
    if (error) {
        *error = code;
    }
    if (!reader) {
        return nullptr;
    }
    auto* player = new FileAudioPlayer();
    player->_path = path;
    player->_channels = reader->channels();
    player->_rate = static_cast<int>(reader->sampleRate());
    player->_frames = reader->lengthFrames();
    // Example: 44100 Hz × 0.1 gives 4410 frames per piece; the max keeps at least one frame for
    // very low rates.
    player->_pieceFrames = std::max<int64_t>(1, static_cast<int64_t>(player->_rate * kPieceSeconds));
    player->_reader = std::move(reader);
    // Without core services there is no scheduler, so reaching the end of the file never calls
    // finished() and the delegate is not told.
    if (kiln::CoreServices* services = kiln::CoreServices::peek()) {
        player->_scheduler = services->getScheduler();
        player->_scheduler->retain();
    }
    AudioSession::sharedInstance()->addPlayer(player);
    return player;
}

FileAudioPlayer::~FileAudioPlayer() {
    // Joins the refill thread before any member it uses is destroyed.
    halt();
    AudioSession::sharedInstance()->removePlayer(this);
    if (_haveSource) {
        alDeleteSources(1, &_source);
        alDeleteBuffers(4, _buffers);
        alGetError();
    }
    KILN_SAFE_RELEASE(_scheduler);
}

bool FileAudioPlayer::prepareToPlay() { return _reader != nullptr; }

bool FileAudioPlayer::ensureSource() {
    if (_haveSource) {
        return true;
    }
    // Without a current context no source can be made, so play() returns false.
    if (!alcGetCurrentContext()) {
        return false;
    }
    alGetError();
    alGenSources(1, &_source);
    if (alGetError() != AL_NO_ERROR) {
        return false;
    }
    alGenBuffers(4, _buffers);
    if (alGetError() != AL_NO_ERROR) {
        // On buffer failure the source is deleted too, so `_haveSource` stays false and the next
        // play retries both.
        alDeleteSources(1, &_source);
        alGetError();
        return false;
    }
    // Music plays beside the listener, not in the effects' space.
    alSourcei(_source, AL_SOURCE_RELATIVE, AL_TRUE);
    alSource3f(_source, AL_POSITION, 0.0f, 0.0f, 0.0f);
    _haveSource = true;
    return true;
}

bool FileAudioPlayer::play() {
    if (_playing) {
        return true;
    }
    if (!ensureSource()) {
        return false;
    }
    std::unique_lock<std::mutex> lock(_mutex);
    // Playing from the end starts again from frame 0.
    if (_position >= _frames) {
        _position = 0;
    }
    _nextFrame = _position;
    _reader->seekFrame(_position);
    _queued.clear();
    alGetError();
    for (unsigned int buffer : _buffers) {
        // Stops at the first piece that cannot be read, so a short file may queue fewer than four
        // buffers.
        if (!queuePieceLocked(buffer)) {
            break;
        }
    }
    alSourcef(_source, AL_GAIN, _volume);
    alSourcePlay(_source);
    // If nothing was queued (empty file) or OpenAL failed, the queue is undone and no thread is
    // started.
    if (_queued.empty() || alGetError() != AL_NO_ERROR) {
        alSourceStop(_source);
        alSourcei(_source, AL_BUFFER, 0);
        alGetError();
        _queued.clear();
        return false;
    }
    _exit = false;
    // A new generation makes any finished() call posted by an earlier play do nothing.
    ++_generation;
    _playing = true;
    lock.unlock();
    // The thread captures this; halt(), called from the destructor, joins it before the object
    // goes away.
    _thread = std::thread([this] { refill(); });
    return true;
}

bool FileAudioPlayer::queuePieceLocked(unsigned int buffer) {
    std::vector<int16_t> piece(static_cast<size_t>(_pieceFrames * _channels));
    int64_t got = _reader->readFrames(piece.data(), _pieceFrames);
    // At the end of the data the reader rewinds while loops remain. A negative `_loopsLeft` is
    // never decremented, so it loops for good. `_frames > 0` prevents rewinding an empty file on
    // every call.
    if (got == 0 && _loopsLeft != 0 && _frames > 0) {
        if (_loopsLeft > 0) {
            --_loopsLeft;
        }
        _reader->seekFrame(0);
        _nextFrame = 0;
        got = _reader->readFrames(piece.data(), _pieceFrames);
    }
    if (got <= 0) {
        return false;
    }
    ALenum format = _channels == 2 ? AL_FORMAT_STEREO16 : AL_FORMAT_MONO16;
    // The byte size is frames × channels × 2; for example, 4410 stereo frames give 17640 bytes.
    alBufferData(buffer, format, piece.data(), static_cast<ALsizei>(got * _channels * 2), _rate);
    alSourceQueueBuffers(_source, 1, &buffer);
    // The start frame is recorded before `_nextFrame` advances, so each entry names where its
    // piece begins.
    _queued.emplace_back(_nextFrame, got);
    _nextFrame += got;
    return true;
}

int64_t FileAudioPlayer::playingFrameLocked() const {
    ALint offset = 0;
    // The offset counts from the first queued buffer. Example: with pieces (0,4410) and
    // (4410,4410), an offset of 5000 leaves 590 after the first piece, giving frame 4410+590.
    alGetSourcei(_source, AL_SAMPLE_OFFSET, &offset);
    int64_t rest = offset;
    for (const auto& piece : _queued) {
        if (rest < piece.second) {
            return piece.first + rest;
        }
        rest -= piece.second;
    }
    // An offset past every piece maps to the end of the last piece; an empty queue gives the saved
    // position.
    return _queued.empty() ? _position : _queued.back().first + _queued.back().second;
}

void FileAudioPlayer::refill() {
    std::unique_lock<std::mutex> lock(_mutex);
    // The generation is read once, so a posted finish refers to this play only.
    unsigned int generation = _generation;
    while (!_exit) {
        ALint processed = 0;
        alGetSourcei(_source, AL_BUFFERS_PROCESSED, &processed);
        for (; processed > 0; --processed) {
            ALuint buffer = 0;
            alSourceUnqueueBuffers(_source, 1, &buffer);
            if (!_queued.empty()) {
                _queued.pop_front();
            }
            // A piece that cannot be read leaves its buffer unqueued, so the queue shrinks until
            // it is empty.
            queuePieceLocked(buffer);
        }
        ALint state = 0;
        alGetSourcei(_source, AL_SOURCE_STATE, &state);
        if (state != AL_PLAYING) {
            if (_queued.empty()) {
                // The file (and its loops) ran out: the main thread closes the play.
                _position = _frames;
                if (_scheduler) {
                    // If the player is destroyed before the engine thread runs this lambda, the
                    // lock fails and finished() is not called.
                    std::weak_ptr<char> alive = _alive;
                    _scheduler->performFunctionInKilnThread([this, alive, generation] {
                        if (alive.lock()) {
                            finished(generation);
                        }
                    });
                }
                // The thread returns with `_playing` still true; finished() later calls halt(),
                // which joins it and resets the source.
                return;
            }
            // A paused source is left paused.
            if (state != AL_PAUSED) {
                alSourcePlay(_source);  // starved while refilling: carry on
            }
        }
        alGetError();
        // Waiting releases the mutex; halt's notify ends the wait early.
        _wake.wait_for(lock, kRefillPeriod);
    }
}

void FileAudioPlayer::halt() {
    {
        std::lock_guard<std::mutex> lock(_mutex);
        _exit = true;
    }
    _wake.notify_all();
    // Joined outside the lock, because the refill loop needs the mutex to reach its exit check.
    if (_thread.joinable()) {
        _thread.join();
    }
    if (!_playing) {
        return;
    }
    std::lock_guard<std::mutex> lock(_mutex);
    // The position is read before stopping, because stopping resets the source's offset.
    _position = playingFrameLocked();
    alSourceStop(_source);
    // Detaching the buffer unqueues every buffer, ready for the next play to queue afresh.
    alSourcei(_source, AL_BUFFER, 0);
    alGetError();
    _queued.clear();
    _playing = false;
}

void FileAudioPlayer::finished(unsigned int generation) {
    if (!_playing || generation != _generation) {
        return;  // paused, stopped or restarted since
    }
    halt();
    _position = 0;
    // Restores the loop count for the next play.
    _loopsLeft = _numberOfLoops;
    if (_delegate) {
        _delegate->audioPlayerDidFinishPlaying(this, true);
    }
}

// pause and stop are the same: both keep the position, so stop does not rewind.
void FileAudioPlayer::pause() { halt(); }

void FileAudioPlayer::stop() { halt(); }

double FileAudioPlayer::currentTime() const {
    std::lock_guard<std::mutex> lock(_mutex);
    int64_t frame = _playing ? playingFrameLocked() : _position;
    return _rate > 0 ? static_cast<double>(frame) / _rate : 0.0;
}

void FileAudioPlayer::setCurrentTime(double seconds) {
    // The negated comparison turns NaN as well as negatives into 0.
    if (!(seconds >= 0.0)) {
        seconds = 0.0;
    }
    bool wasPlaying = _playing;
    halt();
    {
        std::lock_guard<std::mutex> lock(_mutex);
        // Clamped to the length; for example, 2.5 s at 44100 Hz gives frame 110250.
        _position = std::min<int64_t>(static_cast<int64_t>(seconds * _rate), _frames);
    }
    if (wasPlaying) {
        play();
    }
}

double FileAudioPlayer::duration() const { return _rate > 0 ? static_cast<double>(_frames) / _rate : 0.0; }

void FileAudioPlayer::setVolume(float volume) {
    _volume = volume;
    if (_haveSource) {
        // Without a source the volume is only stored; play() applies it.
        alSourcef(_source, AL_GAIN, volume);
        alGetError();
    }
}

void FileAudioPlayer::setNumberOfLoops(long loops) {
    std::lock_guard<std::mutex> lock(_mutex);
    _numberOfLoops = loops;
    // Also resets the remaining loops, so the new count applies from the next rewind.
    _loopsLeft = loops;
}

} // namespace KilnAudio::platform
