#pragma once

#include <cstdint>

#include "core/Types.h"
#include "renderer/CustomCommand.h"
#include "scene/Node.h"

namespace kiln {

class Sprite;

// Shows part of a sprite by a percentage: a pie sweeping around a midpoint
// (radial) or a band growing from a midpoint (bar). It builds its own vertex
// list from the sprite's quad and draws it with one custom command.
class ProgressTimer : public Node {
public:
    enum class Type {
        RADIAL = 0,
        BAR = 1,
    };

    static ProgressTimer* create(Sprite* sp);
    bool initWithSprite(Sprite* sp);

    Type getType() const { return _type; }
    void setType(Type type);
    float getPercentage() const { return _percentage; }
    void setPercentage(float percentage);
    Sprite* getSprite() const { return _sprite; }
    void setSprite(Sprite* sprite);
    bool isReverseDirection() const { return _reverseDirection; }
    void setReverseDirection(bool value) { _reverseDirection = value; }
    void setReverseProgress(bool reverse);

    // Each coordinate clamped into [0, 1]; nothing is rebuilt.
    void setMidpoint(const Vec2& point);
    const Vec2& getMidpoint() const { return _midpoint; }
    void setBarChangeRate(const Vec2& barChangeRate) { _barChangeRate = barChangeRate; }
    const Vec2& getBarChangeRate() const { return _barChangeRate; }

    void draw(Renderer* renderer, const Mat4& transform, uint32_t flags) override;
    using Node::draw;
    void setAnchorPoint(const Vec2& anchorPoint) override;
    void setColor(const Color3B& color) override;
    const Color3B& getColor() const override;
    uint8_t getOpacity() const override;
    void setOpacity(uint8_t opacity) override;
    void updateColor() override;

    int getVertexDataCount() const { return _vertexDataCount; }
    const V2F_C4B_T2F* getVertexData() const { return _vertexData; }

protected:
    ProgressTimer() = default;
    ~ProgressTimer() override;

    void onDraw(const Mat4& transform, uint32_t flags);
    Tex2F textureCoordFromAlphaPoint(Vec2 alpha) const;
    Vec2 vertexFromAlphaPoint(const Vec2& alpha) const;
    void updateProgress();
    void updateBar();
    void updateRadial();
    Vec2 boundaryTexCoord(char index) const;
    void freeVertexData();
    bool allocateVertexData(int count);

    Type _type = Type::RADIAL;
    Vec2 _midpoint;
    Vec2 _barChangeRate;
    float _percentage = 0.0f;
    Sprite* _sprite = nullptr;
    int _vertexDataCount = 0;
    V2F_C4B_T2F* _vertexData = nullptr;
    CustomCommand _customCommand;
    bool _reverseDirection = false;

private:
    Renderer* _drawRenderer = nullptr;
};

}  // namespace kiln
