/*
 * Holds one bone display slot: the node that is drawn, the record it was built from, and an
 * optional collision detector. Each setter swaps the held object under reference counting, and the
 * destructor drops all three references.
 */
#include "editor-support/studio/armature/DecorativeDisplay.h"

#include <new>

#include "core/CreateAutoreleased.h"
#include "editor-support/studio/armature/ColliderDetector.h"
#include "editor-support/studio/armature/Datas.h"
#include "scene/Node.h"

namespace kilnstudio {

namespace {

// Retains the new object before releasing the old one, so the new one cannot be destroyed between
// the two steps. Setting the same pointer again is a no-op, and null is accepted for either side.
template <class T>
void decoReplaceRetained(T*& field, T* value) {
    if (field == value) {
        return;
    }
    KILN_SAFE_RETAIN(value);
    KILN_SAFE_RELEASE(field);
    field = value;
}

} // namespace

DecorativeDisplay* DecorativeDisplay::create() {
    return kiln::createAutoreleased(new (std::nothrow) DecorativeDisplay(), [&](DecorativeDisplay* display) {
        return display->init();
    });
}

DecorativeDisplay::DecorativeDisplay() = default;

// Each held object was retained by its setter, so each one is released here.
DecorativeDisplay::~DecorativeDisplay() {
    KILN_SAFE_RELEASE_NULL(_displayData);
    KILN_SAFE_RELEASE_NULL(_display);
    KILN_SAFE_RELEASE_NULL(_colliderDetector);
}

bool DecorativeDisplay::init() { return true; }

void DecorativeDisplay::setDisplay(kiln::Node* display) { decoReplaceRetained(_display, display); }

void DecorativeDisplay::setDisplayData(DisplayData* data) { decoReplaceRetained(_displayData, data); }

void DecorativeDisplay::setColliderDetector(ColliderDetector* detector) {
    decoReplaceRetained(_colliderDetector, detector);
}

} // namespace kilnstudio
