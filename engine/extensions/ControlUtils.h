#pragma once

#include "core/Geometry.h"
#include "core/Ref.h"
#include "core/math/Vec2.h"

namespace kiln {
class Node;
class Sprite;
}

namespace kiln::extension {

// Colour components as fractions from 0 to 1.
struct RGBA {
    double r = 0;
    double g = 0;
    double b = 0;
    double a = 0;
};

// Hue in degrees, saturation and value as fractions.
struct HSV {
    double h = 0;
    double s = 0;
    double v = 0;
};

// Helpers the controls share.
class ControlUtils {
public:
    // A sprite of the named sprite frame placed in target; null without the frame.
    static Sprite* addSpriteToTargetWithPosAndAnchor(const char* spriteName, Node* target, Vec2 pos,
                                                      Vec2 anchor);
    // A colour without hue (black or any grey) answers hue -1.
    static HSV HSVfromRGB(RGBA value);
    static RGBA RGBfromHSV(HSV value);
    static Rect RectUnion(const Rect& src1, const Rect& src2);
};

} // namespace kiln::extension
