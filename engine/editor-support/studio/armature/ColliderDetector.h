#pragma once

#include <vector>

#include "core/Ref.h"
#include "core/Vector.h"
#include "core/math/Mat4.h"
#include "core/math/Vec2.h"

namespace kilnstudio {

class Bone;
class ContourData;

// One collision contour with its vertices after the last transform.
class ColliderBody : public kiln::Ref {
public:
    explicit ColliderBody(ContourData* contourData);
    ~ColliderBody() override;

    ContourData* getContourData() { return _contourData; }
    virtual const std::vector<kiln::Vec2>& getCalculatedVertexList() const {
        return _calculatedVertexList;
    }

private:
    friend class ColliderDetector;
    std::vector<kiln::Vec2> _calculatedVertexList;
    ContourData* _contourData = nullptr;
};

// The contours of a bone's image display, recomputed into the space of the
// armature's parent while the display is the bone's current one.
class ColliderDetector : public kiln::Ref {
public:
    static ColliderDetector* create();
    static ColliderDetector* create(Bone* bone);

    ColliderDetector();
    ~ColliderDetector() override;
    virtual bool init();
    virtual bool init(Bone* bone);

    void addContourData(ContourData* contourData);
    void addContourDataList(kiln::Vector<ContourData*>& contourDataList);
    void removeContourData(ContourData* contourData);
    void removeAll();

    void updateTransform(const kiln::Mat4& transform);

    void setActive(bool active) { _active = active; }
    bool getActive() const { return _active; }

    const kiln::Vector<ColliderBody*>& getColliderBodyList() const { return _colliderBodyList; }

    virtual void setBone(Bone* bone) { _bone = bone; }
    virtual Bone* getBone() const { return _bone; }

protected:
    kiln::Vector<ColliderBody*> _colliderBodyList;
    Bone* _bone = nullptr;
    bool _active = false;
};

} // namespace kilnstudio
