#pragma once

#include <cstdint>
#include <string>

#include "core/Types.h"
#include "renderer/CustomCommand.h"
#include "scene/Node.h"
#include "scene/TextureProtocol.h"

namespace kiln {

class Texture2D;

// Turns a polyline into a strip of constant width: two vertices per point
// (2i and 2i + 1), for points offset .. offset + count - 1.
void ccVertexLineToPolygon(Vec2* points, float stroke, Vec2* vertices, unsigned int offset,
                           unsigned int nuPoints);
// Intersects line A-B with line P-Q; `s` is the position along A-B (0 at A, 1 at B).
bool ccVertexLineIntersect(float Ax, float Ay, float Bx, float By, float Cx, float Cy, float Dx,
                           float Dy, float* s);

// A fading ribbon behind a moving head: the streak's "position" is the head,
// while the node itself stays at the origin so the ribbon lives in the
// parent's space.
class MotionStreak : public Node, public TextureProtocol {
public:
    static MotionStreak* create(float fade, float minSeg, float stroke, const Color3B& color,
                                const std::string& path);
    static MotionStreak* create(float fade, float minSeg, float stroke, const Color3B& color,
                                Texture2D* texture);

    bool initWithFade(float fade, float minSeg, float stroke, const Color3B& color,
                      const std::string& path);
    bool initWithFade(float fade, float minSeg, float stroke, const Color3B& color, Texture2D* texture);

    void tintWithColor(const Color3B& colors);
    void reset();

    bool isFastMode() const { return _fastMode; }
    void setFastMode(bool fastMode) { _fastMode = fastMode; }
    bool isStartingPositionInitialized() const { return _startingPositionInitialized; }
    void setStartingPositionInitialized(bool value) { _startingPositionInitialized = value; }

    // --- the head ---
    void setPosition(const Vec2& position) override;
    void setPosition(float x, float y) override;
    const Vec2& getPosition() const override { return _positionR; }
    void getPosition(float* x, float* y) const override;
    void setPositionX(float x) override;
    float getPositionX() const override { return _positionR.x; }
    void setPositionY(float y) override;
    float getPositionY() const override { return _positionR.y; }

    void draw(Renderer* renderer, const Mat4& transform, uint32_t flags) override;
    using Node::draw;
    void update(float delta) override;

    Texture2D* getTexture() const override { return _texture; }
    void setTexture(Texture2D* texture) override;
    void setBlendFunc(const BlendFunc& blendFunc) override { _blendFunc = blendFunc; }
    const BlendFunc& getBlendFunc() const override { return _blendFunc; }

    // Opacity is not supported.
    uint8_t getOpacity() const override { return 0; }
    void setOpacity(uint8_t opacity) override { (void)opacity; }
    void setOpacityModifyRGB(bool value) override { (void)value; }
    bool isOpacityModifyRGB() const override { return false; }

    // For inspection.
    unsigned int getMaxPoints() const { return _maxPoints; }
    unsigned int getPointCount() const { return _nuPoints; }
    float getMinSegmentSquared() const { return _minSeg; }
    const Vec2* getPointVertices() const { return _pointVertexes; }
    const Vec2* getStripVertices() const { return _vertices; }
    const uint8_t* getColorPointer() const { return _colorPointer; }
    const Tex2F* getTexCoords() const { return _texCoords; }
    const float* getPointStates() const { return _pointState; }

protected:
    MotionStreak();
    ~MotionStreak() override;

    void onDraw(const Mat4& transform, uint32_t flags);

    bool _fastMode = false;
    bool _startingPositionInitialized = false;
    Texture2D* _texture = nullptr;
    BlendFunc _blendFunc;
    Vec2 _positionR;
    float _stroke = 0.0f;
    float _fadeDelta = 0.0f;
    float _minSeg = 0.0f;
    unsigned int _maxPoints = 0;
    unsigned int _nuPoints = 0;
    unsigned int _previousNuPoints = 0;
    Vec2* _pointVertexes = nullptr;
    float* _pointState = nullptr;
    Vec2* _vertices = nullptr;
    uint8_t* _colorPointer = nullptr;
    Tex2F* _texCoords = nullptr;
    CustomCommand _customCommand;

private:
    Renderer* _drawRenderer = nullptr;
};

}  // namespace kiln
