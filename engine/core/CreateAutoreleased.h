#pragma once

#include <functional>
#include <utility>

#include "core/Ref.h"

namespace kiln {

// The second half of two-phase construction, shared by every `create`: runs
// `init(object, args...)` on a new object and hands it back autoreleased, or
// destroys it and answers null when it is null or its init fails. The caller
// makes the object (its constructor is usually protected):
//
//     return createAutoreleased(new (std::nothrow) Sprite(),
//                               [&](Sprite* s) { return s->initWithFile(name); });
//     return createAutoreleased(new (std::nothrow) Scene(), &Scene::init);
template <class T, class Init, class... Args>
T* createAutoreleased(T* object, Init&& init, Args&&... args) {
    if (object && std::invoke(std::forward<Init>(init), object, std::forward<Args>(args)...)) {
        object->autorelease();
        return object;
    }
    // Through Ref, whose destructor is public and virtual: T's may be protected.
    delete static_cast<Ref*>(object);
    return nullptr;
}

} // namespace kiln
