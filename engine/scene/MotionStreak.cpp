/*
 * Draws a fading ribbon that trails a moving head position. setPosition moves only the head, while
 * the node itself stays at the origin. Each scheduled update ages the stored points, drops the
 * faded ones and appends the head when it has moved far enough. It then turns the centre line into
 * a triangle strip with two vertices per point, using ccVertexLineToPolygon. Positions, colours
 * (RGBA bytes for both vertices of a point) and texture coordinates live in parallel calloc'd
 * arrays sized at init from the fade time. draw queues a command whose onDraw hands those arrays
 * to GL.
 */
#include "scene/MotionStreak.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <new>

#include "core/CreateAutoreleased.h"
#include "core/Log.h"
#include "renderer/GLProgram.h"
#include "renderer/GLProgramState.h"
#include "renderer/GLStateCache.h"
#include "renderer/Renderer.h"
#include "renderer/Texture2D.h"
#include "renderer/TextureCache.h"
#include "scene/SceneServices.h"

namespace kiln {

namespace {

// Rotates a vector 90 degrees counter-clockwise.
Vec2 perp(const Vec2& v) { return Vec2(-v.y, v.x); }

// 70 and 170 degrees in radians. They bound the three ways a middle point's offset direction is
// chosen.
constexpr float kAngle70 = 1.2217305f;
constexpr float kAngle170 = 2.9670596f;

}  // namespace

// For each point from offset up to offset + nuPoints - 1, writes a left and a right vertex at
// vertices[2i] and vertices[2i+1], each half the stroke away from the line. Earlier vertices are
// left as they are, except for the swap check on the pair just before offset. points must hold
// offset + nuPoints entries and vertices twice that many.
void ccVertexLineToPolygon(Vec2* points, float stroke, Vec2* vertices, unsigned int offset,
                           unsigned int nuPoints) {
    nuPoints += offset;
    // Fewer than two points in total give no direction to offset from.
    if (nuPoints <= 1) {
        return;
    }
    // Half the stroke goes to each side, so the strip is the full stroke wide.
    stroke *= 0.5f;
    const unsigned int last = nuPoints - 1;
    for (unsigned int i = offset; i < nuPoints; ++i) {
        const Vec2 p1 = points[i];
        Vec2 perpVector;
        if (i == 0) {
            // End points use the direction to their single neighbour.
            perpVector = perp((p1 - points[1]).getNormalized());
        } else if (i == last) {
            perpVector = perp((points[last - 1] - p1).getNormalized());
        } else {
            const Vec2 a = (points[i + 1] - p1).getNormalized();
            const Vec2 b = (points[i - 1] - p1).getNormalized();
            // Rounding can push the dot product just past +-1.
            const float angle = std::acos(std::clamp(a.dot(b), -1.0f, 1.0f));
            // For a sharp bend the bisector lies along the turn, so its perpendicular is used. For
            // a wider bend the bisector itself already points across the line.
            if (angle < kAngle70) {
                perpVector = perp(((a + b) * 0.5f).getNormalized());
            } else if (angle < kAngle170) {
                perpVector = ((a + b) * 0.5f).getNormalized();
            } else {
                // For a nearly straight line, a + b is close to zero and its direction is
                // unreliable, so the chord from the previous to the next point is used instead.
                perpVector = perp((points[i + 1] - points[i - 1]).getNormalized());
            }
        }
        vertices[i * 2] = p1 + perpVector * stroke;
        vertices[i * 2 + 1] = p1 - perpVector * stroke;
    }

    // A pair whose sides cross the previous pair's is swapped, so the strip
    // does not twist.
    for (unsigned int i = offset == 0 ? 0 : offset - 1; i + 1 < nuPoints; ++i) {
        const unsigned int idx = i * 2;
        const Vec2 p1 = vertices[idx];
        const Vec2 p2 = vertices[idx + 1];
        const Vec2 p3 = vertices[idx + 2];
        const Vec2 p4 = vertices[idx + 3];
        float s = 0.0f;
        // The next pair is swapped unless line p2–p3 meets segment p1–p4 at a fraction s between 0
        // and 1. A degenerate or parallel case also swaps.
        const bool fixVertex = !ccVertexLineIntersect(p1.x, p1.y, p4.x, p4.y, p2.x, p2.y, p3.x, p3.y, &s);
        if (fixVertex || s < 0.0f || s > 1.0f) {
            vertices[idx + 2] = p4;
            vertices[idx + 3] = p3;
        }
    }
}

bool ccVertexLineIntersect(float Ax, float Ay, float Bx, float By, float Cx, float Cy, float Dx,
                           float Dy, float* s) {
    // A zero-length segment has no direction.
    if ((Ax == Bx && Ay == By) || (Cx == Dx && Cy == Dy)) {
        return false;
    }
    // Moves A to the origin and then rotates so that AB lies on the positive x axis; C and D move
    // with it.
    Bx -= Ax;
    By -= Ay;
    Cx -= Ax;
    Cy -= Ay;
    Dx -= Ax;
    Dy -= Ay;

    const float distAB = std::sqrt(Bx * Bx + By * By);
    const float theCos = Bx / distAB;
    const float theSin = By / distAB;
    float newX = Cx * theCos + Cy * theSin;
    Cy = Cy * theCos - Cx * theSin;
    Cx = newX;
    newX = Dx * theCos + Dy * theSin;
    Dy = Dy * theCos - Dx * theSin;
    Dx = newX;

    // A CD parallel to AB never crosses it. Otherwise s is where CD crosses the x axis, as a
    // fraction of AB's length: 0 at A and 1 at B.
    if (Cy == Dy) {
        return false;
    }
    *s = (Dx + (Cx - Dx) * Dy / (Dy - Cy)) / distAB;
    return true;
}

MotionStreak::MotionStreak() : _blendFunc(BlendFunc::ALPHA_NON_PREMULTIPLIED) {}

MotionStreak::~MotionStreak() {
    KILN_SAFE_RELEASE(_texture);
    // free accepts null, so buffers that were never allocated need no check.
    std::free(_pointState);
    std::free(_pointVertexes);
    std::free(_vertices);
    std::free(_colorPointer);
    std::free(_texCoords);
}

MotionStreak* MotionStreak::create(float fade, float minSeg, float stroke, const Color3B& color,
                                   const std::string& path) {
    return createAutoreleased(new (std::nothrow) MotionStreak(), [&](MotionStreak* streak) {
        return streak->initWithFade(fade, minSeg, stroke, color, path);
    });
}

MotionStreak* MotionStreak::create(float fade, float minSeg, float stroke, const Color3B& color,
                                   Texture2D* texture) {
    return createAutoreleased(new (std::nothrow) MotionStreak(), [&](MotionStreak* streak) {
        return streak->initWithFade(fade, minSeg, stroke, color, texture);
    });
}

bool MotionStreak::initWithFade(float fade, float minSeg, float stroke, const Color3B& color,
                                const std::string& path) {
    Texture2D* texture = nullptr;
    // Without services or a texture cache, the texture stays null.
    if (SceneServices* director = SceneServices::peek()) {
        if (TextureCache* cache = director->getTextureCache()) {
            texture = cache->addImage(path);
        }
    }
    // A failed load still goes on with no texture, and onDraw then binds texture 0.
    if (texture == nullptr) {
        log("MotionStreak: cannot load the streak image '%s'", path.c_str());
    }
    return initWithFade(fade, minSeg, stroke, color, texture);
}

bool MotionStreak::initWithFade(float fade, float minSeg, float stroke, const Color3B& color,
                                Texture2D* texture) {
    // The point buffers are sized from the fade time; a non-positive one
    // would give no room at all.
    if (!(fade > 0.0f)) {
        log("MotionStreak: fade time must be positive (got %f)", static_cast<double>(fade));
        return false;
    }
    // The node stays at the origin with no anchor offset, so the points, stored in the coordinates
    // setPosition receives, need no further offset.
    Node::setPosition(Vec2::ZERO);
    setAnchorPoint(Vec2::ZERO);
    ignoreAnchorPointForPosition(true);
    // update does nothing until the first position is set.
    _startingPositionInitialized = false;
    _positionR = Vec2::ZERO;
    _fastMode = true;
    // A value of -1 picks a fifth of the stroke. The value is squared because update compares
    // squared distances; for example, a stroke of 10 gives 2, stored as 4.
    _minSeg = (minSeg == -1.0f) ? stroke / 5.0f : minSeg;
    _minSeg *= _minSeg;
    _stroke = stroke;
    // A fade of 0.5 gives 2, so each second takes twice a point's full life and a point lasts half
    // a second.
    _fadeDelta = 1.0f / fade;

    // Allocates fade * 60 + 2 slots; a fade of 0.5 gives 32.
    _maxPoints = static_cast<unsigned int>(static_cast<int>(fade * 60.0f) + 2);
    _nuPoints = 0;
    _previousNuPoints = 0;
    // The old buffers are freed first, so a repeated init does not keep them.
    std::free(_pointState);
    std::free(_pointVertexes);
    std::free(_vertices);
    std::free(_colorPointer);
    std::free(_texCoords);
    _pointState = static_cast<float*>(std::calloc(_maxPoints, sizeof(float)));
    _pointVertexes = static_cast<Vec2*>(std::calloc(_maxPoints, sizeof(Vec2)));
    _vertices = static_cast<Vec2*>(std::calloc(_maxPoints * 2, sizeof(Vec2)));
    _texCoords = static_cast<Tex2F*>(std::calloc(_maxPoints * 2, sizeof(Tex2F)));
    // Eight bytes per point: RGBA for each of its two vertices.
    _colorPointer = static_cast<uint8_t*>(std::calloc(_maxPoints * 8, sizeof(uint8_t)));
    if (_pointState == nullptr || _pointVertexes == nullptr || _vertices == nullptr ||
        _texCoords == nullptr || _colorPointer == nullptr) {
        // On failure, the buffers that did allocate are freed by the destructor.
        return false;
    }

    _blendFunc = BlendFunc::ALPHA_NON_PREMULTIPLIED;
    setGLProgramState(
        GLProgramState::getOrCreateWithGLProgramName(GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR));
    setTexture(texture);
    setColor(color);
    // Starts the per-frame update that builds the strip.
    scheduleUpdate();
    return true;
}

void MotionStreak::setPosition(const Vec2& position) {
    // Moves only the head; the node's own position stays at the origin.
    _startingPositionInitialized = true;
    _positionR = position;
}

void MotionStreak::setPosition(float x, float y) { setPosition(Vec2(x, y)); }

void MotionStreak::getPosition(float* x, float* y) const {
    *x = _positionR.x;
    *y = _positionR.y;
}

void MotionStreak::setPositionX(float x) {
    _startingPositionInitialized = true;
    _positionR.x = x;
}

void MotionStreak::setPositionY(float y) {
    _startingPositionInitialized = true;
    _positionR.y = y;
}

void MotionStreak::setTexture(Texture2D* texture) {
    if (_texture != texture) {
        KILN_SAFE_RETAIN(texture);
        KILN_SAFE_RELEASE(_texture);
        _texture = texture;
    }
}

void MotionStreak::tintWithColor(const Color3B& colors) {
    setColor(colors);
    // Rewrites the RGB bytes for both vertices of every live point and keeps their alpha.
    for (unsigned int i = 0; i < _nuPoints * 2; ++i) {
        _colorPointer[i * 4] = colors.r;
        _colorPointer[i * 4 + 1] = colors.g;
        _colorPointer[i * 4 + 2] = colors.b;
    }
}

// Drops all points at once. The buffers keep their contents, which later appends overwrite.
void MotionStreak::reset() { _nuPoints = 0; }

void MotionStreak::update(float delta) {
    if (!_startingPositionInitialized) {
        return;
    }

    // Aging: faded points drop out and the survivors move down.
    delta *= _fadeDelta;
    // mov counts the points dropped so far, and each survivor moves down by that many, keeping the
    // order from oldest to newest. For example, states 0.01, 0.5 and 0.9 with a step of 0.02 drop
    // the first point and move the other two to slots 0 and 1.
    unsigned int mov = 0;
    for (unsigned int i = 0; i < _nuPoints; ++i) {
        _pointState[i] -= delta;
        if (_pointState[i] <= 0) {
            ++mov;
            continue;
        }
        const unsigned int newIdx = i - mov;
        if (mov > 0) {
            _pointState[newIdx] = _pointState[i];
            _pointVertexes[newIdx] = _pointVertexes[i];
            _vertices[newIdx * 2] = _vertices[i * 2];
            _vertices[newIdx * 2 + 1] = _vertices[i * 2 + 1];
            // Copies the RGB bytes of both vertices; the alpha bytes 3 and 7 are rewritten just
            // below anyway.
            for (unsigned int k : {0u, 1u, 2u, 4u, 5u, 6u}) {
                _colorPointer[newIdx * 8 + k] = _colorPointer[i * 8 + k];
            }
        }
        // Alpha follows the remaining life; a state of 0.5 gives 127.
        const auto alpha = static_cast<uint8_t>(_pointState[newIdx] * 255.0f);
        _colorPointer[newIdx * 8 + 3] = alpha;
        _colorPointer[newIdx * 8 + 7] = alpha;
    }
    _nuPoints -= mov;

    // Appending: only when the head moved far enough from the last points.
    bool appendNewPoint = true;
    // A full buffer skips appending until aging frees room.
    if (_nuPoints >= _maxPoints) {
        appendNewPoint = false;
    } else if (_nuPoints > 0) {
        // The head is not recorded if it is too close to the last point, or if its squared
        // distance to the point before that is under twice the limit.
        const bool a1 = _pointVertexes[_nuPoints - 1].distanceSquared(_positionR) < _minSeg;
        const bool a2 = (_nuPoints == 1)
                            ? false
                            : (_pointVertexes[_nuPoints - 2].distanceSquared(_positionR) < _minSeg * 2.0f);
        if (a1 || a2) {
            appendNewPoint = false;
        }
    }

    if (appendNewPoint) {
        const unsigned int n = _nuPoints;
        _pointVertexes[n] = _positionR;
        // A new point gets full life and full alpha, with the current displayed colour.
        _pointState[n] = 1.0f;
        const unsigned int offset = n * 8;
        for (unsigned int half : {0u, 4u}) {
            _colorPointer[offset + half] = _displayedColor.r;
            _colorPointer[offset + half + 1] = _displayedColor.g;
            _colorPointer[offset + half + 2] = _displayedColor.b;
            _colorPointer[offset + half + 3] = 255;
        }
        // In fast mode only the new point's vertices are computed; earlier ones are kept and
        // shifted by aging. With n == 1 both points are computed, because the first point had no
        // neighbour when it was added and gets its vertices only here.
        if (_fastMode && n > 0) {
            if (n > 1) {
                ccVertexLineToPolygon(_pointVertexes, _stroke, _vertices, n, 1);
            } else {
                ccVertexLineToPolygon(_pointVertexes, _stroke, _vertices, 0, 2);
            }
        }
        _nuPoints = n + 1;
    }

    if (!_fastMode) {
        // Otherwise the whole strip is rebuilt every frame from the current points.
        ccVertexLineToPolygon(_pointVertexes, _stroke, _vertices, 0, _nuPoints);
    }

    // Texture v runs from 0 at the oldest point to (n-1)/n at the newest, and u goes from 0 to 1
    // across the strip. The coordinates are rebuilt only when the point count changes; for
    // example, 4 points give v values of 0, 0.25, 0.5 and 0.75.
    if (_nuPoints != 0 && _previousNuPoints != _nuPoints) {
        const float texDelta = 1.0f / static_cast<float>(_nuPoints);
        for (unsigned int i = 0; i < _nuPoints; ++i) {
            _texCoords[i * 2] = Tex2F(0.0f, texDelta * static_cast<float>(i));
            _texCoords[i * 2 + 1] = Tex2F(1.0f, texDelta * static_cast<float>(i));
        }
        _previousNuPoints = _nuPoints;
    }
}

void MotionStreak::draw(Renderer* renderer, const Mat4& transform, uint32_t flags) {
    // A strip needs at least two points.
    if (_nuPoints <= 1) {
        return;
    }
    // Kept so that onDraw can count its statistics.
    _drawRenderer = renderer;
    _customCommand.init(_globalZOrder);
    _customCommand.func = [this, transform, flags]() { onDraw(transform, flags); };
    renderer->addCommand(&_customCommand);
}

void MotionStreak::onDraw(const Mat4& transform, uint32_t) {
    GLProgram* program = getGLProgram();
    // The point count is checked again when the command runs.
    if (program == nullptr || _nuPoints <= 1) {
        return;
    }
    program->use();
    program->setUniformsForBuiltins(transform);
    GL::enableVertexAttribs(GL::VERTEX_ATTRIB_FLAG_POS_COLOR_TEX);
    GL::blendFunc(_blendFunc.src, _blendFunc.dst);
    GL::bindTexture2D(_texture != nullptr ? _texture->getName() : 0);

    // Client arrays: no buffer may stay bound from earlier commands.
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glVertexAttribPointer(GLProgram::VERTEX_ATTRIB_POSITION, 2, GL_FLOAT, GL_FALSE, 0, _vertices);
    glVertexAttribPointer(GLProgram::VERTEX_ATTRIB_TEX_COORD, 2, GL_FLOAT, GL_FALSE, 0, _texCoords);
    // Colour bytes are normalised, so 255 becomes 1.0.
    glVertexAttribPointer(GLProgram::VERTEX_ATTRIB_COLOR, 4, GL_UNSIGNED_BYTE, GL_TRUE, 0, _colorPointer);
    // The strip has two vertices per point.
    glDrawArrays(GL_TRIANGLE_STRIP, 0, static_cast<GLsizei>(_nuPoints * 2));

    if (_drawRenderer != nullptr) {
        _drawRenderer->addDrawnBatches(1);
        _drawRenderer->addDrawnVertices(_nuPoints * 2);
    }
}

}  // namespace kiln
