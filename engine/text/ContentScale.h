#pragma once

#include "renderer/RenderServices.h"

namespace kiln {

// The running director's content scale; 1 without a director (fonts can be
// made before one runs).
inline float textContentScale() {
    RenderServices* services = RenderServices::peek();
    return services ? services->getContentScaleFactor() : 1.0f;
}

} // namespace kiln
