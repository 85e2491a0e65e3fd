/*
 * Declares a node that stores a single shape together with its stroke and fill settings. Each
 * shape call replaces the previous shape, setters change one setting, and the getters expose the
 * stored state as it stands.
 */
#pragma once

#include <vector>

#include "core/Types.h"
#include "extra/nanovg/nanonode/NVGNode.h"
#include "renderer/CustomCommand.h"

namespace kiln::extension {

// Draws one antialiased vector shape through the kit: points, a polyline or
// polygon, rectangles, circles, a Bezier curve or an arc, with a stroke
// colour, an optional fill colour and a line width. Points are node
// coordinates; radii, rectangle sizes and line widths are used unscaled.
class NVGDrawNode : public NVGNode {
public:
    // Stored as an int in _drawKind; None draws nothing.
    enum DrawKind { None = 0, Points = 1, Polyline = 2, Rects = 3, Circles = 4, Bezier = 5, Arc = 6 };

    static NVGDrawNode* create();

    // Only queues a render command; the stored shape is drawn when the renderer runs that command.
    void draw(Renderer* renderer, const Mat4& transform, uint32_t flags) override;

    void drawPoint(const Vec2& position, const Color4F& color);
    void drawPoints(const Vec2* points, unsigned int count, const Color4F& color);
    void drawLine(const Vec2& from, const Vec2& to, const Color4F& color);
    void drawPolygon(const Vec2* points, unsigned int count, bool closePolygon, const Color4F& color);
    void drawSolidPolygon(const Vec2* points, int count, const Color4F& color);
    void drawRect(const Vec2& origin, const Vec2& destination, const Color4F& color);
    void drawRect(const Vec2& p1, const Vec2& p2, const Vec2& p3, const Vec2& p4, const Color4F& color);
    void drawRect(const Rect& rect, const Color4F& color);
    void drawSolidRect(const Vec2& origin, const Vec2& destination, const Color4F& color);
    // Resets the fill alpha to -1, so a fill is dropped unless it is set again afterwards.
    void drawCircle(const Vec2& center, float radius, const Color4F& color);
    // Only the centre, radius and colour take effect.
    void drawCircle(const Vec2& center, float radius, float angle, unsigned int segments, bool drawLineToCenter,
                    float scaleX, float scaleY, const Color4F& color);
    void drawSolidCircle(const Vec2& center, float radius, const Color4F& color);
    void drawDot(const Vec2& position, float radius, const Color4F& color);
    void drawQuadBezier(const Vec2& origin, const Vec2& control, const Vec2& destination, const Color4F& color);
    void drawCubicBezier(const Vec2& origin, const Vec2& control1, const Vec2& control2, const Vec2& destination,
                         const Color4F& color);
    // Angles in degrees; direction 2 draws clockwise, anything else counter-clockwise.
    void drawArc(const Vec2& center, float radius, float startAngle, float endAngle, int direction,
                 const Color4F& color);

    // Both setColor and setLineColor set the stroke colour.
    void setColor(const Color4F& color) { _lineColor = color; }
    void setLineColor(const Color4F& color) { _lineColor = color; }
    void setFillColor(const Color4F& color) { _fillColor = color; }
    void setFill(bool fill) { _fill = fill; }
    void setLineWidth(float width) { _lineWidth = width; }
    void setRadius(float radius) { _radius = radius; }
    // The alpha of both colours.
    void setOpacityf(float opacity);
    // Appends without changing the kind, so the point joins whatever shape is current.
    void addPoint(const Vec2& point) { _points.push_back(point); }
    void setPoints(const Vec2* points, unsigned int count);
    // Sets the kind to None, drops points and rectangles, and restores the default colours.
    void clear();

    int getDrawKind() const { return _drawKind; }
    const std::vector<Vec2>& getPoints() const { return _points; }
    const std::vector<Rect>& getRects() const { return _rects; }
    const Color4F& getLineColor() const { return _lineColor; }
    const Color4F& getFillColor() const { return _fillColor; }
    bool isFill() const { return _fill; }
    bool isClosePolygon() const { return _closePolygon; }
    float getRadius() const { return _radius; }
    float getLineWidth() const { return _lineWidth; }

private:
    void onDraw(const Mat4& transform, uint32_t flags);
    void replaceShape(int kind);

    // Reused every frame; the renderer keeps its address until the command runs, so it lives
    // inside the node.
    CustomCommand _customCommand;
    int _drawKind = None;
    // Its meaning depends on the kind: every point for Points and Polyline, one centre per circle
    // for Circles, one centre for Arc, and start, control points and end for Bezier.
    std::vector<Vec2> _points;
    Color4F _lineColor{0, 0, 0, 255};
    // An alpha of -1 marks no fill; onDraw fills only when the alpha is 0 or more and the fill
    // flag is set.
    Color4F _fillColor{0, 0, 0, -1};
    float _radius = 0;
    // In radians, converted by drawArc.
    float _arcStart = 0;
    float _arcEnd = 0;
    // Holds NVG_CW or NVG_CCW and is cast to int when drawn.
    float _arcDirection = 1;
    // A value of 0 leaves the kit's width unchanged.
    float _lineWidth = 0;
    // Read only for the Rects kind.
    std::vector<Rect> _rects;
    bool _fill = false;
    // Read only for the Polyline kind.
    bool _closePolygon = false;
};

} // namespace kiln::extension
