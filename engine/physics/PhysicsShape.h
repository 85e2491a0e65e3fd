#pragma once

#include <cmath>

#include "core/Ref.h"
#include "core/math/Vec2.h"
#include "physics/PhysicsMaterial.h"

namespace kiln {

class PhysicsBody;
class PhysicsShapeInfo;
class PhysicsWorld;

// Collision geometry of a body: area, mass, moment, material and the
// collision filter. Each kind builds its library shapes on creation.
class PhysicsShape : public Ref {
public:
    enum class Type {
        UNKNOWN = 0,
        CIRCLE = 1,
        BOX = 2,
        POLYGON = 3,
        EDGE_SEGMENT = 4,
        EDGE_BOX = 5,
        EDGE_POLYGON = 6,
        EDGE_CHAIN = 7,
    };

    ~PhysicsShape() override;

    PhysicsBody* getBody() const { return _body; }
    Type getType() const { return _type; }
    float getArea() const { return _area; }
    float getMoment() const { return _moment; }
    void setMoment(float moment);
    void setTag(int tag) { _tag = tag; }
    int getTag() const { return _tag; }

    float getMass() const { return _mass; }
    void setMass(float mass);
    float getDensity() const { return _material.density; }
    void setDensity(float density);
    float getRestitution() const { return _material.restitution; }
    void setRestitution(float restitution);
    float getFriction() const { return _material.friction; }
    void setFriction(float friction);
    const PhysicsMaterial& getMaterial() const { return _material; }
    void setMaterial(const PhysicsMaterial& material);

    virtual float calculateDefaultMoment() { return 0.0f; }
    virtual Vec2 getOffset() { return Vec2::ZERO; }
    virtual Vec2 getCenter() { return getOffset(); }
    bool containsPoint(const Vec2& point) const;

    static void recenterPoints(Vec2* points, int count, const Vec2& center = Vec2::ZERO);
    static Vec2 getPolyonCenter(const Vec2* points, int count);

    void setCategoryBitmask(int bitmask) { _categoryBitmask = bitmask; }
    int getCategoryBitmask() const { return _categoryBitmask; }
    void setContactTestBitmask(int bitmask) { _contactTestBitmask = bitmask; }
    int getContactTestBitmask() const { return _contactTestBitmask; }
    void setCollisionBitmask(int bitmask) { _collisionBitmask = bitmask; }
    int getCollisionBitmask() const { return _collisionBitmask; }
    void setGroup(int group);
    int getGroup() const { return _group; }

    // Scale waits for the next update, which the body runs after each step.
    virtual void setScale(float scale);
    virtual void setScale(float scaleX, float scaleY);
    virtual void setScaleX(float scaleX);
    virtual void setScaleY(float scaleY);
    virtual void update(float delta);

    // The glue of this shape (library shapes); internal to the physics area.
    PhysicsShapeInfo* getInfo() const { return _info; }

protected:
    PhysicsShape();
    bool init(Type type);
    // Area, mass and moment of a solid kind from its geometry and material,
    // then the material itself.
    void finishSolid(const PhysicsMaterial& material);
    void finishEdge(const PhysicsMaterial& material);
    void setBody(PhysicsBody* body);
    virtual float calculateArea() { return 0.0f; }
    // Geometry follows a scale change only by a finite, non-zero factor:
    // a zero scale would collapse it for good.
    static bool usableFactor(float factor) { return std::isfinite(factor) && factor != 0.0f; }

    PhysicsBody* _body = nullptr;
    PhysicsShapeInfo* _info = nullptr;
    Type _type = Type::UNKNOWN;
    float _area = 0.0f;
    float _mass = 0.0f;
    float _moment = 0.0f;
    float _scaleX = 1.0f;
    float _scaleY = 1.0f;
    float _newScaleX = 1.0f;
    float _newScaleY = 1.0f;
    bool _dirty = false;
    PhysicsMaterial _material;
    int _tag = 0;
    int _categoryBitmask = -1;
    int _collisionBitmask = -1;
    int _contactTestBitmask = 0;
    int _group = 0;

    friend class PhysicsBody;
    friend class PhysicsWorld;
};

} // namespace kiln
