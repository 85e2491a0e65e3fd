/*
 * Prepares each render test from a known GL state and builds the textures and quads the tests
 * draw. prepareRenderTest must run first: it resets both the real GL state and the renderer's
 * state cache, then loads a 960x640 orthographic projection with an identity model-view.
 * makeTexture binds through the cache, so it relies on that reset having been done.
 */
#include "RenderTestSupport.h"

#include "core/math/Mat4.h"
#include "director/Director.h"
#include "renderer/GLExtensions.h"
#include "renderer/GLStateCache.h"
#include "support/GLTestContext.h"

namespace kiln::test {

bool prepareRenderTest() {
    if (!ensureGLContext()) {
        return false;
    }
    // Whatever ran before may have changed GL behind the cache.
    glActiveTexture(GL_TEXTURE0);
    // The raw call above sets the real unit even if the cache wrongly believes unit 0 is active;
    // after invalidating, the cached call records unit 0 so later cached calls agree with GL.
    GL::invalidateStateCache();
    GL::activeTexture(GL_TEXTURE0);
    Director* director = Director::getInstance();
    Mat4 projection;
    // One unit per pixel with the origin bottom-left, so a quad at (100, 100) of size 20 covers
    // pixels 100 to 119; the depth range of ±1024 keeps quads with moderate z inside the clip
    // volume.
    Mat4::createOrthographicOffCenter(0, 960, 0, 640, -1024, 1024, &projection);
    director->loadMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_PROJECTION, projection);
    director->loadIdentityMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_MODELVIEW);
    // Vertex array objects exist only where the extension is supported, so unbinding one is
    // skipped elsewhere.
    if (glext::supportsVAO()) {
        glext::bindVertexArray(0);
    }
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glViewport(0, 0, 960, 640);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_SCISSOR_TEST);
    glDepthMask(GL_TRUE);
    glClearColor(0, 0, 0, 1);
    glClearDepthf(1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    return true;
}

GLuint makeTexture(int width, int height, const std::vector<uint8_t>& rgba) {
    GLuint texture = 0;
    glGenTextures(1, &texture);
    GL::bindTexture2D(texture);
    // Rows are read tightly packed, so `rgba` must hold exactly width * height * 4 bytes.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    // The first row of `rgba` is the bottom row of the texture, as GL stores it.
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                 rgba.data());
    return texture;
}

GLuint whiteTexture() { return makeTexture(1, 1, {255, 255, 255, 255}); }

V3F_C4B_T2F_Quad makeQuad(float x, float y, float w, float h, Color4B color) {
    V3F_C4B_T2F_Quad quad{};
    quad.bottomLeft.position = Vec3(x, y, 0);
    quad.bottomRight.position = Vec3(x + w, y, 0);
    quad.topLeft.position = Vec3(x, y + h, 0);
    quad.topRight.position = Vec3(x + w, y + h, 0);
    quad.bottomLeft.texCoord = Tex2F(0, 0);
    quad.bottomRight.texCoord = Tex2F(1, 0);
    quad.topLeft.texCoord = Tex2F(0, 1);
    quad.topRight.texCoord = Tex2F(1, 1);
    quad.bottomLeft.color = quad.bottomRight.color = color;
    quad.topLeft.color = quad.topRight.color = color;
    return quad;
}

} // namespace kiln::test
