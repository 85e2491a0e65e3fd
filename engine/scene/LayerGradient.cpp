/*
 * Fills a colour layer's four corners with a linear blend along a direction vector. The blend runs
 * between a start colour, which is the node's displayed colour, and an end colour. Every setter
 * stores its value and then recomputes the corners through updateColor. updateColor first lets
 * LayerColor write a flat fill and then overwrites that fill with the gradient. Each end's alpha
 * combines that end's own opacity with the node opacity.
 */
#include "scene/LayerGradient.h"

#include <cmath>
#include <new>

#include "core/CreateAutoreleased.h"
#include "core/StringUtils.h"
#include "scene/SceneServices.h"

namespace kiln {

LayerGradient::LayerGradient() = default;

LayerGradient::~LayerGradient() = default;

LayerGradient* LayerGradient::create() {
    return createAutoreleased(new (std::nothrow) LayerGradient(),
                              [](LayerGradient* layer) { return layer->init(); });
}

LayerGradient* LayerGradient::create(const Color4B& start, const Color4B& end) {
    return createAutoreleased(new (std::nothrow) LayerGradient(), [&](LayerGradient* layer) {
        return layer->initWithColor(start, end);
    });
}

LayerGradient* LayerGradient::create(const Color4B& start, const Color4B& end, const Vec2& v) {
    return createAutoreleased(new (std::nothrow) LayerGradient(), [&](LayerGradient* layer) {
        return layer->initWithColor(start, end, v);
    });
}

// Both ends are opaque black, along the default direction pointing down.
bool LayerGradient::init() { return initWithColor(Color4B(0, 0, 0, 255), Color4B(0, 0, 0, 255)); }

bool LayerGradient::initWithColor(const Color4B& start, const Color4B& end) {
    return initWithColor(start, end, Vec2(0.0f, -1.0f));
}

bool LayerGradient::initWithColor(const Color4B& start, const Color4B& end, const Vec2& v) {
    _endColor = Color3B(end.r, end.g, end.b);
    _endOpacity = end.a;
    _startOpacity = start.a;
    _alongVector = v;
    _compressedInterpolation = true;
    // The start alpha is kept in _startOpacity, so the node opacity is set to 255 here.
    // LayerColor::initWithColor then calls the overridden updateColor, which needs the fields
    // above to be set already.
    return LayerColor::initWithColor(Color4B(start.r, start.g, start.b, 255));
}

std::string LayerGradient::getDescription() const {
    return StringUtils::format("<LayerGradient | Tag = %d>", _tag);
}

void LayerGradient::setStartColor(const Color3B& color) { setColor(color); }

void LayerGradient::setEndColor(const Color3B& color) {
    _endColor = color;
    updateColor();
}

void LayerGradient::setStartOpacity(GLubyte opacity) {
    _startOpacity = opacity;
    updateColor();
}

void LayerGradient::setEndOpacity(GLubyte opacity) {
    _endOpacity = opacity;
    updateColor();
}

void LayerGradient::setVector(const Vec2& alongVector) {
    _alongVector = alongVector;
    updateColor();
}

void LayerGradient::setCompressedInterpolation(bool compressed) {
    _compressedInterpolation = compressed;
    updateColor();
}

void LayerGradient::updateColor() {
    LayerColor::updateColor();

    const float h = std::sqrt(_alongVector.x * _alongVector.x + _alongVector.y * _alongVector.y);
    // A zero vector leaves the flat fill from LayerColor::updateColor on all four corners.
    if (h == 0.0f) {
        return;
    }

    const float c = 1.4142135f;
    Vec2 u(_alongVector.x / h, _alongVector.y / h);
    if (_compressedInterpolation) {
        // Compression rescales u so that |u.x| + |u.y| equals c. This makes t for the two extreme
        // corners exactly 0 and 1.
        const float scale = 1.0f / (std::fabs(u.x) + std::fabs(u.y));
        u = Vec2(u.x * scale * c, u.y * scale * c);
    }

    const float opacity = _displayedOpacity / 255.0f;
    const Color4F start(_displayedColor.r / 255.0f, _displayedColor.g / 255.0f, _displayedColor.b / 255.0f,
                        _startOpacity * opacity / 255.0f);
    const Color4F end(_endColor.r / 255.0f, _endColor.g / 255.0f, _endColor.b / 255.0f,
                      _endOpacity * opacity / 255.0f);

    // t is the weight of the start colour at each corner: 1 gives the start colour and 0 the end
    // colour. For the default vector (0,-1), compressed u is (0,-c), so the bottom corners get 0
    // and the top corners 1, putting the start at the top. Uncompressed, u is (0,-1), so t is
    // (c-1)/2c at the bottom and (c+1)/2c at the top, and neither edge reaches a pure colour.
    const float twoC = 2.828427f;
    // Bottom-left, bottom-right, top-left, top-right.
    const float t[4] = {
        (c + u.x + u.y) / twoC,
        (c - u.x + u.y) / twoC,
        (c + u.x - u.y) / twoC,
        (c - u.x - u.y) / twoC,
    };
    // Each channel, alpha included, is blended linearly from end to start by t.
    for (int i = 0; i < 4; ++i) {
        _squareColors[i] = Color4F(end.r + (start.r - end.r) * t[i], end.g + (start.g - end.g) * t[i],
                                   end.b + (start.b - end.b) * t[i], end.a + (start.a - end.a) * t[i]);
    }
}

} // namespace kiln
