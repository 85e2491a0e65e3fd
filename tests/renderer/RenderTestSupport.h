#pragma once

#include <GLES2/gl2.h>
#include <cstdint>
#include <vector>

#include "core/Types.h"

namespace kiln::test {

// Makes the shared context current, forgets cached GL state, loads a
// 960x640 pixel projection (origin bottom-left) and clears to opaque black.
// False when no GL context can be made.
bool prepareRenderTest();

// An RGBA8 texture with nearest filtering from `width` x `height` pixels
// (rows bottom-up). The caller deletes it with GL::deleteTexture.
GLuint makeTexture(int width, int height, const std::vector<uint8_t>& rgba);

// A 1x1 opaque white texture, so a textured program shows vertex colours.
GLuint whiteTexture();

// An axis-aligned quad covering [x, x+w] x [y, y+h] in one colour, with
// texture coordinates spanning the whole texture.
V3F_C4B_T2F_Quad makeQuad(float x, float y, float w, float h, Color4B color);

} // namespace kiln::test
