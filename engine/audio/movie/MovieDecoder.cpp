/*
 * Plays a movie file or network URL through FFmpeg on a worker thread of its own. The worker
 * decodes picture and sound, converts pictures to RGBA, queues sound to an output, and paces both
 * by a steady wall clock. The owner and the worker share a Control block: the owner writes play,
 * pause, seek and quit requests under its mutex and wakes the worker, and the worker publishes the
 * newest picture and the position for takePicture and currentTime. End and failure reports reach
 * the scheduler's thread through a weak handle. A global live set lets shutdownAll join every
 * worker.
 */
#include "audio/movie/MovieDecoder.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <deque>
#include <set>
#include <vector>

#include "audio/movie/MovieLibraries.h"

#include "audio/movie/MovieSoundOutput.h"
#include "core/CoreServices.h"
#include "core/Log.h"
#include "core/Scheduler.h"

namespace kiln {

namespace {

// Decoded pictures kept ahead of the clock, and seconds of sound queued ahead.
constexpr size_t kPicturesAhead = 6;
constexpr double kSoundAhead = 1.5;
// Network reads that hang longer than this fail (microseconds).
constexpr const char* kNetworkTimeout = "10000000";
// How far a seek into a source of unknown length may go (seconds).
constexpr double kLongestSeek = 1e9;

// FFmpeg's entry points: the worker calls them only once they are loaded.
const MovieLibraries& ff() { return MovieLibraries::get(); }

// Holds every decoder from construction to destruction, guarded by s_liveMutex, so shutdownAll can
// reach each one.
std::mutex s_liveMutex;
std::set<MovieDecoder*> s_live;

std::string errorText(int code) {
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    ff().av_strerror(code, text, sizeof(text));
    return text;
}

// In doubles: a file's timestamps and start may be anything, and their
// difference need not fit 64 bits.
double secondsOf(int64_t ts, AVRational base, int64_t start) {
    // A frame without a timestamp counts as 0 seconds. Example: ts 45000, start 9000 and base
    // 1/90000 give 36000/90000 = 0.4 s.
    if (ts == AV_NOPTS_VALUE) {
        return 0;
    }
    double ticks = static_cast<double>(ts);
    if (start != AV_NOPTS_VALUE) {
        ticks -= static_cast<double>(start);
    }
    return ticks * av_q2d(base);
}

// A seek target no later than the end (when it is known) and no earlier than
// the start; a time that is no number is the start.
double clampSeek(double seconds, double duration) {
    // Example: 120 s into a 90 s source gives 90. 5 s into a source of unknown length (duration 0)
    // stays 5. −3 gives 0.
    if (std::isnan(seconds) || seconds < 0) {
        return 0;
    }
    return std::min(seconds, duration > 0 ? duration : kLongestSeek);
}

// The container timestamp (AV_TIME_BASE units) of `seconds` after the
// source's start, saturated: it must fit 64 bits whatever the start is.
int64_t seekTimestamp(double seconds, int64_t start) {
    // Example: 2.5 s with start 500000 gives 2,500,000 + 500,000 = 3,000,000. Converting a double
    // outside int64's range is undefined, hence the clamp.
    double target = seconds * AV_TIME_BASE;
    if (start != AV_NOPTS_VALUE) {
        target += static_cast<double>(start);
    }
    // The largest double below 2^63 that converts exactly.
    constexpr double kLimit = 9.2e18;
    return static_cast<int64_t>(std::clamp(target, -kLimit, kLimit));
}

// Opening reads the headers and a little of the content; a source that
// sends more than this, or takes longer, before it can be played (an endless
// stream of junk, a server that trickles or floods its headers) is given up.
constexpr int64_t kOpenReadLimit = 32 * 1024 * 1024;
constexpr auto kOpenTimeLimit = std::chrono::seconds(30);
// Shorter than the socket's timeout: it ends the open before a timed-out
// read lets the demuxer reconnect and wait again.
constexpr auto kOpenStallLimit = std::chrono::seconds(8);

} // namespace

// Shared by the owner and the worker through shared_ptr. The mutex guards the plain fields and the
// picture, and wake lets the owner cut the worker's sleep short.
struct MovieDecoder::Control {
    std::mutex mutex;
    std::condition_variable wake;
    bool quit = false;
    // The same quit as an atomic, for interrupted, which FFmpeg calls from inside blocking reads
    // where the mutex is not taken.
    std::atomic<bool> quitFlag{false};
    bool wantPlay = false;
    bool seekRequested = false;
    double seekTarget = 0;
    Picture picture;
    // Atomic because the worker writes it each pass, seek and stop write it at once, and
    // currentTime reads it with no lock.
    std::atomic<double> position{0};
};

// The worker's side: everything FFmpeg and OpenAL are touched through lives
// here, on the worker thread only.
class MovieDecoder::Worker {
public:
    // Built on the worker thread by open's lambda and destroyed there when run returns, so every
    // FFmpeg context is freed on that thread.
    Worker(MovieDecoder* owner, std::shared_ptr<Control> control, std::string url)
        : _owner(owner), _control(std::move(control)), _url(std::move(url)) {}
    ~Worker();
    void run();

private:
    struct Decoded {
        AVFrame* frame;
        double pts;
    };

    bool openSource(std::string* error);
    bool openCodec(int index, AVCodecContext** context, std::string* error);
    void openSound();
    // Sets the sound converter up for what `frame` holds; false when it cannot.
    bool fitResampler(const AVFrame* frame);
    // False at the end of the source.
    bool readOne();
    void decode(AVCodecContext* context, const AVPacket* packet);
    void takeVideo(AVFrame* frame);
    void takeAudio(AVFrame* frame);
    void publish(AVFrame* frame, double pts);
    void seekTo(double seconds);
    void clearPending();
    double clock() const;

    MovieDecoder* _owner;
    // What FFmpeg's blocking calls ask before they go on waiting or reading.
    struct Interrupt {
        const std::atomic<bool>* quit = nullptr;
        // Points at _format, so the callback sees the context that avformat_open_input fills in.
        AVFormatContext** format = nullptr;
        bool opening = false;
        std::chrono::steady_clock::time_point openDeadline;
        int64_t bytesSeen = 0;
        std::chrono::steady_clock::time_point lastProgress;
        // The reason the callback aborted the open; it is reported in place of FFmpeg's own error
        // text.
        const char* gaveUp = nullptr;
    };
    static int interrupted(void* opaque);

    std::shared_ptr<Control> _control;
    std::string _url;
    Interrupt _interrupt;

    AVFormatContext* _format = nullptr;
    AVCodecContext* _video = nullptr;
    AVCodecContext* _audio = nullptr;
    int _videoIndex = -1;
    int _audioIndex = -1;
    SwsContext* _scaler = nullptr;
    SwrContext* _resampler = nullptr;
    AVChannelLayout _resamplerLayout{};
    int _resamplerRate = 0;
    AVSampleFormat _resamplerFormat = AV_SAMPLE_FMT_NONE;
    // Set at the first failed build, so the log line appears once per worker.
    bool _resamplerFailed = false;
    AVPacket* _packet = nullptr;
    AVFrame* _frame = nullptr;
    std::unique_ptr<MovieSoundOutput> _sound;
    std::vector<int16_t> _samples;

    // Decoded pictures in decode order, waiting for the clock to reach their time.
    std::deque<Decoded> _pending;
    bool _eof = false;
    bool _playing = false;
    // True after opening and after each seek: the next pending picture is shown whatever the clock
    // says, even while paused.
    bool _needPicture = true;
    // Frames ending at or before this time are dropped, so a seek that lands on an earlier
    // keyframe shows nothing before the target.
    double _skipBefore = 0;
    // The latest end time of any decoded frame; playback ends only once the clock passes it.
    double _mediaEnd = 0;
    // The clock reads this value at _wallStart, plus the time elapsed since then while playing.
    double _clockBase = 0;
    std::chrono::steady_clock::time_point _wallStart;
};

// Frames are freed before the codecs, and the codecs before the format context. Each FFmpeg free
// accepts a member that was never set, so a worker that failed halfway ends the same way.
MovieDecoder::Worker::~Worker() {
    // clearPending calls FFmpeg only for queued frames, and no frame is queued before the
    // libraries load.
    clearPending();
    _sound.reset();
    if (!MovieLibraries::isLoaded()) {
        // Nothing was opened: the libraries never loaded.
        return;
    }
    ff().av_frame_free(&_frame);
    ff().av_packet_free(&_packet);
    ff().swr_free(&_resampler);
    ff().av_channel_layout_uninit(&_resamplerLayout);
    ff().sws_freeContext(_scaler);
    ff().avcodec_free_context(&_video);
    ff().avcodec_free_context(&_audio);
    ff().avformat_close_input(&_format);
}

// FFmpeg polls this during blocking I/O, and a nonzero result aborts the call. After opening, only
// quit counts. While opening, the call is aborted after 30 seconds in all, after more than 32 MiB
// read, or after more than 8 seconds with no new bytes.
int MovieDecoder::Worker::interrupted(void* opaque) {
    auto* state = static_cast<Interrupt*>(opaque);
    if (state->quit->load()) {
        return 1;  // the decoder is going
    }
    if (!state->opening) {
        return 0;
    }
    if (std::chrono::steady_clock::now() > state->openDeadline) {
        state->gaveUp = "it takes too long to open";
        return 1;
    }
    AVFormatContext* format = *state->format;
    if (!format || !format->pb) {
        return 0;  // connecting: the socket's own timeout holds
    }
    const int64_t bytes = format->pb->bytes_read;
    if (bytes > kOpenReadLimit) {
        state->gaveUp = "too much data before anything playable";
        return 1;
    }
    // A source that stalls, however often the reader reconnects to it (each
    // seek of the demuxer is a new request on a network stream).
    const auto now = std::chrono::steady_clock::now();
    if (bytes != state->bytesSeen) {
        state->bytesSeen = bytes;
        state->lastProgress = now;
    } else if (now - state->lastProgress > kOpenStallLimit) {
        state->gaveUp = "it stalls";
        return 1;
    }
    return 0;
}


// On failure, a context already allocated stays in *context for the caller or the destructor to
// free.
bool MovieDecoder::Worker::openCodec(int index, AVCodecContext** context, std::string* error) {
    const AVCodecParameters* parameters = _format->streams[index]->codecpar;
    const AVCodec* codec = ff().avcodec_find_decoder(parameters->codec_id);
    if (!codec) {
        *error = std::string("no decoder for ") + ff().avcodec_get_name(parameters->codec_id);
        return false;
    }
    *context = ff().avcodec_alloc_context3(codec);
    if (!*context || ff().avcodec_parameters_to_context(*context, parameters) < 0) {
        *error = "cannot set up the decoder";
        return false;
    }
    // One thread: the worker is the decoder's thread.
    (*context)->thread_count = 1;
    int status = ff().avcodec_open2(*context, codec, nullptr);
    if (status < 0) {
        *error = "cannot open the decoder: " + errorText(status);
        return false;
    }
    return true;
}

bool MovieDecoder::Worker::openSource(std::string* error) {
    if (!MovieLibraries::load(error)) {
        return false;
    }
    _format = ff().avformat_alloc_context();
    if (!_format) {
        *error = "out of memory";
        return false;
    }
    // The callback is installed before avformat_open_input, so the open itself, connecting
    // included, can be aborted.
    _interrupt.quit = &_control->quitFlag;
    _interrupt.format = &_format;
    _interrupt.opening = true;
    _interrupt.lastProgress = std::chrono::steady_clock::now();
    _interrupt.openDeadline = _interrupt.lastProgress + kOpenTimeLimit;
    _format->interrupt_callback.callback = &interrupted;
    _format->interrupt_callback.opaque = &_interrupt;
    AVDictionary* options = nullptr;
    // Any URL with a scheme gets 10-second network timeouts; plain paths get none.
    if (_url.find("://") != std::string::npos) {
        // The timeout of the stream as a whole, and of the socket beneath it
        // (a read that stalls mid-body waits on the socket).
        ff().av_dict_set(&options, "rw_timeout", kNetworkTimeout, 0);
        ff().av_dict_set(&options, "timeout", kNetworkTimeout, 0);
    }
    int status = ff().avformat_open_input(&_format, _url.c_str(), nullptr, &options);
    ff().av_dict_free(&options);
    if (status < 0) {
        // avformat_open_input frees the context when it fails.
        *error = std::string("cannot open: ") + (_interrupt.gaveUp ? _interrupt.gaveUp : errorText(status).c_str());
        return false;
    }
    status = ff().avformat_find_stream_info(_format, nullptr);
    if (status < 0) {
        *error = std::string("cannot read the streams: ") +
                 (_interrupt.gaveUp ? _interrupt.gaveUp : errorText(status).c_str());
        return false;
    }
    // From here on only quit interrupts reads; otherwise the 32 MiB open limit would cut a long
    // stream off.
    _interrupt.opening = false;
    _videoIndex = ff().av_find_best_stream(_format, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    _audioIndex = ff().av_find_best_stream(_format, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
    if (_videoIndex < 0 && _audioIndex < 0) {
        *error = "no picture or sound in it";
        return false;
    }
    // A picture stream that cannot be decoded fails the open, while sound that cannot be decoded
    // only drops the audio stream.
    if (_videoIndex >= 0 && !openCodec(_videoIndex, &_video, error)) {
        return false;
    }
    if (_audioIndex >= 0) {
        std::string soundError;
        if (openCodec(_audioIndex, &_audio, &soundError)) {
            openSound();
        } else {
            log("MovieDecoder: %s plays without sound: %s", _url.c_str(), soundError.c_str());
            ff().avcodec_free_context(&_audio);
            _audioIndex = -1;
        }
    }
    _packet = ff().av_packet_alloc();
    _frame = ff().av_frame_alloc();
    if (!_packet || !_frame) {
        *error = "out of memory";
        return false;
    }
    // An unknown or zero duration leaves _duration as it was, and seeks then fall back to
    // clampSeek's long limit while it is not positive.
    if (_format->duration != AV_NOPTS_VALUE && _format->duration > 0) {
        _owner->_duration = static_cast<double>(_format->duration) / AV_TIME_BASE;
    }
    return true;
}

void MovieDecoder::Worker::openSound() {
    // The output takes one or two channels: a 6-channel stream opens stereo and the resampler
    // downmixes into it, and a count of 0 opens mono.
    int channels = std::clamp(_audio->ch_layout.nb_channels, 1, 2);
    std::string error;
    if (_audio->sample_rate <= 0) {
        error = "no sample rate";
    } else {
        _sound = MovieSoundOutput::open(_audio->sample_rate, channels, &error);
    }
    if (!_sound) {
        // The picture still plays, paced by the clock.
        log("MovieDecoder: %s plays without sound: %s", _url.c_str(), error.c_str());
        return;
    }
    _owner->_hasSound = true;
}

bool MovieDecoder::Worker::fitResampler(const AVFrame* frame) {
    // A stream may change its layout, rate or sample format between frames
    // (joined files, a broadcast): the converter follows what each frame
    // holds, into what the output was opened with.
    const AVChannelLayout& layout = frame->ch_layout.nb_channels > 0 ? frame->ch_layout : _audio->ch_layout;
    const int rate = frame->sample_rate > 0 ? frame->sample_rate : _audio->sample_rate;
    const auto format = static_cast<AVSampleFormat>(frame->format);
    // A frame with no channels, no rate or an out-of-range format is refused rather than guessed.
    if (layout.nb_channels <= 0 || rate <= 0 || format < 0 || format >= AV_SAMPLE_FMT_NB) {
        return false;
    }
    if (_resampler && _resamplerRate == rate && _resamplerFormat == format &&
        ff().av_channel_layout_compare(&_resamplerLayout, &layout) == 0) {
        return true;
    }
    ff().swr_free(&_resampler);
    ff().av_channel_layout_uninit(&_resamplerLayout);
    AVChannelLayout out;
    ff().av_channel_layout_default(&out, _sound->getChannels());
    int status = ff().av_channel_layout_copy(&_resamplerLayout, &layout);
    if (status >= 0) {
        // Output is interleaved 16-bit at the rate and channel count the sound output was opened
        // with.
        status = ff().swr_alloc_set_opts2(&_resampler, &out, AV_SAMPLE_FMT_S16, _sound->getSampleRate(), &_resamplerLayout,
                                     format, rate, 0, nullptr);
    }
    ff().av_channel_layout_uninit(&out);
    if (status < 0 || !_resampler || ff().swr_init(_resampler) < 0) {
        ff().swr_free(&_resampler);
        ff().av_channel_layout_uninit(&_resamplerLayout);
        if (!_resamplerFailed) {
            log("MovieDecoder: %s: cannot convert its sound (%d channels, %d Hz)", _url.c_str(), layout.nb_channels,
                rate);
            _resamplerFailed = true;
        }
        return false;
    }
    _resamplerRate = rate;
    _resamplerFormat = format;
    return true;
}

// Example: base 12.0 with 0.5 s since _wallStart reads 12.5; while paused it stays 12.0.
double MovieDecoder::Worker::clock() const {
    if (!_playing) {
        return _clockBase;
    }
    using namespace std::chrono;
    return _clockBase + duration<double>(steady_clock::now() - _wallStart).count();
}

void MovieDecoder::Worker::clearPending() {
    for (Decoded& d : _pending) {
        ff().av_frame_free(&d.frame);
    }
    _pending.clear();
}

bool MovieDecoder::Worker::readOne() {
    int status = ff().av_read_frame(_format, _packet);
    if (status < 0) {
        // A failed read while quitting is not logged, nor is a normal end.
        if (status != AVERROR_EOF && !_control->quitFlag.load()) {
            log("MovieDecoder: %s ends early: %s", _url.c_str(), errorText(status).c_str());
        }
        // Drain what the decoders still hold.
        if (_video) {
            decode(_video, nullptr);
        }
        if (_audio) {
            decode(_audio, nullptr);
        }
        return false;
    }
    // Packets of streams that were not selected are dropped. Every packet is unreferenced so that
    // _packet can be reused.
    if (_packet->stream_index == _videoIndex && _video) {
        decode(_video, _packet);
    } else if (_packet->stream_index == _audioIndex && _audio) {
        decode(_audio, _packet);
    }
    ff().av_packet_unref(_packet);
    return true;
}

void MovieDecoder::Worker::decode(AVCodecContext* context, const AVPacket* packet) {
    if (ff().avcodec_send_packet(context, packet) < 0) {
        return;  // a damaged packet: skipped
    }
    // One packet may yield several frames. Each is unreferenced after use, and takeVideo clones
    // what it keeps.
    while (ff().avcodec_receive_frame(context, _frame) == 0) {
        if (context == _video) {
            takeVideo(_frame);
        } else {
            takeAudio(_frame);
        }
        ff().av_frame_unref(_frame);
    }
}

void MovieDecoder::Worker::takeVideo(AVFrame* frame) {
    const AVStream* stream = _format->streams[_videoIndex];
    double pts = secondsOf(frame->best_effort_timestamp, stream->time_base, stream->start_time);
    // The frame length comes from the packet duration, else the stream's average rate, else 25 per
    // second: 30000/1001 gives about 0.0334 s, and no rate gives 0.04 s.
    double length = frame->pkt_duration > 0 ? static_cast<double>(frame->pkt_duration) * av_q2d(stream->time_base) : 0;
    if (length <= 0) {
        AVRational rate = stream->avg_frame_rate.num > 0 ? stream->avg_frame_rate : AVRational{25, 1};
        length = av_q2d(av_inv_q(rate));
    }
    // Updated before the skip test, so dropped frames still push the end forward. Example: with a
    // skip of 10.0, a frame at 9.96 lasting 0.04 s ends at 10.0 and is dropped.
    _mediaEnd = std::max(_mediaEnd, pts + length);
    if (pts + length <= _skipBefore) {
        return;  // before the point a seek asked for
    }
    AVFrame* kept = ff().av_frame_clone(frame);
    if (kept) {
        _pending.push_back({kept, pts});
    }
}

void MovieDecoder::Worker::takeAudio(AVFrame* frame) {
    const AVStream* stream = _format->streams[_audioIndex];
    double pts = secondsOf(frame->best_effort_timestamp, stream->time_base, stream->start_time);
    const int rate = frame->sample_rate > 0 ? frame->sample_rate : _audio->sample_rate;
    double length = rate > 0 ? static_cast<double>(frame->nb_samples) / rate : 0;
    _mediaEnd = std::max(_mediaEnd, pts + length);
    if (!_sound || pts + length <= _skipBefore || frame->nb_samples <= 0 || !fitResampler(frame)) {
        return;
    }
    // Room for this frame plus whatever the resampler still holds. _samples is sized to that many
    // samples times the output channels, e.g. 1024 samples at 48000 Hz last about 0.0213 s.
    int capacity = ff().swr_get_out_samples(_resampler, frame->nb_samples);
    if (capacity <= 0) {
        return;
    }
    _samples.resize(static_cast<size_t>(capacity) * static_cast<size_t>(_sound->getChannels()));
    auto* out = reinterpret_cast<uint8_t*>(_samples.data());
    int converted = ff().swr_convert(_resampler, &out, capacity, const_cast<const uint8_t**>(frame->extended_data),
                                frame->nb_samples);
    if (converted > 0) {
        _sound->queue(_samples.data(), converted);
    }
}

void MovieDecoder::Worker::publish(AVFrame* frame, double pts) {
    int width = frame->width;
    int height = frame->height;
    if (width <= 0 || height <= 0) {
        return;
    }
    // The cached scaler is reused while size and pixel format stay the same; the picture keeps the
    // frame's size.
    _scaler = ff().sws_getCachedContext(_scaler, width, height, static_cast<AVPixelFormat>(frame->format), width, height,
                                   AV_PIX_FMT_RGBA, SWS_BILINEAR, nullptr, nullptr, nullptr);
    if (!_scaler) {
        return;
    }
    std::vector<uint8_t> rgba(static_cast<size_t>(width) * static_cast<size_t>(height) * 4);
    uint8_t* planes[4] = {rgba.data(), nullptr, nullptr, nullptr};
    int strides[4] = {width * 4, 0, 0, 0};
    // The conversion runs before the lock is taken, so takePicture waits only for the swap.
    ff().sws_scale(_scaler, frame->data, frame->linesize, 0, height, planes, strides);
    std::lock_guard<std::mutex> lock(_control->mutex);
    Picture& picture = _control->picture;
    picture.width = width;
    picture.height = height;
    // The previous buffer moves into rgba and is freed on return. The serial tells takePicture
    // that a newer picture is there.
    picture.rgba.swap(rgba);
    ++picture.serial;
    (void)pts;
}

void MovieDecoder::Worker::seekTo(double seconds) {
    // Clamped again because the duration may be known here even if it was not when seek ran.
    seconds = clampSeek(seconds, _owner->_duration.load());
    int64_t target = seekTimestamp(seconds, _format->start_time);
    // AVSEEK_FLAG_BACKWARD lands at or before the target, and _skipBefore hides the frames before
    // it. A failed seek is logged, and the state below is reset all the same.
    if (ff().av_seek_frame(_format, -1, target, AVSEEK_FLAG_BACKWARD) < 0) {
        log("MovieDecoder: %s cannot seek to %.3f s", _url.c_str(), seconds);
    }
    if (_video) {
        ff().avcodec_flush_buffers(_video);
    }
    if (_audio) {
        ff().avcodec_flush_buffers(_audio);
    }
    clearPending();
    if (_sound) {
        _sound->flush();
        // Queued sound is dropped, and while playing the output restarts from the new position.
        if (_playing) {
            _sound->play();
        }
    }
    _eof = false;
    _skipBefore = seconds;
    _clockBase = seconds;
    _wallStart = std::chrono::steady_clock::now();
    _needPicture = true;
    _control->position = seconds;
}

// Opens the source, then loops until quit: it takes requests, follows play and pause, shows the
// due picture, detects the end, and either reads one packet or sleeps. All FFmpeg and output calls
// stay on this thread.
void MovieDecoder::Worker::run() {
    std::string error;
    if (!openSource(&error)) {
        _owner->post(false, error);
        return;
    }
    _owner->_opened = true;
    while (true) {
        bool seekNow = false;
        double target = 0;
        bool want = false;
        {
            // Requests are copied under the lock and acted on after it is released, so seeking and
            // reading do not hold the owner's mutex.
            std::lock_guard<std::mutex> lock(_control->mutex);
            if (_control->quit) {
                break;
            }
            seekNow = _control->seekRequested;
            target = _control->seekTarget;
            // Cleared here, so two seeks made before the worker looks collapse into the last one.
            _control->seekRequested = false;
            want = _control->wantPlay;
        }
        if (seekNow) {
            seekTo(target);
        }
        // Playing restarts the wall clock from the current base. Pausing folds the elapsed time
        // into _clockBase; that must happen while _playing is still true, or clock() would return
        // the old base.
        if (want != _playing) {
            if (want) {
                _wallStart = std::chrono::steady_clock::now();
                if (_sound) {
                    _sound->play();
                }
            } else {
                _clockBase = clock();
                if (_sound) {
                    _sound->pause();
                }
            }
            _playing = want;
        }
        if (_sound) {
            _sound->service();
        }
        double now = clock();
        _control->position = now;

        // The newest picture that is due (the first one after opening or a
        // seek, playing or not); late ones are dropped to catch up.
        AVFrame* show = nullptr;
        double showPts = 0;
        // Example: with pending times 1.00, 1.04 and 1.08 and now at 1.05, 1.00 is freed, 1.04 is
        // shown, and 1.08 is kept.
        while (!_pending.empty() && (_needPicture || _pending.front().pts <= now)) {
            if (show) {
                ff().av_frame_free(&show);
            }
            show = _pending.front().frame;
            showPts = _pending.front().pts;
            _pending.pop_front();
            if (_needPicture) {
                _needPicture = false;
                break;
            }
        }
        if (show) {
            publish(show, showPts);
            ff().av_frame_free(&show);
        }

        double soundAhead = _sound ? _sound->queuedSeconds() : 0;
        // The end needs the source read out, no picture left, the clock past the last frame, and
        // no sound queued.
        if (_eof && _pending.empty() && _playing && now >= _mediaEnd && soundAhead <= 0) {
            // The end: report it, then rest stopped at the start.
            {
                std::lock_guard<std::mutex> lock(_control->mutex);
                // wantPlay is cleared so the next pass does not start playing again. _playing is
                // cleared before seekTo so that the rewind does not restart the sound.
                _control->wantPlay = false;
            }
            _playing = false;
            if (_sound) {
                _sound->pause();
            }
            seekTo(0);
            _owner->post(true, std::string());
            continue;
        }
        // Reads while more pictures are wanted and less than 1.5 s of sound is queued; a source
        // without video reads on sound alone.
        bool wantData = !_eof && (_needPicture || _pending.size() < kPicturesAhead) && soundAhead < kSoundAhead;
        if (!_video && !_eof && soundAhead < kSoundAhead) {
            wantData = true;
        }
        if (wantData) {
            _eof = !readOne();
            // Goes straight back to the top after each packet, so requests are checked between
            // packets.
            continue;
        }
        double wait = 0.01;
        if (_playing && !_pending.empty()) {
            // Sleeps until the next picture is due, within 1 to 10 ms: a picture due in 4 ms gives
            // a wait of 0.004 s. Playing with nothing pending waits 10 ms, and paused waits 50 ms.
            // A quit, a seek or a change of play state ends the wait early.
            wait = std::clamp(_pending.front().pts - now, 0.001, 0.01);
        } else if (!_playing) {
            wait = 0.05;
        }
        std::unique_lock<std::mutex> lock(_control->mutex);
        bool playing = _playing;
        _control->wake.wait_for(lock, std::chrono::duration<double>(wait), [&] {
            return _control->quit || _control->seekRequested || _control->wantPlay != playing;
        });
    }
}

// _self holds this pointer for the weak handles that post gives out. The scheduler stays retained
// for the decoder's life.
MovieDecoder::MovieDecoder() : _control(std::make_shared<Control>()), _self(std::make_shared<MovieDecoder*>(this)) {
    // Workers decode and call OpenAL: they end with the director, before the libraries go at exit.
    CoreServices::addWorkerStop(&MovieDecoder::shutdownAll);
    if (CoreServices* services = CoreServices::get()) {
        _scheduler = services->getScheduler();
        if (_scheduler) {
            _scheduler->retain();
        }
    }
    std::lock_guard<std::mutex> lock(s_liveMutex);
    s_live.insert(this);
}

MovieDecoder::~MovieDecoder() {
    // The worker is joined before the decoder leaves the live set and releases the scheduler.
    shutdown();
    {
        std::lock_guard<std::mutex> lock(s_liveMutex);
        s_live.erase(this);
    }
    if (_scheduler) {
        _scheduler->release();
    }
}

// Both quit flags are set under the lock, so both the loop and FFmpeg's interrupt see them. A
// second call finds no joinable thread. Resetting _self makes tasks already posted find nothing.
void MovieDecoder::shutdown() {
    {
        std::lock_guard<std::mutex> lock(_control->mutex);
        _control->quit = true;
        _control->quitFlag = true;
    }
    _control->wake.notify_all();
    if (_thread.joinable()) {
        _thread.join();
    }
    _self.reset();
}

void MovieDecoder::shutdownAll() {
    std::vector<MovieDecoder*> live;
    {
        std::lock_guard<std::mutex> lock(s_liveMutex);
        live.assign(s_live.begin(), s_live.end());
    }
    for (MovieDecoder* decoder : live) {
        decoder->shutdown();
    }
}

void MovieDecoder::open(const std::string& url) {
    // Only the first open starts a worker, and none starts after shutdown. The lambda captures its
    // own copy of the Control.
    if (_thread.joinable() || _control->quit) {
        return;
    }
    _thread = std::thread([this, control = _control, url] {
        Worker worker(this, control, url);
        worker.run();
    });
}

void MovieDecoder::play() {
    if (_failed) {
        post(false, _failure);  // a source that cannot play says so again
        return;
    }
    {
        std::lock_guard<std::mutex> lock(_control->mutex);
        _control->wantPlay = true;
    }
    _control->wake.notify_all();
}

void MovieDecoder::pause() {
    {
        std::lock_guard<std::mutex> lock(_control->mutex);
        _control->wantPlay = false;
    }
    _control->wake.notify_all();
}

// A pause plus a seek to 0; position reads 0 at once, before the worker acts.
void MovieDecoder::stop() {
    {
        std::lock_guard<std::mutex> lock(_control->mutex);
        _control->wantPlay = false;
        _control->seekRequested = true;
        _control->seekTarget = 0;
    }
    _control->position = 0;
    _control->wake.notify_all();
}

void MovieDecoder::seek(double seconds) {
    seconds = clampSeek(seconds, _duration.load());
    {
        std::lock_guard<std::mutex> lock(_control->mutex);
        _control->seekRequested = true;
        _control->seekTarget = seconds;
    }
    _control->position = seconds;
    _control->wake.notify_all();
}

double MovieDecoder::currentTime() const {
    return _control->position.load();
}

// Hands over the newest picture by swapping buffers: the caller's old buffer goes into the shared
// picture and is dropped at the next publish. Example: a caller at serial 3 with the latest at 5
// takes 5, and a repeat call returns false.
bool MovieDecoder::takePicture(Picture* picture) {
    std::lock_guard<std::mutex> lock(_control->mutex);
    Picture& latest = _control->picture;
    if (latest.serial == 0 || latest.serial <= picture->serial) {
        return false;
    }
    picture->width = latest.width;
    picture->height = latest.height;
    picture->serial = latest.serial;
    picture->rgba.swap(latest.rgba);
    return true;
}

// Delivers an end or a failure on the scheduler's thread. Without a scheduler, a failure is only
// logged and an end is not reported. The task holds a weak handle, so a decoder shut down first
// gets no call, and _failed is set only when the task runs.
void MovieDecoder::post(bool finished, const std::string& failure) {
    if (!_scheduler) {
        if (!finished) {
            log("MovieDecoder: %s", failure.c_str());
        }
        return;
    }
    std::weak_ptr<MovieDecoder*> weak = _self;
    _scheduler->performFunctionInKilnThread([weak, finished, failure] {
        std::shared_ptr<MovieDecoder*> self = weak.lock();
        if (!self) {
            return;
        }
        MovieDecoder* decoder = *self;
        if (finished) {
            // A copy: the listener may destroy the decoder.
            std::function<void()> report = decoder->onFinished;
            if (report) {
                report();
            }
        } else {
            decoder->_failed = true;
            decoder->_failure = failure;
            std::function<void(const std::string&)> report = decoder->onFailed;
            if (report) {
                report(failure);
            }
        }
    });
}

} // namespace kiln
