/*
 * Decodes a TIFF held in memory with libtiff into an RGBA8888 DecodedPixels. A TiffSource on the
 * stack serves as the client handle. The read, seek and size callbacks move its offset over the
 * bytes, while writing and mapping are refused. The error and warning handlers, given the same
 * pointer, record the last error text and whether libtiff guessed the byte counts. decode opens
 * the client, checks the size and that the stored data covers what the header claims, reads the
 * whole image top-left oriented into a raster, and then repacks it into a byte buffer stored in
 * out.
 */
#include "platform/TiffCodec.h"

#include <tiffio.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/Log.h"

namespace kiln {

namespace {

// The read cursor shared by every callback; message keeps the last error for the log, and
// guessedByteCounts is set by the warning handler.
struct TiffSource {
    const unsigned char* data;
    toff_t length;
    toff_t offset;
    char message[256];
    bool guessedByteCounts;
};

tmsize_t tiffRead(thandle_t handle, void* buffer, tmsize_t size) {
    auto* src = static_cast<TiffSource*>(handle);
    if (size < 0) {
        return 0;
    }
    // Reads are copied in pieces of at most 2^31 bytes, and each piece is checked against the
    // bytes left before it is copied.
    const toff_t chunkLimit = static_cast<toff_t>(1) << 31;
    toff_t remaining = static_cast<toff_t>(size);
    auto* out = static_cast<unsigned char*>(buffer);
    tmsize_t done = 0;
    while (remaining > 0) {
        const toff_t piece = remaining < chunkLimit ? remaining : chunkLimit;
        // A piece that would pass the end is refused whole.
        if (src->offset > src->length || piece > src->length - src->offset) {
            // Returning 0 after earlier pieces were already copied still reports nothing read, so
            // libtiff sees the whole read fail.
            return 0;
        }
        std::memcpy(out + done, src->data + src->offset, static_cast<size_t>(piece));
        src->offset += piece;
        done += static_cast<tmsize_t>(piece);
        remaining -= piece;
    }
    return done;
}

// The source is opened read-only, so writes report nothing written.
tmsize_t tiffWrite(thandle_t, void*, tmsize_t) { return 0; }

toff_t tiffSeek(thandle_t handle, toff_t offset, int whence) {
    auto* src = static_cast<TiffSource*>(handle);
    toff_t target;
    switch (whence) {
        case SEEK_SET:
            target = offset;
            break;
        case SEEK_CUR:
            target = src->offset + offset;
            break;
        case SEEK_END:
            if (offset + 1 > src->length) {
                return static_cast<toff_t>(-1);
            }
            target = src->length - 1 - offset;
            break;
        default:
            return static_cast<toff_t>(-1);
    }
    // A target at or past the end returns -1 and leaves the offset where it was.
    if (target >= src->length) {
        return static_cast<toff_t>(-1);
    }
    src->offset = target;
    return target;
}

int tiffClose(thandle_t) { return 0; }

toff_t tiffSize(thandle_t handle) { return static_cast<TiffSource*>(handle)->length; }

// Returning 0 tells libtiff that no mapping exists, so every access goes through tiffRead.
int tiffMap(thandle_t, void**, toff_t*) { return 0; }

void tiffUnmap(thandle_t, void*, toff_t) {}

int tiffError(TIFF*, void* user, const char* module, const char* fmt, va_list ap) {
    auto* src = static_cast<TiffSource*>(user);
    // Only the latest error is kept, cut to the 255 characters message holds.
    std::vsnprintf(src->message, sizeof(src->message), fmt, ap);
    (void)module;
    return 1;
}

// libtiff replaces byte counts that do not fit the header with its own guess
// from the file's size (a warning): the guess reads whatever follows.
int tiffWarning(TIFF*, void* user, const char*, const char* fmt, va_list ap) {
    auto* src = static_cast<TiffSource*>(user);
    char text[256];
    std::vsnprintf(text, sizeof(text), fmt, ap);
    // The match is on the formatted text, so any warning naming StripByteCounts or TileByteCounts
    // sets the flag.
    if (std::strstr(text, "ByteCounts") != nullptr) {
        src->guessedByteCounts = true;
    }
    return 1;
}

// Uncompressed strips or tiles must hold every byte the header's size asks
// for (libtiff reads short ones without a complaint); compressed data that
// runs out fails in its decoder.
bool dataCoversImage(TIFF* tif) {
    uint16_t compression = COMPRESSION_NONE;
    TIFFGetFieldDefaulted(tif, TIFFTAG_COMPRESSION, &compression);
    // Compressed data is passed without counting bytes.
    if (compression != COMPRESSION_NONE) {
        return true;
    }
    const bool tiled = TIFFIsTiled(tif) != 0;
    uint64_t* counts = nullptr;
    // With no byte counts at all the image can't be checked, so decode rejects it.
    if (!TIFFGetField(tif, tiled ? TIFFTAG_TILEBYTECOUNTS : TIFFTAG_STRIPBYTECOUNTS, &counts) || counts == nullptr) {
        return false;
    }
    const uint32_t pieces = tiled ? TIFFNumberOfTiles(tif) : TIFFNumberOfStrips(tif);
    uint64_t have = 0;
    for (uint32_t i = 0; i < pieces; ++i) {
        // The counts are summed in 64 bits, so many large strips can't wrap the total.
        have += counts[i];
    }
    uint32_t height = 0;
    TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &height);
    uint16_t planar = PLANARCONFIG_CONTIG;
    TIFFGetFieldDefaulted(tif, TIFFTAG_PLANARCONFIG, &planar);
    uint16_t samples = 1;
    TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLESPERPIXEL, &samples);
    const uint64_t planes = planar == PLANARCONFIG_SEPARATE ? samples : 1;
    const uint64_t need = tiled ? static_cast<uint64_t>(pieces) * TIFFTileSize64(tif)
                                : TIFFScanlineSize64(tif) * height * planes;
    // A need of zero also fails, so an image whose size works out to nothing is rejected.
    return need > 0 && have >= need;
}

}  // namespace

bool TiffCodec::decode(const unsigned char* data, size_t length, DecodedPixels* out) {
    if (data == nullptr || length == 0) {
        log("Image: empty TIFF data");
        return false;
    }
    // The source starts at offset 0, with an empty message and no guessed counts.
    TiffSource src{data, static_cast<toff_t>(length), 0, {0}, false};

    TIFFOpenOptions* options = TIFFOpenOptionsAlloc();
    if (options == nullptr) {
        log("Image: TIFF decode failed: out of memory");
        return false;
    }
    TIFFOpenOptionsSetErrorHandlerExtR(options, tiffError, &src);
    TIFFOpenOptionsSetWarningHandlerExtR(options, tiffWarning, &src);
    TIFF* tif = TIFFClientOpenExt("file.tif", "r", &src, tiffRead, tiffWrite, tiffSeek, tiffClose,
                                  tiffSize, tiffMap, tiffUnmap, options);
    TIFFOpenOptionsFree(options);
    if (tif == nullptr) {
        log("Image: TIFF decode failed: %s", src.message);
        return false;
    }

    uint32_t width = 0;
    uint32_t height = 0;
    TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &width);
    TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &height);
    // Checked before the raster is allocated, since the raster costs width * height * 4 bytes.
    if (!imageSizeIsSane(width, height)) {
        log("Image: TIFF decode failed: unsupported size %ux%u", width, height);
        TIFFClose(tif);
        return false;
    }
    // A byte-count guess made while opening rejects the file, even if the guessed data would have
    // covered the image.
    if (src.guessedByteCounts || !dataCoversImage(tif)) {
        log("Image: TIFF decode failed: the data is shorter than its %ux%u header says", width, height);
        TIFFClose(tif);
        return false;
    }
    const size_t pixelCount = static_cast<size_t>(width) * height;
    // A 1000x1000 image needs a 4,000,000-byte raster here, and as much again for pixels below.
    auto* raster = static_cast<uint32_t*>(_TIFFmalloc(static_cast<tmsize_t>(pixelCount * sizeof(uint32_t))));
    if (raster == nullptr) {
        log("Image: TIFF decode failed: out of memory");
        TIFFClose(tif);
        return false;
    }
    // Stop at the first read error: carrying on would hand back whatever the
    // raster held where the data ran out (a header wider than its strips).
    bool ok = TIFFReadRGBAImageOriented(tif, width, height, raster, ORIENTATION_TOPLEFT, 1) != 0;
    if (ok) {
        auto* pixels = static_cast<unsigned char*>(std::malloc(pixelCount * 4));
        if (pixels == nullptr) {
            // Recorded so the failure log below names the cause.
            std::snprintf(src.message, sizeof(src.message), "out of memory");
            ok = false;
        } else {
            // The raster words hold R in the low byte, which is RGBA byte order here.
            for (size_t i = 0; i < pixelCount; ++i) {
                const uint32_t v = raster[i];
                pixels[i * 4 + 0] = static_cast<unsigned char>(TIFFGetR(v));
                pixels[i * 4 + 1] = static_cast<unsigned char>(TIFFGetG(v));
                pixels[i * 4 + 2] = static_cast<unsigned char>(TIFFGetB(v));
                pixels[i * 4 + 3] = static_cast<unsigned char>(TIFFGetA(v));
            }
            // out is written only on success; every failure path leaves it untouched.
            out->data = pixels;
            out->length = pixelCount * 4;
            out->width = static_cast<int>(width);
            out->height = static_cast<int>(height);
            out->format = PixelFormat::RGBA8888;
            // libtiff's RGBA read premultiplies.
            out->premultiplied = true;
        }
    }
    // The raster is freed and the handle closed on both the success and failure paths.
    _TIFFfree(raster);
    TIFFClose(tif);
    if (!ok) {
        log("Image: TIFF decode failed: %s", src.message[0] ? src.message : "can't read the raster");
    }
    return ok;
}

}  // namespace kiln
