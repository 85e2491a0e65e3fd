/*
 * Wraps libsndfile. open() checks the header and builds a reader that owns the SNDFILE handle.
 * readFrames decodes into interleaved 16-bit samples, seekFrame repositions, and the destructor
 * closes the handle.
 */
#include "audio/platform/AudioFileReader.h"

#include <sndfile.h>

namespace KilnAudio::platform {

namespace {
constexpr int kMaxSampleRate = 768000;
}

std::unique_ptr<AudioFileReader> AudioFileReader::open(const std::string& path, long* error) {
    SF_INFO info{};
    SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
    if (!file) {
        if (error) {
            // sf_error with no handle gives the error of the failed open. A 0 from it is replaced
            // by the unrecognised-format code, so callers always see a non-zero error on failure.
            long code = sf_error(nullptr);
            *error = code != 0 ? code : static_cast<long>(SF_ERR_UNRECOGNISED_FORMAT);
        }
        return nullptr;
    }
    // Pieces of playback are sized from the rate: a damaged header must not size them.
    if (info.channels <= 0 || info.samplerate <= 0 || info.samplerate > kMaxSampleRate || info.frames < 0) {
        // The handle is closed here because no reader will own it.
        sf_close(file);
        if (error) {
            *error = static_cast<long>(SF_ERR_MALFORMED_FILE);
        }
        return nullptr;
    }
    std::unique_ptr<AudioFileReader> reader(new AudioFileReader());
    reader->_file = file;
    reader->_channels = info.channels;
    reader->_sampleRate = info.samplerate;
    reader->_frames = info.frames;
    if (error) {
        *error = 0;
    }
    return reader;
}

AudioFileReader::~AudioFileReader() {
    if (_file) {
        sf_close(static_cast<SNDFILE*>(_file));
    }
}

int64_t AudioFileReader::readFrames(int16_t* out, int64_t frames) {
    if (frames <= 0) {
        return 0;
    }
    sf_count_t got = sf_readf_short(static_cast<SNDFILE*>(_file), out, frames);
    // A non-positive count from the library is reported as 0, so 0 means end of data or a failed
    // read.
    return got > 0 ? got : 0;
}

bool AudioFileReader::seekFrame(int64_t frame) {
    // True when sf_seek returns a non-negative offset.
    return sf_seek(static_cast<SNDFILE*>(_file), frame, SEEK_SET) >= 0;
}

} // namespace KilnAudio::platform
