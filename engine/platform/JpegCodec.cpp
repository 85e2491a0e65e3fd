/*
 * Decodes JPEG bytes into a malloc'd pixel buffer and encodes RGB rows into a JPEG string, both
 * through libjpeg, with its error handling rerouted to setjmp/longjmp. The error manager turns
 * fatal errors and most corrupt-data warnings into a longjmp back to the setjmp in readJpeg or
 * writeJpeg. That code tears down the libjpeg object and returns false, leaving the formatted text
 * in message. The public decode and encode check their arguments and keep the error manager and a
 * small state struct in their own frame. They log the message on failure. The state structs hold
 * the buffers that must be released or handed over after the library call unwinds.
 */
#include "platform/JpegCodec.h"

#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <jpeglib.h>
#include <jerror.h>

#include "core/Log.h"

namespace kiln {

namespace {

// pub must stay the first member, because libjpeg is given &pub as cinfo->err and the callbacks
// cast that pointer back to the whole struct.
struct JpegErrorManager {
    jpeg_error_mgr pub;
    jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
};

// Replaces libjpeg's default exit on a fatal error; it must not return, so it formats the message
// and jumps to the active setjmp.
void jpegErrorExit(j_common_ptr cinfo) {
    auto* err = reinterpret_cast<JpegErrorManager*>(cinfo->err);
    (*cinfo->err->format_message)(cinfo, err->message);
    std::longjmp(err->jump, 1);
}

// Corrupt-data warnings (truncated streams, bad markers) end the decode:
// otherwise the library pads missing data and reports success. Stray bytes
// before a marker are common in real files and tolerated.
void jpegEmitMessage(j_common_ptr cinfo, int level) {
    // Negative levels are warnings; trace messages at level 0 and up are dropped without stopping
    // the decode.
    if (level < 0 && cinfo->err->msg_code != JWRN_EXTRANEOUS_DATA) {
        auto* err = reinterpret_cast<JpegErrorManager*>(cinfo->err);
        (*cinfo->err->format_message)(cinfo, err->message);
        std::longjmp(err->jump, 1);
    }
}

// Silences libjpeg's default printing, so message text reaches the log only through the failure
// paths.
void jpegOutputMessage(j_common_ptr) {}

// Lives in the caller's frame, so the pixel pointer still has a defined value after a longjmp
// returns to readJpeg's setjmp.
struct JpegDecodeState {
    unsigned char* pixels = nullptr;
};

bool readJpeg(const unsigned char* data, size_t length, JpegDecodeState* state,
              JpegErrorManager* err, DecodedPixels* out) {
    jpeg_decompress_struct cinfo;
    cinfo.err = jpeg_std_error(&err->pub);
    err->pub.error_exit = jpegErrorExit;
    err->pub.emit_message = jpegEmitMessage;
    err->pub.output_message = jpegOutputMessage;
    // Reached again with a non-zero value after any longjmp from the callbacks; frees whatever
    // pixel buffer was allocated before the failure.
    if (setjmp(err->jump)) {
        jpeg_destroy_decompress(&cinfo);
        std::free(state->pixels);
        state->pixels = nullptr;
        return false;
    }
    jpeg_create_decompress(&cinfo);
    jpeg_mem_src(&cinfo, data, static_cast<unsigned long>(length));
    jpeg_read_header(&cinfo, TRUE);

    PixelFormat format;
    // Greyscale stays at one component per pixel; every other source colour space is requested as
    // three-component RGB.
    if (cinfo.jpeg_color_space == JCS_GRAYSCALE) {
        cinfo.out_color_space = JCS_GRAYSCALE;
        format = PixelFormat::I8;
    } else {
        cinfo.out_color_space = JCS_RGB;
        format = PixelFormat::RGB888;
    }
    // Output dimensions and component count are only final after this call, so the size check and
    // buffer sizing must follow it.
    jpeg_start_decompress(&cinfo);
    if (!imageSizeIsSane(cinfo.output_width, cinfo.output_height)) {
        std::snprintf(err->message, sizeof(err->message), "unsupported size %ux%u",
                      cinfo.output_width, cinfo.output_height);
        jpeg_destroy_decompress(&cinfo);
        return false;
    }
    // Example: a 640x480 RGB image gives 640*3 = 1920 bytes per row and 1920*480 = 921600 bytes in
    // total; greyscale gives 640 and 307200.
    const size_t rowBytes = static_cast<size_t>(cinfo.output_width) * cinfo.output_components;
    const size_t total = rowBytes * cinfo.output_height;
    state->pixels = static_cast<unsigned char*>(std::malloc(total));
    if (state->pixels == nullptr) {
        std::snprintf(err->message, sizeof(err->message), "out of memory");
        jpeg_destroy_decompress(&cinfo);
        return false;
    }
    // Reads one scanline per call into its row of the packed buffer; output_scanline advances with
    // each row read.
    while (cinfo.output_scanline < cinfo.output_height) {
        JSAMPROW row = state->pixels + rowBytes * cinfo.output_scanline;
        jpeg_read_scanlines(&cinfo, &row, 1);
    }
    out->width = static_cast<int>(cinfo.output_width);
    out->height = static_cast<int>(cinfo.output_height);
    jpeg_destroy_decompress(&cinfo);

    // Ownership of the malloc'd buffer passes to out, and clearing state keeps this function from
    // freeing it.
    out->data = state->pixels;
    state->pixels = nullptr;
    out->length = total;
    out->format = format;
    out->premultiplied = false;
    return true;
}

// jpeg_mem_dest writes the output buffer pointer and byte count here; encode frees buffer whether
// writing succeeded or not.
struct JpegEncodeState {
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
};

bool writeJpeg(const unsigned char* rgb, int width, int height, int quality, JpegEncodeState* state,
               JpegErrorManager* err) {
    jpeg_compress_struct cinfo;
    cinfo.err = jpeg_std_error(&err->pub);
    err->pub.error_exit = jpegErrorExit;
    err->pub.output_message = jpegOutputMessage;
    // emit_message is not overridden here, so warnings go to the silenced output_message and do
    // not abort the encode; only fatal errors land here.
    if (setjmp(err->jump)) {
        jpeg_destroy_compress(&cinfo);
        return false;
    }
    jpeg_create_compress(&cinfo);
    jpeg_mem_dest(&cinfo, &state->buffer, &state->size);
    cinfo.image_width = static_cast<JDIMENSION>(width);
    cinfo.image_height = static_cast<JDIMENSION>(height);
    cinfo.input_components = 3;
    cinfo.in_color_space = JCS_RGB;
    jpeg_set_defaults(&cinfo);
    // TRUE forces baseline-compatible quantization tables for the chosen quality.
    jpeg_set_quality(&cinfo, quality, TRUE);
    jpeg_start_compress(&cinfo, TRUE);
    const size_t rowBytes = static_cast<size_t>(width) * 3;
    while (cinfo.next_scanline < cinfo.image_height) {
        JSAMPROW row = const_cast<JSAMPROW>(rgb + rowBytes * cinfo.next_scanline);
        jpeg_write_scanlines(&cinfo, &row, 1);
    }
    // Flushes the remaining compressed data; state->size is only final after this call.
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    return true;
}

}  // namespace

bool JpegCodec::decode(const unsigned char* data, size_t length, DecodedPixels* out) {
    if (data == nullptr || length == 0) {
        log("Image: empty JPEG data");
        return false;
    }
    JpegErrorManager err;
    // Starts empty, so a failure that sets no text logs an empty reason.
    err.message[0] = '\0';
    JpegDecodeState state;
    if (!readJpeg(data, length, &state, &err, out)) {
        log("Image: JPEG decode failed: %s", err.message);
        return false;
    }
    return true;
}

bool JpegCodec::encode(const unsigned char* rgb, int width, int height, int quality,
                       std::string* encoded) {
    if (rgb == nullptr || width <= 0 || height <= 0) {
        log("Image: nothing to encode as JPEG");
        return false;
    }
    JpegErrorManager err;
    err.message[0] = '\0';
    JpegEncodeState state;
    const bool ok = writeJpeg(rgb, width, height, quality, &state, &err);
    if (ok) {
        encoded->assign(reinterpret_cast<const char*>(state.buffer), state.size);
    } else {
        log("Image: JPEG encode failed: %s", err.message);
    }
    // Frees the library-allocated buffer on both paths; when nothing was allocated the pointer is
    // still null and free does nothing.
    std::free(state.buffer);
    return ok;
}

}  // namespace kiln
