#pragma once

// Helpers shared by the texture, atlas and buffer tests: a GL state that
// draws in clip space, and an Image whose fields a test sets directly.

#include <GLES2/gl2.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "core/Configuration.h"
#include "director/Director.h"
#include "platform/Image.h"
#include "renderer/GLCapabilities.h"
#include "renderer/GLStateCache.h"
#include "renderer/Texture2D.h"
#include "support/GLTestContext.h"

namespace kiln::test {

// Makes the shared context current, fills the GPU facts the textures ask
// for, and sets identity matrices so positions are clip coordinates.
// Clears the whole surface to transparent black.
inline bool prepareClipSpaceDrawing() {
    if (!ensureGLContext()) {
        return false;
    }
    gatherGPUInfo(Configuration::getInstance());
    Director* director = Director::getInstance();
    director->loadIdentityMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_PROJECTION);
    director->loadIdentityMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_MODELVIEW);
    GL::invalidateStateCache();
    GL::blendFunc(GL_ONE, GL_ZERO);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_SCISSOR_TEST);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glViewport(0, 0, 960, 640);
    glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    return true;
}

// An image filled in by hand: any render format, mipmap levels and flags.
class TestImage : public Image {
public:
    void setPixels(Texture2D::PixelFormat format, int width, int height,
                   const std::vector<unsigned char>& bytes, bool premultiplied) {
        clearData();
        _renderFormat = format;
        _width = width;
        _height = height;
        _dataLen = static_cast<ssize_t>(bytes.size());
        _data = static_cast<unsigned char*>(std::malloc(bytes.size() + 1));
        if (!bytes.empty()) {
            std::memcpy(_data, bytes.data(), bytes.size());
        }
        _hasPremultipliedAlpha = premultiplied;
        _numberOfMipmaps = 1;
        _mipmaps[0].address = _data;
        _mipmaps[0].len = static_cast<int>(bytes.size());
    }

    // Describes levels inside the pixel buffer (each {offset, length}).
    void setLevels(const std::vector<std::pair<int, int>>& levels) {
        _numberOfMipmaps = static_cast<int>(levels.size());
        for (size_t i = 0; i < levels.size(); ++i) {
            _mipmaps[i].address = _data + levels[i].first;
            _mipmaps[i].len = levels[i].second;
        }
    }

    void setSize(int width, int height) {
        _width = width;
        _height = height;
    }
};

} // namespace kiln::test
