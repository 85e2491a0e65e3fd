/*
 * Parses the brace forms of points, sizes and rectangles. splitWithForm checks for one brace pair
 * and splits its contents on commas. The three readers turn each piece into a float, and fall back
 * to a zero value whenever the form does not match.
 */
#include "core/BraceForms.h"

#include "core/Geometry.h"
#include "core/TextNumbers.h"
#include "core/math/Vec2.h"

namespace kiln {

namespace {

// Reads the piece as a double and narrows it to float through the textnum helpers.
float readPiece(const std::string& piece)
{
    return textnum::narrowToFloat(textnum::readDouble(piece.c_str()));
}

} // namespace

bool splitWithForm(const std::string& text, std::vector<std::string>& parts)
{
    if (text.empty()) {
        return false;
    }
    const size_t open = text.find('{');
    const size_t close = text.find('}');
    if (open == std::string::npos || close == std::string::npos || close < open) {
        return false;
    }
    // Only the first "{" and the first "}" count; text around the pair is ignored, so "x{1,2}y" is
    // accepted.
    const std::string inner = text.substr(open + 1, close - open - 1);
    if (inner.empty() || inner.find_first_of("{}") != std::string::npos) {
        return false;
    }
    std::vector<std::string> pieces;
    size_t start = 0;
    while (true) {
        const size_t comma = inner.find(',', start);
        if (comma == std::string::npos) {
            pieces.push_back(inner.substr(start));
            break;
        }
        pieces.push_back(inner.substr(start, comma - start));
        start = comma + 1;
    }
    // Only this rejection clears parts; the earlier ones leave it as the caller passed it.
    if (pieces.size() != 2 || pieces[0].empty() || pieces[1].empty()) {
        parts.clear();
        return false;
    }
    parts.push_back(pieces[0]);
    parts.push_back(pieces[1]);
    return true;
}

Vec2 PointFromString(const std::string& text)
{
    std::vector<std::string> parts;
    if (!splitWithForm(text, parts)) {
        return Vec2::ZERO;
    }
    return Vec2(readPiece(parts[0]), readPiece(parts[1]));
}

Size SizeFromString(const std::string& text)
{
    std::vector<std::string> parts;
    if (!splitWithForm(text, parts)) {
        return Size::ZERO;
    }
    return Size(readPiece(parts[0]), readPiece(parts[1]));
}

Rect RectFromString(const std::string& text)
{
    if (text.empty()) {
        return Rect::ZERO;
    }
    const size_t open = text.find('{');
    size_t close = std::string::npos;
    size_t from = 0;
    // Looks for the third "}", the one that closes "{{x,y},{w,h}}"; with fewer than three the text
    // reads as zero.
    for (int i = 0; i < 3; ++i) {
        close = text.find('}', from);
        if (close == std::string::npos) {
            return Rect::ZERO;
        }
        from = close + 1;
    }
    if (open == std::string::npos || close < open) {
        return Rect::ZERO;
    }
    const std::string inner = text.substr(open + 1, close - open - 1);
    const size_t pointEnd = inner.find('}');
    if (pointEnd == std::string::npos) {
        return Rect::ZERO;
    }
    // Example: "{{0,0},{10,20}}" gives the inner text "{0,0},{10,20}". Its first "}" is at 4 and
    // the comma after it at 5, which splits "{0,0}" from "{10,20}".
    const size_t comma = inner.find(',', pointEnd);
    if (comma == std::string::npos) {
        return Rect::ZERO;
    }
    std::vector<std::string> point;
    std::vector<std::string> size;
    if (!splitWithForm(inner.substr(0, comma), point) || !splitWithForm(inner.substr(comma + 1), size)) {
        return Rect::ZERO;
    }
    return Rect(readPiece(point[0]), readPiece(point[1]), readPiece(size[0]), readPiece(size[1]));
}

} // namespace kiln
