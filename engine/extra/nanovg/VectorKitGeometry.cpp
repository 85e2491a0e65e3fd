/*
 * Turns path commands into polylines, then into triangle lists with per-vertex coverage.
 * PathBuilder keeps a list of sub-paths: line, curve, rectangle, circle and arc calls append
 * points, with cubics split by subdivision and arcs sampled to within kTolerance pixels. buildFill
 * makes a triangle fan per sub-path for stencil winding counts, a two-sided fringe along every
 * edge and one bounding-box cover quad. buildStroke makes a core quad per segment, fading fringe
 * quads on both sides and round discs at the joins. Both builders first drop repeated neighbouring
 * points, so no segment they use has zero length.
 */
#include "extra/nanovg/VectorKitGeometry.h"

#include <algorithm>
#include <cmath>

namespace kiln::extension::vectorkit {
namespace {

constexpr float kPi = 3.14159265358979323846f;
// Curves are split until they lie within this distance (pixels) of their chords.
constexpr float kTolerance = 0.25f;

float length(float x, float y) {
    return std::sqrt(x * x + y * y);
}

void addTriangle(Triangles& out, Vertex a, Vertex b, Vertex c) {
    out.push_back(a);
    out.push_back(b);
    out.push_back(c);
}

// A quad a-b-c-d (in order around it) as two triangles.
void addQuad(Triangles& out, Vertex a, Vertex b, Vertex c, Vertex d) {
    addTriangle(out, a, b, c);
    addTriangle(out, a, c, d);
}

// The points of a sub-path without repeated neighbours (and, when closed,
// without a last point equal to the first).
std::vector<Point> cleaned(const SubPath& path) {
    // A point is dropped when it lies within 1e-4 of the last kept point in both x and y. Example:
    // closed (0,0),(0,0),(10,0),(0,0) becomes (0,0),(10,0),(0,0), and then loses its closing copy,
    // leaving (0,0),(10,0).
    std::vector<Point> out;
    for (const Point& p : path.points) {
        if (out.empty() || std::fabs(out.back().x - p.x) > 1e-4f || std::fabs(out.back().y - p.y) > 1e-4f) {
            out.push_back(p);
        }
    }
    if (path.closed && out.size() > 1 && std::fabs(out.front().x - out.back().x) <= 1e-4f &&
        std::fabs(out.front().y - out.back().y) <= 1e-4f) {
        out.pop_back();
    }
    return out;
}

// Segments needed for an arc of `angle` radians at radius r.
int arcSegments(float r, float angle) {
    // perSegment is the largest angle whose chord stays within kTolerance of the circle. For r
    // 100, acos(0.9975) is about 0.0707, giving 0.1414 rad per segment, so a full turn needs
    // ceil(44.4) = 45 segments. A radius below kTolerance counts as kTolerance, giving acos(0),
    // which is pi per segment.
    float perSegment = 2.0f * std::acos(std::max(-1.0f, 1.0f - kTolerance / std::max(r, kTolerance)));
    int n = static_cast<int>(std::ceil(std::fabs(angle) / std::max(perSegment, 0.01f)));
    // The count is held between 4 and 256, so a zero angle still yields 4 segments and very large
    // radii stay bounded.
    return std::clamp(n, 4, 256);
}

// A disc (cores) and its fading ring (fringes) around a point.
void addDisc(StrokeGeometry& out, Point c, float radius, float fringe, float coverage) {
    // The segment count comes from the outer radius, so the ring is as smooth as its widest edge.
    // With a radius of 0 there are no core triangles, and the fringe fans out from the centre
    // itself.
    const int n = arcSegments(radius + fringe, 2 * kPi);
    for (int i = 0; i < n; ++i) {
        float a0 = 2 * kPi * static_cast<float>(i) / static_cast<float>(n);
        float a1 = 2 * kPi * static_cast<float>(i + 1) / static_cast<float>(n);
        Point d0{std::cos(a0), std::sin(a0)};
        Point d1{std::cos(a1), std::sin(a1)};
        if (radius > 0) {
            addTriangle(out.cores, {c.x, c.y, coverage}, {c.x + d0.x * radius, c.y + d0.y * radius, coverage},
                        {c.x + d1.x * radius, c.y + d1.y * radius, coverage});
        }
        if (fringe > 0) {
            float outer = radius + fringe;
            addQuad(out.fringes, {c.x + d0.x * radius, c.y + d0.y * radius, coverage},
                    {c.x + d0.x * outer, c.y + d0.y * outer, 0}, {c.x + d1.x * outer, c.y + d1.y * outer, 0},
                    {c.x + d1.x * radius, c.y + d1.y * radius, coverage});
        }
    }
}

} // namespace

// Returns the sub-path that drawing calls extend. A new one is started when there is none or the
// last is closed; it begins at the first point of the last sub-path (where a closed one ended), or
// at (0,0) when there is no sub-path.
SubPath& PathBuilder::current() {
    if (_paths.empty() || _paths.back().closed) {
        Point start = _paths.empty() || _paths.back().points.empty() ? Point{0, 0} : _paths.back().points.front();
        _paths.emplace_back();
        _paths.back().points.push_back(start);
    }
    return _paths.back();
}

// Always starts a new sub-path, even right after one with a single point; both builders skip such
// one-point sub-paths.
void PathBuilder::moveTo(float x, float y) {
    _paths.emplace_back();
    _paths.back().points.push_back({x, y});
}

void PathBuilder::lineTo(float x, float y) {
    current().points.push_back({x, y});
}

void PathBuilder::quadTo(float cx, float cy, float x, float y) {
    SubPath& path = current();
    // Each cubic control lies two thirds of the way from an end point toward the quadratic
    // control. Example: p0 (0,0), control (3,3) and end (6,0) give c1 (2,2) and c2 (4,2).
    Point p0 = path.points.back();
    // The same curve as a cubic.
    bezierTo(p0.x + 2.0f / 3.0f * (cx - p0.x), p0.y + 2.0f / 3.0f * (cy - p0.y), x + 2.0f / 3.0f * (cx - x),
             y + 2.0f / 3.0f * (cy - y), x, y);
}

void PathBuilder::bezierTo(float c1x, float c1y, float c2x, float c2y, float x, float y) {
    SubPath& path = current();
    Point p0 = path.points.back();
    flattenCubic(p0, {c1x, c1y}, {c2x, c2y}, {x, y}, 0);
    // flattenCubic pushes only the interior split points, in order from the start; the end point
    // is added here.
    _paths.back().points.push_back({x, y});
}

// d1 and d2 are each control point's distance from the chord line times the chord length.
// Comparing (d1 + d2) squared with kTolerance squared times the squared chord length therefore
// asks whether the two distances add up to at most 0.25.
void PathBuilder::flattenCubic(Point p0, Point p1, Point p2, Point p3, int depth) {
    // Flat enough when both controls lie near the chord.
    float dx = p3.x - p0.x;
    float dy = p3.y - p0.y;
    float d1 = std::fabs((p1.x - p3.x) * dy - (p1.y - p3.y) * dx);
    float d2 = std::fabs((p2.x - p3.x) * dy - (p2.y - p3.y) * dx);
    float chord = dx * dx + dy * dy;
    // Recursion stops at depth 10 whatever the shape, so one curve adds at most 1023 interior
    // points.
    if (depth >= 10 || (d1 + d2) * (d1 + d2) <= kTolerance * kTolerance * std::max(chord, 1e-6f)) {
        return;
    }
    // A de Casteljau split at t = 0.5: mid lies on the curve and each half keeps the original
    // shape. The left half's points are pushed before mid and the right half's after it, keeping
    // the points in order.
    Point p01{(p0.x + p1.x) / 2, (p0.y + p1.y) / 2};
    Point p12{(p1.x + p2.x) / 2, (p1.y + p2.y) / 2};
    Point p23{(p2.x + p3.x) / 2, (p2.y + p3.y) / 2};
    Point p012{(p01.x + p12.x) / 2, (p01.y + p12.y) / 2};
    Point p123{(p12.x + p23.x) / 2, (p12.y + p23.y) / 2};
    Point mid{(p012.x + p123.x) / 2, (p012.y + p123.y) / 2};
    flattenCubic(p0, p01, p012, mid, depth + 1);
    _paths.back().points.push_back(mid);
    flattenCubic(mid, p123, p23, p3, depth + 1);
}

// Only marks the last sub-path and adds no point, so each builder adds the closing edge itself.
// With no sub-path, nothing happens.
void PathBuilder::close() {
    if (!_paths.empty()) {
        _paths.back().closed = true;
    }
}

void PathBuilder::rect(float x, float y, float w, float h) {
    // Four corners form one closed sub-path. The edge back to (x, y) comes from the closed flag,
    // not from a fifth point.
    moveTo(x, y);
    lineTo(x, y + h);
    lineTo(x + w, y + h);
    lineTo(x + w, y);
    close();
}

void PathBuilder::circle(float cx, float cy, float r) {
    // A full turn, so the last sampled point repeats the first; cleaned drops that copy because
    // the sub-path is closed.
    arc(cx, cy, r, 0, 2 * kPi, true);
    close();
}

void PathBuilder::arc(float cx, float cy, float r, float a0, float a1, bool clockwise) {
    // A clockwise arc ends with da in [0, 2pi], a counterclockwise one with da in [-2pi, 0].
    // Example: clockwise from 0 to -pi/2 gives -pi/2 + 2pi = 3pi/2, and counterclockwise from 0 to
    // pi/2 gives -3pi/2. A span of 2pi or more becomes one full turn in the chosen direction.
    float da = a1 - a0;
    if (clockwise) {
        if (std::fabs(da) >= 2 * kPi) {
            da = 2 * kPi;
        } else {
            while (da < 0) {
                da += 2 * kPi;
            }
        }
    } else {
        if (std::fabs(da) >= 2 * kPi) {
            da = -2 * kPi;
        } else {
            while (da > 0) {
                da -= 2 * kPi;
            }
        }
    }
    // n segments give n + 1 points, with both ends included.
    const int n = arcSegments(r, da);
    for (int i = 0; i <= n; ++i) {
        float a = a0 + da * static_cast<float>(i) / static_cast<float>(n);
        float x = cx + std::cos(a) * r;
        float y = cy + std::sin(a) * r;
        // The arc joins the current sub-path with a line, or starts one.
        if (i == 0 && (_paths.empty() || _paths.back().closed)) {
            moveTo(x, y);
        } else {
            lineTo(x, y);
        }
    }
}

FillGeometry buildFill(const std::vector<SubPath>& paths, bool antialias) {
    FillGeometry out;
    float minX = 0;
    float minY = 0;
    float maxX = 0;
    float maxY = 0;
    bool any = false;
    for (const SubPath& path : paths) {
        std::vector<Point> pts = cleaned(path);
        // Fewer than 3 distinct points enclose no area; such sub-paths also stay out of the
        // bounding box.
        if (pts.size() < 3) {
            continue;
        }
        // The fan starts at the first point. For a concave or self-intersecting shape its
        // triangles overlap or reach outside the shape, which only the stencil counts in nvgFill
        // resolve, since those passes draw with colour off.
        for (size_t i = 1; i + 1 < pts.size(); ++i) {
            addTriangle(out.fans, {pts[0].x, pts[0].y, 1}, {pts[i].x, pts[i].y, 1}, {pts[i + 1].x, pts[i + 1].y, 1});
        }
        for (size_t i = 0; i < pts.size(); ++i) {
            const Point& a = pts[i];
            const Point& b = pts[(i + 1) % pts.size()];
            // The box starts at the first usable point rather than at 0, so a shape far from the
            // origin still gets a tight cover.
            if (!any) {
                minX = maxX = a.x;
                minY = maxY = a.y;
                any = true;
            }
            minX = std::min(minX, a.x);
            maxX = std::max(maxX, a.x);
            minY = std::min(minY, a.y);
            maxY = std::max(maxY, a.y);
            // Without antialiasing only the box is tracked.
            if (!antialias) {
                continue;
            }
            float len = length(b.x - a.x, b.y - a.y);
            if (len <= 0) {
                continue;
            }
            // Both sides of the edge: the stencil keeps only the outer one.
            float nx = -(b.y - a.y) / len * kFringe;
            float ny = (b.x - a.x) / len * kFringe;
            // The offset is the normal (-dy, dx) scaled to kFringe; for an edge from (0,0) to
            // (10,0) it is (0, kFringe). Each quad fades from coverage 1 on the edge to 0 at that
            // distance.
            addQuad(out.fringe, {a.x, a.y, 1}, {b.x, b.y, 1}, {b.x + nx, b.y + ny, 0}, {a.x + nx, a.y + ny, 0});
            addQuad(out.fringe, {a.x, a.y, 1}, {b.x, b.y, 1}, {b.x - nx, b.y - ny, 0}, {a.x - nx, a.y - ny, 0});
        }
    }
    // One quad spans the box of all sub-paths. With no usable sub-path everything stays empty, and
    // nvgFill returns early.
    if (any) {
        addQuad(out.cover, {minX, minY, 1}, {maxX, minY, 1}, {maxX, maxY, 1}, {minX, maxY, 1});
    }
    return out;
}

StrokeGeometry buildStroke(const std::vector<SubPath>& paths, float width, bool antialias) {
    StrokeGeometry out;
    const float fringe = antialias ? kFringe : 0;
    // The edge of the line falls in the middle of its fringe; a line thinner
    // than the fringe is drawn fainter instead of thinner.
    float half = antialias ? std::max(width / 2 - fringe / 2, 0.0f) : width / 2;
    // Example: a width of 0.5 below kFringe gives coverage 0.5. Because width/2 - kFringe/2 is
    // then negative, half becomes 0, so no core quads are made and the line is only its two
    // fringes.
    float coverage = antialias && width < kFringe ? std::max(width, 0.0f) : 1.0f;
    for (const SubPath& path : paths) {
        std::vector<Point> pts = cleaned(path);
        if (pts.size() < 2) {
            continue;
        }
        // A closed path of more than 2 points also gets the edge from its last point back to its
        // first; a closed two-point path is drawn as a single segment.
        const size_t segments = path.closed && pts.size() > 2 ? pts.size() : pts.size() - 1;
        for (size_t i = 0; i < segments; ++i) {
            const Point& a = pts[i];
            const Point& b = pts[(i + 1) % pts.size()];
            // len is above 0 because cleaned left no equal neighbours, including the closing pair.
            float len = length(b.x - a.x, b.y - a.y);
            float nx = -(b.y - a.y) / len;
            float ny = (b.x - a.x) / len;
            // The core reaches half to each side of the segment, 2 * half wide in all.
            if (half > 0) {
                addQuad(out.cores, {a.x + nx * half, a.y + ny * half, coverage},
                        {b.x + nx * half, b.y + ny * half, coverage}, {b.x - nx * half, b.y - ny * half, coverage},
                        {a.x - nx * half, a.y - ny * half, coverage});
            }
            if (fringe > 0) {
                // Each side's fringe starts at the core edge with the core's coverage and fades to
                // 0 kFringe further out.
                for (float side : {1.0f, -1.0f}) {
                    float ix = nx * half * side;
                    float iy = ny * half * side;
                    float ox = nx * (half + fringe) * side;
                    float oy = ny * (half + fringe) * side;
                    addQuad(out.fringes, {a.x + ix, a.y + iy, coverage}, {b.x + ix, b.y + iy, coverage},
                            {b.x + ox, b.y + oy, 0}, {a.x + ox, a.y + oy, 0});
                }
            }
        }
        // Round joins at the inner points (all points of a closed path).
        size_t first = path.closed && pts.size() > 2 ? 0 : 1;
        size_t last = path.closed && pts.size() > 2 ? pts.size() : pts.size() - 1;
        // Open paths get joins only at points 1 to size - 2, so their ends get no cap beyond the
        // segment's own end; a closed path gets a join at every point. Each disc has radius half,
        // so it matches the segment's core width.
        for (size_t i = first; i < last; ++i) {
            addDisc(out, pts[i], half, fringe, coverage);
        }
    }
    return out;
}

} // namespace kiln::extension::vectorkit
