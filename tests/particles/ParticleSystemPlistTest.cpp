/*
 * Checks loading emitters from property lists. Each key sets its property, and the emitter type
 * picks which mode's keys are read. Texture names resolve against the list's folder but have to
 * stay inside the search paths. Embedded images are base64 text of a gzip or zlib stream, cached
 * by name or by content. Bad or corrupt lists give null and a log line. gravityBody writes one
 * gravity-mode body that tests extend with extra keys. The fixture writes lists to a temporary
 * folder placed first in the search paths, plus three separate fire.png files so a test can tell
 * which one was loaded.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "director/Director.h"
#include "particles/ParticleSystemQuad.h"
#include "platform/FileUtils.h"
#include "renderer/Texture2D.h"
#include "renderer/TextureCache.h"
#include "support/EncodedFixtures.h"
#include "support/SpriteFixtures.h"

namespace kiln {
namespace {

using namespace test::plist;

// The settings of a small gravity effect, as a property-list body.
std::string gravityBody(const std::string& extra = "") {
    // Some keys of each group are absent, so tests also see zero defaults: start colour variance
    // has only red, and the finish colour has only alpha and a blue variance. maxRadius is present
    // even though gravity mode is not expected to read it.
    return key("maxParticles") + integer(50) + key("angle") + real(90) + key("angleVariance") + real(10) +
           key("duration") + real(-1) + key("blendFuncSource") + integer(770) + key("blendFuncDestination") +
           integer(1) + key("startColorRed") + real(0.75) + key("startColorGreen") + real(0.5) +
           key("startColorBlue") + real(0.25) + key("startColorAlpha") + real(1) + key("startColorVarianceRed") +
           real(0.125) + key("finishColorAlpha") + real(0.5) + key("finishColorVarianceBlue") + real(0.25) +
           key("startParticleSize") + real(32) + key("startParticleSizeVariance") + real(4) +
           key("finishParticleSize") + real(-1) + key("sourcePositionx") + real(160) + key("sourcePositiony") +
           real(120) + key("sourcePositionVariancex") + real(8) + key("sourcePositionVariancey") + real(6) +
           key("rotationStart") + real(15) + key("rotationEndVariance") + real(5) + key("emitterType") +
           integer(0) + key("gravityx") + real(1) + key("gravityy") + real(-50) + key("speed") + real(70) +
           key("speedVariance") + real(20) + key("radialAcceleration") + real(3) + key("tangentialAccelVariance") +
           real(2) + key("rotationIsDir") + boolean(true) + key("particleLifespan") + real(2.5) +
           key("particleLifespanVariance") + real(0.5) + key("maxRadius") + real(99) + extra;
}

class ParticlePlistTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The fire.png files in fx/, img/ and the top folder are separate files of widths 4, 2 and
        // 8, so a wrong lookup caches a different texture.
        std::filesystem::create_directories(folder.file("fx"));
        std::filesystem::create_directories(folder.file("img"));
        ASSERT_TRUE(test::writePng(folder.file("fx/fire.png"), 4, 4));
        ASSERT_TRUE(test::writePng(folder.file("img/fire.png"), 2, 2));
        ASSERT_TRUE(test::writePng(folder.file("fire.png"), 8, 8));
        // The folder goes first in the search paths. TearDown removes the first entry again, so a
        // test must not add another path in front of it.
        FileUtils::getInstance()->addSearchPath(folder.path(), true);
    }

    void TearDown() override {
        std::vector<std::string> paths = FileUtils::getInstance()->getSearchPaths();
        paths.erase(paths.begin());
        FileUtils::getInstance()->setSearchPaths(paths);
        director->setContentScaleFactor(1);
    }

    std::string writeList(const std::string& name, const std::string& body) {
        test::writeText(folder.file(name), test::plistDocument(body));
        return folder.file(name);
    }

    // An RGBA PNG of one colour, gzip- or zlib-wrapped and base64-encoded.
    std::string embedded(const Color4B& colour, int side, bool gzip = true) {
        const std::string png = folder.file("embed.png");
        test::writePng(png, side, side, [&](int, int) { return colour; });
        // The PNG is written to disk and read back as bytes, then deflate-wrapped and
        // base64-encoded in the form the textureImageData key holds.
        return test::base64Encode(test::deflateWrap(test::readFileBytes(png), gzip), 64, "  ");
    }

    Texture2D* cached(const std::string& path) { return director->getTextureCache()->getTextureForKey(path); }

    test::SpriteSceneEnv sceneEnv;
    Director* director = Director::getInstance();
    test::TempFolder folder;
};

TEST_F(ParticlePlistTest, EveryKeySetsItsProperty) {
    ParticleSystemQuad* e = ParticleSystemQuad::create(writeList("gravity.plist", gravityBody()));
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->getTotalParticles(), 50);
    EXPECT_FLOAT_EQ(e->getAngle(), 90);
    EXPECT_FLOAT_EQ(e->getAngleVar(), 10);
    EXPECT_FLOAT_EQ(e->getDuration(), -1);
    // The blend source and destination integers in gravityBody are expected to come back as the
    // additive blend function.
    EXPECT_EQ(e->getBlendFunc(), BlendFunc::ADDITIVE);
    EXPECT_EQ(e->getStartColor(), Color4F(0.75f, 0.5f, 0.25f, 1));
    EXPECT_EQ(e->getStartColorVar(), Color4F(0.125f, 0, 0, 0));
    EXPECT_EQ(e->getEndColor(), Color4F(0, 0, 0, 0.5f));
    EXPECT_EQ(e->getEndColorVar(), Color4F(0, 0, 0.25f, 0));
    EXPECT_FLOAT_EQ(e->getStartSize(), 32);
    EXPECT_FLOAT_EQ(e->getStartSizeVar(), 4);
    EXPECT_FLOAT_EQ(e->getEndSize(), -1);
    EXPECT_EQ(e->getPosition(), Vec2(160, 120)) << "the source position keys place the node";
    EXPECT_EQ(e->getSourcePosition(), Vec2::ZERO);
    EXPECT_EQ(e->getPosVar(), Vec2(8, 6));
    EXPECT_FLOAT_EQ(e->getStartSpin(), 15);
    EXPECT_FLOAT_EQ(e->getEndSpinVar(), 5);
    EXPECT_EQ(e->getEmitterMode(), ParticleSystem::Mode::GRAVITY);
    EXPECT_EQ(e->getGravity(), Vec2(1, -50));
    EXPECT_FLOAT_EQ(e->getSpeed(), 70);
    EXPECT_FLOAT_EQ(e->getSpeedVar(), 20);
    EXPECT_FLOAT_EQ(e->getRadialAccel(), 3);
    EXPECT_FLOAT_EQ(e->getTangentialAccelVar(), 2);
    EXPECT_TRUE(e->getRotationIsDir());
    EXPECT_FLOAT_EQ(e->getStartRadius(), 0) << "keys of the other mode are not read";
    EXPECT_FLOAT_EQ(e->getLife(), 2.5f);
    EXPECT_FLOAT_EQ(e->getLifeVar(), 0.5f);
    // The rate is not read from the list but derived: 50 particles over a 2.5 s lifespan gives 20
    // per second.
    EXPECT_FLOAT_EQ(e->getEmissionRate(), 20);
    // No yCoordFlipped key was given, so the default of 1 is expected.
    EXPECT_EQ(e->getYCoordFlipped(), 1);
    // With neither textureFileName nor image data, the emitter has no texture.
    EXPECT_EQ(e->getTexture(), nullptr);
}

TEST_F(ParticlePlistTest, RadiusKeysAndTheConfigurationName) {
    struct Case {
        const char* name;
        std::string extra;
        float startRadius;
        float endRadiusVar;
        unsigned int blendSource;
    };
    // emitterType 1 switches to radius mode, replacing gravityBody's 0 because the later key wins.
    const std::string radius = key("emitterType") + integer(1) + key("maxRadius") + real(10.7) +
                               key("maxRadiusVariance") + real(2.5) + key("minRadius") + real(-1) +
                               key("rotatePerSecond") + real(30.9) + key("rotatePerSecondVariance") + real(3);
    // Without a configuration name, maxRadius reads as 10.7 and the blend source stays
    // gravityBody's. With one, 10.7 comes back as 10 and a blend source of 1.9 as 1, so both are
    // truncated to integers. The end radius variance comes only from minRadiusVariance and is 0
    // when that key is absent.
    const Case cases[] = {
        {"no configuration name", radius, 10.7f, 0, 770},
        {"with a configuration name", radius + key("configName") + str("fx") + key("blendFuncSource") + real(1.9),
         10, 0, 1},
        {"end radius variance present", radius + key("minRadiusVariance") + real(4), 10.7f, 4, 770},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Later keys of the same name replace earlier ones in the dictionary.
        ParticleSystemQuad* e = ParticleSystemQuad::create(writeList("radius.plist", gravityBody() + c.extra));
        ASSERT_NE(e, nullptr);
        EXPECT_EQ(e->getEmitterMode(), ParticleSystem::Mode::RADIUS);
        EXPECT_FLOAT_EQ(e->getStartRadius(), c.startRadius);
        EXPECT_FLOAT_EQ(e->getStartRadiusVar(), 2.5f);
        EXPECT_FLOAT_EQ(e->getEndRadius(), -1);
        EXPECT_FLOAT_EQ(e->getEndRadiusVar(), c.endRadiusVar);
        EXPECT_EQ(e->getBlendFunc().src, c.blendSource);
        EXPECT_EQ(e->getGravity(), Vec2::ZERO) << "gravity keys are not read in radius mode";
    }
}

TEST_F(ParticlePlistTest, TextureNamesFollowTheListFolderAndStayInTheSearchPaths) {
    struct Case {
        const char* list;
        const char* textureFileName;
        std::string expected;  // full path of the cached texture, empty for none
        bool outside = false;
    };
    // A list in fx/ finds fx/fire.png even when the name gives img/ or fx/, while a top-level list
    // uses the folder the name gives. fx/../img/fire.png normalises to a path inside and is
    // accepted. Names that leave the search paths give no texture and a log line; a missing name
    // gives no texture and no log line.
    const Case cases[] = {
        {"fx/a.plist", "fire.png", folder.file("fx/fire.png")},
        {"fx/b.plist", "img/fire.png", folder.file("fx/fire.png")},
        {"fx/c.plist", "fx/fire.png", folder.file("fx/fire.png")},
        {"d.plist", "fire.png", folder.file("fire.png")},
        {"e.plist", "img/fire.png", folder.file("img/fire.png")},
        {"f.plist", "../fire.png", "", true},
        {"g.plist", "/etc/passwd", "", true},
        {"fx/h.plist", "img/..", "", true},
        {"j.plist", "fx/../img/fire.png", folder.file("img/fire.png")},
        {"i.plist", "missing.png", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.list);
        writeList(c.list, gravityBody(key("textureFileName") + str(c.textureFileName)));
        // Loaded by the name relative to the search path, as games do.
        test::LogCapture log;
        // c.list is relative, so the list is found through the search path added in SetUp.
        ParticleSystemQuad* e = ParticleSystemQuad::create(c.list);
        ASSERT_NE(e, nullptr);
        // Across these cases, only the names marked outside produce this line; a missing file
        // inside the search paths stays silent.
        EXPECT_EQ(log.contains("lies outside the search paths"), c.outside);
        if (c.expected.empty()) {
            EXPECT_EQ(e->getTexture(), nullptr);
        } else {
            ASSERT_NE(cached(c.expected), nullptr);
            EXPECT_EQ(e->getTexture(), cached(c.expected));
        }
    }
}

TEST_F(ParticlePlistTest, EmbeddedImagesLoadAndAreKeyedSafely) {
    const Color4B red(255, 0, 0, 255);
    const Color4B green(0, 255, 0, 255);
    struct Case {
        const char* name;
        std::string textureFileName;
        std::string data;
    };
    // The first two cases differ in colour, size and wrapping. The last two share a name but hold
    // different images.
    const Case loads[] = {
        {"gzip, no name", "", embedded(red, 2, true)},
        {"zlib, no name", "", embedded(green, 3, false)},
        {"gzip, a name", "shared.png", embedded(red, 4, true)},
        {"same name, other image", "shared.png", embedded(green, 5, true)},
    };
    std::vector<Texture2D*> textures;
    for (const Case& c : loads) {
        SCOPED_TRACE(c.name);
        ParticleSystemQuad* e = ParticleSystemQuad::create(writeList(
            "embedded.plist", gravityBody(key("textureFileName") + str(c.textureFileName) +
                                          key("textureImageData") + str(c.data))));
        ASSERT_NE(e, nullptr);
        ASSERT_NE(e->getTexture(), nullptr);
        textures.push_back(e->getTexture());
    }
    EXPECT_EQ(textures[0]->getPixelsWide(), 2);
    EXPECT_EQ(textures[1]->getPixelsWide(), 3) << "unnamed images are keyed by content, not by \"\"";
    EXPECT_EQ(textures[2]->getPixelsWide(), 4);
    EXPECT_EQ(textures[3], textures[2]) << "a named image is shared under its name";
    // Neither unnamed image is stored under an empty key.
    EXPECT_EQ(cached(""), nullptr);

    // The same unnamed image again finds its cached texture.
    ParticleSystemQuad* again = ParticleSystemQuad::create(
        writeList("again.plist", gravityBody(key("textureImageData") + str(loads[0].data))));
    ASSERT_NE(again, nullptr);
    // Identical data gives the same content key, so the cache hands back the first texture.
    EXPECT_EQ(again->getTexture(), textures[0]);

    // An empty string is no image and no failure.
    ParticleSystemQuad* empty =
        ParticleSystemQuad::create(writeList("empty.plist", gravityBody(key("textureImageData") + str(""))));
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->getTexture(), nullptr);
}

TEST_F(ParticlePlistTest, BadListsGiveNullAndALogLine) {
    const std::string png = folder.file("embed.png");
    test::writePng(png, 2, 2);
    const std::string pngBytes = test::readFileBytes(png);
    struct Case {
        const char* name;
        std::string body;
        const char* log;
    };
    // Each body is gravityBody with one overriding key, and the log column is a fragment of the
    // expected message. The raw PNG is valid base64 but not a deflate stream. The 17 MiB case
    // shows that the inflate limit lies below that size.
    const Case cases[] = {
        {"emitter type 2", gravityBody(key("emitterType") + integer(2)), "unknown \"emitterType\" 2"},
        {"negative total", gravityBody(key("maxParticles") + integer(-5)), "particles is outside"},
        {"huge total", gravityBody(key("maxParticles") + integer(2000000000)), "particles is outside"},
        {"not base64", gravityBody(key("textureImageData") + str("!!!!")), "is not base64"},
        {"not compressed", gravityBody(key("textureImageData") + str(test::base64Encode(pngBytes))),
         "does not inflate"},
        {"not an image", gravityBody(key("textureImageData") + str(test::base64Encode(test::deflateWrap("hello", true)))),
         "is not an image"},
        {"inflates past the cap",
         gravityBody(key("textureImageData") +
                     str(test::base64Encode(test::deflateWrap(std::string(17 * 1024 * 1024, 'x'), true)))),
         "does not inflate"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::LogCapture log;
        // The whole list is refused, not just its texture.
        EXPECT_EQ(ParticleSystemQuad::create(writeList("bad.plist", c.body)), nullptr);
        EXPECT_TRUE(log.contains(c.log));
    }

    test::LogCapture log;
    // A missing file and an unfinished XML document both give null. The log is checked for the
    // shared line after both have been tried.
    EXPECT_EQ(ParticleSystemQuad::create(folder.file("no-such.plist")), nullptr);
    test::writeText(folder.file("garbage.plist"), "<plist><dict><key>maxParticles");
    EXPECT_EQ(ParticleSystemQuad::create(folder.file("garbage.plist")), nullptr);
    EXPECT_TRUE(log.contains("holds no particle settings"));

    // A dictionary handed in by code may be empty: an emitter that never emits.
    ParticleSystemQuad* idle = ParticleSystemQuad::create(ValueMap());
    ASSERT_NE(idle, nullptr);
    // With no maxParticles key, the total is 0.
    EXPECT_EQ(idle->getTotalParticles(), 0);
}

TEST_F(ParticlePlistTest, LifespanZeroFillsEverySlotInTheFirstFrame) {
    ParticleSystemQuad* e = ParticleSystemQuad::create(
        writeList("burst.plist", gravityBody(key("particleLifespan") + real(0) + key("maxParticles") + integer(100))));
    ASSERT_NE(e, nullptr);
    // The rate is total over lifespan, and 100 / 0 gives infinity rather than a refusal.
    EXPECT_TRUE(std::isinf(e->getEmissionRate()));
    e->setLife(5);  // keeps the rate; lets the particles live to be counted
    e->update(0.01f);
    // An infinite rate fills every free slot in one update, so a 0.01 s step is enough to reach
    // all 100.
    EXPECT_EQ(e->getParticleCount(), 100u);
}

TEST_F(ParticlePlistTest, YFlipFromTheList) {
    ParticleSystemQuad* e =
        ParticleSystemQuad::create(writeList("flip.plist", gravityBody(key("yCoordFlipped") + integer(-1))));
    ASSERT_NE(e, nullptr);
    // The list's -1 replaces the default of 1 seen in EveryKeySetsItsProperty.
    EXPECT_EQ(e->getYCoordFlipped(), -1);
}

// Truncations and byte flips of a list with an embedded image never crash or
// read past the data; a truncated list is refused.
TEST_F(ParticlePlistTest, CorruptListsAreSurvived) {
    const std::string document = test::plistDocument(
        gravityBody(key("textureImageData") + str(embedded(Color4B(10, 20, 30, 255), 3, true))));
    const std::string path = folder.file("walk.plist");
    int refused = 0;
    // A truncation that ends before the last </dict> cuts off the dictionary, and such variants
    // are required to give null.
    const size_t closing = document.rfind("</dict>");
    test::corruptionWalk(document, 7, 3, [&](const std::string& variant, bool truncated) {
        test::writeText(path, variant);
        // Emptying the cache makes each variant decode its own embedded image instead of finding
        // the texture of an earlier variant with the same content.
        director->getTextureCache()->removeAllTextures();
        ParticleSystemQuad* e = ParticleSystemQuad::create(path);
        if (truncated && variant.size() < closing) {
            EXPECT_EQ(e, nullptr) << variant.size();
        }
        refused += e == nullptr;
        // Emitters that do load are stepped, so any corrupt values they carry also pass through an
        // update.
        if (e) {
            e->update(0.1f);
        }
    });
    // Requires at least one refusal, which shows the walk reached variants that break the list.
    EXPECT_GT(refused, 0);
}

}  // namespace
}  // namespace kiln
