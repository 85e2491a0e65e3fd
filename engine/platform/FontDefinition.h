#pragma once

#include <string>

#include "core/Geometry.h"
#include "core/Types.h"

namespace kiln {

// Drop shadow of platform-rendered text.
struct FontShadow {
    bool _shadowEnabled = false;
    Size _shadowOffset;
    float _shadowBlur = 0.0f;
    float _shadowOpacity = 0.0f;
};

// Outline of platform-rendered text.
struct FontStroke {
    bool _strokeEnabled = false;
    Color3B _strokeColor = Color3B::BLACK;
    float _strokeSize = 0.0f;
};

// The text attributes handed to the platform text renderer.
struct FontDefinition {
    std::string _fontName;
    int _fontSize = 0;
    TextHAlignment _alignment = TextHAlignment::CENTER;
    TextVAlignment _vertAlignment = TextVAlignment::TOP;
    Size _dimensions;
    Color3B _fontFillColor = Color3B::WHITE;
    FontShadow _shadow;
    FontStroke _stroke;
};

} // namespace kiln
