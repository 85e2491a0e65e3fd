#pragma once

#include "core/EventCustom.h"
#include "core/math/Vec2.h"

struct cpArbiter;

namespace kiln {

class PhysicsContactInfo;
class PhysicsShape;
class PhysicsWorld;

extern const char* PHYSICSCONTACT_EVENT_NAME;

// Contact points and normal of a touching pair (at most two points from the library).
struct PhysicsContactData {
    static const int POINT_MAX = 4;
    Vec2 points[POINT_MAX];
    int count = 0;
    Vec2 normal;
};

// The event of one touching pair, from its begin to its separation.
class PhysicsContact : public EventCustom {
public:
    enum class EventCode { NONE = 0, BEGIN = 1, PRESOLVE = 2, POSTSOLVE = 3, SEPARATE = 4 };

    ~PhysicsContact() override;

    PhysicsShape* getShapeA() const { return _shapeA; }
    PhysicsShape* getShapeB() const { return _shapeB; }
    const PhysicsContactData* getContactData() const { return _contactData; }
    const PhysicsContactData* getPreContactData() const { return _preContactData; }
    void* getData() const { return _data; }
    void setData(void* data) { _data = data; }
    EventCode getEventCode() const { return _eventCode; }
    PhysicsWorld* getWorld() const { return _world; }

    static PhysicsContact* construct(PhysicsShape* a, PhysicsShape* b);

private:
    PhysicsContact();
    bool init(PhysicsShape* a, PhysicsShape* b);
    void setEventCode(EventCode code) { _eventCode = code; }
    bool isNotificationEnabled() const { return _notificationEnable; }
    void setNotificationEnable(bool enable) { _notificationEnable = enable; }
    void setWorld(PhysicsWorld* world) { _world = world; }
    void setContactResult(bool result) { _result = result; }
    bool resetResult() {
        const bool result = _result;
        _result = true;
        return result;
    }
    void generateContactData();

    PhysicsWorld* _world = nullptr;
    PhysicsShape* _shapeA = nullptr;
    PhysicsShape* _shapeB = nullptr;
    EventCode _eventCode = EventCode::NONE;
    PhysicsContactInfo* _info = nullptr;
    bool _notificationEnable = true;
    bool _result = true;
    void* _data = nullptr;
    cpArbiter* _contactInfo = nullptr;
    PhysicsContactData* _contactData = nullptr;
    PhysicsContactData* _preContactData = nullptr;

    friend class EventListenerPhysicsContact;
    friend class PhysicsWorld;
    friend class PhysicsWorldCallback;
};

// What a pre-solve listener may read and change of the pair for this step.
class PhysicsContactPreSolve {
public:
    float getRestitution() const;
    float getFriction() const;
    Vec2 getSurfaceVelocity() const;
    void setRestitution(float restitution);
    void setFriction(float friction);
    void setSurfaceVelocity(const Vec2& velocity);
    // The library drops the pair until it separates.
    void ignore();

private:
    explicit PhysicsContactPreSolve(cpArbiter* arbiter) : _contactInfo(arbiter) {}
    cpArbiter* _contactInfo;
    friend class EventListenerPhysicsContact;
};

// What a post-solve listener may read of the pair.
class PhysicsContactPostSolve {
public:
    float getRestitution() const;
    float getFriction() const;
    Vec2 getSurfaceVelocity() const;

private:
    explicit PhysicsContactPostSolve(cpArbiter* arbiter) : _contactInfo(arbiter) {}
    cpArbiter* _contactInfo;
    friend class EventListenerPhysicsContact;
};

} // namespace kiln
