/*
 * Plain value types for drawing: three colour formats that convert into one another, texture
 * coordinates, interleaved vertex and quad layouts, blend factor pairs and text alignment enums.
 * Byte colours become floats by dividing each channel by 255, while the float-to-byte constructors
 * are defined out of line and truncate. The named colour and blend constants are inline constexpr
 * definitions placed after the structs, because a constexpr member of a class's own type can only
 * be defined once that class is complete. The static_asserts hold the vertex sizes that GL strides
 * rely on, so a layout change fails the build.
 */
#pragma once

#include <cstdint>
#include <string>

#include "core/math/Vec2.h"
#include "core/math/Vec3.h"

namespace kiln {

// Declared ahead so Color3B can name both in its converting constructors before they are defined.
struct Color4B;
struct Color4F;

struct Color3B {
    constexpr Color3B() : r(0), g(0), b(0) {}
    constexpr Color3B(uint8_t rr, uint8_t gg, uint8_t bb) : r(rr), g(gg), b(bb) {}
    // Drops alpha.
    explicit Color3B(const Color4B& color);
    // Channels times 255, truncated.
    explicit Color3B(const Color4F& color);

    bool operator==(const Color3B& o) const { return r == o.r && g == o.g && b == o.b; }
    bool operator!=(const Color3B& o) const { return !(*this == o); }
    // Same test as operator==, under another name.
    bool equals(const Color3B& o) const { return *this == o; }

    uint8_t r;
    uint8_t g;
    uint8_t b;

    static const Color3B WHITE;
    static const Color3B YELLOW;
    static const Color3B BLUE;
    static const Color3B GREEN;
    static const Color3B RED;
    static const Color3B MAGENTA;
    static const Color3B BLACK;
    static const Color3B ORANGE;
    static const Color3B GRAY;
};

struct Color4B {
    // Default is transparent black (alpha 0), unlike BLACK, whose alpha is 255.
    constexpr Color4B() : r(0), g(0), b(0), a(0) {}
    constexpr Color4B(uint8_t rr, uint8_t gg, uint8_t bb, uint8_t aa) : r(rr), g(gg), b(bb), a(aa) {}
    // Alpha 255.
    explicit constexpr Color4B(const Color3B& c) : r(c.r), g(c.g), b(c.b), a(255) {}
    // Each channel times 255, truncated toward zero; the low eight bits are kept.
    explicit Color4B(const Color4F& color);

    bool operator==(const Color4B& o) const { return r == o.r && g == o.g && b == o.b && a == o.a; }
    bool operator!=(const Color4B& o) const { return !(*this == o); }

    uint8_t r;
    uint8_t g;
    uint8_t b;
    uint8_t a;

    static const Color4B WHITE;
    static const Color4B YELLOW;
    static const Color4B BLUE;
    static const Color4B GREEN;
    static const Color4B RED;
    static const Color4B MAGENTA;
    static const Color4B BLACK;
    static const Color4B ORANGE;
    static const Color4B GRAY;
};

struct Color4F {
    constexpr Color4F() : r(0.0f), g(0.0f), b(0.0f), a(0.0f) {}
    constexpr Color4F(float rr, float gg, float bb, float aa) : r(rr), g(gg), b(bb), a(aa) {}
    // Channels divided by 255, alpha 1.
    explicit constexpr Color4F(const Color3B& c)
        : r(c.r / 255.0f), g(c.g / 255.0f), b(c.b / 255.0f), a(1.0f) {}
    // Channels divided by 255.
    explicit constexpr Color4F(const Color4B& c)
        : r(c.r / 255.0f), g(c.g / 255.0f), b(c.b / 255.0f), a(c.a / 255.0f) {}

    // Exact float compare: a colour built from 0.5f equals another built from 0.5f, but not one
    // built from byte 128, since 128/255 is about 0.502.
    bool operator==(const Color4F& o) const { return r == o.r && g == o.g && b == o.b && a == o.a; }
    bool operator!=(const Color4F& o) const { return !(*this == o); }
    bool equals(const Color4F& o) const { return *this == o; }

    float r;
    float g;
    float b;
    float a;

    static const Color4F WHITE;
    static const Color4F YELLOW;
    static const Color4F BLUE;
    static const Color4F GREEN;
    static const Color4F RED;
    static const Color4F MAGENTA;
    static const Color4F BLACK;
    static const Color4F ORANGE;
    static const Color4F GRAY;
};

inline constexpr Color3B Color3B::WHITE{255, 255, 255};
inline constexpr Color3B Color3B::YELLOW{255, 255, 0};
inline constexpr Color3B Color3B::GREEN{0, 255, 0};
inline constexpr Color3B Color3B::BLUE{0, 0, 255};
inline constexpr Color3B Color3B::RED{255, 0, 0};
inline constexpr Color3B Color3B::MAGENTA{255, 0, 255};
inline constexpr Color3B Color3B::BLACK{0, 0, 0};
// Green 127 matches the float ORANGE: 0.5 times 255 is 127.5, which Color4B(Color4F) truncates to
// 127.
inline constexpr Color3B Color3B::ORANGE{255, 127, 0};
inline constexpr Color3B Color3B::GRAY{166, 166, 166};

inline constexpr Color4B Color4B::WHITE{255, 255, 255, 255};
inline constexpr Color4B Color4B::YELLOW{255, 255, 0, 255};
inline constexpr Color4B Color4B::GREEN{0, 255, 0, 255};
inline constexpr Color4B Color4B::BLUE{0, 0, 255, 255};
inline constexpr Color4B Color4B::RED{255, 0, 0, 255};
inline constexpr Color4B Color4B::MAGENTA{255, 0, 255, 255};
inline constexpr Color4B Color4B::BLACK{0, 0, 0, 255};
inline constexpr Color4B Color4B::ORANGE{255, 127, 0, 255};
inline constexpr Color4B Color4B::GRAY{166, 166, 166, 255};

inline constexpr Color4F Color4F::WHITE{1.0f, 1.0f, 1.0f, 1.0f};
inline constexpr Color4F Color4F::YELLOW{1.0f, 1.0f, 0.0f, 1.0f};
inline constexpr Color4F Color4F::GREEN{0.0f, 1.0f, 0.0f, 1.0f};
inline constexpr Color4F Color4F::BLUE{0.0f, 0.0f, 1.0f, 1.0f};
inline constexpr Color4F Color4F::RED{1.0f, 0.0f, 0.0f, 1.0f};
inline constexpr Color4F Color4F::MAGENTA{1.0f, 0.0f, 1.0f, 1.0f};
inline constexpr Color4F Color4F::BLACK{0.0f, 0.0f, 0.0f, 1.0f};
inline constexpr Color4F Color4F::ORANGE{1.0f, 0.5f, 0.0f, 1.0f};
inline constexpr Color4F Color4F::GRAY{0.65f, 0.65f, 0.65f, 1.0f};

struct Tex2F {
    constexpr Tex2F() : u(0.0f), v(0.0f) {}
    constexpr Tex2F(float uu, float vv) : u(uu), v(vv) {}
    float u;
    float v;
};

// Position, byte colour, texture coordinates: 20 bytes, handed to GL interleaved.
struct V2F_C4B_T2F {
    // Position comes first at offset 0, colour follows at offset 8 and texture coordinates at
    // offset 12.
    Vec2 position;
    Color4B color;
    Tex2F texCoord;
};

// Corners in drawing order.
struct V2F_C4B_T2F_Triangle {
    V2F_C4B_T2F a;
    V2F_C4B_T2F b;
    V2F_C4B_T2F c;
};

// Bottom row first, left then right; V3F_C4B_T2F_Quad stores its corners in another order, so the
// two do not match member for member.
struct V2F_C4B_T2F_Quad {
    V2F_C4B_T2F bottomLeft;
    V2F_C4B_T2F bottomRight;
    V2F_C4B_T2F topLeft;
    V2F_C4B_T2F topRight;
};

// Position, byte colour, texture coordinates: 24 bytes, handed to GL interleaved.
struct V3F_C4B_T2F {
    // Here colour sits at offset 12 and texture coordinates at offset 16.
    Vec3 position;
    Color4B color;
    Tex2F texCoord;
};

// Corners in the order sprites write them.
struct V3F_C4B_T2F_Quad {
    V3F_C4B_T2F topLeft;
    V3F_C4B_T2F bottomLeft;
    V3F_C4B_T2F topRight;
    V3F_C4B_T2F bottomRight;
};

// Float colour variant: 8 + 16 + 8 = 32 bytes with these float members, though no static_assert
// checks it.
struct V2F_C4F_T2F {
    Vec2 position;
    Color4F color;
    Tex2F texCoord;
};

// Texture corners in the same order as V2F_C4B_T2F_Quad.
struct T2F_Quad {
    Tex2F bottomLeft;
    Tex2F bottomRight;
    Tex2F topLeft;
    Tex2F topRight;
};

// 20 = 8 bytes of position + 4 colour bytes + 8 bytes of texture coordinates, with no padding
// between them.
static_assert(sizeof(V2F_C4B_T2F) == 20, "interleaved 2D vertex layout");
// 60 = 3 × 20, so the three corners lie back to back.
static_assert(sizeof(V2F_C4B_T2F_Triangle) == 60, "triangle layout");
// 24 = 12 bytes of position + 4 + 8.
static_assert(sizeof(V3F_C4B_T2F) == 24, "interleaved 3D vertex layout");
// 96 = 4 × 24: a quad is four vertices with no gap.
static_assert(sizeof(V3F_C4B_T2F_Quad) == 96, "quad layout");

// A source and destination blend factor. The values are GL enums kept as
// plain integers so this header needs no GL include.
struct BlendFunc {
    unsigned int src;
    unsigned int dst;

    bool operator==(const BlendFunc& o) const { return src == o.src && dst == o.dst; }
    bool operator!=(const BlendFunc& o) const { return !(*this == o); }
    // Orders by src, then dst, so a BlendFunc can key an ordered map or set; for example {1, 0}
    // sorts before {1, 0x0303}.
    bool operator<(const BlendFunc& o) const { return src < o.src || (src == o.src && dst < o.dst); }

    // GL_ONE, GL_ZERO
    static const BlendFunc DISABLE;
    // GL_ONE, GL_ONE_MINUS_SRC_ALPHA
    static const BlendFunc ALPHA_PREMULTIPLIED;
    // GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA
    static const BlendFunc ALPHA_NON_PREMULTIPLIED;
    // GL_SRC_ALPHA, GL_ONE
    static const BlendFunc ADDITIVE;
};

inline constexpr BlendFunc BlendFunc::DISABLE{1u, 0u};
inline constexpr BlendFunc BlendFunc::ALPHA_PREMULTIPLIED{1u, 0x0303u};
inline constexpr BlendFunc BlendFunc::ALPHA_NON_PREMULTIPLIED{0x0302u, 0x0303u};
inline constexpr BlendFunc BlendFunc::ADDITIVE{0x0302u, 1u};

enum class TextVAlignment { TOP, CENTER, BOTTOM };
enum class TextHAlignment { LEFT, CENTER, RIGHT };

// Returned by reference by getters that have nothing to return.
extern const std::string STD_STRING_EMPTY;

}  // namespace kiln
