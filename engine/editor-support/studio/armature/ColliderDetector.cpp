/*
 * Keeps one ColliderBody per contour and turns each contour's source vertices into transformed
 * points on request. A body retains its ContourData and owns a vertex buffer that addContourData
 * sizes and updateTransform fills. Bodies live only in the detector's list, which
 * removeContourData, removeAll, init and the destructor empty. updateTransform does nothing until
 * setActive(true), so buffers keep their last values while inactive.
 */
#include "editor-support/studio/armature/ColliderDetector.h"

#include <new>

#include "core/AffineTransform.h"
#include "core/CreateAutoreleased.h"
#include "editor-support/studio/armature/Datas.h"

namespace kilnstudio {

ColliderBody::ColliderBody(ContourData* contourData) : _contourData(contourData) {
    // Paired with the release in the destructor, so the contour lives at least as long as the
    // body.
    KILN_SAFE_RETAIN(_contourData);
}

ColliderBody::~ColliderBody() { KILN_SAFE_RELEASE_NULL(_contourData); }

ColliderDetector* ColliderDetector::create() {
    return kiln::createAutoreleased(new (std::nothrow) ColliderDetector(), [&](ColliderDetector* detector) {
        return detector->init();
    });
}

ColliderDetector* ColliderDetector::create(Bone* bone) {
    return kiln::createAutoreleased(new (std::nothrow) ColliderDetector(), [&](ColliderDetector* detector) {
        return detector->init(bone);
    });
}

ColliderDetector::ColliderDetector() = default;

ColliderDetector::~ColliderDetector() { _colliderBodyList.clear(); }

bool ColliderDetector::init() {
    _colliderBodyList.clear();
    return true;
}

// Clears any existing bodies through init() before storing the bone, and always reports success.
bool ColliderDetector::init(Bone* bone) {
    init();
    setBone(bone);
    return true;
}

void ColliderDetector::addContourData(ContourData* contourData) {
    if (!contourData) {
        return;
    }
    auto* body = new ColliderBody(contourData);
    _colliderBodyList.pushBack(body);
    // The new body starts with one reference; dropping it here leaves the list as its only holder.
    body->release();
    // Zero points, one per source vertex, so readers get a buffer of the right length before the
    // first update; a 4-vertex contour gives 4 zero points.
    body->_calculatedVertexList.assign(contourData->vertices.size(), kiln::Vec2::ZERO);
}

void ColliderDetector::addContourDataList(kiln::Vector<ContourData*>& contourDataList) {
    for (ContourData* contourData : contourDataList) {
        addContourData(contourData);
    }
}

void ColliderDetector::removeContourData(ContourData* contourData) {
    // Only the first body whose contour pointer matches is erased; a contour added twice needs two
    // calls.
    for (ssize_t i = 0; i < _colliderBodyList.size(); ++i) {
        if (_colliderBodyList.at(i)->getContourData() == contourData) {
            _colliderBodyList.erase(i);
            return;
        }
    }
}

void ColliderDetector::removeAll() { _colliderBodyList.clear(); }

void ColliderDetector::updateTransform(const kiln::Mat4& transform) {
    if (!_active) {
        return;
    }
    for (ColliderBody* body : _colliderBodyList) {
        const std::vector<kiln::Vec2>& vertices = body->_contourData->vertices;
        std::vector<kiln::Vec2>& calculated = body->_calculatedVertexList;
        // Keeps the buffer length in step with the contour even if its vertex count changed after
        // adding.
        calculated.resize(vertices.size());
        for (size_t i = 0; i < vertices.size(); ++i) {
            calculated[i] = kiln::PointApplyTransform(vertices[i], transform);
        }
    }
}

} // namespace kilnstudio
