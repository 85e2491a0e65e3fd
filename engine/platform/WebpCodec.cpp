/*
 * Decodes a WebP buffer into a malloc'd RGBA8888 pixel block with premultiplied alpha and fills
 * DecodedPixels with it. The image size is read and checked before any memory is allocated.
 * libwebp writes straight into that block. On any failure the block is freed, the reason is logged
 * and out is left untouched.
 */
#include "platform/WebpCodec.h"

#include <webp/decode.h>

#include <cstdlib>

#include "core/Log.h"

namespace kiln {

bool WebpCodec::decode(const unsigned char* data, size_t length, DecodedPixels* out) {
    WebPDecoderConfig config;
    if (data == nullptr || WebPInitDecoderConfig(&config) == 0) {
        log("Image: WebP decode failed: can't set up the decoder");
        return false;
    }
    // Reading the features gives the width and height without decoding anything.
    if (WebPGetFeatures(data, length, &config.input) != VP8_STATUS_OK) {
        log("Image: WebP decode failed: can't read the features");
        return false;
    }
    const int width = config.input.width;
    const int height = config.input.height;
    if (!imageSizeIsSane(width, height)) {
        log("Image: WebP decode failed: unsupported size %dx%d", width, height);
        return false;
    }
    // The size is computed in size_t: 100x50 gives 100*50*4 = 20000 bytes.
    const size_t total = static_cast<size_t>(width) * static_cast<size_t>(height) * 4;
    auto* pixels = static_cast<unsigned char*>(std::malloc(total));
    if (pixels == nullptr) {
        log("Image: WebP decode failed: out of memory");
        return false;
    }
    // Premultiplied output, so that the pixels match the premultiplied flag
    // images of this kind carry.
    config.output.colorspace = MODE_rgbA;
    config.output.u.RGBA.rgba = pixels;
    config.output.u.RGBA.stride = width * 4;
    config.output.u.RGBA.size = total;
    // External memory makes libwebp write into pixels; WebPFreeDecBuffer then releases only
    // libwebp's own state and leaves pixels to this code.
    config.output.is_external_memory = 1;
    if (WebPDecode(data, length, &config) != VP8_STATUS_OK) {
        WebPFreeDecBuffer(&config.output);
        std::free(pixels);
        log("Image: WebP decode failed: corrupt data");
        return false;
    }
    WebPFreeDecBuffer(&config.output);
    out->data = pixels;
    out->length = total;
    out->width = width;
    out->height = height;
    out->format = PixelFormat::RGBA8888;
    out->premultiplied = true;
    return true;
}

}  // namespace kiln
