/*
 * Checks that kmGLLoadMatrix, kmGLPushMatrix, kmGLTranslatef and kmGLPopMatrix act on the
 * director's model-view stack: after a push, translating right-multiplies the loaded scale (before
 * * translation), and the pop restores the scale alone.
 */
#include <gtest/gtest.h>

#include "director/Director.h"
#include "renderer/MatrixStackHelpers.h"
#include "support/DirectorTestEnv.h"

namespace kiln {
namespace {

TEST(MatrixStackHelpersTest, MatrixHelpersActOnTheModelViewStack) {
    test::DirectorTestEnv env(false);
    Director* director = env.director();
    Mat4 before;
    Mat4::createScale(2, 2, 2, &before);
    kmGLLoadMatrix(&before);
    kmGLPushMatrix();
    kmGLTranslatef(10, 0, 0);
    Mat4 translation;
    Mat4::createTranslation(10, 0, 0, &translation);
    EXPECT_EQ(director->getMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_MODELVIEW), before * translation);
    kmGLPopMatrix();
    EXPECT_EQ(director->getMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_MODELVIEW), before);
}

} // namespace
} // namespace kiln
