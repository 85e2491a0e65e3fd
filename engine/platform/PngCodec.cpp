/*
 * Decodes and encodes PNG images in memory through libpng. Decoding feeds a byte span through a
 * read callback, has libpng reduce every colour type to 8-bit gray, gray-alpha, RGB or RGBA, and
 * hands a malloc'd pixel buffer to the caller. Encoding can first turn premultiplied RGBA into
 * straight alpha, then appends libpng's output to a string. Errors reach callbacks that store a
 * message in the context and longjmp back to the setjmp in readPng or writePng, which frees that
 * context's buffers.
 */
#include "platform/PngCodec.h"

#include <png.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/Log.h"

namespace kiln {

namespace {

// The buffers live here rather than in locals so the setjmp handler can free whatever was
// allocated before an error.
struct PngReadContext {
    const unsigned char* data = nullptr;
    size_t length = 0;
    size_t offset = 0;
    unsigned char* pixels = nullptr;
    png_bytep* rows = nullptr;
    char message[200] = {0};
};

void pngReaderCallback(png_structp png, png_bytep out, png_size_t length) {
    auto* ctx = static_cast<PngReadContext*>(png_get_io_ptr(png));
    // Refuses reads past the end of the input, and the second test catches offset plus length
    // wrapping around. png_error does not return, so memcpy never sees a bad range.
    if (ctx->offset + length > ctx->length || ctx->offset + length < ctx->offset) {
        png_error(png, "pngReaderCallback failed");
    }
    std::memcpy(out, ctx->data + ctx->offset, length);
    ctx->offset += length;
}

// The message is cut to 199 characters, and the handler must not return to libpng, so it jumps
// back to the setjmp.
void pngErrorCallback(png_structp png, png_const_charp message) {
    auto* ctx = static_cast<PngReadContext*>(png_get_error_ptr(png));
    if (ctx != nullptr) {
        std::snprintf(ctx->message, sizeof(ctx->message), "%s", message ? message : "");
    }
    png_longjmp(png, 1);
}

void pngWarningCallback(png_structp, png_const_charp) {}

struct PngWriteContext {
    std::string* out = nullptr;
    png_bytep* rows = nullptr;
    unsigned char* converted = nullptr;
    char message[200] = {0};
};

void pngWriteCallback(png_structp png, png_bytep data, png_size_t length) {
    auto* ctx = static_cast<PngWriteContext*>(png_get_io_ptr(png));
    ctx->out->append(reinterpret_cast<const char*>(data), length);
}

// There is nothing to flush, since output goes straight into memory.
void pngFlushCallback(png_structp) {}

void pngWriteErrorCallback(png_structp png, png_const_charp message) {
    auto* ctx = static_cast<PngWriteContext*>(png_get_error_ptr(png));
    if (ctx != nullptr) {
        std::snprintf(ctx->message, sizeof(ctx->message), "%s", message ? message : "");
    }
    png_longjmp(png, 1);
}

// Runs the libpng read. Kept free of C++ objects with destructors because
// libpng reports errors with longjmp.
bool readPng(PngReadContext* ctx, DecodedPixels* out) {
    png_structp png = png_create_read_struct("1.6.2", ctx, pngErrorCallback, pngWarningCallback);
    if (png == nullptr) {
        std::snprintf(ctx->message, sizeof(ctx->message), "can't create the read structure");
        return false;
    }
    png_infop info = png_create_info_struct(png);
    if (info == nullptr) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        std::snprintf(ctx->message, sizeof(ctx->message), "can't create the info structure");
        return false;
    }
    // Reached again with a nonzero value when an error callback jumps back. It frees everything
    // allocated so far and leaves ctx->message for the caller.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        std::free(ctx->rows);
        ctx->rows = nullptr;
        std::free(ctx->pixels);
        ctx->pixels = nullptr;
        return false;
    }
    png_set_read_fn(png, ctx, pngReaderCallback);
    // Caps width and height so an oversized image fails inside png_read_info, before any buffer is
    // sized from it.
    png_set_user_limits(png, kMaxImageSide, kMaxImageSide);
    png_read_info(png, info);

    const png_uint_32 width = png_get_image_width(png, info);
    const png_uint_32 height = png_get_image_height(png, info);
    const png_byte bitDepth = png_get_bit_depth(png, info);
    png_uint_32 colorType = png_get_color_type(png, info);

    // Together these transforms leave only 8-bit samples: a palette image with a transparency
    // chunk becomes RGBA, and 16-bit gray becomes 8-bit gray.
    if (colorType == PNG_COLOR_TYPE_PALETTE) {
        png_set_palette_to_rgb(png);
    }
    if (colorType == PNG_COLOR_TYPE_GRAY && bitDepth < 8) {
        png_set_expand_gray_1_2_4_to_8(png);
    }
    if (png_get_valid(png, info, PNG_INFO_tRNS)) {
        png_set_tRNS_to_alpha(png);
    }
    if (bitDepth == 16) {
        png_set_strip_16(png);
    }
    if (bitDepth < 8) {
        png_set_packing(png);
    }
    png_read_update_info(png, info);
    // The colour type is read again so the switch sees the transformed type, not the one in the
    // file.
    colorType = png_get_color_type(png, info);

    PixelFormat format = PixelFormat::NONE;
    switch (colorType) {
        case PNG_COLOR_TYPE_GRAY:
            format = PixelFormat::I8;
            break;
        case PNG_COLOR_TYPE_GRAY_ALPHA:
            format = PixelFormat::AI88;
            break;
        case PNG_COLOR_TYPE_RGB:
            format = PixelFormat::RGB888;
            break;
        case PNG_COLOR_TYPE_RGB_ALPHA:
            format = PixelFormat::RGBA8888;
            break;
        default:
            png_error(png, "unexpected colour type");
    }

    const size_t rowBytes = png_get_rowbytes(png, info);
    ctx->pixels = static_cast<unsigned char*>(std::malloc(rowBytes * height));
    // One contiguous buffer with a pointer per row: a 10-pixel-wide RGBA image has 40-byte rows,
    // so row 3 starts at byte 120.
    ctx->rows = static_cast<png_bytep*>(std::malloc(sizeof(png_bytep) * height));
    if (ctx->pixels == nullptr || ctx->rows == nullptr) {
        png_error(png, "out of memory");
    }
    for (png_uint_32 i = 0; i < height; ++i) {
        ctx->rows[i] = ctx->pixels + i * rowBytes;
    }
    png_read_image(png, ctx->rows);
    png_read_end(png, nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
    std::free(ctx->rows);
    ctx->rows = nullptr;

    // The pixel buffer now belongs to out, and ctx no longer refers to it.
    out->data = ctx->pixels;
    ctx->pixels = nullptr;
    out->length = rowBytes * height;
    out->width = static_cast<int>(width);
    out->height = static_cast<int>(height);
    out->format = format;
    out->premultiplied = false;
    return true;
}

bool writePng(PngWriteContext* ctx, const unsigned char* pixels, int width, int height,
              int bytesPerPixel) {
    png_structp png =
        png_create_write_struct(PNG_LIBPNG_VER_STRING, ctx, pngWriteErrorCallback, pngWarningCallback);
    if (png == nullptr) {
        return false;
    }
    png_infop info = png_create_info_struct(png);
    if (info == nullptr) {
        png_destroy_write_struct(&png, nullptr);
        return false;
    }
    // On an error this frees the row pointers, and any bytes already appended to the output string
    // remain there.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        std::free(ctx->rows);
        ctx->rows = nullptr;
        return false;
    }
    png_set_write_fn(png, ctx, pngWriteCallback, pngFlushCallback);
    // Always uses 8 bits per sample and no interlacing; 4 bytes per pixel selects RGBA and 3
    // selects RGB.
    png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
                 bytesPerPixel == 4 ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_RGB,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    ctx->rows = static_cast<png_bytep*>(std::malloc(sizeof(png_bytep) * static_cast<size_t>(height)));
    if (ctx->rows == nullptr) {
        png_error(png, "out of memory");
    }
    const size_t rowBytes = static_cast<size_t>(width) * static_cast<size_t>(bytesPerPixel);
    for (int i = 0; i < height; ++i) {
        // The rows point into the caller's buffer without copying, and png_write_image takes
        // non-const row pointers, hence the cast.
        ctx->rows[i] = const_cast<png_bytep>(pixels + static_cast<size_t>(i) * rowBytes);
    }
    png_write_image(png, ctx->rows);
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    std::free(ctx->rows);
    ctx->rows = nullptr;
    return true;
}

}  // namespace

bool PngCodec::decode(const unsigned char* data, size_t length, DecodedPixels* out) {
    static const unsigned char kSignature[8] = {0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A};
    // Null, short or wrongly signed input is rejected before libpng is set up.
    if (data == nullptr || length < 8 || std::memcmp(data, kSignature, 8) != 0) {
        log("Image: not a PNG file");
        return false;
    }
    PngReadContext ctx;
    ctx.data = data;
    ctx.length = length;
    if (!readPng(&ctx, out)) {
        log("Image: PNG decode failed: %s", ctx.message);
        return false;
    }
    return true;
}

bool PngCodec::encode(const unsigned char* pixels, int width, int height, int bytesPerPixel,
                      bool unpremultiply, std::string* encoded) {
    if (pixels == nullptr || width <= 0 || height <= 0 || (bytesPerPixel != 3 && bytesPerPixel != 4)) {
        log("Image: nothing to encode as PNG");
        return false;
    }
    const unsigned char* source = pixels;
    unsigned char* straight = nullptr;
    const size_t total = static_cast<size_t>(width) * static_cast<size_t>(height);
    // With 3 bytes per pixel the unpremultiply flag has no effect.
    if (bytesPerPixel == 4 && unpremultiply) {
        straight = static_cast<unsigned char*>(std::malloc(total * 4));
        if (straight == nullptr) {
            log("Image: out of memory encoding PNG");
            return false;
        }
        for (size_t i = 0; i < total; ++i) {
            const unsigned char* p = pixels + i * 4;
            unsigned char* q = straight + i * 4;
            const unsigned a = p[3];
            for (int c = 0; c < 3; ++c) {
                // The smallest straight value that premultiplies back to p[c],
                // so that decoding the file gives the same pixels again.
                unsigned v = (p[c] * 256u + a) / (a + 1u);
                // For example, alpha 128 with a stored 64 gives (64 * 256 + 128) / 129 = 128.
                // Alpha 0 with any nonzero stored colour clamps to 255, and a stored 0 stays 0.
                q[c] = static_cast<unsigned char>(v > 255u ? 255u : v);
            }
            q[3] = p[3];
        }
        source = straight;
    }
    PngWriteContext ctx;
    ctx.out = encoded;
    // The string is cleared first so it holds only this file's bytes.
    encoded->clear();
    const bool ok = writePng(&ctx, source, width, height, bytesPerPixel);
    // Freeing runs on both paths, and free on null does nothing when no conversion buffer was
    // made.
    std::free(straight);
    if (!ok) {
        log("Image: PNG encode failed: %s", ctx.message);
    }
    return ok;
}

}  // namespace kiln
