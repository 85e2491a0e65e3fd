/*
 * Builds image files in memory for the tests. Real encoders (libpng, libjpeg, libtiff, libwebp,
 * zlib) produce the common formats. TGA, PVR, PKM, DDS and KTX get hand-written headers followed
 * by the caller's bytes. The header builders fill fixed byte offsets through the little-endian put
 * helpers and append the payload unchecked, so callers can build files that declare more or less
 * than they hold. libpng and libtiff failures record a test failure through ADD_FAILURE and return
 * empty bytes; TIFF passes through a temporary file that is read back with readFile and then
 * removed.
 */
#include "ImageFixtures.h"

#include <png.h>
#include <jpeglib.h>
#include <tiffio.h>
#include <webp/encode.h>
#include <unistd.h>
#include <zlib.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>

#include <gtest/gtest.h>

#include "core/Log.h"

namespace imagefixtures {

namespace {

// Writes v little-endian at `at` without growing b, so callers must size the buffer first, as the
// header builders do with their zero-filled headers; put16(b, 12, 0x0102) stores 0x02 then 0x01.
void put16(Bytes& b, size_t at, uint16_t v) {
    b[at] = static_cast<unsigned char>(v);
    b[at + 1] = static_cast<unsigned char>(v >> 8);
}

// Same little-endian layout for 32 bits: 0x11223344 lands as the bytes 44 33 22 11.
void put32(Bytes& b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) {
        b[at + i] = static_cast<unsigned char>(v >> (8 * i));
    }
}

// Low word first, so the whole 64-bit value is little-endian across eight bytes.
void put64(Bytes& b, size_t at, uint64_t v) {
    put32(b, at, static_cast<uint32_t>(v));
    put32(b, at + 4, static_cast<uint32_t>(v >> 32));
}

void append(Bytes& to, const Bytes& from) { to.insert(to.end(), from.begin(), from.end()); }

// libpng write callback: the io pointer set by png_set_write_fn is the output vector, and each
// chunk libpng emits is appended in order.
void pngWrite(png_structp png, png_bytep data, png_size_t length) {
    auto* out = static_cast<Bytes*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + length);
}

// Nothing is buffered outside the vector, so a flush has nothing to do.
void pngFlush(png_structp) {}

}  // namespace

Bytes encodePng(const PngParams& params) {
    Bytes out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // libpng reports errors by longjmp back to this point; the structs are freed, and the empty
    // result tells the caller the fixture is missing.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        ADD_FAILURE() << "libpng could not write the fixture";
        return Bytes();
    }
    png_set_write_fn(png, &out, pngWrite, pngFlush);
    // Always non-interlaced, with default compression and filters; bit depth and colour type come
    // straight from params, so an invalid combination takes the error path above.
    png_set_IHDR(png, info, params.width, params.height, params.bitDepth, params.colorType, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    std::vector<png_color> palette;
    // Groups the flat palette into RGB entries and drops a trailing one or two bytes that do not
    // make a full triplet; {10, 20, 30, 40, 50, 60} gives two entries.
    for (size_t i = 0; i + 2 < params.palette.size(); i += 3) {
        palette.push_back(png_color{params.palette[i], params.palette[i + 1], params.palette[i + 2]});
    }
    if (!palette.empty()) {
        png_set_PLTE(png, info, palette.data(), static_cast<int>(palette.size()));
    }
    // tRNS entries are palette alphas in palette order; PNG treats entries past the end of the
    // list as opaque.
    if (!params.transparency.empty()) {
        png_set_tRNS(png, info, const_cast<png_bytep>(params.transparency.data()),
                     static_cast<int>(params.transparency.size()), nullptr);
    }
    png_write_info(png, info);
    // The row size is derived from the buffer, not from width and depth, so rows must hold exactly
    // height equal rows: the 3-pixel 1-bit grey row {0xA0} with height 1 gives 1 byte, and the 4x2
    // palette fixture's 8 bytes give 4 per row.
    const size_t rowBytes = params.rows.size() / static_cast<size_t>(params.height);
    for (int y = 0; y < params.height; ++y) {
        png_write_row(png, const_cast<png_bytep>(params.rows.data() + rowBytes * y));
    }
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return out;
}

Bytes encodeJpeg(int width, int height, int components, const Bytes& pixels, int quality) {
    jpeg_compress_struct cinfo;
    jpeg_error_mgr jerr;
    cinfo.err = jpeg_std_error(&jerr);
    jpeg_create_compress(&cinfo);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    // jpeg_mem_dest lets libjpeg allocate and grow the buffer itself; size holds the final length
    // after jpeg_finish_compress, and the buffer is released with free once copied.
    jpeg_mem_dest(&cinfo, &buffer, &size);
    cinfo.image_width = width;
    cinfo.image_height = height;
    cinfo.input_components = components;
    // Only one component maps to grey; any other count is declared RGB.
    cinfo.in_color_space = components == 1 ? JCS_GRAYSCALE : JCS_RGB;
    jpeg_set_defaults(&cinfo);
    // TRUE forces baseline-compatible quantisation tables.
    jpeg_set_quality(&cinfo, quality, TRUE);
    jpeg_start_compress(&cinfo, TRUE);
    while (cinfo.next_scanline < cinfo.image_height) {
        // Rows are read at next_scanline × width × components, so pixels must hold width × height
        // × components bytes.
        JSAMPROW row = const_cast<JSAMPROW>(pixels.data() + cinfo.next_scanline * width * components);
        jpeg_write_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    Bytes out(buffer, buffer + size);
    std::free(buffer);
    return out;
}

Bytes encodeTiff(int width, int height, const Bytes& rgba) {
    // Unique per process and call: test programs may run side by side.
    static std::atomic<int> counter{0};
    const std::string path = ::testing::TempDir() + "/kiln_fixture_" + std::to_string(::getpid()) + "_" +
                             std::to_string(counter++) + ".tif";
    // libtiff writes through a path here, so the file is created in the test temp dir and read
    // back whole after TIFFClose.
    TIFF* tif = TIFFOpen(path.c_str(), "w");
    if (tif == nullptr) {
        ADD_FAILURE() << "libtiff could not write the fixture";
        return Bytes();
    }
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, width);
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, height);
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 4);
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
    TIFFSetField(tif, TIFFTAG_ORIENTATION, ORIENTATION_TOPLEFT);
    const uint16_t extra = EXTRASAMPLE_UNASSALPHA;
    TIFFSetField(tif, TIFFTAG_EXTRASAMPLES, 1, &extra);
    // A single strip holds the whole image, and it is written one scanline at a time.
    TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, height);
    for (int y = 0; y < height; ++y) {
        TIFFWriteScanline(tif, const_cast<unsigned char*>(rgba.data() + y * width * 4), y, 0);
    }
    TIFFClose(tif);
    Bytes out = readFile(path);
    // Removed once read; if the read failed, the result is empty.
    std::remove(path.c_str());
    return out;
}

Bytes encodeWebpLossless(int width, int height, const Bytes& rgba) {
    uint8_t* output = nullptr;
    // The stride is width × 4; the returned buffer belongs to libwebp and is freed with WebPFree
    // after copying, and a zero size from a failed encode gives an empty result.
    const size_t size = WebPEncodeLosslessRGBA(rgba.data(), width, height, width * 4, &output);
    Bytes out(output, output + size);
    WebPFree(output);
    return out;
}

Bytes makeTga(uint8_t type, uint8_t depth, int width, int height, uint8_t descriptor, const Bytes& body,
              const Bytes& idField) {
    // 18-byte TGA header: ID length at 0, image type at 2, width and height little-endian at 12
    // and 14, bits per pixel at 16 and descriptor at 17; the colour-map fields stay zero, and the
    // ID field sits between the header and the pixel body.
    Bytes out(18, 0);
    out[0] = static_cast<unsigned char>(idField.size());
    out[2] = type;
    put16(out, 12, static_cast<uint16_t>(width));
    put16(out, 14, static_cast<uint16_t>(height));
    out[16] = depth;
    out[17] = descriptor;
    append(out, idField);
    append(out, body);
    return out;
}

Bytes gzipWrap(const Bytes& data) {
    z_stream s{};
    // windowBits 15 + 16 asks zlib for a gzip wrapper instead of a zlib one; the memory level is
    // 8.
    deflateInit2(&s, Z_BEST_COMPRESSION, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY);
    // deflateBound covers the deflate stream, and the extra 32 bytes leave room for the gzip
    // header and trailer so that a single Z_FINISH call can complete the stream.
    Bytes out(deflateBound(&s, data.size()) + 32);
    s.next_in = const_cast<Bytef*>(data.data());
    s.avail_in = static_cast<uInt>(data.size());
    s.next_out = out.data();
    s.avail_out = static_cast<uInt>(out.size());
    deflate(&s, Z_FINISH);
    // total_out counts the bytes actually written, so the buffer is trimmed to the real stream.
    out.resize(s.total_out);
    deflateEnd(&s);
    return out;
}

Bytes cczWrap(const Bytes& data) {
    // compress writes zlib-format data and replaces size with the number of bytes actually used.
    uLongf size = compressBound(data.size());
    Bytes body(size);
    compress(body.data(), &size, data.data(), data.size());
    body.resize(size);
    // Twelve fixed header bytes, followed by the uncompressed length in big-endian order, unlike
    // the little-endian put helpers: a length of 300 gives 00 00 01 2C.
    Bytes out = {'C', 'C', 'Z', '!', 0, 0, 0, 2, 0, 0, 0, 0};
    const uint32_t len = static_cast<uint32_t>(data.size());
    out.push_back(static_cast<unsigned char>(len >> 24));
    out.push_back(static_cast<unsigned char>(len >> 16));
    out.push_back(static_cast<unsigned char>(len >> 8));
    out.push_back(static_cast<unsigned char>(len));
    append(out, body);
    return out;
}

Bytes makePvrV2(uint8_t formatCode, uint32_t width, uint32_t height, const Bytes& payload,
                uint32_t declaredLength) {
    // 52-byte header whose first word is the header size itself; height comes before width, and
    // the data length at 20 defaults to the payload size when declaredLength is left at
    // UINT32_MAX, so callers can declare a wrong length.
    Bytes out(52, 0);
    put32(out, 0, 52);
    put32(out, 4, height);
    put32(out, 8, width);
    put32(out, 16, formatCode);
    put32(out, 20, declaredLength == UINT32_MAX ? static_cast<uint32_t>(payload.size()) : declaredLength);
    std::memcpy(out.data() + 44, "PVR!", 4);
    put32(out, 48, 1);
    append(out, payload);
    return out;
}

Bytes makePvrV3(uint64_t formatCode, uint32_t width, uint32_t height, uint32_t mipmaps, uint32_t flags,
                const Bytes& payload, const Bytes& metadata) {
    // 52-byte header: four fixed leading bytes, then flags, the 64-bit format code, height before
    // width, three words set to 1, the mipmap count and the metadata size; metadata comes before
    // the payload.
    Bytes out(52, 0);
    out[0] = 0x50;
    out[1] = 0x56;
    out[2] = 0x52;
    out[3] = 0x03;
    put32(out, 4, flags);
    put64(out, 8, formatCode);
    put32(out, 24, height);
    put32(out, 28, width);
    put32(out, 32, 1);
    put32(out, 36, 1);
    put32(out, 40, 1);
    put32(out, 44, mipmaps);
    put32(out, 48, static_cast<uint32_t>(metadata.size()));
    append(out, metadata);
    append(out, payload);
    return out;
}

Bytes makePkm(uint16_t width, uint16_t height, const Bytes& blocks) {
    Bytes out = {'P', 'K', 'M', ' ', '1', '0', 0, 0};
    auto be16 = [&out](unsigned v) {
        out.push_back(static_cast<unsigned char>(v >> 8));
        out.push_back(static_cast<unsigned char>(v));
    };
    // The first pair is each side rounded up to a multiple of 4 by (v + 3) & ~3, the second the
    // real size, both big-endian: width 7 writes 8 and then 7.
    be16((width + 3u) & ~3u);
    be16((height + 3u) & ~3u);
    be16(width);
    be16(height);
    append(out, blocks);
    return out;
}

Bytes makeDds(const char* fourCC, uint32_t width, uint32_t height, uint32_t mipmaps, const Bytes& payload) {
    // 128-byte header: magic, header size 124 at 4, height at 12, width at 16, mipmap count at 28
    // and the four-character code at 84; no flags are set.
    Bytes out(128, 0);
    std::memcpy(out.data(), "DDS ", 4);
    put32(out, 4, 124);
    put32(out, 12, height);
    put32(out, 16, width);
    put32(out, 28, mipmaps);
    std::memcpy(out.data() + 84, fourCC, 4);
    append(out, payload);
    return out;
}

Bytes makeKtx(uint32_t internalFormat, uint32_t width, uint32_t height, const std::vector<Bytes>& levels,
              uint32_t keyValueBytes, bool writeKeyValueData) {
    static const unsigned char kIdentifier[12] = {0xAB, 'K', 'T', 'X', ' ', '1', '1', 0xBB, '\r', '\n', 0x1A, '\n'};
    // 64-byte header after the 12-byte identifier: endianness word at 12, internal format at 28,
    // width at 36, height at 40, level count at 56 and key/value length at 60.
    Bytes out(64, 0);
    std::memcpy(out.data(), kIdentifier, 12);
    put32(out, 12, 0x04030201);
    put32(out, 28, internalFormat);
    put32(out, 36, width);
    put32(out, 40, height);
    put32(out, 56, static_cast<uint32_t>(levels.size()));
    put32(out, 60, keyValueBytes);
    if (writeKeyValueData) {
        // The key/value bytes are filler (0x5A), and the header keeps declaring keyValueBytes
        // whether or not they are written.
        out.resize(out.size() + keyValueBytes, 0x5A);
    }
    for (const Bytes& level : levels) {
        Bytes size(4);
        put32(size, 0, static_cast<uint32_t>(level.size()));
        append(out, size);
        append(out, level);
    }
    return out;
}

Bytes pvrtcOpaqueBlock(uint16_t colourA555, uint16_t colourB555, uint32_t modulation, bool punchThrough) {
    // Colour A keeps 5:5:4 bits (its lowest bit is the mode flag).
    const uint32_t a = 0x8000u | (colourA555 & 0x7FFEu) | (punchThrough ? 1u : 0u);
    // Bit 15 is set on both colours; colourA555 0x7FFF gives an A of 0xFFFE without punch-through
    // and 0xFFFF with it.
    const uint32_t b = 0x8000u | (colourB555 & 0x7FFFu);
    // Colour B fills the high half and A the low half; the modulation word is stored in bytes 0 to
    // 3 and the colour word in bytes 4 to 7, both little-endian.
    const uint32_t colour = (b << 16) | a;
    Bytes out(8);
    put32(out, 0, modulation);
    put32(out, 4, colour);
    return out;
}

Bytes readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void writeFile(const std::string& path, const Bytes& bytes) {
    // No error is reported; a failed open writes nothing.
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

}  // namespace imagefixtures
