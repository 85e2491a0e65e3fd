/*
 * Draws filtered sprites in a test scene and reads pixels back to check each filter family against
 * the formula in its shader. R, G and B are the source colour as fractions. The fixture's show
 * attaches a filter to a sprite added to the scene, and one frame() draws every sprite placed so
 * far. Other tests link each built-in program and compare its uniform and attribute names. They
 * also check that parameters are clamped or converted when filters are created or bound to a
 * sprite. The file-based tests write shaders, JSON and mask images into a temporary folder that
 * the fixture removes after each test.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <set>
#include <string>

#include "extra/filters/filters/BlurFilters.h"
#include "extra/filters/filters/ColorFilters.h"
#include "extra/filters/filters/CustomFilter.h"
#include "extra/filters/filters/EffectFilters.h"
#include "extra/filters/filters/FilterShaders.h"
#include "extra/filters/filters/MaskFilter.h"
#include "extra/filters/nodes/FilteredSpriteWithOne.h"
#include "support/TextureFixtures.h"
#include "platform/FileUtils.h"
#include "platform/Image.h"
#include "renderer/GLProgram.h"
#include "renderer/GLProgramCache.h"
#include "renderer/GLProgramState.h"
#include "renderer/shaders/BuiltinShaders.h"

namespace kiln::extension {
namespace {

using kiln::test::Pixel;
using kiln::test::pixelIs;
using test::solidTexture;
using test::toPixel;

// The source colour of the pixel checks: (200, 100, 50), opaque.
const double R = 200 / 255.0;
// Fractions of 255 so that the expected colours can be computed in the same units as the shaders
// and then turned back into bytes by toPixel.
const double G = 100 / 255.0;
const double B = 50 / 255.0;
const Pixel kSource{200, 100, 50, 255};

class FilterTest : public kiln::test::SpecialNodeFixture {
protected:
    // A filtered sprite of the source colour at (x, y), drawn for one frame.
    FilteredSpriteWithOne* show(Filter* filter, Texture2D* texture, float x = 100, float y = 100) {
        FilteredSpriteWithOne* sprite = FilteredSpriteWithOne::createWithTexture(texture);
        sprite->setPosition(Vec2(x, y));
        if (filter) {
            sprite->setFilter(filter);
        }
        scene->addChild(sprite);
        return sprite;
    }
};

// Every family against its shader's formula on one opaque colour.
TEST_F(FilterTest, EachFamilyChangesPixelsAsItsShaderSays) {
    struct Case {
        const char* name;
        std::function<Filter*()> make;
        Pixel expected;
    };
    // The gray filter's default weights; saturation uses the different luminance weights on the
    // next line.
    const double gray = 0.299 * R + 0.587 * G + 0.114 * B;
    const double luminance = 0.2125 * R + 0.7154 * G + 0.0721 * B;
    // Converts to YIQ, turns the I/Q vector by pi, i.e. 180 degrees, and converts back, as the hue
    // shader does.
    const auto hue180 = [&] {
        double y = 0.299 * R + 0.587 * G + 0.114 * B;
        double i = 0.595716 * R - 0.274453 * G - 0.321263 * B;
        double q = 0.211456 * R - 0.522591 * G + 0.31135 * B;
        double h = std::atan2(q, i) - M_PI;
        double c = std::sqrt(i * i + q * q);
        double i2 = c * std::cos(h);
        double q2 = c * std::sin(h);
        return toPixel(y + 0.9563 * i2 + 0.6210 * q2, y - 0.2721 * i2 - 0.6474 * q2, y - 1.1070 * i2 + 1.7046 * q2);
    }();
    // Sepia keeps a quarter of the source and adds three quarters of the gray tinted by 1.2, 1.0
    // and 0.8, e.g. red gets 0.25 R + 0.9 gray.
    const double sepiaR = 0.25 * R + 0.75 * 1.2 * gray;
    const double sepiaG = 0.25 * G + 0.75 * 1.0 * gray;
    const double sepiaB = 0.25 * B + 0.75 * 0.8 * gray;
    const Case cases[] = {
        {"gray", [] { return GrayFilter::create(); }, toPixel(gray, gray, gray)},
        {"gray weights", [] { return GrayFilter::create(1, 0, 0, 0); }, toPixel(R, R, R)},
        {"saturation 0", [] { return SaturationFilter::create(0); }, toPixel(luminance, luminance, luminance)},
        {"saturation 2", [] { return SaturationFilter::create(2); },
         toPixel(2 * R - luminance, 2 * G - luminance, 2 * B - luminance)},
        {"brightness", [] { return BrightnessFilter::create(0.2f); }, toPixel(R + 0.2, G + 0.2, B + 0.2)},
        {"contrast", [] { return ContrastFilter::create(2); },
         toPixel((R - 0.5) * 2 + 0.5, (G - 0.5) * 2 + 0.5, (B - 0.5) * 2 + 0.5)},
        {"exposure", [] { return ExposureFilter::create(1); }, toPixel(2 * R, 2 * G, 2 * B)},
        {"gamma", [] { return GammaFilter::create(2); }, toPixel(R * R, G * G, B * B)},
        {"hue", [] { return HueFilter::create(180); }, hue180},
        // Haze at the sprite's vertical middle: d = 0.5 * slope + distance.
        {"haze", [] { return HazeFilter::create(0.2f, 0); },
         toPixel((R - 0.2) / 0.8, (G - 0.2) / 0.8, (B - 0.2) / 0.8)},
        {"rgb", [] { return RGBFilter::create(0.5f, 1, 2); }, toPixel(R * 0.5, G, B * 2)},
        {"sepia", [] { return SepiaFilter::create(); }, toPixel(sepiaR, sepiaG, sepiaB)},
        // Blurs of one colour give that colour: their weights sum to 1.
        {"hblur", [] { return HBlurFilter::create(0.3f); }, kSource},
        {"vblur", [] { return VBlurFilter::create(0.3f); }, kSource},
        {"gaussian hblur", [] { return GaussianHBlurFilter::create(8); }, kSource},
        {"gaussian vblur", [] { return GaussianVBlurFilter::create(8); }, kSource},
        {"zoom blur", [] { return ZoomBlurFilter::create(20, 0.2f, 0.7f); }, kSource},
        {"motion blur", [] { return MotionBlurFilter::create(3, 30); }, kSource},
        {"sharpen", [] { return SharpenFilter::create(0.8f, 2); }, kSource},
        {"test filter without textures", [] { return TestFilter::create(); }, kSource},
    };
    // Sprites are spaced 40 pixels apart from x = 20, so the twenty cases run up to x = 780, and
    // each is sampled at its own centre.
    float x = 20;
    std::vector<std::pair<const Case*, float>> placed;
    for (const Case& c : cases) {
        Filter* filter = c.make();
        show(filter, solidTexture(kSource), x, 100);
        // Checked after show, because some filters build their program state only when attached to
        // a sprite.
        EXPECT_NE(nullptr, filter->getGLProgramState()) << c.name << ": program built";
        placed.emplace_back(&c, x);
        x += 40;
    }
    // One frame draws all sprites; the pixels are read only after it.
    frame();
    for (const auto& p : placed) {
        // The tolerance of 3 per channel covers rounding in the shaders.
        EXPECT_TRUE(pixelIs(static_cast<int>(p.second), 100, p.first->expected, 3)) << p.first->name;
    }
}

// Every built-in filter's sources compile and link into a program whose
// active uniforms and attributes are exactly those its filter sets and binds.
TEST_F(FilterTest, EveryBuiltInProgramLinksWithItsOwnUniformsAndAttributes) {
    using Names = std::set<std::string>;
    // Shaders that read the vertex colour have three attributes; the others have only position and
    // texture coordinate.
    const Names quad{"a_position", "a_texCoord", "a_color"};
    const Names noColor{"a_position", "a_texCoord"};
    const char* noMvp = ccPositionTextureColor_noMVP_vert;
    struct Case {
        const char* name;
        const char* vertex;
        const char* fragment;
        Names uniforms;
        Names attributes;
    };
    const Case cases[] = {
        {"gray", noMvp, ccFilterShader_gray_frag, {"u_grayParam"}, quad},
        {"saturation", noMvp, ccFilterShader_saturation_frag, {"u_saturation"}, noColor},
        {"brightness", noMvp, ccFilterShader_brightness_frag, {"u_brightness"}, noColor},
        {"contrast", noMvp, ccFilterShader_contrast_frag, {"u_contrast"}, noColor},
        {"exposure", noMvp, ccFilterShader_exposure_frag, {"u_exposure"}, noColor},
        {"gamma", noMvp, ccFilterShader_gamma_frag, {"u_gamma"}, noColor},
        {"hue", noMvp, ccFilterShader_hue_frag, {"u_hueAdjust"}, noColor},
        {"haze", noMvp, ccFilterShader_haze_frag, {"u_hazeDistance", "u_slope"}, noColor},
        {"rgb", noMvp, ccFilterShader_rgb_frag, {"u_redAdj", "u_greenAdj", "u_blueAdj"}, noColor},
        {"sepia", noMvp, ccFilterShader_sepia_frag, {}, quad},
        {"test", ccFilterShader_test_vert, ccFilterShader_test_frag, {"u_texture1", "u_mask"}, noColor},
        {"drop shadow", ccFilterShader_drop_shadow_vert, ccFilterShader_drop_shadow_frag, {"u_resolution"}, noColor},
        {"hblur", ccFilterShader_hblur_vert, ccFilterShader_blur_frag, {"u_radius"}, noColor},
        {"vblur", ccFilterShader_vblur_vert, ccFilterShader_blur_frag, {"u_radius"}, noColor},
        {"gaussian hblur", noMvp, ccFilterShader_gaussian_hblur_frag, {"u_radius", "u_resolution"}, quad},
        {"gaussian vblur", noMvp, ccFilterShader_gaussian_vblur_frag, {"u_radius", "u_resolution"}, quad},
        {"zoom blur", noMvp, ccFilterShader_zoom_blur_frag, {"u_blurCenter", "u_blurSize"}, noColor},
        {"motion blur", ccFilterShader_motion_blur_vert, ccFilterShader_motion_blur_frag, {"u_directionalTexelStep"},
         noColor},
        {"sharpen", ccFilterShader_sharpen_vert, ccFilterShader_sharpen_frag,
         {"u_widthFactor", "u_heightFactor", "u_sharpness"}, noColor},
    };
    for (const Case& c : cases) {
        // A null program means the sources failed to compile or link.
        GLProgram* program = GLProgram::createWithByteArrays(c.vertex, c.fragment);
        ASSERT_NE(program, nullptr) << c.name << ": compiles and links";
        Names uniforms;
        for (const auto& entry : program->getUserUniforms()) {
            uniforms.insert(entry.first);
        }
        // Sets are compared whole, so a name missing on either side fails, whatever the order.
        EXPECT_EQ(uniforms, c.uniforms) << c.name;
        Names attributes;
        for (const auto& entry : program->getVertexAttribs()) {
            attributes.insert(entry.first);
        }
        EXPECT_EQ(attributes, c.attributes) << c.name;
    }
}

// The drop shadow's vignette is centred on its resolution (480 x 320): its
// centre shows the sepia of the colour, its far corner a darker one.
TEST_F(FilterTest, DropShadowGetsItsResolutionWhenAttached) {
    const double gray = 0.299 * R + 0.587 * G + 0.114 * B;
    // The first sprite sits at (240, 160), the centre of 480 x 320, where the vignette leaves the
    // colour at full strength.
    show(DropShadowFilter::create(), solidTexture(kSource, 32), 240, 160);
    show(DropShadowFilter::create(), solidTexture(kSource, 32), 470, 310);
    frame();
    // The same weights as SepiaFilter: 0.75 x 1.2 = 0.9, 0.75 x 1.0 = 0.75 and 0.75 x 0.8 = 0.6.
    EXPECT_TRUE(pixelIs(240, 160, toPixel(0.25 * R + 0.9 * gray, 0.25 * G + 0.75 * gray, 0.25 * B + 0.6 * gray), 3));
    const Pixel corner = kiln::test::readPixel(470, 310);
    EXPECT_LT(corner.r, 150) << "the vignette darkens the corner";
    EXPECT_EQ(255, corner.a);
}

// Blurs spread along their own axis only.
TEST_F(FilterTest, DirectionalBlursSpreadAlongTheirAxis) {
    auto halves = [] {
        // Black for columns 0 to 31 and white from 32, so with the sprite centred on x the edge
        // falls at that x.
        return test::makeTexture(64, 64, [](int x, int) { return x < 32 ? Pixel{0, 0, 0, 255} : Pixel{255, 255, 255, 255}; });
    };
    show(HBlurFilter::create(0.25f), halves(), 100, 100);
    show(VBlurFilter::create(0.25f), halves(), 300, 100);
    show(GaussianHBlurFilter::create(64), halves(), 500, 100);
    frame();
    // Four pixels left of the edge: across-blurs bring in white, the down-blur does not.
    EXPECT_GT(kiln::test::readPixel(96, 100).r, 40);
    EXPECT_LT(kiln::test::readPixel(96, 100).r, 128);
    // The vertical blur only mixes rows of one colour, so the black half stays black.
    EXPECT_TRUE(pixelIs(296, 100, Pixel{0, 0, 0, 255}, 2));
    EXPECT_GT(kiln::test::readPixel(496, 100).r, 40);
}

// Each sprite keeps its own filter's values, even for filters of one kind.
TEST_F(FilterTest, SpritesWithFiltersOfOneKindKeepTheirOwnValues) {
    SaturationFilter* none = SaturationFilter::create(0);
    SaturationFilter* full = SaturationFilter::create(1);
    show(none, solidTexture(kSource), 100, 100);
    show(full, solidTexture(kSource), 200, 100);
    frame();
    const double luminance = 0.2125 * R + 0.7154 * G + 0.0721 * B;
    EXPECT_TRUE(pixelIs(100, 100, toPixel(luminance, luminance, luminance), 3));
    EXPECT_TRUE(pixelIs(200, 100, kSource, 3));
    // Filters of one kind share one program, but each has its own program state, which is why the
    // two sprites keep their own values.
    EXPECT_EQ(none->getProgram(), full->getProgram()) << "one program per kind";
    EXPECT_NE(none->getGLProgramState(), full->getGLProgramState());

    // A value set after attaching shows when the filter is attached again.
    FilteredSpriteWithOne* sprite = show(BrightnessFilter::create(0), solidTexture(kSource), 300, 100);
    auto* brightness = static_cast<BrightnessFilter*>(sprite->getFilter());
    // The new value reaches the sprite only when the filter is attached again, so the next frame
    // still shows the source colour.
    brightness->setParameter(0.2f);
    frame();
    EXPECT_TRUE(pixelIs(300, 100, kSource, 3));
    sprite->setFilter(brightness);
    frame();
    EXPECT_TRUE(pixelIs(300, 100, toPixel(R + 0.2, G + 0.2, B + 0.2), 3));
}

TEST_F(FilterTest, ParametersClampAndConvertAsStated) {
    struct Case {
        const char* name;
        float actual;
        float expected;
    };
    // NaN saturation is clamped to the upper bound 2.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    MotionBlurFilter* negative = MotionBlurFilter::create(-3, 45);
    MotionBlurFilter* upward = MotionBlurFilter::create(2, 90);
    SharpenFilter* byAmount = SharpenFilter::create(0.5f, 2);
    SharpenFilter* byFactors = SharpenFilter::create(0.5f, 0.3f, 0.4f);
    GaussianHBlurFilter* gaussian = GaussianHBlurFilter::create();
    const float resolutionBefore = gaussian->getResolution();
    FilteredSpriteWithOne* wide = FilteredSpriteWithOne::createWithTexture(test::makeTexture(200, 100, [](int, int) {
        return Pixel{1, 2, 3, 255};
    }));
    FilteredSpriteWithOne* small = FilteredSpriteWithOne::createWithTexture(test::makeTexture(100, 50, [](int, int) {
        return Pixel{1, 2, 3, 255};
    }));
    // Binding to a sprite without drawing is enough for the filters whose values depend on the
    // sprite's size.
    negative->initSprite(wide);
    upward->initSprite(wide);
    byAmount->initSprite(small);
    byFactors->initSprite(small);
    gaussian->initSprite(small);
    HazeFilter* haze = HazeFilter::create(1, -1);
    // Gray weights are kept as given, including an alpha weight of 0.
    GrayFilter* gray = GrayFilter::create(0.3f, 0.6f, 0.1f, 0);
    // Hue is given in degrees and stored in radians after wrapping, e.g. 450 wraps to 90 degrees,
    // which is pi / 2. Sharpen derives its factors from the amount and the sprite size: 2 / 100 =
    // 0.02 across and 2 / 50 = 0.04 up.
    const Case cases[] = {
        {"saturation above", SaturationFilter::create(5)->getParameter(), 2},
        {"saturation below", SaturationFilter::create(-1)->getParameter(), 0},
        {"saturation NaN", SaturationFilter::create(nan)->getParameter(), 2},
        {"brightness", BrightnessFilter::create(-3)->getParameter(), -1},
        {"contrast", ContrastFilter::create(9)->getParameter(), 4},
        {"exposure", ExposureFilter::create(-11)->getParameter(), -10},
        {"gamma", GammaFilter::create(3.5f)->getParameter(), 3},
        {"hue 450", HueFilter::create(450)->getParameter(), static_cast<float>(M_PI / 2)},
        {"hue -90", HueFilter::create(-90)->getParameter(), static_cast<float>(-M_PI / 2)},
        {"haze distance", haze->getHazeDistance(), 0.5f},
        {"haze slope", haze->getSlope(), -0.5f},
        {"motion, negative size x", negative->getTexelStepX(), 0},
        {"motion, negative size y", negative->getTexelStepY(), 0},
        {"motion up x", upward->getTexelStepX(), 0},
        {"motion up y", upward->getTexelStepY(), 0.01f},
        {"sharpen width", byAmount->getWidthFactor(), 0.02f},
        {"sharpen height", byAmount->getHeightFactor(), 0.04f},
        {"sharpen factors kept", byFactors->getWidthFactor(), 0.3f},
        {"gaussian before", resolutionBefore, 800},
        {"gaussian after", gaussian->getResolution(), 1024},
        {"gray r", gray->getParameter().r, 0.3f},
        {"gray a", gray->getParameter().a, 0},
        {"blur radius", HBlurFilter::create(0.2f)->getRadius(), 0.2f},
        {"blur base keeps param", HBlurFilter::create(0.2f)->getParameter(), 0},
    };
    for (const Case& c : cases) {
        EXPECT_NEAR(c.expected, c.actual, 1e-6) << c.name;
    }
    EXPECT_NE(nullptr, GrayFilter::create()->getGLProgramState()) << "gray builds at once";
    // Motion blur has no program state until a sprite is bound, unlike gray.
    EXPECT_EQ(nullptr, MotionBlurFilter::create(1, 1)->getGLProgramState()) << "motion builds when attached";
}

class FilterFileTest : public FilterTest {
protected:
    // Each test gets its own fresh folder, removed in TearDown even when the test fails.
    void SetUp() override {
        char pattern[] = "/tmp/kiln-filter-XXXXXX";
        ASSERT_NE(nullptr, mkdtemp(pattern));
        dir = pattern;
    }
    void TearDown() override { std::filesystem::remove_all(dir); }
    // Returns the full path so it can be put straight into JSON.
    std::string write(const std::string& name, const std::string& text) {
        std::ofstream(dir + "/" + name) << text;
        return dir + "/" + name;
    }
    std::string dir;
};

TEST_F(FilterFileTest, CustomFiltersTakeShadersAndUniformsFromJson) {
    std::string frag = write("tint.fsh", R"(
varying vec4 v_fragmentColor;
varying vec2 v_texCoord;
uniform vec4 u_tint;
uniform float u_scale;
void main()
{
    gl_FragColor = texture2D(CC_Texture0, v_texCoord) * u_tint * u_scale;
}
)");
    // Keys matching the shader's uniforms set them; the extra keys of other shapes must not keep
    // the filter from being built.
    const std::string json = R"({"frag": ")" + frag + R"(", "shaderName": "kiln_test_tint",
        "u_tint": [1, 0.5, 0.25, 1], "u_scale": 0.5, "five": [1, 2, 3, 4, 5], "text": "x", "flag": true,
        "mixed": [1, "a"]})";
    CustomFilter* custom = CustomFilter::create(json);
    ASSERT_NE(nullptr, custom->getGLProgramState());
    EXPECT_NE(nullptr, GLProgramCache::getInstance()->getGLProgram("kiln_test_tint"));
    show(custom, solidTexture(kSource), 100, 100);

    // The key is cached: another filter naming it uses that program, whatever files it names.
    CustomFilter* again = CustomFilter::create(R"({"frag": "missing.fsh", "shaderName": "kiln_test_tint",
        "u_tint": [0, 1, 0, 1], "u_scale": 1})");
    EXPECT_EQ(custom->getProgram(), again->getProgram());
    show(again, solidTexture(kSource), 200, 100);
    frame();
    // Straight alpha over the opaque black frame: colour times alpha, alpha 0.5 + 0.5 x 0.5.
    EXPECT_TRUE(pixelIs(100, 100, toPixel(R * 0.25, G * 0.125, B * 0.0625, 0.75), 3));
    // Tint (0, 1, 0, 1) times scale 1 keeps only green, at full alpha.
    EXPECT_TRUE(pixelIs(200, 100, toPixel(0, G, 0, 1), 3));

    struct Bad {
        const char* name;
        std::string json;
    };
    for (const Bad& bad : {Bad{"not JSON", "{frag"}, Bad{"not an object", "[1, 2]"},
                           Bad{"empty fragment file", "{\"shaderName\": \"kiln_test_none\"}"},
                           Bad{"fragment that does not compile", "{\"frag\": \"" + write("bad.fsh", "nonsense") +
                                                                   "\", \"shaderName\": \"kiln_test_bad\"}"}}) {
        CustomFilter* filter = CustomFilter::create(bad.json);
        EXPECT_EQ(nullptr, filter->getGLProgramState()) << bad.name;
    }
    // The program that failed to compile is not stored under its name.
    EXPECT_EQ(nullptr, GLProgramCache::getInstance()->getGLProgram("kiln_test_bad")) << "nothing cached";
}

TEST_F(FilterFileTest, TestFilterMixesTheGivenOverlayByTheMask) {
    TestFilter* filter = TestFilter::create();
    // The mask is opaque on columns 0 to 7 and clear from column 8, so on a 16-pixel sprite at x =
    // 100 the switch falls at x = 100.
    filter->setTextures(solidTexture(Pixel{0, 255, 0, 255}), test::makeTexture(16, 16, [](int x, int) {
        return Pixel{0, 0, 0, static_cast<uint8_t>(x < 8 ? 255 : 0)};
    }));
    show(filter, solidTexture(kSource, 16), 100, 100);
    frame();
    EXPECT_TRUE(pixelIs(95, 100, Pixel{0, 255, 0, 255}, 3)) << "mask on: the overlay";
    EXPECT_TRUE(pixelIs(105, 100, kSource, 3)) << "mask off: the picture";
}

TEST_F(FilterFileTest, MaskFilterMasksTheSpritesOwnPictureAfterDrawing) {
    // A mask image: opaque on the left half, clear on the right.
    std::vector<unsigned char> pixels(32 * 32 * 4, 0);
    for (int y = 0; y < 32; ++y) {
        for (int x = 0; x < 16; ++x) {
            // Index (y * 32 + x) * 4 + 3 is the alpha byte of pixel (x, y) in RGBA order.
            pixels[static_cast<size_t>((y * 32 + x) * 4 + 3)] = 255;
        }
    }
    auto* image = new Image();
    ASSERT_TRUE(image->initWithRawData(pixels.data(), static_cast<ssize_t>(pixels.size()), 32, 32, 8, false));
    ASSERT_TRUE(image->saveToFile(dir + "/mask.png", false));
    image->release();

    std::string name = dir + "/mask.png";
    MaskFilter* mask = MaskFilter::create(&name);
    FilteredSpriteWithOne* sprite = show(mask, solidTexture(kSource, 32), 100, 100);
    // The mask filter has no program state; the masking happens through drawing instead.
    EXPECT_EQ(nullptr, mask->getGLProgramState());
    frame();  // the composition is drawn, then read back
    frame();  // the sprite shows the masked picture
    EXPECT_TRUE(pixelIs(92, 100, kSource, 3)) << "kept where the mask is opaque";
    EXPECT_TRUE(pixelIs(108, 100, Pixel{0, 0, 0, 255}, 3)) << "gone where the mask is clear";
    // The masked picture replaces the texture without changing the sprite's size.
    EXPECT_EQ(Size(32, 32), sprite->getContentSize());

    // Clearing brings back the normal program; the masked texture stays.
    Texture2D* masked = sprite->getTexture();
    sprite->clearFilter();
    EXPECT_EQ(masked, sprite->getTexture());
    EXPECT_EQ(GLProgramCache::getInstance()->getGLProgram(GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR_NO_MVP),
              sprite->getGLProgram());

    // A mask that cannot be made changes nothing.
    std::string missing = dir + "/missing.png";
    FilteredSpriteWithOne* other = show(MaskFilter::create(&missing), solidTexture(kSource, 32), 200, 100);
    frame();
    frame();
    EXPECT_TRUE(pixelIs(208, 100, kSource, 3));
    EXPECT_EQ(Size(32, 32), other->getContentSize());
}

} // namespace
} // namespace kiln::extension
