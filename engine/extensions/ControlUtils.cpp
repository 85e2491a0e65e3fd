/*
 * Shared helpers for the controls. They place a sprite frame into a node, convert colours between
 * RGB and HSV with fractional components and hue in degrees, and unite two rectangles.
 */
#include "extensions/ControlUtils.h"

#include <algorithm>
#include <cmath>

#include "scene/Sprite.h"

namespace kiln::extension {

Sprite* ControlUtils::addSpriteToTargetWithPosAndAnchor(const char* spriteName, Node* target, Vec2 pos,
                                                         Vec2 anchor) {
    // Returns null when no sprite frame has that name, and target is then left untouched.
    Sprite* sprite = Sprite::createWithSpriteFrameName(spriteName);
    if (!sprite) {
        return nullptr;
    }
    sprite->setPosition(pos);
    sprite->setAnchorPoint(anchor);
    target->addChild(sprite);
    return sprite;
}

HSV ControlUtils::HSVfromRGB(RGBA value) {
    HSV out;
    double min = std::min({value.r, value.g, value.b});
    double max = std::max({value.r, value.g, value.b});
    double delta = max - min;
    out.v = max;
    // Black and greys have no hue: -1, where a division by zero would give NaN.
    if (max <= 0.0 || delta <= 0.0) {
        out.s = 0.0;
        out.h = -1.0;
        return out;
    }
    out.s = delta / max;
    // The hue comes from the 60-degree sector of the largest component. For (1, 0.5, 0) red is
    // largest and delta is 1, giving 0.5 and then 30 degrees.
    if (value.r >= max) {
        out.h = (value.g - value.b) / delta;
    } else if (value.g >= max) {
        out.h = 2.0 + (value.b - value.r) / delta;
    } else {
        out.h = 4.0 + (value.r - value.g) / delta;
    }
    out.h *= 60.0;
    // A negative result wraps around: (1, 0, 0.5) gives -30, which becomes 330.
    if (out.h < 0.0) {
        out.h += 360.0;
    }
    return out;
}

RGBA ControlUtils::RGBfromHSV(HSV value) {
    RGBA out;
    // Alpha is always 1, since HSV carries none.
    out.a = 1;
    if (value.s <= 0.0) {
        // No saturation is the grey of the value, whatever the hue says.
        out.r = out.g = out.b = value.v;
        return out;
    }
    // A hue of 360 or more is read as 0 degrees.
    double hh = value.h >= 360.0 ? 0.0 : value.h / 60.0;
    if (!(hh >= 0.0)) {
        hh = 0.0;  // a hue of -1 or NaN with saturation: treat as red
    }
    // i is the sector and ff the position inside it. Hue 30 gives i 0 and ff 0.5, and with s 1 and
    // v 1 that yields (1, 0.5, 0), the reverse of the example above.
    long i = static_cast<long>(hh);
    double ff = hh - static_cast<double>(i);
    double p = value.v * (1.0 - value.s);
    double q = value.v * (1.0 - (value.s * ff));
    double t = value.v * (1.0 - (value.s * (1.0 - ff)));
    switch (i) {
    case 0: out.r = value.v; out.g = t; out.b = p; break;
    case 1: out.r = q; out.g = value.v; out.b = p; break;
    case 2: out.r = p; out.g = value.v; out.b = t; break;
    case 3: out.r = p; out.g = q; out.b = value.v; break;
    case 4: out.r = t; out.g = p; out.b = value.v; break;
    // Sector 5 lands here.
    default: out.r = value.v; out.g = p; out.b = q; break;
    }
    return out;
}

Rect ControlUtils::RectUnion(const Rect& src1, const Rect& src2) {
    float x1 = std::min(src1.getMinX(), src2.getMinX());
    float y1 = std::min(src1.getMinY(), src2.getMinY());
    float x2 = std::max(src1.getMaxX(), src2.getMaxX());
    float y2 = std::max(src1.getMaxY(), src2.getMaxY());
    // The smallest rectangle covering both: (0,0,10,10) and (5,5,10,10) give (0,0,15,15).
    return Rect(x1, y1, x2 - x1, y2 - y1);
}

} // namespace kiln::extension
