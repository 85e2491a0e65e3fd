#pragma once

#include <vector>

// The kit's geometry, apart from GL: paths flattened to points, and the
// triangles that fill and stroke them.
namespace kiln::extension::vectorkit {

struct Point {
    float x;
    float y;
};

struct SubPath {
    std::vector<Point> points;
    bool closed = false;
};

// One vertex: position and coverage (1 inside, falling to 0 across the fringe).
struct Vertex {
    float x;
    float y;
    float coverage;
};

using Triangles = std::vector<Vertex>;

class PathBuilder {
public:
    void clear() { _paths.clear(); }
    void moveTo(float x, float y);
    void lineTo(float x, float y);
    void quadTo(float cx, float cy, float x, float y);
    void bezierTo(float c1x, float c1y, float c2x, float c2y, float x, float y);
    void close();
    void rect(float x, float y, float w, float h);
    void circle(float cx, float cy, float r);
    void arc(float cx, float cy, float r, float a0, float a1, bool clockwise);
    const std::vector<SubPath>& paths() const { return _paths; }

private:
    SubPath& current();
    void flattenCubic(Point p0, Point p1, Point p2, Point p3, int depth);
    std::vector<SubPath> _paths;
};

struct FillGeometry {
    Triangles fans;     // for the stencil's winding count
    Triangles fringe;   // the antialiased edge, outside the shape
    Triangles cover;    // the box over everything
};

struct StrokeGeometry {
    Triangles cores;    // full coverage: segments and round joins
    Triangles fringes;  // the fading edges
};

constexpr float kFringe = 1.0f;

FillGeometry buildFill(const std::vector<SubPath>& paths, bool antialias);
StrokeGeometry buildStroke(const std::vector<SubPath>& paths, float width, bool antialias);

} // namespace kiln::extension::vectorkit
