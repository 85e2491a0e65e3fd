/*
 * Maps a pixel format to one of a fixed set of static trait rows. Formats with the same size,
 * compression and alpha share a row, so returned pointers may compare equal and stay valid for the
 * program's whole run.
 */
#include "platform/PixelFormatTraits.h"

namespace kiln {

const PixelFormatTraits* findPixelFormatTraits(PixelFormat format) {
    static const PixelFormatTraits k32Alpha{32, false, true};
    static const PixelFormatTraits k16Alpha{16, false, true};
    static const PixelFormatTraits k16{16, false, false};
    static const PixelFormatTraits k24{24, false, false};
    static const PixelFormatTraits k8{8, false, false};
    // PVRTC rows use 2 or 4 bits per pixel and are compressed, with alpha only for the A variants.
    static const PixelFormatTraits kPvrtc2{2, true, false};
    static const PixelFormatTraits kPvrtc2Alpha{2, true, true};
    static const PixelFormatTraits kPvrtc4{4, true, false};
    static const PixelFormatTraits kPvrtc4Alpha{4, true, true};
    // For S3TC, DXT1 takes 4 bits per pixel and DXT3 and DXT5 take 8, and all three count as
    // having alpha.
    static const PixelFormatTraits kS3tc4{4, true, true};
    static const PixelFormatTraits kS3tc8{8, true, true};
    switch (format) {
    case PixelFormat::BGRA8888:
    case PixelFormat::RGBA8888:
        return &k32Alpha;
    case PixelFormat::RGBA4444:
    case PixelFormat::RGB5A1:
    case PixelFormat::AI88:
        return &k16Alpha;
    case PixelFormat::RGB565:
        return &k16;
    case PixelFormat::RGB888:
        return &k24;
    case PixelFormat::A8:
    case PixelFormat::I8:
        return &k8;
    case PixelFormat::PVRTC2:
        return &kPvrtc2;
    case PixelFormat::PVRTC2A:
        return &kPvrtc2Alpha;
    case PixelFormat::PVRTC4:
        return &kPvrtc4;
    case PixelFormat::PVRTC4A:
        return &kPvrtc4Alpha;
    case PixelFormat::S3TC_DXT1:
        return &kS3tc4;
    case PixelFormat::S3TC_DXT3:
    case PixelFormat::S3TC_DXT5:
        return &kS3tc8;
    // NONE, AUTO, ETC and the ATC formats land here.
    default:
        return nullptr;
    }
}

} // namespace kiln
