/*
 * Turns a percentage into vertices that cover part of a retained sprite, and draws them with the
 * sprite's texture, blend and colour. setPercentage clamps the value and calls updateProgress,
 * which runs updateRadial (a fan from the midpoint out to the square's edge) or updateBar (a band
 * around the midpoint). Both work in unit-square coordinates that textureCoordFromAlphaPoint and
 * vertexFromAlphaPoint map onto the sprite's quad. Changing the sprite, type or reverse setting
 * frees the vertices, and draw skips the node until updateProgress builds them again.
 */
#include "scene/ProgressTimer.h"

#include <algorithm>
#include <cfloat>
#include <cstdlib>
#include <new>

#include "core/CreateAutoreleased.h"
#include "renderer/GLProgram.h"
#include "renderer/GLProgramState.h"
#include "renderer/GLStateCache.h"
#include "renderer/Renderer.h"
#include "renderer/Texture2D.h"
#include "scene/Sprite.h"

namespace kiln {

namespace {

// The corners of the unit square in sweep order, packed two bits each.
constexpr unsigned int kProgressTextureCoords = 0x4b;
constexpr int kProgressTextureCoordsCount = 4;

}  // namespace

ProgressTimer* ProgressTimer::create(Sprite* sp) {
    return createAutoreleased(new (std::nothrow) ProgressTimer(),
                              [&](ProgressTimer* timer) { return timer->initWithSprite(sp); });
}

// On a fresh timer setPercentage(0) builds nothing, because 0 equals the default and no sprite is
// set yet. The vertices come with the first setPercentage that changes the value.
bool ProgressTimer::initWithSprite(Sprite* sp) {
    setPercentage(0.0f);
    _vertexData = nullptr;
    _vertexDataCount = 0;
    setAnchorPoint(Vec2(0.5f, 0.5f));
    _type = Type::RADIAL;
    _reverseDirection = false;
    setMidpoint(Vec2(0.5f, 0.5f));
    setBarChangeRate(Vec2(1.0f, 1.0f));
    setSprite(sp);
    setGLProgramState(
        GLProgramState::getOrCreateWithGLProgramName(GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR));
    return true;
}

ProgressTimer::~ProgressTimer() {
    freeVertexData();
    KILN_SAFE_RELEASE(_sprite);
}

void ProgressTimer::freeVertexData() {
    std::free(_vertexData);
    _vertexData = nullptr;
    _vertexDataCount = 0;
}

// Replaces any earlier block. calloc zeroes every vertex, colour included, so callers follow with
// updateColor. On failure the pointer stays null and the count stays 0, which draw treats as
// nothing to draw.
bool ProgressTimer::allocateVertexData(int count) {
    freeVertexData();
    _vertexData = static_cast<V2F_C4B_T2F*>(std::calloc(static_cast<size_t>(count), sizeof(V2F_C4B_T2F)));
    if (_vertexData == nullptr) {
        return false;
    }
    _vertexDataCount = count;
    return true;
}

void ProgressTimer::setPercentage(float percentage) {
    if (_percentage != percentage) {
        // 150 becomes 100 and -5 becomes 0.
        _percentage = std::clamp(percentage, 0.0f, 100.0f);
        updateProgress();
    }
}

// The vertices are dropped because they came from the old sprite's quad.
void ProgressTimer::setSprite(Sprite* sprite) {
    if (_sprite != sprite) {
        KILN_SAFE_RETAIN(sprite);
        KILN_SAFE_RELEASE(_sprite);
        _sprite = sprite;
        if (_sprite != nullptr) {
            setContentSize(_sprite->getContentSize());
        }
        freeVertexData();
    }
}

void ProgressTimer::setType(Type type) {
    if (type != _type) {
        // The radial and bar lists differ in size and layout.
        freeVertexData();
        _type = type;
    }
}

void ProgressTimer::setReverseProgress(bool reverse) {
    if (_reverseDirection != reverse) {
        _reverseDirection = reverse;
        freeVertexData();
    }
}

void ProgressTimer::setMidpoint(const Vec2& point) {
    _midpoint = Vec2(std::clamp(point.x, 0.0f, 1.0f), std::clamp(point.y, 0.0f, 1.0f));
}

void ProgressTimer::setAnchorPoint(const Vec2& anchorPoint) { Node::setAnchorPoint(anchorPoint); }

void ProgressTimer::setColor(const Color3B& color) {
    if (_sprite != nullptr) {
        _sprite->setColor(color);
    }
    // The vertices carry their own colour, so the sprite's new colour is copied into them.
    updateColor();
}

const Color3B& ProgressTimer::getColor() const {
    return _sprite != nullptr ? _sprite->getColor() : Node::getColor();
}

void ProgressTimer::setOpacity(uint8_t opacity) {
    if (_sprite != nullptr) {
        _sprite->setOpacity(opacity);
    }
    updateColor();
}

uint8_t ProgressTimer::getOpacity() const {
    return _sprite != nullptr ? _sprite->getOpacity() : Node::getOpacity();
}

void ProgressTimer::updateColor() {
    if (_sprite == nullptr || _vertexData == nullptr) {
        return;
    }
    // Every vertex gets the colour of the quad's top-left corner, so the timer is drawn in one
    // flat colour.
    const Color4B color = _sprite->getQuad().topLeft.color;
    for (int i = 0; i < _vertexDataCount; ++i) {
        _vertexData[i].color = color;
    }
}

// Interpolates between the texture coordinates of the bottom-left and top-right corners: with u
// running from 0.2 to 0.6, alpha.x 0.5 gives u 0.4.
Tex2F ProgressTimer::textureCoordFromAlphaPoint(Vec2 alpha) const {
    if (_sprite == nullptr) {
        return Tex2F(0.0f, 0.0f);
    }
    const V3F_C4B_T2F_Quad& quad = _sprite->getQuad();
    const Vec2 min(quad.bottomLeft.texCoord.u, quad.bottomLeft.texCoord.v);
    const Vec2 max(quad.topRight.texCoord.u, quad.topRight.texCoord.v);
    // A region stored rotated in its texture runs its axes the other way.
    if (_sprite->isTextureRectRotated()) {
        std::swap(alpha.x, alpha.y);
    }
    return Tex2F(min.x * (1.0f - alpha.x) + max.x * alpha.x, min.y * (1.0f - alpha.y) + max.y * alpha.y);
}

Vec2 ProgressTimer::vertexFromAlphaPoint(const Vec2& alpha) const {
    if (_sprite == nullptr) {
        return Vec2::ZERO;
    }
    const V3F_C4B_T2F_Quad& quad = _sprite->getQuad();
    const Vec2 min(quad.bottomLeft.position.x, quad.bottomLeft.position.y);
    const Vec2 max(quad.topRight.position.x, quad.topRight.position.y);
    return Vec2(min.x * (1.0f - alpha.x) + max.x * alpha.x, min.y * (1.0f - alpha.y) + max.y * alpha.y);
}

// For index i from 0 to 3, x comes from bit 2i+1 and y from bit 2i. When reversed, x comes from
// bit 7-2i and y from bit 6-2i, which is unreversed corner 3-i, so the sweep meets the corners in
// the opposite order. Any other index gives zero.
Vec2 ProgressTimer::boundaryTexCoord(char index) const {
    if (index < kProgressTextureCoordsCount) {
        if (_reverseDirection) {
            return Vec2(static_cast<float>((kProgressTextureCoords >> (7 - (index << 1))) & 1),
                        static_cast<float>((kProgressTextureCoords >> (7 - ((index << 1) + 1))) & 1));
        }
        return Vec2(static_cast<float>((kProgressTextureCoords >> ((index << 1) + 1)) & 1),
                    static_cast<float>((kProgressTextureCoords >> (index << 1)) & 1));
    }
    return Vec2::ZERO;
}

void ProgressTimer::updateProgress() {
    switch (_type) {
        case Type::RADIAL:
            updateRadial();
            break;
        case Type::BAR:
            updateBar();
            break;
    }
}

void ProgressTimer::updateRadial() {
    if (_sprite == nullptr) {
        return;
    }
    const float alpha = _percentage / 100.0f;
    // A full turn (2π) scaled by 1 - alpha, or by alpha when reversed.
    const float angle = 6.2831855f * (_reverseDirection ? alpha : 1.0f - alpha);

    const Vec2 topMid(_midpoint.x, 1.0f);
    const Vec2 percentagePt = topMid.rotateByAngle(_midpoint, angle);

    int index = 0;
    Vec2 hit;
    // At 0% and 100% the hit is set directly: index 0 gives three vertices with no area, and index
    // 4 passes all four corners and closes the square.
    if (alpha == 0.0f) {
        hit = topMid;
        index = 0;
    } else if (alpha == 1.0f) {
        hit = topMid;
        index = 4;
    } else {
        float minT = FLT_MAX;
        // Edge i joins corner i to the corner before it. Edges 0 and 4 both lie between corners 0
        // and 3, and each keeps one side of the split point.
        for (int i = 0; i <= kProgressTextureCoordsCount; ++i) {
            const int pIndex = (i + (kProgressTextureCoordsCount - 1)) % kProgressTextureCoordsCount;
            Vec2 edgePtA = boundaryTexCoord(static_cast<char>(i % kProgressTextureCoordsCount));
            Vec2 edgePtB = boundaryTexCoord(static_cast<char>(pIndex));
            // The top edge is split at the 12 o'clock point.
            if (i == 0) {
                edgePtB = edgePtA.lerp(edgePtB, 1.0f - _midpoint.x);
            } else if (i == 4) {
                edgePtA = edgePtA.lerp(edgePtB, 1.0f - _midpoint.x);
            }
            float s = 0.0f;
            float t = 0.0f;
            if (Vec2::isLineIntersect(edgePtA, edgePtB, _midpoint, percentagePt, &s, &t)) {
                // A crossing on a top half must fall inside that half. The condition t >= 0 keeps
                // only crossings ahead of the midpoint, and the smallest t marks the edge the ray
                // meets first.
                if ((i == 0 || i == 4) && !(0.0f <= s && s <= 1.0f)) {
                    continue;
                }
                if (t >= 0.0f && t < minT) {
                    minT = t;
                    index = i;
                }
            }
        }
        // index counts the corners the sweep has passed.
        hit = _midpoint + (percentagePt - _midpoint) * minT;
    }

    // Midpoint, top-middle, index corners and the hit point: index 2 needs 5 vertices.
    const int needed = index + 3;
    bool sameIndexCount = true;
    if (_vertexDataCount != needed) {
        sameIndexCount = false;
        freeVertexData();
    }
    if (_vertexData == nullptr) {
        if (!allocateVertexData(needed)) {
            return;
        }
    }
    updateColor();

    // When the count is unchanged, the vertices from the last build stay, and only the hit point
    // (the last vertex) is rewritten.
    if (!sameIndexCount) {
        _vertexData[0].texCoord = textureCoordFromAlphaPoint(_midpoint);
        _vertexData[0].position = vertexFromAlphaPoint(_midpoint);
        _vertexData[1].texCoord = textureCoordFromAlphaPoint(topMid);
        _vertexData[1].position = vertexFromAlphaPoint(topMid);
        for (int i = 0; i < index; ++i) {
            const Vec2 alphaPoint = boundaryTexCoord(static_cast<char>(i));
            _vertexData[i + 2].texCoord = textureCoordFromAlphaPoint(alphaPoint);
            _vertexData[i + 2].position = vertexFromAlphaPoint(alphaPoint);
        }
    }
    _vertexData[_vertexDataCount - 1].texCoord = textureCoordFromAlphaPoint(hit);
    _vertexData[_vertexDataCount - 1].position = vertexFromAlphaPoint(hit);
}

void ProgressTimer::updateBar() {
    if (_sprite == nullptr) {
        return;
    }
    const float alpha = _percentage / 100.0f;
    // The half-size on each axis is (1 - rate + alpha * rate) / 2. Rate (1, 0) at 40% gives (0.2,
    // 0.5), so midpoint (0.5, 0.5) shows x from 0.3 to 0.7 at full height.
    const Vec2 alphaOffset = Vec2((1.0f - _barChangeRate.x) + alpha * _barChangeRate.x,
                                  (1.0f - _barChangeRate.y) + alpha * _barChangeRate.y) *
                             0.5f;
    Vec2 min = _midpoint - alphaOffset;
    Vec2 max = _midpoint + alphaOffset;

    // A band that sticks out is slid back inside at full width: midpoint x 0 with half-width 0.2
    // gives -0.2..0.2, which moves to 0..0.4.
    if (min.x < 0.0f) {
        max.x += -min.x;
        min.x = 0.0f;
    }
    if (max.x > 1.0f) {
        min.x -= max.x - 1.0f;
        max.x = 1.0f;
    }
    if (min.y < 0.0f) {
        max.y += -min.y;
        min.y = 0.0f;
    }
    if (max.y > 1.0f) {
        min.y -= max.y - 1.0f;
        max.y = 1.0f;
    }

    auto setVertex = [this](int i, const Vec2& alphaPoint) {
        _vertexData[i].texCoord = textureCoordFromAlphaPoint(alphaPoint);
        _vertexData[i].position = vertexFromAlphaPoint(alphaPoint);
    };

    // Reversed, eight vertices form two strips, one from the square's left edge to the band and
    // one from the band to the right edge, so the area outside the band shows.
    const int needed = _reverseDirection ? 8 : 4;
    if (_vertexData != nullptr && _vertexDataCount != needed) {
        freeVertexData();
    }
    if (!_reverseDirection) {
        if (_vertexData == nullptr && !allocateVertexData(needed)) {
            return;
        }
        setVertex(0, Vec2(min.x, max.y));
        setVertex(1, Vec2(min.x, min.y));
        setVertex(2, Vec2(max.x, max.y));
        setVertex(3, Vec2(max.x, min.y));
    } else {
        // The outer four vertices depend only on the sprite's quad, so they are written only into
        // a new list.
        if (_vertexData == nullptr) {
            if (!allocateVertexData(needed)) {
                return;
            }
            setVertex(0, Vec2(0.0f, 1.0f));
            setVertex(1, Vec2(0.0f, 0.0f));
            setVertex(6, Vec2(1.0f, 1.0f));
            setVertex(7, Vec2(1.0f, 0.0f));
        }
        setVertex(2, Vec2(min.x, max.y));
        setVertex(3, Vec2(min.x, min.y));
        setVertex(4, Vec2(max.x, max.y));
        setVertex(5, Vec2(max.x, min.y));
    }
    updateColor();
}

// The command runs when the renderer executes its queue, so the lambda copies transform and flags.
// The command is a member, so it outlives this call.
void ProgressTimer::draw(Renderer* renderer, const Mat4& transform, uint32_t flags) {
    if (_vertexData == nullptr || _sprite == nullptr) {
        return;
    }
    _drawRenderer = renderer;
    _customCommand.init(_globalZOrder);
    _customCommand.func = [this, transform, flags]() { onDraw(transform, flags); };
    renderer->addCommand(&_customCommand);
}

void ProgressTimer::onDraw(const Mat4& transform, uint32_t) {
    GLProgram* program = getGLProgram();
    if (program == nullptr || _vertexData == nullptr || _sprite == nullptr) {
        return;
    }
    program->use();
    program->setUniformsForBuiltins(transform);

    const BlendFunc& blend = _sprite->getBlendFunc();
    GL::blendFunc(blend.src, blend.dst);
    GL::bindTexture2D(_sprite->getTexture() != nullptr ? _sprite->getTexture()->getName() : 0);
    GL::enableVertexAttribs(GL::VERTEX_ATTRIB_FLAG_POS_COLOR_TEX);

    // Client arrays: no buffer may stay bound from earlier commands.
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    constexpr GLsizei stride = sizeof(V2F_C4B_T2F);
    const auto* base = reinterpret_cast<const uint8_t*>(_vertexData);
    glVertexAttribPointer(GLProgram::VERTEX_ATTRIB_POSITION, 2, GL_FLOAT, GL_FALSE, stride,
                          base + offsetof(V2F_C4B_T2F, position));
    glVertexAttribPointer(GLProgram::VERTEX_ATTRIB_TEX_COORD, 2, GL_FLOAT, GL_FALSE, stride,
                          base + offsetof(V2F_C4B_T2F, texCoord));
    glVertexAttribPointer(GLProgram::VERTEX_ATTRIB_COLOR, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride,
                          base + offsetof(V2F_C4B_T2F, color));

    // Radial draws one fan around vertex 0, the midpoint. A reversed bar draws two strips of four
    // (vertices 0-3 and 4-7) and counts as two batches.
    int batches = 1;
    if (_type == Type::RADIAL) {
        glDrawArrays(GL_TRIANGLE_FAN, 0, _vertexDataCount);
    } else if (!_reverseDirection) {
        glDrawArrays(GL_TRIANGLE_STRIP, 0, _vertexDataCount);
    } else {
        glDrawArrays(GL_TRIANGLE_STRIP, 0, _vertexDataCount / 2);
        glDrawArrays(GL_TRIANGLE_STRIP, 4, _vertexDataCount / 2);
        batches = 2;
    }
    if (_drawRenderer != nullptr) {
        _drawRenderer->addDrawnBatches(batches);
        _drawRenderer->addDrawnVertices(_vertexDataCount);
    }
}

}  // namespace kiln
