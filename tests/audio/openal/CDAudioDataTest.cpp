/*
 * Checks the readers that turn sound files into an OpenAL format, a frequency and raw PCM bytes.
 * CDloadWaveAudioData parses WAV chunks itself, and CDloadCafAudioData decodes through a
 * converting reader that yields 16-bit samples. CDGetOpenALAudioData picks one of the two from the
 * file name. Test WAV files are built byte by byte from a WavLayout, so chunk order, header fields
 * and declared sizes can be set at will, while other formats are written through libsndfile.
 * Besides valid layouts, the tests feed refused formats, sizes larger than the file, truncated
 * prefixes and flipped bytes.
 */
#include "audio/openal/CDAudioData.h"

#include <AL/al.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <sndfile.h>

#include "audio/AudioTestSupport.h"

namespace KilnAudio {
namespace {

using kiln::test::AudioTestFolder;
using kiln::test::WavLayout;

TEST(CDAudioDataTest, WaveReaderKeepsThePcmBytesOfEachLayout) {
    AudioTestFolder folder;
    // Eight bytes make whole frames for every layout tried, at 1, 2 or 4 bytes per frame, so all
    // of them must come back.
    std::vector<uint8_t> bytes = {0x00, 0x80, 0xFF, 0x7F, 0x10, 0x20, 0x30, 0x40};
    struct Case {
        // formatTag fills the WAV format field: 1 is plain PCM and 0xFFFE the extensible form,
        // which the stereo 16-bit case expects to be read the same way.
        int channels, bits, formatTag;
        bool dataFirst, extraChunk;
        int expected;
    } cases[] = {
        {1, 8, 1, false, false, AL_FORMAT_MONO8},   {1, 16, 1, false, false, AL_FORMAT_MONO16},
        {2, 8, 1, false, false, AL_FORMAT_STEREO8}, {2, 16, 1, false, false, AL_FORMAT_STEREO16},
        {2, 16, 0xFFFE, false, false, AL_FORMAT_STEREO16}, {1, 16, 1, true, false, AL_FORMAT_MONO16},
        {1, 8, 1, false, true, AL_FORMAT_MONO8},
    };
    // Besides each channel and bit-depth pair, the cases put the data chunk before the format
    // chunk or add an unrelated chunk, and neither may change the result.
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.channels << " channels, " << c.bits << " bits, tag " << c.formatTag);
        WavLayout layout;
        layout.channels = c.channels;
        layout.bits = c.bits;
        layout.rate = 22050;
        layout.formatTag = c.formatTag;
        layout.dataBeforeFormat = c.dataFirst;
        layout.extraChunk = c.extraChunk;
        layout.data = bytes;
        std::string path = folder.path("case.wav");
        kiln::test::writeBytes(path, kiln::test::wavBytes(layout));
        CDAudioData data;
        ASSERT_TRUE(CDloadWaveAudioData(path, &data));
        EXPECT_EQ(data.format, c.expected);
        EXPECT_EQ(data.frequency, 22050);
        // The bytes come back exactly as stored, 8-bit samples included, with no conversion.
        EXPECT_EQ(data.bytes, bytes);
    }
}

TEST(CDAudioDataTest, WaveReaderRefusesWhatItCannotPlay) {
    AudioTestFolder folder;
    struct Case {
        const char* what;
        WavLayout layout;
    };
    // base sets only the data; each case changes one field of a copy, so each refusal comes from
    // that field alone.
    WavLayout base;
    base.data = std::vector<uint8_t>(64, 1);
    std::vector<Case> cases;
    cases.push_back({"big-endian", base});
    cases.back().layout.bigEndian = true;
    cases.push_back({"three channels", base});
    cases.back().layout.channels = 3;
    cases.push_back({"24 bits", base});
    cases.back().layout.bits = 24;
    cases.push_back({"float samples", base});
    cases.back().layout.formatTag = 3;
    cases.push_back({"zero rate", base});
    cases.back().layout.rate = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string path = folder.path("bad.wav");
        kiln::test::writeBytes(path, kiln::test::wavBytes(c.layout));
        CDAudioData data;
        EXPECT_FALSE(CDloadWaveAudioData(path, &data));
    }
    CDAudioData data;
    // A missing file and a file of 100 'x' characters with no WAV header are refused as well.
    EXPECT_FALSE(CDloadWaveAudioData(folder.path("missing.wav"), &data));
    kiln::test::writeBytes(folder.path("text.wav"), std::vector<uint8_t>(100, 'x'));
    EXPECT_FALSE(CDloadWaveAudioData(folder.path("text.wav"), &data));
}

TEST(CDAudioDataTest, DeclaredDataSizeIsCappedByTheFile) {
    // A size field of nearly 4 GiB must neither be allocated nor read past.
    AudioTestFolder folder;
    WavLayout layout;
    layout.channels = 2;
    layout.data = std::vector<uint8_t>(4 * 10 + 3, 7);  // ten frames and a partial one
    layout.declaredDataSize = 0xFFFFFFF0;
    std::string path = folder.path("liar.wav");
    kiln::test::writeBytes(path, kiln::test::wavBytes(layout));
    CDAudioData data;
    ASSERT_TRUE(CDloadWaveAudioData(path, &data));
    // 43 bytes are present; the size is capped at the file's end and rounded down to whole 4-byte
    // stereo frames, giving 40.
    EXPECT_EQ(data.bytes.size(), 40u);
}

TEST(CDAudioDataTest, TruncatedAndFlippedFilesNeverReadPastTheData) {
    AudioTestFolder folder;
    WavLayout layout;
    layout.channels = 2;
    // 32 stereo frames of 16-bit samples, so 128 data bytes.
    layout.data = kiln::test::pcm16Bytes(kiln::test::squareWave(32, 2, 1000));
    std::vector<uint8_t> good = kiln::test::wavBytes(layout);
    std::string path = folder.path("walk.wav");
    // Every prefix is tried, from empty to one byte short; an accepted prefix may yield no more
    // bytes than it holds, and only whole 4-byte frames.
    for (size_t length = 0; length < good.size(); ++length) {
        kiln::test::writeBytes(path, std::vector<uint8_t>(good.begin(), good.begin() + static_cast<long>(length)));
        CDAudioData data;
        if (CDloadWaveAudioData(path, &data)) {
            EXPECT_LE(data.bytes.size(), length);
            EXPECT_EQ(data.bytes.size() % 4, 0u);
        }
    }
    // Each byte in turn is inverted; whatever an accepted file then declares, the result stays
    // within the size of the original file.
    for (size_t i = 0; i < good.size(); ++i) {
        std::vector<uint8_t> flipped = good;
        flipped[i] ^= 0xFF;
        kiln::test::writeBytes(path, flipped);
        CDAudioData data;
        if (CDloadWaveAudioData(path, &data)) {
            EXPECT_LE(data.bytes.size(), good.size());
        }
    }
}

TEST(CDAudioDataTest, ExtensionChoosesTheReader) {
    AudioTestFolder folder;
    std::vector<int16_t> samples = kiln::test::squareWave(441, 2, 3000);
    // The same stereo 16-bit sound as a WAV file (either reader takes it) and
    // as FLAC and Ogg (only the converting reader does).
    WavLayout layout;
    layout.channels = 2;
    layout.data = kiln::test::pcm16Bytes(samples);
    std::vector<uint8_t> wav = kiln::test::wavBytes(layout);
    kiln::test::writeBytes(folder.path("upper.WAV"), wav);
    kiln::test::writeBytes(folder.path("noext"), wav);
    ASSERT_TRUE(kiln::test::writeSoundFile(folder.path("sound.flac"), SF_FORMAT_FLAC, 2, 44100, samples));
    ASSERT_TRUE(kiln::test::writeSoundFile(folder.path("sound.ogg"), SF_FORMAT_OGG, 2, 44100, samples));
    ASSERT_TRUE(kiln::test::writeSoundFile(folder.path("sound.caf"), SF_FORMAT_CAF, 2, 44100, samples));
    ASSERT_TRUE(kiln::test::writeSoundFile(folder.path("mono.mp3"), SF_FORMAT_MPEG, 1, 44100,
                                           kiln::test::squareWave(4410, 1, 3000)));
    // A FLAC file named .wav goes to the wave reader, which refuses it.
    ASSERT_TRUE(kiln::test::writeSoundFile(folder.path("flac-inside.wav"), SF_FORMAT_FLAC, 2, 44100, samples));
    // 8-bit WAV data named .caf is converted to 16 bits by the converting reader.
    WavLayout eight;
    eight.bits = 8;
    eight.data = std::vector<uint8_t>(100, 0xC0);
    kiln::test::writeBytes(folder.path("eight.caf"), kiln::test::wavBytes(eight));

    // A WAV file yields its bytes after the 44-byte header; converted files yield 4 bytes per
    // stereo frame (441 × 4 = 1764) or 2 per mono frame (4410 × 2 = 8820), and eight.caf's 100
    // one-byte samples widen to 200 bytes.
    struct Case {
        const char* name;
        bool ok;
        int format;
        size_t bytes;
    } cases[] = {
        {"upper.WAV", true, AL_FORMAT_STEREO16, wav.size() - 44},
        {"noext", true, AL_FORMAT_STEREO16, wav.size() - 44},
        {"sound.flac", true, AL_FORMAT_STEREO16, 441 * 4},
        {"sound.ogg", true, AL_FORMAT_STEREO16, 441 * 4},
        {"sound.caf", true, AL_FORMAT_STEREO16, 441 * 4},
        {"mono.mp3", true, AL_FORMAT_MONO16, 4410 * 2},
        {"flac-inside.wav", false, 0, 0},
        {"eight.caf", true, AL_FORMAT_MONO16, 200},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CDAudioData data;
        // ASSERT stops the loop at the first file whose acceptance differs, before its fields are
        // read.
        ASSERT_EQ(CDGetOpenALAudioData(folder.path(c.name), &data), c.ok);
        if (c.ok) {
            EXPECT_EQ(data.format, c.format);
            EXPECT_EQ(data.bytes.size(), c.bytes);
            EXPECT_EQ(data.frequency, 44100);
        }
    }
    // Lossless files come back sample for sample.
    CDAudioData flac;
    ASSERT_TRUE(CDGetOpenALAudioData(folder.path("sound.flac"), &flac));
    // FLAC is lossless, so the decoded bytes equal the 16-bit samples written.
    EXPECT_EQ(flac.bytes, kiln::test::pcm16Bytes(samples));
    CDAudioData eightBits;
    ASSERT_TRUE(CDGetOpenALAudioData(folder.path("eight.caf"), &eightBits));
    // The first sample is put back together low byte first; unsigned 0xC0 sits 0x40 above the 0x80
    // midpoint, and shifted up 8 places it becomes 0x4000.
    int16_t first = static_cast<int16_t>(eightBits.bytes[0] | eightBits.bytes[1] << 8);
    EXPECT_EQ(first, 0x40 << 8);
}

TEST(CDAudioDataTest, ConvertingReaderSurvivesTruncatedAndFlippedFiles) {
    AudioTestFolder folder;
    // 300 stereo frames, so an accepted result may hold at most 600 samples, or 1200 bytes.
    std::vector<int16_t> samples = kiln::test::squareWave(300, 2, 2000);
    for (int format : {SF_FORMAT_CAF, SF_FORMAT_FLAC}) {
        SCOPED_TRACE(format);
        std::string source = folder.path("source");
        ASSERT_TRUE(kiln::test::writeSoundFile(source, format, 2, 22050, samples));
        std::vector<uint8_t> good;
        {
            // Reads the written file byte by byte to get the exact encoded bytes to cut and
            // corrupt.
            std::FILE* file = std::fopen(source.c_str(), "rb");
            ASSERT_NE(file, nullptr);
            int c;
            while ((c = std::fgetc(file)) != EOF) {
                good.push_back(static_cast<uint8_t>(c));
            }
            std::fclose(file);
        }
        std::string path = folder.path("walk.caf");
        // Prefixes advance 5 bytes at a time and flips 3; the files are named .caf but go straight
        // to the converting reader.
        for (size_t length = 0; length < good.size(); length += 5) {
            kiln::test::writeBytes(path, std::vector<uint8_t>(good.begin(), good.begin() + static_cast<long>(length)));
            CDAudioData data;
            if (CDloadCafAudioData(path, &data)) {
                EXPECT_LE(data.bytes.size(), samples.size() * 2);
            }
        }
        for (size_t i = 0; i < good.size(); i += 3) {
            std::vector<uint8_t> flipped = good;
            flipped[i] ^= 0xFF;
            kiln::test::writeBytes(path, flipped);
            CDAudioData data;
            // The result for a flipped file is not checked; the reader only has to return.
            CDloadCafAudioData(path, &data);
        }
    }
}

TEST(CDAudioDataTest, ConvertingReaderRefusesMoreThanTwoChannels) {
    AudioTestFolder folder;
    // The converting reader refuses six channels too, and a missing .mp3 file fails rather than
    // being read.
    ASSERT_TRUE(kiln::test::writeSoundFile(folder.path("surround.flac"), SF_FORMAT_FLAC, 6, 48000,
                                           kiln::test::squareWave(100, 6, 1000)));
    CDAudioData data;
    EXPECT_FALSE(CDGetOpenALAudioData(folder.path("surround.flac"), &data));
    EXPECT_FALSE(CDGetOpenALAudioData(folder.path("missing.mp3"), &data));
}

} // namespace
} // namespace KilnAudio
