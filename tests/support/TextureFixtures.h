/*
 * Texture and colour helpers for rendering tests. makeTexture fills an RGBA8888 buffer from a
 * per-pixel callback and uploads it as an autoreleased Texture2D; solidTexture paints one colour;
 * toPixel turns 0..1 channels into bytes.
 */
#pragma once

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "renderer/Texture2D.h"
#include "scene/SpecialNodeFixture.h"
#include "support/GLTestContext.h"

namespace kiln::extension::test {

using kiln::test::Pixel;

// An RGBA texture painted by `paint(x, y)` (row 0 first in memory).
inline Texture2D* makeTexture(int width, int height, const std::function<Pixel(int, int)>& paint) {
    std::vector<unsigned char> data(static_cast<size_t>(width * height * 4));
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            Pixel p = paint(x, y);
            // Pixel (x, y) starts at byte (y * width + x) * 4, in r, g, b, a order.
            unsigned char* out = &data[static_cast<size_t>((y * width + x) * 4)];
            out[0] = p.r;
            out[1] = p.g;
            out[2] = p.b;
            out[3] = p.a;
        }
    }
    auto* texture = new Texture2D();
    texture->initWithData(data.data(), static_cast<ssize_t>(data.size()), Texture2D::PixelFormat::RGBA8888, width,
                          height, Size(static_cast<float>(width), static_cast<float>(height)));
    // Because the texture is autoreleased, a caller that keeps it past the pool's drain must
    // retain it.
    texture->autorelease();
    return texture;
}

inline Texture2D* solidTexture(Pixel colour, int size = 16) {
    return makeTexture(size, size, [colour](int, int) { return colour; });
}

// A colour in 0..1 per channel to an 8-bit pixel, clamped as the frame buffer does.
inline Pixel toPixel(double r, double g, double b, double a = 1) {
    auto byte = [](double v) {
        v = v < 0 ? 0 : (v > 1 ? 1 : v);
        // Clamps, then rounds to nearest: 0.5 gives 128, 1.2 gives 255 and -0.1 gives 0.
        return static_cast<uint8_t>(std::lround(v * 255));
    };
    return Pixel{byte(r), byte(g), byte(b), byte(a)};
}

} // namespace kiln::extension::test
