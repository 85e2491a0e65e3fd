/*
 * Records one shape at a time in the node's fields and replays it through the vector kit each
 * frame. Each shape call picks a kind, replaces the point list and sets colours. draw queues a
 * custom render command whose callback, onDraw, turns the stored node-space points into top-left
 * pixel coordinates, builds one kit path, fills and strokes it, and then resets the engine's GL
 * bindings. Shape calls, setters and clear may run at any time before the command executes, and
 * the callback reads whatever the fields hold by then.
 */
#include "extra/nanovg/nanonode/NVGDrawNode.h"

#include <new>

#include "core/CreateAutoreleased.h"
#include "director/Director.h"
#include "extra/nanovg/VectorKit.h"
#include "renderer/GLStateCache.h"
#include "renderer/Renderer.h"

namespace kiln::extension {
namespace {

// nvgRGBAf takes the channels as given, so they are passed straight through with no rescaling.
NVGcolor kitColor(const Color4F& c) {
    return nvgRGBAf(c.r, c.g, c.b, c.a);
}

} // namespace

// Uses non-throwing new, so a failed allocation reaches the helper as null instead of throwing.
NVGDrawNode* NVGDrawNode::create() {
    return createAutoreleased(new (std::nothrow) NVGDrawNode(), &NVGDrawNode::init);
}

// Resets only the kind and the point list. Colours, the fill flag, the close flag, the radius, the
// line width and the rectangles stay as earlier calls left them.
void NVGDrawNode::replaceShape(int kind) {
    _drawKind = kind;
    _points.clear();
}

void NVGDrawNode::drawPoint(const Vec2& position, const Color4F& color) {
    drawPoints(&position, 1, color);
}

// Stroke only: a fill alpha of -1 is what onDraw reads as no fill. onDraw draws each point as a
// circle of radius 1 pixel.
void NVGDrawNode::drawPoints(const Vec2* points, unsigned int count, const Color4F& color) {
    replaceShape(Points);
    setPoints(points, count);
    _lineColor = color;
    _fillColor.a = -1;
}

void NVGDrawNode::drawLine(const Vec2& from, const Vec2& to, const Color4F& color) {
    replaceShape(Polyline);
    _points = {from, to};
    _lineColor = color;
    _fillColor.a = -1;
}

// Leaves the fill colour alone, so a fill set earlier still applies while the fill flag is on.
void NVGDrawNode::drawPolygon(const Vec2* points, unsigned int count, bool closePolygon, const Color4F& color) {
    replaceShape(Polyline);
    setPoints(points, count);
    _lineColor = color;
    _closePolygon = closePolygon;
}

// A negative count is treated as zero, which gives an empty outline that onDraw skips.
void NVGDrawNode::drawSolidPolygon(const Vec2* points, int count, const Color4F& color) {
    replaceShape(Polyline);
    setPoints(points, count > 0 ? static_cast<unsigned int>(count) : 0);
    _fillColor = color;
    _fill = true;
    _closePolygon = true;
}

// Origin and destination are opposite corners, so the size can come out negative. For example,
// (10,10) to (4,20) gives width -6 and height 10.
void NVGDrawNode::drawRect(const Vec2& origin, const Vec2& destination, const Color4F& color) {
    replaceShape(Rects);
    _rects = {Rect(origin.x, origin.y, destination.x - origin.x, destination.y - origin.y)};
    _lineColor = color;
}

// Uses the first and third corners as the opposite ends of the rectangle; the second and fourth
// are ignored.
void NVGDrawNode::drawRect(const Vec2& p1, const Vec2&, const Vec2& p3, const Vec2&, const Color4F& color) {
    drawRect(p1, p3, color);
}

void NVGDrawNode::drawRect(const Rect& rect, const Color4F& color) {
    _drawKind = Rects;
    _rects = {rect};
    _lineColor = color;
}

void NVGDrawNode::drawSolidRect(const Vec2& origin, const Vec2& destination, const Color4F& color) {
    replaceShape(Rects);
    _rects = {Rect(origin.x, origin.y, destination.x - origin.x, destination.y - origin.y)};
    _fillColor = color;
    _fill = true;
}

void NVGDrawNode::drawCircle(const Vec2& center, float radius, const Color4F& color) {
    replaceShape(Circles);
    _points = {center};
    _radius = radius;
    _lineColor = color;
    _fillColor.a = -1;
}

// The angle, segment count, centre-line and scale arguments have no effect; the kit draws a plain
// circle at the given radius.
void NVGDrawNode::drawCircle(const Vec2& center, float radius, float, unsigned int, bool, float, float,
                             const Color4F& color) {
    drawCircle(center, radius, color);
}

void NVGDrawNode::drawSolidCircle(const Vec2& center, float radius, const Color4F& color) {
    // drawCircle sets the fill alpha to -1, so the fill colour has to be stored after that call,
    // not before it.
    drawCircle(center, radius, color);
    _fillColor = color;
    _fill = true;
}

void NVGDrawNode::drawDot(const Vec2& position, float radius, const Color4F& color) {
    drawSolidCircle(position, radius, color);
}

void NVGDrawNode::drawQuadBezier(const Vec2& origin, const Vec2& control, const Vec2& destination,
                                 const Color4F& color) {
    replaceShape(Bezier);
    _points = {origin, control, destination};
    _lineColor = color;
    _fillColor.a = -1;
}

void NVGDrawNode::drawCubicBezier(const Vec2& origin, const Vec2& control1, const Vec2& control2,
                                  const Vec2& destination, const Color4F& color) {
    replaceShape(Bezier);
    _points = {origin, control1, control2, destination};
    _lineColor = color;
    _fillColor.a = -1;
}

void NVGDrawNode::drawArc(const Vec2& center, float radius, float startAngle, float endAngle, int direction,
                          const Color4F& color) {
    replaceShape(Arc);
    _points = {center};
    _radius = radius;
    _lineColor = color;
    // Converted to radians once here; onDraw hands them to the kit unchanged.
    _arcStart = nvgDegToRad(startAngle);
    _arcEnd = nvgDegToRad(endAngle);
    _arcDirection = direction == 2 ? NVG_CW : NVG_CCW;
}

// An alpha of 0 or more re-enables both colours in onDraw, and a negative one disables both.
void NVGDrawNode::setOpacityf(float opacity) {
    _lineColor.a = opacity;
    _fillColor.a = opacity;
}

void NVGDrawNode::setPoints(const Vec2* points, unsigned int count) {
    _points.clear();
    // With null points the list stays empty, whatever the count.
    if (points) {
        _points.assign(points, points + count);
    }
}

// Does not reset the fill flag, the line width or the radius.
void NVGDrawNode::clear() {
    _points.clear();
    _rects.clear();
    _drawKind = None;
    _fillColor.a = -1;
    _lineColor = Color4F(0, 0, 0, 255);
}

void NVGDrawNode::draw(Renderer* renderer, const Mat4& transform, uint32_t flags) {
    // Re-initialised each frame with the node's global z order. The transform and flags are copied
    // into the callback because the renderer runs it later.
    _customCommand.init(_globalZOrder);
    _customCommand.func = [this, transform, flags] { onDraw(transform, flags); };
    renderer->addCommand(&_customCommand);
}

void NVGDrawNode::onDraw(const Mat4&, uint32_t) {
    // Without a kit context nothing is drawn. The passed transform is unused; positions come from
    // convertToWorldSpace instead.
    NVGcontext* ctx = getNVGCtx();
    if (!ctx) {
        return;
    }
    const Size visible = Director::getInstance()->getVisibleSize();
    const float height = visible.height;
    // Node space to the kit's pixels: world position, y flipped downward.
    auto kit = [this, height](const Vec2& p) {
        Vec2 world = convertToWorldSpace(p);
        // For example, a visible height of 600 and a world y of 100 give a kit y of 500.
        return Vec2(world.x, height - world.y);
    };
    // A pixel ratio of 1 means one kit unit per unit of visible size.
    nvgBeginFrame(ctx, static_cast<int>(visible.width), static_cast<int>(visible.height), 1);
    nvgBeginPath(ctx);
    switch (_drawKind) {
    case Points:
        for (const Vec2& p : _points) {
            Vec2 k = kit(p);
            nvgCircle(ctx, k.x, k.y, 1);
        }
        break;
    case Polyline:
        // With fewer than two points nothing is added to the path.
        if (_points.size() >= 2) {
            Vec2 first = kit(_points[0]);
            nvgMoveTo(ctx, first.x, first.y);
            for (size_t i = 1; i < _points.size(); ++i) {
                Vec2 k = kit(_points[i]);
                nvgLineTo(ctx, k.x, k.y);
            }
            if (_closePolygon) {
                nvgClosePath(ctx);
            }
        }
        break;
    case Rects:
        // Only the origin goes through the node's transform; sizes are used as is. Because kit y
        // grows downward, the top edge is the height minus world y minus the rectangle's height.
        // With height 600, world origin (10,100) and rectangle height 50, the rectangle spans kit
        // y 450 to 500.
        for (const Rect& r : _rects) {
            Vec2 world = convertToWorldSpace(r.origin);
            nvgRect(ctx, world.x, height - world.y - r.size.height, r.size.width, r.size.height);
        }
        break;
    case Circles:
        for (const Vec2& p : _points) {
            Vec2 k = kit(p);
            nvgCircle(ctx, k.x, k.y, _radius);
        }
        break;
    case Bezier:
        // Three points make a quadratic curve and four make a cubic; any other count draws
        // nothing.
        if (_points.size() == 3) {
            Vec2 a = kit(_points[0]);
            Vec2 c = kit(_points[1]);
            Vec2 b = kit(_points[2]);
            nvgMoveTo(ctx, a.x, a.y);
            nvgQuadTo(ctx, c.x, c.y, b.x, b.y);
        } else if (_points.size() == 4) {
            Vec2 a = kit(_points[0]);
            Vec2 c1 = kit(_points[1]);
            Vec2 c2 = kit(_points[2]);
            Vec2 b = kit(_points[3]);
            nvgMoveTo(ctx, a.x, a.y);
            nvgBezierTo(ctx, c1.x, c1.y, c2.x, c2.y, b.x, b.y);
        }
        break;
    case Arc:
        if (!_points.empty()) {
            Vec2 c = kit(_points[0]);
            nvgArc(ctx, c.x, c.y, _radius, _arcStart, _arcEnd, static_cast<int>(_arcDirection));
        }
        break;
    default:
        break;
    }
    // Fills only when the fill flag is on and the fill alpha is not the -1 marker.
    if (_fill && _fillColor.a >= 0) {
        nvgFillColor(ctx, kitColor(_fillColor));
        nvgFill(ctx);
    }
    // A width of 0 leaves the kit's current stroke width in place.
    if (_lineWidth > 0) {
        nvgStrokeWidth(ctx, _lineWidth);
    }
    // A negative line alpha skips setting the stroke colour. The path is then stroked only when a
    // width was set, using the kit's current colour.
    if (_lineColor.a >= 0) {
        nvgStrokeColor(ctx, kitColor(_lineColor));
        nvgStroke(ctx);
    } else if (_lineWidth > 0) {
        nvgStroke(ctx);
    }
    nvgEndFrame(ctx);
    // Resets the texture, vertex attributes and program through the engine's GL state helpers
    // after the kit's own GL work, so later engine draws bind what they need.
    GL::bindTexture2D(0);
    GL::enableVertexAttribs(0);
    GL::useProgram(0);
}

} // namespace kiln::extension
