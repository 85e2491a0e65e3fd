/*
 * Holds the screen traits, a cached density and the keep-awake flag in file-level statics that
 * every caller shares, forwards accelerometer settings to the shared dispatcher, and turns a font
 * definition into a renderer style to draw text.
 */
#include "platform/Device.h"

#include "platform/AccelerometerDispatcher.h"
#include "platform/SystemTextRenderer.h"
#include "platform/FontDefinition.h"

namespace kiln {

namespace {

// -1 means the density is not yet computed; setScreenTraits sets it back to -1.
int s_dpi = -1;
float s_screenScale = 1.0f;
int s_idiom = 0;
bool s_keepScreenOn = false;

} // namespace

int Device::getDPI() {
    if (s_dpi == -1) {
        // A zero or negative scale counts as 1.
        const float scale = s_screenScale > 0 ? s_screenScale : 1.0f;
        float dpi;
        // Example: scale 2 with idiom 1 gives 264; scale 1.5 with idiom 0 gives 244.5, stored as
        // 244. Idiom -1 takes the same branch as 0, and idioms above 1 use 160.
        if (s_idiom == 1) {
            dpi = scale * 132;
        } else if (s_idiom == 0 || s_idiom < 0) {
            dpi = scale * 163;
        } else {
            dpi = scale * 160;
        }
        s_dpi = static_cast<int>(dpi);
    }
    return s_dpi;
}

void Device::setScreenTraits(float scale, int idiom) {
    s_screenScale = scale;
    s_idiom = idiom;
    s_dpi = -1;
}

void Device::setAccelerometerEnabled(bool isEnabled) {
    AccelerometerDispatcher::sharedAccelerometerDispather()->setAccelerometerEnabled(isEnabled);
}

void Device::setAccelerometerInterval(float interval) {
    AccelerometerDispatcher::sharedAccelerometerDispather()->setAccelerometerInterval(interval);
}

Data Device::getTextureDataForText(const char* text, const FontDefinition& textDefinition, TextAlign align,
                                   int& width, int& height, bool& hasPremultipliedAlpha) {
    if (!text) {
        return Data();
    }
    SystemTextRenderer::Style style;
    style.fontName = textDefinition._fontName;
    style.fontSize = textDefinition._fontSize;
    // Passing through unsigned int drops the fraction: 100.7 becomes 100.
    style.width = static_cast<float>(static_cast<unsigned int>(textDefinition._dimensions.width));
    style.height = static_cast<float>(static_cast<unsigned int>(textDefinition._dimensions.height));
    style.fill[0] = textDefinition._fontFillColor.r;
    style.fill[1] = textDefinition._fontFillColor.g;
    style.fill[2] = textDefinition._fontFillColor.b;
    style.stroke = textDefinition._stroke._strokeEnabled;
    style.strokeColor[0] = textDefinition._stroke._strokeColor.r;
    style.strokeColor[1] = textDefinition._stroke._strokeColor.g;
    style.strokeColor[2] = textDefinition._stroke._strokeColor.b;
    style.strokeSize = textDefinition._stroke._strokeSize;
    // The enum's code goes through as an int, so TOP_LEFT arrives as 17.
    style.align = static_cast<int>(align);
    int renderedWidth = 0;
    int renderedHeight = 0;
    Data pixels = SystemTextRenderer::render(text, style, renderedWidth, renderedHeight);
    // The out-parameters are written only after rendering succeeded.
    if (pixels.isNull()) {
        return Data();
    }
    width = static_cast<int16_t>(renderedWidth);
    height = static_cast<int16_t>(renderedHeight);
    hasPremultipliedAlpha = true;
    return pixels;
}

void Device::setKeepScreenOn(bool value) { s_keepScreenOn = value; }

bool Device::isKeepScreenOn() { return s_keepScreenOn; }

} // namespace kiln
