/*
 * Declares the circle shape kind. Its static helpers compute area and moment for any radius
 * without building a shape, and every per-axis scale setter is routed into the uniform one.
 */
#pragma once

#include "physics/PhysicsShape.h"

namespace kiln {

// A disc of a radius around an offset; it scales uniformly.
class PhysicsShapeCircle : public PhysicsShape {
public:
    static PhysicsShapeCircle* create(float radius, const PhysicsMaterial& material = PHYSICSSHAPE_MATERIAL_DEFAULT,
                                      const Vec2& offset = Vec2::ZERO);
    static float calculateArea(float radius);
    static float calculateMoment(float mass, float radius, const Vec2& offset = Vec2::ZERO);

    float calculateDefaultMoment() override;
    float getRadius() const;
    Vec2 getOffset() override;

    void setScale(float scale) override;
    void setScale(float scaleX, float scaleY) override;
    // Either axis sets both scales so the circle stays round; with two different axis calls, the
    // last one wins.
    void setScaleX(float scale) override { setScale(scale); }
    void setScaleY(float scale) override { setScale(scale); }
    void update(float delta) override;

protected:
    bool init(float radius, const PhysicsMaterial& material, const Vec2& offset);
    float calculateArea() override;
};

} // namespace kiln
