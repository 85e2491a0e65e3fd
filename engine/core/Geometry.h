#pragma once

#include "core/math/Vec2.h"

namespace kiln {

// A width and height in floats; negative values are kept as given.
class Size {
public:
    float width;
    float height;

    constexpr Size() : width(0.0f), height(0.0f) {}
    constexpr Size(float w, float h) : width(w), height(h) {}
    explicit constexpr Size(const Vec2& point) : width(point.x), height(point.y) {}
    constexpr Size(const Size& other) = default;
    Size& operator=(const Size& other) = default;
    Size& operator=(const Vec2& point) {
        setSize(point.x, point.y);
        return *this;
    }

    operator Vec2() const { return Vec2(width, height); }

    void setSize(float w, float h) {
        width = w;
        height = h;
    }

    Size operator+(const Size& right) const { return Size(width + right.width, height + right.height); }
    Size operator-(const Size& right) const { return Size(width - right.width, height - right.height); }
    Size operator*(float a) const { return Size(width * a, height * a); }
    Size operator/(float a) const { return Size(width / a, height / a); }
    bool operator==(const Size& s) const { return width == s.width && height == s.height; }
    bool operator!=(const Size& s) const { return !(*this == s); }

    // Both components differ by less than the float epsilon.
    bool equals(const Size& target) const;

    static const Size ZERO;
};

// An origin and a size; the size is kept as given (not normalised).
class Rect {
public:
    Vec2 origin;
    Size size;

    constexpr Rect() = default;
    constexpr Rect(float x, float y, float width, float height) : origin(x, y), size(width, height) {}
    constexpr Rect(const Vec2& pos, const Size& dimension) : origin(pos), size(dimension) {}
    constexpr Rect(const Rect& other) = default;
    Rect& operator=(const Rect& other) = default;

    void setRect(float x, float y, float width, float height) {
        origin.setPoint(x, y);
        size.setSize(width, height);
    }

    float getMinX() const { return origin.x; }
    float getMidX() const { return origin.x + size.width / 2.0f; }
    float getMaxX() const { return origin.x + size.width; }
    float getMinY() const { return origin.y; }
    float getMidY() const { return origin.y + size.height / 2.0f; }
    float getMaxY() const { return origin.y + size.height; }

    bool equals(const Rect& rect) const;
    // All four edges belong to the rectangle.
    bool containsPoint(const Vec2& point) const;
    // Rectangles that only touch along an edge or at a corner intersect.
    bool intersectsRect(const Rect& rect) const;
    bool intersectsCircle(const Vec2& center, float radius) const;
    // Grows in place to the smallest rectangle holding both.
    void merge(const Rect& rect);
    Rect unionWithRect(const Rect& rect) const;

    bool operator==(const Rect& r) const { return origin == r.origin && size == r.size; }
    bool operator!=(const Rect& r) const { return !(*this == r); }

    static const Rect ZERO;
};

inline const Size Size::ZERO(0.0f, 0.0f);
inline const Rect Rect::ZERO(0.0f, 0.0f, 0.0f, 0.0f);

}  // namespace kiln
