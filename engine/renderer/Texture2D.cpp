/*
 * Creates and manages one GL ES 2 texture: it uploads raw pixels, mipmap chains, decoded images
 * and rendered text, draws the texture directly, and switches its filtering. Every upload path
 * ends in initWithMipmaps. That method checks the format and buffer sizes against a table built
 * once from the platform's traits, uploads each level, and records the size, the format and a
 * default position-texture program. initWithImage and initWithRenderedText first pass pixels
 * through convertDataToFormat, and they set premultiplied alpha after the upload because the
 * upload resets it. The _antialiasEnabled flag is set by the filter switches even when no texture
 * object exists, and later uploads choose their filters from it.
 */
#include "renderer/Texture2D.h"

#include <cstdio>
#include <cstdlib>

#include "core/Configuration.h"
#include "core/Geometry.h"
#include "core/Log.h"
#include "core/Types.h"
#include "core/math/Vec2.h"
#include "platform/Device.h"
#include "platform/FontDefinition.h"
#include "platform/Image.h"
#include "platform/PixelFormatTraits.h"
#include "renderer/GLProgram.h"
#include "renderer/GLProgramCache.h"
#include "renderer/GLStateCache.h"
#include "renderer/RenderServices.h"
#include "renderer/Renderer.h"

namespace kiln {

namespace {

using PF = Texture2D::PixelFormat;

// Compressed formats have no client format or type.
constexpr GLenum kNoFormat = 0xFFFFFFFFu;
constexpr GLenum kGL_BGRA = 0x80E1;
constexpr GLenum kPVRTC_RGB_4BPP = 0x8C00;
constexpr GLenum kPVRTC_RGB_2BPP = 0x8C01;
constexpr GLenum kPVRTC_RGBA_4BPP = 0x8C02;
constexpr GLenum kPVRTC_RGBA_2BPP = 0x8C03;
constexpr GLenum kS3TC_DXT1_RGBA = 0x83F1;
constexpr GLenum kS3TC_DXT3_RGBA = 0x83F2;
constexpr GLenum kS3TC_DXT5_RGBA = 0x83F3;

// One row per format textures are uploaded in: the GL formats here, bits per
// pixel, compression and alpha from the platform's traits of the format.
Texture2D::PixelFormatInfo row(PF format, GLenum internalFormat, GLenum pixelFormat, GLenum type) {
    // The traits supply bits per pixel, compression and alpha, so those three stay in step with
    // the platform's own description of the format; only the GL enums are given here.
    const PixelFormatTraits* traits = findPixelFormatTraits(format);
    return Texture2D::PixelFormatInfo(internalFormat, pixelFormat, type, traits->bpp,
                                      traits->compressed, traits->alpha);
}

const Texture2D::PixelFormatInfoMap& pixelFormatTable() {
    // A function-local static, built on the first call and then shared by every lookup through
    // getPixelFormatInfoMap.
    static const Texture2D::PixelFormatInfoMap table = {
        {PF::BGRA8888, row(PF::BGRA8888, kGL_BGRA, kGL_BGRA, GL_UNSIGNED_BYTE)},
        {PF::RGBA8888, row(PF::RGBA8888, GL_RGBA, GL_RGBA, GL_UNSIGNED_BYTE)},
        {PF::RGBA4444, row(PF::RGBA4444, GL_RGBA, GL_RGBA, GL_UNSIGNED_SHORT_4_4_4_4)},
        {PF::RGB5A1, row(PF::RGB5A1, GL_RGBA, GL_RGBA, GL_UNSIGNED_SHORT_5_5_5_1)},
        {PF::RGB565, row(PF::RGB565, GL_RGB, GL_RGB, GL_UNSIGNED_SHORT_5_6_5)},
        {PF::RGB888, row(PF::RGB888, GL_RGB, GL_RGB, GL_UNSIGNED_BYTE)},
        {PF::A8, row(PF::A8, GL_ALPHA, GL_ALPHA, GL_UNSIGNED_BYTE)},
        {PF::I8, row(PF::I8, GL_LUMINANCE, GL_LUMINANCE, GL_UNSIGNED_BYTE)},
        {PF::AI88, row(PF::AI88, GL_LUMINANCE_ALPHA, GL_LUMINANCE_ALPHA, GL_UNSIGNED_BYTE)},
        {PF::PVRTC2, row(PF::PVRTC2, kPVRTC_RGB_2BPP, kNoFormat, kNoFormat)},
        {PF::PVRTC2A, row(PF::PVRTC2A, kPVRTC_RGBA_2BPP, kNoFormat, kNoFormat)},
        {PF::PVRTC4, row(PF::PVRTC4, kPVRTC_RGB_4BPP, kNoFormat, kNoFormat)},
        {PF::PVRTC4A, row(PF::PVRTC4A, kPVRTC_RGBA_4BPP, kNoFormat, kNoFormat)},
        {PF::S3TC_DXT1, row(PF::S3TC_DXT1, kS3TC_DXT1_RGBA, kNoFormat, kNoFormat)},
        {PF::S3TC_DXT3, row(PF::S3TC_DXT3, kS3TC_DXT3_RGBA, kNoFormat, kNoFormat)},
        {PF::S3TC_DXT5, row(PF::S3TC_DXT5, kS3TC_DXT5_RGBA, kNoFormat, kNoFormat)},
    };
    return table;
}

// Starts as AUTO, so initWithImage(image) keeps the image's own render format until a caller sets
// another default.
PF s_defaultAlphaPixelFormat = PF::AUTO;

// Null for any format the table lacks, such as AUTO or NONE; callers treat that as a refusal.
const Texture2D::PixelFormatInfo* findInfo(PF format) {
    const auto& table = Texture2D::getPixelFormatInfoMap();
    auto it = table.find(format);
    return it == table.end() ? nullptr : &it->second;
}

// Bytes of one uncompressed level; 0 when the sizes make no sense.
size_t levelBytes(int width, int height, int bitsPerPixel) {
    // Zero or negative sizes yield 0, which the callers treat as nothing to compare or convert.
    if (width <= 0 || height <= 0 || bitsPerPixel <= 0) {
        return 0;
    }
    // Worked example: a 3 x 2 level at 16 bits per pixel is 3 * 2 * 16 / 8 = 12 bytes. The casts
    // to size_t happen before multiplying, so large sizes do not overflow int.
    return static_cast<size_t>(width) * static_cast<size_t>(height) *
           static_cast<size_t>(bitsPerPixel) / 8;
}

} // namespace

void Texture2D::setDefaultAlphaPixelFormat(PixelFormat format) { s_defaultAlphaPixelFormat = format; }

Texture2D::PixelFormat Texture2D::getDefaultAlphaPixelFormat() { return s_defaultAlphaPixelFormat; }

const Texture2D::PixelFormatInfoMap& Texture2D::getPixelFormatInfoMap() {
    return pixelFormatTable();
}

// Picks the widest GL unpack alignment that evenly divides one row. For example, width 64 at 32
// bpp gives 256 bytes and 8; width 5 at 16 bpp gives 10 bytes and 2; width 3 at 24 bpp gives 9
// bytes and 1. Rows are then read without padding between them.
int Texture2D::unpackAlignmentForRow(int width, int bitsPerPixel) {
    const long bytesPerRow = static_cast<long>(width) * bitsPerPixel / 8;
    if (bytesPerRow % 8 == 0) {
        return 8;
    }
    if (bytesPerRow % 4 == 0) {
        return 4;
    }
    if (bytesPerRow % 2 == 0) {
        return 2;
    }
    return 1;
}

Texture2D::Texture2D()
    : _pixelFormat(PixelFormat::AUTO), _pixelsWide(0), _pixelsHigh(0), _name(0), _maxS(0.0f),
      _maxT(0.0f), _contentWidth(0.0f), _contentHeight(0.0f), _hasPremultipliedAlpha(false),
      _hasMipmaps(false), _shaderProgram(nullptr), _antialiasEnabled(true) {}

// Gives up the program reference and deletes the GL object only if one was ever created; _name 0
// means none.
Texture2D::~Texture2D() {
    KILN_SAFE_RELEASE(_shaderProgram);
    if (_name) {
        GL::deleteTexture(_name);
    }
}

// True while the current director's renderer has a command queued or a frame drawing, and false
// without a renderer. Storage a queued command may still read should then be handed to the
// renderer rather than freed at once.
bool Texture2D::freeMayWait() const { return Renderer::currentHasCommandsInFlight(); }

std::string Texture2D::getDescription() const {
    // snprintf cuts the text to the 160-byte buffer, so the result is always terminated.
    char buffer[160];
    std::snprintf(buffer, sizeof(buffer),
                  "<Texture2D | Name = %u | Dimensions = %ld x %ld | Coordinates = (%.2f, %.2f)>",
                  _name, static_cast<long>(_pixelsWide), static_cast<long>(_pixelsHigh),
                  static_cast<double>(_maxS), static_cast<double>(_maxT));
    return buffer;
}

// Zeroing _name keeps the destructor and the next upload from deleting the object twice; size,
// format and program fields are kept.
void Texture2D::releaseGLTexture() {
    if (_name) {
        GL::deleteTexture(_name);
    }
    _name = 0;
}

Size Texture2D::getContentSize() const {
    // Content is stored in pixels; dividing by the scale gives points. For example, 200 x 100
    // pixels at scale 2 gives 100 x 50.
    const float scale = RenderServices::get()->getContentScaleFactor();
    return Size(_contentWidth / scale, _contentHeight / scale);
}

Size Texture2D::getContentSizeInPixels() const { return Size(_contentWidth, _contentHeight); }

void Texture2D::setGLProgram(GLProgram* program) {
    // Retaining the new program before releasing the old one keeps a program passed in again from
    // being released in between.
    KILN_SAFE_RETAIN(program);
    KILN_SAFE_RELEASE(_shaderProgram);
    _shaderProgram = program;
}

bool Texture2D::initWithData(const void* data, ssize_t dataLen, PixelFormat pixelFormat,
                             int pixelsWide, int pixelsHigh, const Size& /*contentSize*/) {
    MipmapInfo mipmap;
    // The level is viewed as mutable only to fit MipmapInfo; initWithMipmaps just reads it. The
    // contentSize argument plays no part, since the content size becomes the pixel size.
    mipmap.address = static_cast<unsigned char*>(const_cast<void*>(data));
    mipmap.len = static_cast<int>(dataLen);
    return initWithMipmaps(&mipmap, 1, pixelFormat, pixelsWide, pixelsHigh);
}

bool Texture2D::initWithMipmaps(MipmapInfo* mipmaps, int mipmapsNum, PixelFormat pixelFormat,
                                int pixelsWide, int pixelsHigh) {
    // Checks run before the old texture object is deleted, so a call refused here leaves the
    // previous texture intact.
    if (mipmapsNum <= 0 || !mipmaps || pixelsWide <= 0 || pixelsHigh <= 0) {
        return false;
    }
    const PixelFormatInfo* info = findInfo(pixelFormat);
    if (!info) {
        return false;
    }
    Configuration* conf = Configuration::getInstance();
    // A compressed format is refused only when the context offers none of the four compressed
    // families; S3TC alone is then checked precisely below.
    if (info->compressed && !conf->supportsPVRTC() && !conf->supportsETC() &&
        !conf->supportsS3TC() && !conf->supportsATITC()) {
        return false;
    }
    const bool s3tc = pixelFormat == PF::S3TC_DXT1 || pixelFormat == PF::S3TC_DXT3 || pixelFormat == PF::S3TC_DXT5;
    if (s3tc && !conf->supportsS3TC()) {
        log("Texture2D: the context does not offer S3TC");
        return false;
    }

    // GL reads width x height x bpp bytes per level: refuse shorter buffers
    // instead of letting the driver read past them.
    if (!info->compressed) {
        int w = pixelsWide;
        int h = pixelsHigh;
        // Levels halve down to 1, for example 5 x 3, then 2 x 1, then 1 x 1. A level with a null
        // address is skipped, because GL then allocates the level without reading data.
        for (int i = 0; i < mipmapsNum; ++i) {
            if (mipmaps[i].address &&
                (mipmaps[i].len < 0 ||
                 static_cast<size_t>(mipmaps[i].len) < levelBytes(w, h, info->bpp))) {
                return false;
            }
            w = w > 1 ? w >> 1 : 1;
            h = h > 1 ? h >> 1 : 1;
        }
    }

    // Mip levels differ in row width, so only a single uncompressed level can use a wider
    // alignment; everything else is read byte-aligned.
    if (mipmapsNum == 1 && !info->compressed) {
        glPixelStorei(GL_UNPACK_ALIGNMENT, unpackAlignmentForRow(pixelsWide, info->bpp));
    } else {
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    }

    // Re-initialising replaces the GL object rather than reusing it, so the level count and format
    // may change.
    if (_name != 0) {
        GL::deleteTexture(_name);
        _name = 0;
    }
    glGenTextures(1, &_name);
    GL::bindTexture2D(_name);

    // A mipmapping min filter on a one-level texture would leave it incomplete for sampling, so a
    // single level gets a plain filter. _antialiasEnabled, possibly set before any upload, chooses
    // between linear and nearest.
    if (mipmapsNum == 1) {
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, _antialiasEnabled ? GL_LINEAR : GL_NEAREST);
    } else {
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER,
                        _antialiasEnabled ? GL_LINEAR_MIPMAP_NEAREST : GL_NEAREST_MIPMAP_NEAREST);
    }
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, _antialiasEnabled ? GL_LINEAR : GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);

    // Errors left behind by earlier code must not be taken for ours.
    while (glGetError() != GL_NO_ERROR) {
    }

    int width = pixelsWide;
    int height = pixelsHigh;
    // Compressed levels pass their own byte length to GL, while uncompressed levels pass format
    // and type from the table. The first level that raises a GL error ends the call with false,
    // and the size and format fields keep their earlier values.
    for (int i = 0; i < mipmapsNum; ++i) {
        const unsigned char* data = mipmaps[i].address;
        if (info->compressed) {
            glCompressedTexImage2D(GL_TEXTURE_2D, i, info->internalFormat, width, height, 0,
                                   mipmaps[i].len, data);
        } else {
            glTexImage2D(GL_TEXTURE_2D, i, static_cast<GLint>(info->internalFormat), width, height,
                         0, info->format, info->type, data);
        }
        if (glGetError() != GL_NO_ERROR) {
            return false;
        }
        width = width > 1 ? width >> 1 : 1;
        height = height > 1 ? height >> 1 : 1;
    }

    _contentWidth = static_cast<float>(pixelsWide);
    _contentHeight = static_cast<float>(pixelsHigh);
    _pixelsWide = pixelsWide;
    _pixelsHigh = pixelsHigh;
    _pixelFormat = pixelFormat;
    _maxS = 1.0f;
    _maxT = 1.0f;
    // Reset on every upload; the image and text paths set the real value after this returns.
    _hasPremultipliedAlpha = false;
    _hasMipmaps = mipmapsNum > 1;
    // Every successful upload replaces any program set earlier with the cached position-texture
    // program.
    setGLProgram(GLProgramCache::getInstance()->getGLProgram(GLProgram::SHADER_NAME_POSITION_TEXTURE));
    return true;
}

bool Texture2D::updateWithData(const void* data, int offsetX, int offsetY, int width, int height) {
    // Needs an uploaded, uncompressed texture; _pixelFormat picks the client format and type for
    // the sub-image.
    if (_name == 0) {
        return false;
    }
    const PixelFormatInfo* info = findInfo(_pixelFormat);
    if (!info || info->compressed || !data) {
        return false;
    }
    GL::bindTexture2D(_name);
    // The alignment follows the width of the region being written, not the texture's full width.
    glPixelStorei(GL_UNPACK_ALIGNMENT, unpackAlignmentForRow(width, info->bpp));
    glTexSubImage2D(GL_TEXTURE_2D, 0, offsetX, offsetY, width, height, info->format, info->type,
                    data);
    return true;
}

bool Texture2D::initWithImage(Image* image) {
    return initWithImage(image, s_defaultAlphaPixelFormat);
}

bool Texture2D::initWithImage(Image* image, PixelFormat format) {
    if (!image) {
        return false;
    }
    const int imageWidth = image->getWidth();
    const int imageHeight = image->getHeight();
    const int maxTextureSize = Configuration::getInstance()->getMaxTextureSize();
    // Images larger than the context's maximum size in either direction are refused before any
    // conversion or upload.
    if (imageWidth > maxTextureSize || imageHeight > maxTextureSize) {
        return false;
    }

    const PixelFormat renderFormat = image->getRenderFormat();
    // NONE and AUTO mean the image's own format; anything else is a target for
    // convertDataToFormat.
    const PixelFormat pixelFormat =
        (format == PixelFormat::NONE || format == PixelFormat::AUTO) ? renderFormat : format;
    const PixelFormatInfo* renderInfo = findInfo(renderFormat);

    // Each path answers what the upload answered: a texture without a usable
    // object is a failure to its caller.
    if (image->getNumberOfMipmaps() > 1) {
        return initWithMipmaps(image->getMipmaps(), image->getNumberOfMipmaps(), renderFormat,
                               imageWidth, imageHeight);
    }
    // A compressed level goes up with its own size (the data may hold more).
    if (renderInfo && renderInfo->compressed && image->getNumberOfMipmaps() == 1 &&
        image->getMipmaps()[0].address != nullptr) {
        return initWithMipmaps(image->getMipmaps(), 1, renderFormat, imageWidth, imageHeight);
    }
    if (renderInfo && renderInfo->compressed) {
        return initWithData(image->getData(), image->getDataLen(), renderFormat, imageWidth,
                            imageHeight, Size(static_cast<float>(imageWidth),
                                              static_cast<float>(imageHeight)));
    }

    unsigned char* outData = nullptr;
    ssize_t outDataLen = 0;
    // The produced format, not the requested one, is what gets uploaded, so an unsupported
    // conversion can still upload the data as it came.
    const PixelFormat produced =
        convertDataToFormat(image->getData(), image->getDataLen(), renderFormat, pixelFormat,
                            &outData, &outDataLen);
    const bool ok = initWithData(outData, outDataLen, produced, imageWidth, imageHeight,
                                 Size(static_cast<float>(imageWidth), static_cast<float>(imageHeight)));
    // The converter may hand back the image's own buffer; only a buffer it allocated is freed
    // here.
    if (outData && outData != image->getData()) {
        std::free(outData);
    }
    // Set after the upload because initWithMipmaps resets the flag to false.
    _hasPremultipliedAlpha = image->hasPremultipliedAlpha();
    return ok;
}

// --- text ---

int Texture2D::textAlignCode(TextHAlignment hAlignment, TextVAlignment vAlignment) {
    // Packs vertical alignment times 16 plus horizontal alignment. For example, TOP and LEFT give
    // 1 * 16 + 1 = 17, and CENTER and CENTER give 3 * 16 + 3 = 51. Any unlisted value gives -1.
    int vertical = 0;
    switch (vAlignment) {
    case TextVAlignment::TOP:
        vertical = 1;
        break;
    case TextVAlignment::CENTER:
        vertical = 3;
        break;
    case TextVAlignment::BOTTOM:
        vertical = 2;
        break;
    default:
        return -1;
    }
    int horizontal = 0;
    switch (hAlignment) {
    case TextHAlignment::LEFT:
        horizontal = 1;
        break;
    case TextHAlignment::CENTER:
        horizontal = 3;
        break;
    case TextHAlignment::RIGHT:
        horizontal = 2;
        break;
    default:
        return -1;
    }
    return vertical * 16 + horizontal;
}

bool Texture2D::initWithString(const char* text, const std::string& fontName, float fontSize,
                               const Size& dimensions, TextHAlignment hAlignment, TextVAlignment vAlignment) {
    FontDefinition definition;
    definition._fontName = fontName;
    // The size is truncated to an int here and truncated again after scaling. For example, 12.7
    // becomes 12, and then 24 at scale 2.
    definition._fontSize = static_cast<int>(fontSize);
    definition._dimensions = dimensions;
    definition._alignment = hAlignment;
    definition._vertAlignment = vAlignment;
    definition._fontFillColor = Color3B::WHITE;
    return initWithString(text, definition);
}

bool Texture2D::initWithString(const char* text, const FontDefinition& textDefinition) {
    // Null or empty text is refused before any font work.
    if (!text || !*text) {
        return false;
    }
    const int align = textAlignCode(textDefinition._alignment, textDefinition._vertAlignment);
    if (align < 0) {
        return false;
    }
    // The renderer works in pixels.
    RenderServices* services = RenderServices::get();
    // Without render services the scale is 1, so the sizes pass through unchanged.
    const float scale = services ? services->getContentScaleFactor() : 1.0f;
    FontDefinition scaled = textDefinition;
    scaled._fontSize = static_cast<int>(scaled._fontSize * scale);
    scaled._dimensions.width *= scale;
    scaled._dimensions.height *= scale;
    scaled._stroke._strokeSize *= scale;
    // Only the copy is changed: shadow is turned off for the rendered bitmap, and the caller's
    // definition keeps its settings.
    scaled._shadow._shadowEnabled = false;

    int width = 0;
    int height = 0;
    bool premultiplied = false;
    const Data pixels = Device::getTextureDataForText(text, scaled, static_cast<Device::TextAlign>(align), width,
                                                      height, premultiplied);
    // A null result from the device means nothing was rendered, and the texture is left untouched.
    if (pixels.isNull()) {
        return false;
    }
    return initWithRenderedText(pixels.getBytes(), pixels.getSize(), width, height, premultiplied);
}

bool Texture2D::initWithRenderedText(const unsigned char* rgba, ssize_t length, int width,
                                     int height, bool premultiplied) {
    // The buffer must hold at least width * height * 4 bytes of RGBA8888; for example, 10 x 2 text
    // needs 80 bytes.
    if (!rgba || length <= 0 || width <= 0 || height <= 0 ||
        length < static_cast<ssize_t>(levelBytes(width, height, 32))) {
        return false;
    }
    // Only the pixel bytes are converted, even when the buffer is longer.
    const ssize_t pixelBytes = static_cast<ssize_t>(levelBytes(width, height, 32));
    unsigned char* converted = nullptr;
    ssize_t convertedLength = 0;
    // Rendered text is converted down to RGBA4444 before upload; the format actually produced is
    // the one uploaded.
    const PixelFormat produced = convertDataToFormat(rgba, pixelBytes, PixelFormat::RGBA8888,
                                                     PixelFormat::RGBA4444, &converted,
                                                     &convertedLength);
    const bool ok = initWithData(converted, convertedLength, produced, width, height,
                                 Size(static_cast<float>(width), static_cast<float>(height)));
    // The conversion may return the input unchanged; only a fresh buffer is freed.
    if (converted != rgba) {
        std::free(converted);
    }
    _hasPremultipliedAlpha = premultiplied;
    return ok;
}

// --- drawing ---

namespace {

// Draws immediately with GL rather than through the renderer's queue. A texture without a program
// draws nothing.
void drawStrip(Texture2D* texture, const GLfloat* vertices, const GLfloat* coordinates) {
    GLProgram* program = texture->getGLProgram();
    if (!program) {
        return;
    }
    GL::enableVertexAttribs(GL::VERTEX_ATTRIB_FLAG_POSITION | GL::VERTEX_ATTRIB_FLAG_TEX_COORD);
    program->use();
    program->setUniformsForBuiltins();
    GL::bindTexture2D(texture->getName());
    // Client-side arrays need no buffer bound.
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glVertexAttribPointer(GLProgram::VERTEX_ATTRIB_POSITION, 2, GL_FLOAT, GL_FALSE, 0, vertices);
    glVertexAttribPointer(GLProgram::VERTEX_ATTRIB_TEX_COORD, 2, GL_FLOAT, GL_FALSE, 0, coordinates);
    // The four vertices form two triangles of a strip, ordered bottom-left, bottom-right,
    // top-left, top-right.
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
}

} // namespace

void Texture2D::drawAtPoint(const Vec2& point) {
    // Size in pixels scaled by the used texture-coordinate range; with _maxS and _maxT of 1 it is
    // the full texture.
    const GLfloat width = static_cast<GLfloat>(_pixelsWide) * _maxS;
    const GLfloat height = static_cast<GLfloat>(_pixelsHigh) * _maxT;
    const GLfloat vertices[] = {
        point.x, point.y, width + point.x, point.y, point.x, height + point.y,
        width + point.x, height + point.y,
    };
    // t = _maxT at the bottom vertices and t = 0 at the top, so the first row of texture data
    // appears at the top edge.
    const GLfloat coordinates[] = {0.0f, _maxT, _maxS, _maxT, 0.0f, 0.0f, _maxS, 0.0f};
    drawStrip(this, vertices, coordinates);
}

void Texture2D::drawInRect(const Rect& rect) {
    const GLfloat x0 = rect.origin.x;
    const GLfloat y0 = rect.origin.y;
    const GLfloat x1 = rect.origin.x + rect.size.width;
    const GLfloat y1 = rect.origin.y + rect.size.height;
    const GLfloat vertices[] = {x0, y0, x1, y0, x0, y1, x1, y1};
    const GLfloat coordinates[] = {0.0f, _maxT, _maxS, _maxT, 0.0f, 0.0f, _maxS, 0.0f};
    drawStrip(this, vertices, coordinates);
}

// --- filtering ---

void Texture2D::setTexParameters(const TexParams& texParams) {
    // Applies the values exactly as given and leaves _antialiasEnabled alone.
    // setAliasTexParameters and setAntiAliasTexParameters then decide from the flag, not from
    // these values.
    GL::bindTexture2D(_name);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, static_cast<GLint>(texParams.minFilter));
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, static_cast<GLint>(texParams.magFilter));
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, static_cast<GLint>(texParams.wrapS));
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, static_cast<GLint>(texParams.wrapT));
}

void Texture2D::setAliasTexParameters() {
    // Returns early when already aliased, so a repeated call costs no GL calls.
    if (!_antialiasEnabled) {
        return;
    }
    // The flag is recorded even without a texture object, and the next upload picks nearest
    // filters from it.
    _antialiasEnabled = false;
    if (_name == 0) {
        return;
    }
    GL::bindTexture2D(_name);
    // A mipmapped texture keeps a mipmap min filter so all its levels stay in use.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER,
                    _hasMipmaps ? GL_NEAREST_MIPMAP_NEAREST : GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
}

void Texture2D::setAntiAliasTexParameters() {
    if (_antialiasEnabled) {
        return;
    }
    // Recorded even without a texture object, so the next upload uses linear filters.
    _antialiasEnabled = true;
    if (_name == 0) {
        return;
    }
    GL::bindTexture2D(_name);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER,
                    _hasMipmaps ? GL_LINEAR_MIPMAP_NEAREST : GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
}

void Texture2D::generateMipmap() {
    GL::bindTexture2D(_name);
    glGenerateMipmap(GL_TEXTURE_2D);
    // Recorded so that later filter switches choose mipmap min filters for this texture.
    _hasMipmaps = true;
}

// --- format queries ---

const char* Texture2D::getStringForFormat() const {
    // Formats not listed here, including BGRA8888, the alpha PVRTC variants and S3TC, give null.
    switch (_pixelFormat) {
    case PF::RGBA8888:
        return "RGBA8888";
    case PF::RGB888:
        return "RGB888";
    case PF::RGB565:
        return "RGB565";
    case PF::A8:
        return "A8";
    case PF::I8:
        return "I8";
    case PF::AI88:
        return "AI88";
    case PF::RGBA4444:
        return "RGBA4444";
    case PF::RGB5A1:
        return "RGB5A1";
    case PF::PVRTC4:
        return "PVRTC4";
    case PF::PVRTC2:
        return "PVRTC2";
    default:
        return nullptr;
    }
}

unsigned int Texture2D::getBitsPerPixelForFormat(PixelFormat format) const {
    const PixelFormatInfo* info = findInfo(format);
    // 0 for formats outside the table, such as AUTO.
    return info ? static_cast<unsigned int>(info->bpp) : 0u;
}

unsigned int Texture2D::getBitsPerPixelForFormat() const {
    return getBitsPerPixelForFormat(_pixelFormat);
}

} // namespace kiln
