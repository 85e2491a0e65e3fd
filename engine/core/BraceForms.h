#pragma once

#include <string>
#include <vector>

namespace kiln {

class Vec2;
class Size;
class Rect;

// True when the text holds a brace pair around exactly two non-empty
// comma-separated items, which are appended to `parts` untrimmed.
bool splitWithForm(const std::string& text, std::vector<std::string>& parts);

// "{x,y}", "{w,h}" and "{{x,y},{w,h}}" as property lists store them; any
// text without that form reads as zero.
Vec2 PointFromString(const std::string& text);
Size SizeFromString(const std::string& text);
Rect RectFromString(const std::string& text);

} // namespace kiln
