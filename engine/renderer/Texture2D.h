#pragma once

#include <GLES2/gl2.h>

#include <cstddef>
#include <sys/types.h>
#include <map>
#include <string>

#include "core/Ref.h"
#include "platform/PixelFormat.h"

namespace kiln {

class GLProgram;
class Image;
class Rect;
class Size;
class Vec2;
struct MipmapInfo;
struct FontDefinition;
enum class TextHAlignment;
enum class TextVAlignment;

// One GL ES texture object and what is known about it: format, size,
// filtering and the program used to draw it directly. Made from an Image,
// raw pixels, mipmap levels or rendered text; uncompressed pixels are
// converted to the requested format before they are uploaded.
class Texture2D : public Ref {
public:
    // The codes are shared with image decoding, render textures and scripts.
    using PixelFormat = kiln::PixelFormat;

    struct PixelFormatInfo {
        PixelFormatInfo(GLenum anInternalFormat, GLenum aFormat, GLenum aType, int aBpp,
                        bool aCompressed, bool anAlpha)
            : internalFormat(anInternalFormat), format(aFormat), type(aType), bpp(aBpp),
              compressed(aCompressed), alpha(anAlpha) {}

        GLenum internalFormat;
        GLenum format;
        GLenum type;
        int bpp;
        bool compressed;
        bool alpha;
    };

    using PixelFormatInfoMap = std::map<PixelFormat, const PixelFormatInfo>;

    struct TexParams {
        GLuint minFilter;
        GLuint magFilter;
        GLuint wrapS;
        GLuint wrapT;
    };

    // The format initWithImage(image) converts to; AUTO keeps the image's own.
    static void setDefaultAlphaPixelFormat(PixelFormat format);
    static PixelFormat getDefaultAlphaPixelFormat();

    // The 13 uploadable formats; other codes have no row.
    static const PixelFormatInfoMap& getPixelFormatInfoMap();

    Texture2D();
    ~Texture2D() override;

    virtual std::string getDescription() const;

    void releaseGLTexture();

    // One level; the content size is the pixel size (contentSize is unused).
    bool initWithData(const void* data, ssize_t dataLen, PixelFormat pixelFormat,
                      int pixelsWide, int pixelsHigh, const Size& contentSize);
    bool initWithMipmaps(MipmapInfo* mipmaps, int mipmapsNum, PixelFormat pixelFormat,
                         int pixelsWide, int pixelsHigh);
    // Replaces a rectangle of level 0; data is in the texture's own format.
    bool updateWithData(const void* data, int offsetX, int offsetY, int width, int height);

    bool initWithImage(Image* image);
    bool initWithImage(Image* image, PixelFormat format);

    bool initWithString(const char* text, const std::string& fontName, float fontSize,
                        const Size& dimensions, TextHAlignment hAlignment,
                        TextVAlignment vAlignment);
    bool initWithString(const char* text, const FontDefinition& textDefinition);

    // The platform text renderer's alignment code: vertical part in the high
    // hex digit (1 top, 3 centre, 2 bottom), horizontal in the low one (1 left,
    // 3 centre, 2 right); -1 for an alignment outside those.
    static int textAlignCode(TextHAlignment hAlignment, TextVAlignment vAlignment);

    // Immediate drawing with the texture's own program; no command is queued.
    void drawAtPoint(const Vec2& point);
    void drawInRect(const Rect& rect);

    void setTexParameters(const TexParams& texParams);
    void setAntiAliasTexParameters();
    void setAliasTexParameters();
    void generateMipmap();
    bool hasMipmaps() const { return _hasMipmaps; }

    const char* getStringForFormat() const;
    unsigned int getBitsPerPixelForFormat() const;
    unsigned int getBitsPerPixelForFormat(PixelFormat format) const;

    PixelFormat getPixelFormat() const { return _pixelFormat; }
    int getPixelsWide() const { return _pixelsWide; }
    int getPixelsHigh() const { return _pixelsHigh; }
    GLuint getName() const { return _name; }
    // In points: the pixel content size over the director's scale factor.
    Size getContentSize() const;
    Size getContentSizeInPixels() const;
    GLfloat getMaxS() const { return _maxS; }
    void setMaxS(GLfloat maxS) { _maxS = maxS; }
    GLfloat getMaxT() const { return _maxT; }
    void setMaxT(GLfloat maxT) { _maxT = maxT; }
    bool hasPremultipliedAlpha() const { return _hasPremultipliedAlpha; }
    GLProgram* getGLProgram() const { return _shaderProgram; }
    void setGLProgram(GLProgram* program);

    bool isAntiAlias() const { return _antialiasEnabled; }

    // Pixel conversion. Each returns the format actually produced; when it
    // differs from the source, *outData is a new buffer to release with free.
    static PixelFormat convertDataToFormat(const unsigned char* data, ssize_t dataLen,
                                           PixelFormat originFormat, PixelFormat format,
                                           unsigned char** outData, ssize_t* outDataLen);
    static PixelFormat convertI8ToFormat(const unsigned char* data, ssize_t dataLen,
                                         PixelFormat format, unsigned char** outData,
                                         ssize_t* outDataLen);
    static PixelFormat convertAI88ToFormat(const unsigned char* data, ssize_t dataLen,
                                           PixelFormat format, unsigned char** outData,
                                           ssize_t* outDataLen);
    static PixelFormat convertRGB888ToFormat(const unsigned char* data, ssize_t dataLen,
                                             PixelFormat format, unsigned char** outData,
                                             ssize_t* outDataLen);
    static PixelFormat convertRGBA8888ToFormat(const unsigned char* data, ssize_t dataLen,
                                               PixelFormat format, unsigned char** outData,
                                               ssize_t* outDataLen);

    // Single-pair converters: dataLen counts source bytes; only whole source
    // pixels are converted, into outData sized for them.
    static void convertI8ToRGB888(const unsigned char* data, ssize_t dataLen, unsigned char* outData);
    static void convertI8ToRGBA8888(const unsigned char* data, ssize_t dataLen, unsigned char* outData);
    static void convertI8ToRGB565(const unsigned char* data, ssize_t dataLen, unsigned char* outData);
    static void convertI8ToRGBA4444(const unsigned char* data, ssize_t dataLen, unsigned char* outData);
    static void convertI8ToRGB5A1(const unsigned char* data, ssize_t dataLen, unsigned char* outData);
    static void convertI8ToAI88(const unsigned char* data, ssize_t dataLen, unsigned char* outData);
    static void convertAI88ToRGB888(const unsigned char* data, ssize_t dataLen, unsigned char* outData);
    static void convertAI88ToRGBA8888(const unsigned char* data, ssize_t dataLen, unsigned char* outData);
    static void convertAI88ToRGB565(const unsigned char* data, ssize_t dataLen, unsigned char* outData);
    static void convertAI88ToRGBA4444(const unsigned char* data, ssize_t dataLen, unsigned char* outData);
    static void convertAI88ToRGB5A1(const unsigned char* data, ssize_t dataLen, unsigned char* outData);
    static void convertAI88ToA8(const unsigned char* data, ssize_t dataLen, unsigned char* outData);
    static void convertAI88ToI8(const unsigned char* data, ssize_t dataLen, unsigned char* outData);
    static void convertRGB888ToRGBA8888(const unsigned char* data, ssize_t dataLen, unsigned char* outData);
    static void convertRGB888ToRGB565(const unsigned char* data, ssize_t dataLen, unsigned char* outData);
    static void convertRGB888ToI8(const unsigned char* data, ssize_t dataLen, unsigned char* outData);
    static void convertRGB888ToAI88(const unsigned char* data, ssize_t dataLen, unsigned char* outData);
    static void convertRGB888ToRGBA4444(const unsigned char* data, ssize_t dataLen, unsigned char* outData);
    static void convertRGB888ToRGB5A1(const unsigned char* data, ssize_t dataLen, unsigned char* outData);
    static void convertRGBA8888ToRGB888(const unsigned char* data, ssize_t dataLen, unsigned char* outData);
    static void convertRGBA8888ToRGB565(const unsigned char* data, ssize_t dataLen, unsigned char* outData);
    static void convertRGBA8888ToI8(const unsigned char* data, ssize_t dataLen, unsigned char* outData);
    static void convertRGBA8888ToA8(const unsigned char* data, ssize_t dataLen, unsigned char* outData);
    static void convertRGBA8888ToAI88(const unsigned char* data, ssize_t dataLen, unsigned char* outData);
    static void convertRGBA8888ToRGBA4444(const unsigned char* data, ssize_t dataLen, unsigned char* outData);
    static void convertRGBA8888ToRGB5A1(const unsigned char* data, ssize_t dataLen, unsigned char* outData);

    // The unpack alignment chosen for a single uncompressed level: the
    // largest of 8, 4, 2, 1 that divides the row length in bytes.
    static int unpackAlignmentForRow(int width, int bitsPerPixel);

protected:
    // Never calls a script: a free under a script call goes at once, unless
    // queued draw commands may still bind its name (then it waits for the
    // frame's end, after the frame is drawn).
    bool freeMayWait() const override;

    // Stores rendered RGBA8888 text pixels as RGBA4444 (half the memory,
    // whatever the default format) and takes the renderer's premultiplied
    // flag. False for empty pixels or a failed upload.
    bool initWithRenderedText(const unsigned char* rgba, ssize_t length, int width, int height,
                              bool premultiplied);

    PixelFormat _pixelFormat;
    int _pixelsWide;
    int _pixelsHigh;
    GLuint _name;
    GLfloat _maxS;
    GLfloat _maxT;
    // Content size in pixels; kept as two floats so the header needs no
    // geometry include.
    float _contentWidth;
    float _contentHeight;
    bool _hasPremultipliedAlpha;
    bool _hasMipmaps;
    GLProgram* _shaderProgram;
    bool _antialiasEnabled;
};

} // namespace kiln
