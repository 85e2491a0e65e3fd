/*
 * Forwards each helper to the services object's matrix stack of the type held in
 * currentActiveStackType.
 */
#include "renderer/MatrixStackHelpers.h"

#include "core/math/Vec3.h"

namespace kiln {

MATRIX_STACK_TYPE currentActiveStackType = MATRIX_STACK_TYPE::MATRIX_STACK_MODELVIEW;

void kmGLPushMatrix() { RenderServices::get()->pushMatrix(currentActiveStackType); }

void kmGLPopMatrix() { RenderServices::get()->popMatrix(currentActiveStackType); }

void kmGLLoadMatrix(const Mat4* matrix) {
    // matrix must not be null; it is dereferenced here.
    RenderServices::get()->loadMatrix(currentActiveStackType, *matrix);
}

void kmGLTranslatef(float x, float y, float z) {
    // The translation matrix is built locally and handed to multiplyMatrix on the selected stack.
    Mat4 translation;
    Mat4::createTranslation(Vec3(x, y, z), &translation);
    RenderServices::get()->multiplyMatrix(currentActiveStackType, translation);
}

} // namespace kiln
