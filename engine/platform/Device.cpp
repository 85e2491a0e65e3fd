#include "platform/Device.h"

#include "core/Log.h"
#include "platform/AccelerometerDispatcher.h"

namespace kiln {

namespace {

int s_dpi = -1;
float s_screenScale = 1.0f;
int s_idiom = 0;
bool s_keepScreenOn = false;

} // namespace

int Device::getDPI() {
    if (s_dpi == -1) {
        const float scale = s_screenScale > 0 ? s_screenScale : 1.0f;
        float dpi;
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

Data Device::getTextureDataForText(const char* text, const FontDefinition&, TextAlign, int&, int&, bool&) {
    if (!text) {
        return Data();
    }
    static bool reported = false;
    if (!reported) {
        reported = true;
        kiln::log("Device: system-font text rendering is not available");
    }
    return Data();
}

void Device::setKeepScreenOn(bool value) { s_keepScreenOn = value; }

bool Device::isKeepScreenOn() { return s_keepScreenOn; }

} // namespace kiln
