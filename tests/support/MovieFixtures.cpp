/*
 * Writes media files for tests with FFmpeg's libraries. writeTestMovie encodes solid-colour MPEG-4
 * pictures, interleaved with an optional PCM sine tone, into the container that the path's
 * extension selects. writeJoinedMpegAudio writes each segment as its own MP3 or MP2 file and
 * appends those files to one output. Both use Writer, which owns the FFmpeg objects and frees them
 * on any return; its drain feeds a frame to an encoder and writes every packet it yields. Every
 * failure returns false with a reason in error.
 */
#include "support/MovieFixtures.h"

#include <cmath>
#include <cstdio>
#include <fstream>
#include <memory>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
#include <libswscale/swscale.h>
}

namespace kiln::test {

namespace {

struct Writer {
    AVFormatContext* format = nullptr;
    AVCodecContext* video = nullptr;
    AVCodecContext* audio = nullptr;
    AVStream* videoStream = nullptr;
    AVStream* audioStream = nullptr;
    AVFrame* frame = nullptr;
    AVPacket* packet = nullptr;
    bool headerWritten = false;

    // Early returns depend on this destructor, where any member may still be null. The output is
    // closed only when the container uses a file, that is, when AVFMT_NOFILE is not set.
    ~Writer() {
        av_frame_free(&frame);
        av_packet_free(&packet);
        avcodec_free_context(&video);
        avcodec_free_context(&audio);
        if (format) {
            if (!(format->oformat->flags & AVFMT_NOFILE)) {
                avio_closep(&format->pb);
            }
            avformat_free_context(format);
        }
    }

    // Sends input, or nullptr to flush at the end of the stream, then writes every packet the
    // encoder yields. EAGAIN means the encoder wants more input and EOF means flushing is done;
    // both count as success.
    bool drain(AVCodecContext* codec, AVStream* stream, const AVFrame* input) {
        if (avcodec_send_frame(codec, input) < 0) {
            return false;
        }
        while (true) {
            int status = avcodec_receive_packet(codec, packet);
            if (status == AVERROR(EAGAIN) || status == AVERROR_EOF) {
                return true;
            }
            if (status < 0) {
                return false;
            }
            // Packet times come in the codec's time base and are rescaled to the stream's, which
            // avformat_write_header may change. av_interleaved_write_frame takes the packet's
            // data, so the same packet can be reused.
            av_packet_rescale_ts(packet, codec->time_base, stream->time_base);
            packet->stream_index = stream->index;
            if (av_interleaved_write_frame(format, packet) < 0) {
                return false;
            }
        }
    }
};

bool fail(std::string* error, const std::string& text) {
    *error = text;
    return false;
}

} // namespace

bool writeTestMovie(const std::string& path, const MovieSpec& spec, std::string* error) {
    Writer w;
    if (avformat_alloc_output_context2(&w.format, nullptr, nullptr, path.c_str()) < 0 || !w.format) {
        return fail(error, "no container for " + path);
    }
    const AVCodec* mpeg4 = avcodec_find_encoder(AV_CODEC_ID_MPEG4);
    if (!mpeg4) {
        return fail(error, "no MPEG-4 encoder");
    }
    w.videoStream = avformat_new_stream(w.format, nullptr);
    w.video = avcodec_alloc_context3(mpeg4);
    w.video->width = spec.width;
    w.video->height = spec.height;
    w.video->time_base = AVRational{1, spec.fps};
    w.video->framerate = AVRational{spec.fps, 1};
    w.video->pix_fmt = AV_PIX_FMT_YUV420P;
    w.video->gop_size = 1;  // every picture a key frame: seeks land exactly
    // QSCALE with global_quality FF_QP2LAMBDA * 2 encodes at a fixed quantiser of 2 rather than at
    // a bit rate.
    w.video->flags |= AV_CODEC_FLAG_QSCALE;
    w.video->global_quality = FF_QP2LAMBDA * 2;
    // Containers that keep codec setup in their header need it out of band, and the flag has to be
    // set before the encoder is opened.
    if (w.format->oformat->flags & AVFMT_GLOBALHEADER) {
        w.video->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    }
    if (avcodec_open2(w.video, mpeg4, nullptr) < 0) {
        return fail(error, "cannot open the MPEG-4 encoder");
    }
    avcodec_parameters_from_context(w.videoStream->codecpar, w.video);
    w.videoStream->time_base = w.video->time_base;

    // Only a positive toneHz adds an audio stream. Its 1/sampleRate time base makes each audio pts
    // a count of samples.
    if (spec.toneHz > 0) {
        const AVCodec* pcm = avcodec_find_encoder(AV_CODEC_ID_PCM_S16LE);
        w.audioStream = avformat_new_stream(w.format, nullptr);
        w.audio = avcodec_alloc_context3(pcm);
        w.audio->sample_fmt = AV_SAMPLE_FMT_S16;
        w.audio->sample_rate = spec.sampleRate;
        av_channel_layout_default(&w.audio->ch_layout, spec.channels);
        w.audio->time_base = AVRational{1, spec.sampleRate};
        if (avcodec_open2(w.audio, pcm, nullptr) < 0) {
            return fail(error, "cannot open the PCM encoder");
        }
        avcodec_parameters_from_context(w.audioStream->codecpar, w.audio);
        w.audioStream->time_base = w.audio->time_base;
    }

    // Formats flagged AVFMT_NOFILE write no file of their own, so avio_open is skipped for them.
    if (!(w.format->oformat->flags & AVFMT_NOFILE) && avio_open(&w.format->pb, path.c_str(), AVIO_FLAG_WRITE) < 0) {
        return fail(error, "cannot create " + path);
    }
    if (avformat_write_header(w.format, nullptr) < 0) {
        return fail(error, "cannot write the header");
    }
    w.frame = av_frame_alloc();
    w.packet = av_packet_alloc();

    // Pictures and sound in step: each picture, then the sound of its time.
    int64_t picture = 0;
    int64_t samplesWritten = 0;
    // This is integer division. The defaults of 22050 Hz and 10 fps give 2205 samples per picture,
    // and a rate that fps does not divide loses the remainder at each picture.
    const int samplesPerPicture = spec.sampleRate / spec.fps;
    for (const auto& segment : spec.segments) {
        // BT.601 limited range, as the decoder's conversion expects.
        double r = segment.r, g = segment.g, b = segment.b;
        // For example, white (255, 255, 255) gives y = 16 + 219 = 235 and u = v = 128, and black
        // gives y = 16 and u = v = 128.
        auto y = static_cast<uint8_t>(std::lround(16 + (65.481 * r + 128.553 * g + 24.966 * b) / 255));
        auto u = static_cast<uint8_t>(std::lround(128 + (-37.797 * r - 74.203 * g + 112.0 * b) / 255));
        auto v = static_cast<uint8_t>(std::lround(128 + (112.0 * r - 93.786 * g - 18.214 * b) / 255));
        for (int i = 0; i < segment.frames; ++i, ++picture) {
            // Unreferencing the frame and requesting a new buffer gives each picture and sound
            // block fresh memory. This means data an encoder may still reference is not written
            // over.
            av_frame_unref(w.frame);
            w.frame->format = AV_PIX_FMT_YUV420P;
            w.frame->width = spec.width;
            w.frame->height = spec.height;
            if (av_frame_get_buffer(w.frame, 0) < 0) {
                return fail(error, "out of memory");
            }
            for (int row = 0; row < spec.height; ++row) {
                std::fill_n(w.frame->data[0] + row * w.frame->linesize[0], spec.width, y);
            }
            // Chroma planes are half size, rounded up: 64x32 gives 32x16, and an odd width of 65
            // gives 33.
            for (int row = 0; row < (spec.height + 1) / 2; ++row) {
                std::fill_n(w.frame->data[1] + row * w.frame->linesize[1], (spec.width + 1) / 2, u);
                std::fill_n(w.frame->data[2] + row * w.frame->linesize[2], (spec.width + 1) / 2, v);
            }
            w.frame->pts = picture;
            if (!w.drain(w.video, w.videoStream, w.frame)) {
                return fail(error, "cannot encode a picture");
            }
            if (w.audio) {
                av_frame_unref(w.frame);
                w.frame->format = AV_SAMPLE_FMT_S16;
                w.frame->sample_rate = spec.sampleRate;
                av_channel_layout_copy(&w.frame->ch_layout, &w.audio->ch_layout);
                w.frame->nb_samples = samplesPerPicture;
                if (av_frame_get_buffer(w.frame, 0) < 0) {
                    return fail(error, "out of memory");
                }
                auto* samples = reinterpret_cast<int16_t*>(w.frame->data[0]);
                for (int s = 0; s < samplesPerPicture; ++s) {
                    double t = static_cast<double>(samplesWritten + s) / spec.sampleRate;
                    // The sine has a peak of 12000 out of 32767, and every channel of the
                    // interleaved frame gets the same sample. t continues from samplesWritten, so
                    // the tone stays continuous across pictures.
                    auto value = static_cast<int16_t>(std::lround(12000 * std::sin(2 * M_PI * spec.toneHz * t)));
                    for (int c = 0; c < spec.channels; ++c) {
                        samples[s * spec.channels + c] = value;
                    }
                }
                w.frame->pts = samplesWritten;
                samplesWritten += samplesPerPicture;
                if (!w.drain(w.audio, w.audioStream, w.frame)) {
                    return fail(error, "cannot encode the sound");
                }
            }
        }
    }
    // Flushing both encoders writes the packets they still hold before the trailer closes the
    // container.
    if (!w.drain(w.video, w.videoStream, nullptr) || (w.audio && !w.drain(w.audio, w.audioStream, nullptr))) {
        return fail(error, "cannot finish the streams");
    }
    if (av_write_trailer(w.format) < 0) {
        return fail(error, "cannot write the trailer");
    }
    return true;
}

namespace {

// One segment as a file of its own, the way FFmpeg's MP3 (or MP2) muxer writes it.
bool writeMpegAudioSegment(const std::string& path, int sampleRate, const JoinedSoundSegment& segment,
                           std::string* error) {
    const AVCodec* codec = avcodec_find_encoder(AV_CODEC_ID_MP3);
    const char* container = "mp3";
    if (!codec) {
        codec = avcodec_find_encoder(AV_CODEC_ID_MP2);
        container = "mp2";
    }
    if (!codec) {
        return fail(error, "no MPEG audio encoder");
    }
    Writer w;
    if (avformat_alloc_output_context2(&w.format, nullptr, container, path.c_str()) < 0 || !w.format) {
        return fail(error, std::string("no ") + container + " muxer");
    }
    w.audioStream = avformat_new_stream(w.format, nullptr);
    w.audio = avcodec_alloc_context3(codec);
    if (!w.audioStream || !w.audio) {
        return fail(error, "out of memory");
    }
    // The encoder's own first sample format (planar float for LAME, 16 bit for MP2).
    const AVSampleFormat format = codec->sample_fmts ? codec->sample_fmts[0] : AV_SAMPLE_FMT_S16;
    // The sample format decides how samples are written below: planar formats get one plane per
    // channel, and packed formats interleave the channels in plane 0.
    w.audio->sample_fmt = format;
    w.audio->sample_rate = sampleRate;
    w.audio->bit_rate = 128000;
    av_channel_layout_default(&w.audio->ch_layout, segment.channels);
    w.audio->time_base = AVRational{1, sampleRate};
    if (avcodec_open2(w.audio, codec, nullptr) < 0) {
        return fail(error, std::string("cannot open the ") + codec->name + " encoder");
    }
    avcodec_parameters_from_context(w.audioStream->codecpar, w.audio);
    w.audioStream->time_base = w.audio->time_base;
    if (avio_open(&w.format->pb, path.c_str(), AVIO_FLAG_WRITE) < 0) {
        return fail(error, "cannot create " + path);
    }
    if (avformat_write_header(w.format, nullptr) < 0) {
        return fail(error, "cannot write the header");
    }
    w.frame = av_frame_alloc();
    w.packet = av_packet_alloc();
    // An encoder that reports no fixed frame size gets 1152 samples per frame.
    const int frameSize = w.audio->frame_size > 0 ? w.audio->frame_size : 1152;
    // The sample count is truncated. For example, 1.0 s at 22050 Hz is 22050 samples, sent as 20
    // frames of 1152, the last covering samples 21888 to 23039.
    const auto total = static_cast<int64_t>(segment.seconds * sampleRate);
    for (int64_t at = 0; at < total; at += frameSize) {
        av_frame_unref(w.frame);
        w.frame->format = format;
        w.frame->sample_rate = sampleRate;
        av_channel_layout_copy(&w.frame->ch_layout, &w.audio->ch_layout);
        w.frame->nb_samples = frameSize;
        if (av_frame_get_buffer(w.frame, 0) < 0) {
            return fail(error, "out of memory");
        }
        const bool planar = av_sample_fmt_is_planar(format) != 0;
        for (int i = 0; i < frameSize; ++i) {
            double t = static_cast<double>(at + i) / sampleRate;
            // Samples past total are silence, so the last frame is full length but sounds only up
            // to the segment's end.
            double value = at + i < total ? 0.4 * std::sin(2 * M_PI * segment.toneHz * t) : 0;
            for (int c = 0; c < segment.channels; ++c) {
                int plane = planar ? c : 0;
                int index = planar ? i : i * segment.channels + c;
                // av_get_packed_sample_fmt maps each planar format to its packed kind, so one case
                // handles both layouts. The scale follows the type: 0.4 becomes 13107 in 16 bit.
                switch (av_get_packed_sample_fmt(format)) {
                case AV_SAMPLE_FMT_FLT:
                    reinterpret_cast<float*>(w.frame->extended_data[plane])[index] = static_cast<float>(value);
                    break;
                case AV_SAMPLE_FMT_S16:
                    reinterpret_cast<int16_t*>(w.frame->extended_data[plane])[index] =
                        static_cast<int16_t>(std::lround(32767 * value));
                    break;
                case AV_SAMPLE_FMT_S32:
                    reinterpret_cast<int32_t*>(w.frame->extended_data[plane])[index] =
                        static_cast<int32_t>(std::lround(2147483647.0 * value));
                    break;
                default:
                    return fail(error, "the encoder takes an unexpected sample format");
                }
            }
        }
        w.frame->pts = at;
        if (!w.drain(w.audio, w.audioStream, w.frame)) {
            return fail(error, "cannot encode the sound");
        }
    }
    if (!w.drain(w.audio, w.audioStream, nullptr) || av_write_trailer(w.format) < 0) {
        return fail(error, "cannot finish the file");
    }
    return true;
}

} // namespace

bool writeJoinedMpegAudio(const std::string& path, int sampleRate, const std::vector<JoinedSoundSegment>& segments,
                          std::string* error) {
    // The output is opened before any segment is written, so a failure to create it stops early,
    // and trunc drops any older file.
    std::ofstream joined(path, std::ios::binary | std::ios::trunc);
    if (!joined) {
        return fail(error, "cannot create " + path);
    }
    for (size_t i = 0; i < segments.size(); ++i) {
        // Each segment goes to path.partN, is copied onto the end of the joined file, and is then
        // removed. If a segment fails, its part is removed, the segment writer's reason stands,
        // and the joined file keeps what was already copied.
        const std::string part = path + ".part" + std::to_string(i);
        if (!writeMpegAudioSegment(part, sampleRate, segments[i], error)) {
            std::remove(part.c_str());
            return false;
        }
        std::ifstream in(part, std::ios::binary);
        joined << in.rdbuf();
        in.close();
        std::remove(part.c_str());
    }
    joined.close();
    // Closing flushes the stream, so good() after close tells whether every copy reached the file.
    return joined.good() ? true : fail(error, "cannot write " + path);
}

} // namespace kiln::test
