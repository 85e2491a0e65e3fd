#pragma once

#include <GLES2/gl2.h>

#include "core/Types.h"
#include "core/math/Vec2.h"

namespace kiln {

class PointArray;

// Immediate drawing for custom draw callbacks: every call issues its GL draw
// at once with the director's current matrices and one module-wide colour and
// point size. Main thread only.
namespace DrawPrimitives {

// Drops the shared program so that the next call fetches it again.
void free();

void drawPoint(const Vec2& point);
void drawPoints(const Vec2* points, unsigned int numberOfPoints);
void drawLine(const Vec2& origin, const Vec2& destination);
void drawRect(const Vec2& origin, const Vec2& destination);
void drawSolidRect(const Vec2& origin, const Vec2& destination, const Color4F& color);
void drawPoly(const Vec2* vertices, unsigned int numOfVertices, bool closePolygon);
void drawSolidPoly(const Vec2* poli, unsigned int numberOfPoints, const Color4F& color);
void drawCircle(const Vec2& center, float radius, float angle, unsigned int segments,
                bool drawLineToCenter, float scaleX, float scaleY);
void drawCircle(const Vec2& center, float radius, float angle, unsigned int segments,
                bool drawLineToCenter);
void drawSolidCircle(const Vec2& center, float radius, float angle, unsigned int segments,
                     float scaleX, float scaleY);
void drawSolidCircle(const Vec2& center, float radius, float angle, unsigned int segments);
void drawQuadBezier(const Vec2& origin, const Vec2& control, const Vec2& destination,
                    unsigned int segments);
void drawCubicBezier(const Vec2& origin, const Vec2& control1, const Vec2& control2,
                     const Vec2& destination, unsigned int segments);
void drawCardinalSpline(PointArray* config, float tension, unsigned int segments);
void drawCatmullRom(PointArray* points, unsigned int segments);

void setDrawColor4F(GLfloat r, GLfloat g, GLfloat b, GLfloat a);
void setDrawColor4B(GLubyte r, GLubyte g, GLubyte b, GLubyte a);
// In points: scaled by the director's content scale factor.
void setPointSize(GLfloat pointSize);

// Module state, for inspection.
Color4F getDrawColor();
float getPointSize();
bool isInitialized();

}  // namespace DrawPrimitives
}  // namespace kiln
