#pragma once

#include "core/math/Mat4.h"
#include "renderer/RenderServices.h"

namespace kiln {

// Matrix-stack helpers in the style of the old matrix library; they act on the
// director's stack selected by currentActiveStackType (always the model-view
// stack).
extern MATRIX_STACK_TYPE currentActiveStackType;
void kmGLPushMatrix();
void kmGLPopMatrix();
void kmGLLoadMatrix(const Mat4* matrix);
void kmGLTranslatef(float x, float y, float z);

} // namespace kiln
