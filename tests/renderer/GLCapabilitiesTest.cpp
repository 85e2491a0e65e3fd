/*
 * Runs gatherGPUInfo on a fresh Configuration against the current GL context, then compares what
 * it stored with direct GL queries. The test also checks that it leaves no GL error, that the
 * extension lookup and VAO flag agree with the extension string, and that a new Configuration
 * instance starts without the GPU keys.
 */
#include <gtest/gtest.h>

#include <GLES2/gl2.h>
#include <string>

#include "core/Configuration.h"
#include "renderer/GLCapabilities.h"
#include "support/GLTestContext.h"

namespace kiln {
namespace {

TEST(GLCapabilitiesTest, GatherGPUInfoReadsTheCurrentContextAndLeavesNoError) {
    ASSERT_TRUE(test::ensureGLContext());
    // Destroying the instance first means getInstance returns a fresh one, with no keys left from
    // earlier tests.
    Configuration::destroyInstance();
    Configuration* conf = Configuration::getInstance();
    gatherGPUInfo(conf);
    // The multisample query is not ES 2.0: it must not leave an error behind.
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));

    GLint maxSize = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxSize);
    EXPECT_GT(conf->getMaxTextureSize(), 0);
    EXPECT_EQ(conf->getMaxTextureSize(), maxSize);
    EXPECT_EQ(conf->getValue("gl.max_texture_size").asInt(), maxSize);
    EXPECT_GT(conf->getValue("gl.max_texture_units").asInt(), 0);
    EXPECT_EQ(conf->getValue("gl.vendor").asString(),
              reinterpret_cast<const char*>(glGetString(GL_VENDOR)));
    EXPECT_FALSE(conf->getValue("gl.renderer").asString().empty());
    EXPECT_TRUE(conf->getValue("gl.supports_NPOT").asBool());

    std::string extensions = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
    // The VAO flag must be true exactly when the extension string contains "vertex_array_object"
    // anywhere.
    EXPECT_EQ(conf->supportsShareableVAO(), extensions.find("vertex_array_object") != std::string::npos);
    EXPECT_EQ(conf->getValue("gl.supports_vertex_array_object").asBool(), conf->supportsShareableVAO());
    // The first space-separated extension name. If there is no space, find returns npos and substr
    // takes the whole string.
    std::string first = extensions.substr(0, extensions.find(' '));
    EXPECT_TRUE(conf->checkForGLExtension(first));
    EXPECT_NE(conf->getInfo().find("gl.max_texture_size"), std::string::npos);

    // A new instance starts again without GPU keys.
    Configuration::destroyInstance();
    // The GPU keys belong to the destroyed instance; the new one must return a null value for
    // them.
    EXPECT_TRUE(Configuration::getInstance()->getValue("gl.vendor").isNull());
}

} // namespace
} // namespace kiln
