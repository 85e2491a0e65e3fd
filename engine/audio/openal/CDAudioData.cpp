/*
 * Decodes effect files into PCM bytes, an OpenAL format and a sample rate, with the path's
 * extension choosing the reader. Wave files are parsed here chunk by chunk with C file I/O. Every
 * other file goes through the platform reader and comes out as 16-bit samples. Each reader reports
 * failure by returning false.
 */
#include "audio/openal/CDAudioData.h"

#include <cctype>
#include <cstdint>
#include <cstdio>
#include <algorithm>
#include <cstring>
#include <memory>

#include <AL/al.h>
#include <AL/alc.h>

#include "audio/platform/AudioFileReader.h"

namespace KilnAudio {

namespace {

// Only a dot in the last path component with something after it counts. "sfx/Boom.WAV" gives
// "wav", while "dir.v2/boom" and "boom." give "".
std::string lowerExtension(const std::string& path) {
    size_t slash = path.rfind('/');
    size_t start = slash == std::string::npos ? 0 : slash + 1;
    size_t dot = path.rfind('.');
    if (dot == std::string::npos || dot < start || dot + 1 == path.size()) {
        return "";
    }
    std::string ext = path.substr(dot + 1);
    for (char& c : ext) {
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return ext;
}

// Builds the value from single bytes, lowest first, so the result does not depend on the host's
// byte order.
uint32_t le32(const unsigned char* p) {
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
           static_cast<uint32_t>(p[3]) << 24;
}

uint16_t le16(const unsigned char* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }

// Lets the unique_ptr close the file on every return path, early failures included.
struct FileCloser {
    void operator()(FILE* f) const { std::fclose(f); }
};

} // namespace

bool CDGetOpenALAudioData(const std::string& path, CDAudioData* out) {
    std::string ext = lowerExtension(path);
    // An empty extension falls through to the wave reader.
    if (!ext.empty() && ext != "wav") {
        return CDloadCafAudioData(path, out);
    }
    return CDloadWaveAudioData(path, out);
}

bool CDloadWaveAudioData(const std::string& path, CDAudioData* out) {
    std::unique_ptr<FILE, FileCloser> file(std::fopen(path.c_str(), "rb"));
    if (!file) {
        return false;
    }
    if (std::fseek(file.get(), 0, SEEK_END) != 0) {
        return false;
    }
    // The file size bounds every later offset: the chunk walk and the data read never go past it.
    long fileSize = std::ftell(file.get());
    std::rewind(file.get());
    unsigned char header[12];
    if (fileSize < 12 || std::fread(header, 1, 12, file.get()) != 12 || std::memcmp(header, "RIFF", 4) != 0 ||
        std::memcmp(header + 8, "WAVE", 4) != 0) {
        return false;  // big-endian "RIFX" and every other container included
    }
    bool haveFormat = false;
    uint16_t channels = 0, bits = 0;
    uint32_t rate = 0;
    long dataOffset = -1;
    uint32_t dataSize = 0;
    long position = 12;
    // The walk ends once both the format and the data chunk are found, or when fewer than 8 bytes
    // remain for another chunk header.
    while (position + 8 <= fileSize && !(haveFormat && dataOffset >= 0)) {
        unsigned char chunk[8];
        if (std::fseek(file.get(), position, SEEK_SET) != 0 || std::fread(chunk, 1, 8, file.get()) != 8) {
            return false;
        }
        uint32_t size = le32(chunk + 4);
        long body = position + 8;
        if (std::memcmp(chunk, "fmt ", 4) == 0) {
            unsigned char fmt[40] = {};
            // The 16 bytes of base fields must be both declared by the chunk and present in the
            // file.
            if (size < 16 || body + 16 > fileSize) {
                return false;
            }
            // A larger format chunk is read only as far as the 40 bytes parsed here; the next
            // chunk is found by seeking, not by reading on.
            size_t want = size < 40 ? size : 40;
            if (std::fread(fmt, 1, want, file.get()) != want) {
                return false;
            }
            uint16_t tag = le16(fmt);
            // The extensible form names its sample kind in the first field of its sub-format.
            if (tag == 0xFFFE) {
                // A chunk too short to hold the sub-format leaves tag 0, which the check below
                // rejects.
                tag = want >= 26 ? le16(fmt + 24) : 0;
            }
            if (tag != 1) {
                return false;  // not linear PCM
            }
            // The fields are taken from fixed offsets in the format chunk: channels at 2, rate at
            // 4, bits per sample at 14.
            channels = le16(fmt + 2);
            rate = le32(fmt + 4);
            bits = le16(fmt + 14);
            haveFormat = true;
        } else if (std::memcmp(chunk, "data", 4) == 0) {
            // Only the place and declared size of the data are noted here; the bytes are read
            // after the walk.
            dataOffset = body;
            dataSize = size;
        }
        // Chunks are padded to an even length; a size past the file ends the walk.
        long next = body + static_cast<long>(size) + static_cast<long>(size & 1u);
        // A 3-byte chunk at 12 has its body at 20 and the next header at 20+3+1 = 24, counting the
        // pad byte. A next that does not move past the current position ends the load instead of
        // looping.
        if (next <= position) {
            return false;
        }
        position = next;
    }
    // Only these combinations map onto the four OpenAL formats chosen below.
    if (!haveFormat || dataOffset < 0 || channels < 1 || channels > 2 || (bits != 8 && bits != 16) || rate == 0) {
        return false;
    }
    // The declared size is trusted only as far as the file goes, in whole frames.
    uint32_t frameBytes = channels * (bits / 8u);
    // Example: stereo 16-bit gives 4-byte frames. A declared size of 1000 with only 998 bytes
    // after the data offset becomes 998, then 996.
    uint64_t available = static_cast<uint64_t>(fileSize - dataOffset);
    uint64_t bytes = dataSize < available ? dataSize : available;
    bytes -= bytes % frameBytes;
    // The buffer is sized and zeroed to the final length before the single read fills it.
    out->bytes.assign(static_cast<size_t>(bytes), 0);
    if (bytes > 0 && (std::fseek(file.get(), dataOffset, SEEK_SET) != 0 ||
                      std::fread(out->bytes.data(), 1, static_cast<size_t>(bytes), file.get()) != bytes)) {
        // A short read leaves out->bytes empty rather than partly filled.
        out->bytes.clear();
        return false;
    }
    if (channels > 1) {
        // The bit depth and channel count pick the matching OpenAL format directly; 8-bit data
        // stays unsigned, as OpenAL expects.
        out->format = bits == 16 ? AL_FORMAT_STEREO16 : AL_FORMAT_STEREO8;
    } else {
        out->format = bits == 16 ? AL_FORMAT_MONO16 : AL_FORMAT_MONO8;
    }
    out->frequency = static_cast<int>(rate);
    return true;
}

bool CDloadCafAudioData(const std::string& path, CDAudioData* out) {
    // Only mono and stereo have OpenAL formats, so wider files are refused here.
    std::unique_ptr<platform::AudioFileReader> reader = platform::AudioFileReader::open(path);
    if (!reader || reader->channels() > 2) {
        return false;
    }
    int channels = reader->channels();
    int64_t frames = reader->lengthFrames();
    // The header's length is only an upper bound: the samples are read in
    // pieces, so a damaged header cannot make a huge allocation, and an
    // OpenAL buffer takes at most INT_MAX bytes.
    const int64_t maxFrames = 0x7FFFFFFF / (2 * channels);
    // For stereo the limit is 0x7FFFFFFF / 4 = 536870911 frames, which keeps the byte count under
    // INT_MAX.
    if (frames > maxFrames) {
        return false;
    }
    constexpr int64_t kPieceFrames = 16384;
    std::vector<int16_t> samples;
    int64_t done = 0;
    while (done < frames) {
        int64_t want = std::min(kPieceFrames, frames - done);
        // The vector grows by at most one piece before each read, so memory follows the frames
        // actually delivered.
        samples.resize(static_cast<size_t>((done + want) * channels));
        int64_t got = reader->readFrames(samples.data() + done * channels, want);
        // A read returning zero or less ends the loop and keeps what was read so far; a short
        // positive read just continues.
        if (got <= 0) {
            break;
        }
        done += got;
    }
    // A file whose header claims zero frames still succeeds, with empty bytes.
    if (done == 0 && frames > 0) {
        return false;  // nothing could be read
    }
    // Trims the room grown for a read that came back short.
    samples.resize(static_cast<size_t>(done * channels));
    // Two bytes per sample, copied as they lie in memory, so the bytes are in the host's order.
    out->bytes.resize(samples.size() * 2);
    if (!samples.empty()) {
        std::memcpy(out->bytes.data(), samples.data(), out->bytes.size());
    }
    out->format = channels == 1 ? AL_FORMAT_MONO16 : AL_FORMAT_STEREO16;
    out->frequency = static_cast<int>(reader->sampleRate());
    return true;
}

void alcMacOSXMixerOutputRateProc(double rate) {
    using RateProc = ALvoid (*)(const ALdouble);
    // The lookup runs once, on the first call, through the function-local static. The null device
    // asks for the extension without an open device.
    static RateProc s_proc = reinterpret_cast<RateProc>(alcGetProcAddress(nullptr, "alcMacOSXMixerOutputRate"));
    if (s_proc) {
        s_proc(rate);
    }
}

} // namespace KilnAudio
