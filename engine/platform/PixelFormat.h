#pragma once

namespace kiln {

// Pixel formats of decoded images and textures. The codes are shared with image
// decoding, render textures and scripts (Texture2D::PixelFormat names them too).
enum class PixelFormat {
    NONE = -1,
    AUTO = 0,
    BGRA8888,
    RGBA8888,
    RGB888,
    RGB565,
    A8,
    I8,
    AI88,
    RGBA4444,
    RGB5A1,
    PVRTC4,
    PVRTC4A,
    PVRTC2,
    PVRTC2A,
    ETC,
    S3TC_DXT1,
    S3TC_DXT3,
    S3TC_DXT5,
    ATC_RGB,
    ATC_EXPLICIT_ALPHA,
    ATC_INTERPOLATED_ALPHA,
    DEFAULT = AUTO,
};

} // namespace kiln
