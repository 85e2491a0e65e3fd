/*
 * Tests the Configuration singleton before and after extension flags are read. A new instance from
 * getInstance has the build keys and default limits but no GPU data. A subclass feeds chosen
 * extension text through readExtensionFlags to check which feature flags each extension name turns
 * on.
 */
#include <gtest/gtest.h>

#include <string>

#include "core/Configuration.h"

namespace kiln {
namespace {

// Feeds a chosen extension text through the same flag logic the GPU query uses.
class ConfigurationWithText : public Configuration {
public:
    // init must run first; _glExtensions then points into this object's own string, which lives as
    // long as the object, before the flags are read.
    explicit ConfigurationWithText(const char* extensions) {
        init();
        _glExtensionsText = extensions;
        _glExtensions = _glExtensionsText.c_str();
        readExtensionFlags();
    }
};

TEST(ConfigurationTest, FreshInstanceHasBuildKeysAndDefaultsOnly) {
    // Destroying first makes getInstance build a new instance, unaffected by earlier tests.
    Configuration::destroyInstance();
    Configuration* conf = Configuration::getInstance();
    ASSERT_NE(conf, nullptr);
    EXPECT_FALSE(conf->checkForGLExtension("GL_OES_vertex_array_object"));
    EXPECT_FALSE(conf->checkForGLExtension(""));
    // No GPU query has run, so the limits are at their zero defaults.
    EXPECT_EQ(conf->getMaxTextureSize(), 0);
    EXPECT_FALSE(conf->supportsNPOT());
    EXPECT_EQ(conf->getMaxSupportDirLightInShader(), 1);

    EXPECT_EQ(conf->getValue("kiln.version").asString(), "quick-kiln 3.3");
    EXPECT_EQ(conf->getValue("kiln.build_type").asString(), "RELEASE");
    EXPECT_TRUE(conf->getValue("kiln.compiled_with_gl_state_cache").asBool());
    EXPECT_FALSE(conf->getValue("kiln.compiled_with_profiler").asBool());

    // Nothing stores the director's keys: the caller's default comes back itself.
    Value fps(60);
    // A missing key returns a reference to the default argument itself, so the addresses match.
    EXPECT_EQ(&conf->getValue("kiln.fps", fps), &fps);
    EXPECT_EQ(conf->getValue("kiln.fps", fps).asInt(), 60);

    std::string info = conf->getInfo();
    EXPECT_NE(info.find("kiln.version"), std::string::npos);
    // There are no gl.* keys, because no extension or GPU data was read.
    EXPECT_EQ(info.find("gl.vendor"), std::string::npos);
}

TEST(ConfigurationTest, ExtensionChecksAreSubstringSearches) {
    struct Case {
        const char* text;
        bool bgra;
        bool vao;
        bool s3tc;
        bool etc1;
    };
    // Flags match a name anywhere in the text; either the OES or the APPLE vertex array name sets
    // the VAO flag.
    const Case cases[] = {
        {"GL_IMG_texture_format_BGRA8888 GL_OES_vertex_array_object", true, true, false, false},
        {"GL_APPLE_vertex_array_object GL_EXT_texture_compression_s3tc", false, true, true, false},
        {"GL_OES_compressed_ETC1_RGB8_texture", false, false, false, true},
        {"", false, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        auto* conf = new ConfigurationWithText(c.text);
        EXPECT_EQ(conf->supportsBGRA8888(), c.bgra);
        EXPECT_EQ(conf->supportsShareableVAO(), c.vao);
        EXPECT_EQ(conf->supportsS3TC(), c.s3tc);
        EXPECT_EQ(conf->getValue("gl.supports_ETC1").asBool(), c.etc1);
        // ETC1 is always decoded in software.
        EXPECT_FALSE(conf->supportsETC());
        EXPECT_TRUE(conf->supportsNPOT());
        // The object is made with new and given back by release.
        conf->release();
    }
}

}  // namespace
}  // namespace kiln
