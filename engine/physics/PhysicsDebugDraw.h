#pragma once

namespace kiln {

class DrawNode;
class PhysicsJoint;
class PhysicsShape;
class PhysicsWorld;

// Outlines a world's shapes and joints in a draw node of its scene.
class PhysicsDebugDraw {
public:
    // Null when the draw node cannot be made.
    static PhysicsDebugDraw* create(PhysicsWorld& world);
    virtual ~PhysicsDebugDraw();

    virtual bool begin();
    virtual void end() {}
    virtual void drawShape(PhysicsShape& shape);
    virtual void drawJoint(PhysicsJoint& joint);
    virtual void drawContact() {}
    // Forgets the last drawing.
    void clear();
    DrawNode* getDrawNode() const { return _drawNode; }

protected:
    explicit PhysicsDebugDraw(PhysicsWorld& world) : _world(world) {}

    DrawNode* _drawNode = nullptr;
    PhysicsWorld& _world;
};

} // namespace kiln
