/*
 * Builds the GLSL sources of the filters at compile time by joining shared pieces, and exports a
 * pointer to each finished text. joinedSource copies the pieces into one array with a single
 * terminator. The pieces supply precision lines, attribute and varying declarations, main()
 * openings and the sampling loops of the blurs. Vertex sources pass the quad through CC_PMatrix
 * and fragment sources sample CC_Texture0. The varyings of each vertex and fragment pair must
 * match by name and type, since the two are linked into one program.
 */
#include "extra/filters/filters/FilterShaders.h"

#include <array>
#include <cstddef>

namespace kiln::extension {
namespace {

// The texts of `parts` one after another, joined while compiling: each source
// stays one constant text, ready before any other file's start-up code runs.
template <std::size_t... N>
constexpr std::array<char, (N + ...) - sizeof...(N) + 1> joinedSource(const char (&... parts)[N]) {
    // Each part array counts its terminating NUL; one is dropped per part and one added at the
    // end. Parts "abc" and "de" (4 and 3 chars) give 4 + 3 - 2 + 1 = 6: "abcde" plus the zero that
    // out{} already holds in its last slot.
    std::array<char, (N + ...) - sizeof...(N) + 1> out{};
    std::size_t at = 0;
    auto append = [&](const char* part, std::size_t size) {
        // i + 1 < size stops before the part's own terminator.
        for (std::size_t i = 0; i + 1 < size; ++i) {
            out[at++] = part[i];
        }
    };
    (append(parts, N), ...);
    return out;
}

// The pieces the sources share. Each begins a new line and leaves its last
// line open; a source's final part closes it.
constexpr char kMediump[] = R"(
#ifdef GL_ES
precision mediump float;
#endif)";

// Precision statements go only into GL ES builds, where fragment shaders have no default float
// precision; desktop GLSL gets none.
constexpr char kHighp[] = R"(
#ifdef GL_ES
precision highp float;
#endif)";

// The sharpen vertex source includes these but never reads a_color.
constexpr char kQuadAttributes[] = R"(
attribute vec4 a_position;
attribute vec2 a_texCoord;
attribute vec4 a_color;)";

// For fragment sources that do not read the vertex colour.
constexpr char kTexCoordVarying[] = R"(
varying vec2 v_texCoord;)";

constexpr char kColorVaryings[] = R"(
varying vec4 v_fragmentColor;
varying vec2 v_texCoord;)";

constexpr char kMainBegins[] = R"(
void main()
{)";

// The quad's vertex goes through the projection only; colour and texture
// coordinate pass on unchanged.
constexpr char kQuadPassOn[] = R"(
    gl_Position = CC_PMatrix * a_position;
    v_fragmentColor = a_color;
    v_texCoord = a_texCoord;)";

// main() of a fragment source, up to the sprite's texel `c`.
constexpr char kMainWithTexel[] = R"(
void main()
{
    vec4 c = texture2D(CC_Texture0, v_texCoord);)";

// Seven taps on each side; the centre tap reads v_texCoord.
constexpr char kBlurTexCoords[] = R"(
varying vec2 v_blurTexCoords[14];)";

// The fourteen outer taps of the fifteen-tap blur: seven each side of the
// centre, `c` apart (set by the line between the two halves).
constexpr char kBlurTapsBegin[] = R"(
    for (int i = 0; i < 7; ++i) {)";

// Indices i and 13 - i mirror each other: i = 0 is the farthest pair, at a full radius, and i = 6
// the nearest, at radius / 7.
constexpr char kBlurTapsEnd[] = R"(
        v_blurTexCoords[i] = a_texCoord - c;
        v_blurTexCoords[13 - i] = a_texCoord + c;
    }
}
)";

// Nine taps `step` apart, centred on the texel; the weights sum to 1.
constexpr char kNineTaps[] = R"(
    vec4 sum = texture2D(CC_Texture0, v_texCoord) * 0.18;
    sum += (texture2D(CC_Texture0, v_texCoord - step) + texture2D(CC_Texture0, v_texCoord + step)) * 0.15;
    sum += (texture2D(CC_Texture0, v_texCoord - 2.0 * step) + texture2D(CC_Texture0, v_texCoord + 2.0 * step)) * 0.12;
    sum += (texture2D(CC_Texture0, v_texCoord - 3.0 * step) + texture2D(CC_Texture0, v_texCoord + 3.0 * step)) * 0.09;
    sum += (texture2D(CC_Texture0, v_texCoord - 4.0 * step) + texture2D(CC_Texture0, v_texCoord + 4.0 * step)) * 0.05;)";

// u_resolution is a single float here, one size in pixels for both directions, unlike the drop
// shadow's vec2.
constexpr char kGaussianUniforms[] = R"(
uniform float u_radius;
uniform float u_resolution;)";

// Unlike the fifteen-tap blur, the Gaussian pair tints the result by the vertex colour.
constexpr char kGaussianEnd[] = R"(
    gl_FragColor = v_fragmentColor * sum;
}
)";

// Eight offset coordinates, four each way along u_directionalTexelStep, computed per vertex.
constexpr char kMotionBlurVaryings[] = R"(
varying vec2 v_texCoord;
varying vec2 v_oneStepBackTextureCoordinate;
varying vec2 v_twoStepsBackTextureCoordinate;
varying vec2 v_threeStepsBackTextureCoordinate;
varying vec2 v_fourStepsBackTextureCoordinate;
varying vec2 v_oneStepForwardTextureCoordinate;
varying vec2 v_twoStepsForwardTextureCoordinate;
varying vec2 v_threeStepsForwardTextureCoordinate;
varying vec2 v_fourStepsForwardTextureCoordinate;)";

// The multipliers depend only on u_sharpness, so every vertex gives the same values.
constexpr char kSharpenVaryings[] = R"(
varying vec2 v_texCoord;
varying vec2 v_leftTexCoord;
varying vec2 v_rightTexCoord;
varying vec2 v_topTexCoord;
varying vec2 v_bottomTexCoord;
varying float v_centerMultiplier;
varying float v_edgeMultiplier;)";

// --- the sources ---

constexpr auto kGrayFrag = joinedSource(kMediump, kColorVaryings, R"(
uniform vec4 u_grayParam;)", kMainWithTexel, R"(
    float gray = dot(c, u_grayParam);
    gl_FragColor = vec4(gray, gray, gray, c.a) * v_fragmentColor;
}
)");

// Mixes from luminance toward the colour by u_saturation: 0 gives grey, 1 the texel, and 2 doubles
// the distance from grey, so luminance 0.5 and red 0.7 give 0.5 + 2 * 0.2 = 0.9.
constexpr auto kSaturationFrag = joinedSource(R"(
#ifdef GL_ES
precision lowp float;
varying highp vec2 v_texCoord;
#else
varying vec2 v_texCoord;
#endif
uniform float u_saturation;
const vec3 luminanceWeighting = vec3(0.2125, 0.7154, 0.0721);)", kMainWithTexel, R"(
    float luminance = dot(c.rgb, luminanceWeighting);
    gl_FragColor = vec4(mix(vec3(luminance), c.rgb, u_saturation), c.a);
}
)");

// Adds the value to each channel (0.5 with brightness 0.2 gives 0.7); alpha is kept.
constexpr auto kBrightnessFrag = joinedSource(kMediump, kTexCoordVarying, R"(
uniform float u_brightness;)", kMainWithTexel, R"(
    gl_FragColor = vec4(c.rgb + vec3(u_brightness), c.a);
}
)");

// Scales the distance from mid-grey: with contrast 2, 0.7 becomes 0.9 and 0.3 becomes 0.1.
constexpr auto kContrastFrag = joinedSource(kMediump, kTexCoordVarying, R"(
uniform float u_contrast;)", kMainWithTexel, R"(
    gl_FragColor = vec4((c.rgb - vec3(0.5)) * u_contrast + vec3(0.5), c.a);
}
)");

// Multiplies by 2 to the power of the exposure: 1 doubles 0.3 to 0.6, and -1 halves it.
constexpr auto kExposureFrag = joinedSource(R"(
#ifdef GL_ES
precision highp float;
varying mediump vec2 v_texCoord;
#else
varying vec2 v_texCoord;
#endif
uniform float u_exposure;)", kMainWithTexel, R"(
    gl_FragColor = vec4(c.rgb * pow(2.0, u_exposure), c.a);
}
)");

// Raises each channel to u_gamma: 0.5 with gamma 2 gives 0.25, and with gamma 0.5 about 0.71.
constexpr auto kGammaFrag = joinedSource(kMediump, kTexCoordVarying, R"(
uniform float u_gamma;)", kMainWithTexel, R"(
    gl_FragColor = vec4(pow(c.rgb, vec3(u_gamma)), c.a);
}
)");

// Converts to YIQ, turns the colour's angle in the I-Q plane back by u_hueAdjust radians while
// keeping luma y and chroma length, then converts back. For i = 0.2, q = 0 and an adjustment of pi
// / 2, the result has i = 0 and q = -0.2.
constexpr auto kHueFrag = joinedSource(kMediump, kTexCoordVarying, R"(
uniform float u_hueAdjust;
const vec4 kRGBToYPrime = vec4(0.299, 0.587, 0.114, 0.0);
const vec4 kRGBToI = vec4(0.595716, -0.274453, -0.321263, 0.0);
const vec4 kRGBToQ = vec4(0.211456, -0.522591, 0.31135, 0.0);
const vec4 kYIQToR = vec4(1.0, 0.9563, 0.6210, 0.0);
const vec4 kYIQToG = vec4(1.0, -0.2721, -0.6474, 0.0);
const vec4 kYIQToB = vec4(1.0, -1.1070, 1.7046, 0.0);)", kMainWithTexel, R"(
    float y = dot(c, kRGBToYPrime);
    float i = dot(c, kRGBToI);
    float q = dot(c, kRGBToQ);
    float hue = atan(q, i) - u_hueAdjust;
    float chroma = sqrt(i * i + q * q);
    vec4 yiq = vec4(y, chroma * cos(hue), chroma * sin(hue), 0.0);
    gl_FragColor = vec4(dot(yiq, kYIQToR), dot(yiq, kYIQToG), dot(yiq, kYIQToB), c.a);
}
)");

constexpr auto kHazeFrag = joinedSource(R"(
#ifdef GL_ES
precision mediump float;
uniform lowp float u_hazeDistance;
uniform highp float u_slope;
#else
uniform float u_hazeDistance;
uniform float u_slope;
#endif)", kTexCoordVarying, kMainWithTexel, R"(
    float d = v_texCoord.y * u_slope + u_hazeDistance;
    gl_FragColor = (c - d * vec4(1.0)) / (1.0 - d);
}
)");

// Scales red, green and blue by their gains; alpha is kept.
constexpr auto kRgbFrag = joinedSource(kMediump, kTexCoordVarying, R"(
uniform float u_redAdj;
uniform float u_greenAdj;
uniform float u_blueAdj;)", kMainWithTexel, R"(
    gl_FragColor = vec4(c.r * u_redAdj, c.g * u_greenAdj, c.b * u_blueAdj, c.a);
}
)");

// Luma weights 0.299, 0.587, 0.114 (they sum to 1).
constexpr auto kSepiaFrag = joinedSource(kColorVaryings, kMainWithTexel, R"(
    float gray = dot(c.rgb, vec3(0.299, 0.587, 0.114));
    vec3 sepia = vec3(gray) * vec3(1.2, 1.0, 0.8);
    gl_FragColor = vec4(mix(c.rgb, sepia, 0.75), 1.0) * v_fragmentColor;
}
)");

// kQuadPassOn leaves main() open, so this part closes it.
constexpr auto kQuadVert = joinedSource(kQuadAttributes, kColorVaryings, kMainBegins, kQuadPassOn, R"(
}
)");

constexpr auto kTestFrag = joinedSource(kColorVaryings, R"(
uniform sampler2D u_texture1;
uniform sampler2D u_mask;)", kMainWithTexel, R"(
    vec4 overlay = texture2D(u_texture1, v_texCoord);
    float amount = texture2D(u_mask, v_texCoord).a;
    gl_FragColor = mix(c, overlay, amount);
}
)");

// pos is the fragment's place relative to the screen centre in units of the resolution, with x
// scaled by width / height. At 480 by 320 the centre pixel gives (0, 0) and the lower-left corner
// (-0.75, -0.5), length about 0.90. The colour is then scaled by 0.5 + 0.5 * vignette, mixed 75%
// toward sepia, and given alpha 1.
constexpr auto kDropShadowFrag = joinedSource(kMediump, kTexCoordVarying, R"(
uniform vec2 u_resolution;
const float RADIUS = 0.75;
const float SOFTNESS = 0.45;)", kMainWithTexel, R"(
    vec2 pos = gl_FragCoord.xy / u_resolution - vec2(0.5);
    pos.x *= u_resolution.x / u_resolution.y;
    float vignette = smoothstep(RADIUS, RADIUS - SOFTNESS, length(pos));
    vec3 rgb = mix(c.rgb, c.rgb * vignette, 0.5);
    float gray = dot(rgb, vec3(0.299, 0.587, 0.114));
    gl_FragColor = vec4(mix(rgb, vec3(gray) * vec3(1.2, 1.0, 0.8), 0.75), 1.0);
}
)");

// Horizontal taps: c moves only x, by radius / 7 per step.
constexpr auto kHBlurVert = joinedSource(kQuadAttributes, R"(
uniform float u_radius;)", kColorVaryings, kBlurTexCoords, kMainBegins, kQuadPassOn, kBlurTapsBegin, R"(
        vec2 c = vec2(u_radius / 7.0 * float(7 - i), 0.0);)", kBlurTapsEnd);

// Vertical taps: c moves only y, by radius / 7 per step.
constexpr auto kVBlurVert = joinedSource(kQuadAttributes, R"(
uniform float u_radius;)", kColorVaryings, kBlurTexCoords, kMainBegins, kQuadPassOn, kBlurTapsBegin, R"(
        vec2 c = vec2(0.0, u_radius / 7.0 * float(7 - i));)", kBlurTapsEnd);

// Fifteen taps; the weights sum to 1.
constexpr auto kBlurFrag = joinedSource(kMediump, kTexCoordVarying, kBlurTexCoords, kMainBegins, R"(
    vec4 sum = texture2D(CC_Texture0, v_texCoord) * 0.159576912161;
    sum += texture2D(CC_Texture0, v_blurTexCoords[0]) * 0.0044299121055113265;
    sum += texture2D(CC_Texture0, v_blurTexCoords[1]) * 0.00895781211794;
    sum += texture2D(CC_Texture0, v_blurTexCoords[2]) * 0.0215963866053;
    sum += texture2D(CC_Texture0, v_blurTexCoords[3]) * 0.0443683338718;
    sum += texture2D(CC_Texture0, v_blurTexCoords[4]) * 0.0776744219933;
    sum += texture2D(CC_Texture0, v_blurTexCoords[5]) * 0.115876621105;
    sum += texture2D(CC_Texture0, v_blurTexCoords[6]) * 0.147308056121;
    sum += texture2D(CC_Texture0, v_blurTexCoords[7]) * 0.147308056121;
    sum += texture2D(CC_Texture0, v_blurTexCoords[8]) * 0.115876621105;
    sum += texture2D(CC_Texture0, v_blurTexCoords[9]) * 0.0776744219933;
    sum += texture2D(CC_Texture0, v_blurTexCoords[10]) * 0.0443683338718;
    sum += texture2D(CC_Texture0, v_blurTexCoords[11]) * 0.0215963866053;
    sum += texture2D(CC_Texture0, v_blurTexCoords[12]) * 0.00895781211794;
    sum += texture2D(CC_Texture0, v_blurTexCoords[13]) * 0.0044299121055113265;
    gl_FragColor = sum;
}
)");

// step = radius / resolution in texture units: radius 2 at resolution 480 gives 1 / 240 per tap,
// so the outer taps lie 4 / 240 away.
constexpr auto kGaussianHBlurFrag = joinedSource(kMediump, kColorVaryings, kGaussianUniforms, kMainBegins, R"(
    vec2 step = vec2(u_radius / u_resolution, 0.0);)", kNineTaps, kGaussianEnd);

constexpr auto kGaussianVBlurFrag = joinedSource(kMediump, kColorVaryings, kGaussianUniforms, kMainBegins, R"(
    vec2 step = vec2(0.0, u_radius / u_resolution);)", kNineTaps, kGaussianEnd);

// The zoom blur's taps lie along the line to the centre.
constexpr auto kZoomBlurFrag = joinedSource(kHighp, kTexCoordVarying, R"(
uniform vec2 u_blurCenter;
uniform float u_blurSize;)", kMainBegins, R"(
    vec2 step = 1.0 / 100.0 * (u_blurCenter - v_texCoord) * u_blurSize;)", kNineTaps, R"(
    gl_FragColor = sum;
}
)");

// Declares no a_color and passes no colour, so the result is not tinted; the taps lie 1 to 4 steps
// of u_directionalTexelStep each way.
constexpr auto kMotionBlurVert = joinedSource(R"(
attribute vec4 a_position;
attribute vec2 a_texCoord;
uniform vec2 u_directionalTexelStep;)", kMotionBlurVaryings, kMainBegins, R"(
    gl_Position = CC_PMatrix * a_position;
    v_texCoord = a_texCoord;
    v_oneStepBackTextureCoordinate = a_texCoord - u_directionalTexelStep;
    v_twoStepsBackTextureCoordinate = a_texCoord - 2.0 * u_directionalTexelStep;
    v_threeStepsBackTextureCoordinate = a_texCoord - 3.0 * u_directionalTexelStep;
    v_fourStepsBackTextureCoordinate = a_texCoord - 4.0 * u_directionalTexelStep;
    v_oneStepForwardTextureCoordinate = a_texCoord + u_directionalTexelStep;
    v_twoStepsForwardTextureCoordinate = a_texCoord + 2.0 * u_directionalTexelStep;
    v_threeStepsForwardTextureCoordinate = a_texCoord + 3.0 * u_directionalTexelStep;
    v_fourStepsForwardTextureCoordinate = a_texCoord + 4.0 * u_directionalTexelStep;
}
)");

// Same weights as kNineTaps, read from coordinates computed per vertex instead of per fragment.
constexpr auto kMotionBlurFrag = joinedSource(kHighp, kMotionBlurVaryings, kMainBegins, R"(
    vec4 sum = texture2D(CC_Texture0, v_texCoord) * 0.18;
    sum += texture2D(CC_Texture0, v_oneStepBackTextureCoordinate) * 0.15;
    sum += texture2D(CC_Texture0, v_twoStepsBackTextureCoordinate) * 0.12;
    sum += texture2D(CC_Texture0, v_threeStepsBackTextureCoordinate) * 0.09;
    sum += texture2D(CC_Texture0, v_fourStepsBackTextureCoordinate) * 0.05;
    sum += texture2D(CC_Texture0, v_oneStepForwardTextureCoordinate) * 0.15;
    sum += texture2D(CC_Texture0, v_twoStepsForwardTextureCoordinate) * 0.12;
    sum += texture2D(CC_Texture0, v_threeStepsForwardTextureCoordinate) * 0.09;
    sum += texture2D(CC_Texture0, v_fourStepsForwardTextureCoordinate) * 0.05;
    gl_FragColor = sum;
}
)");

// top adds heightFactor and bottom subtracts it. The centre weight is 1 + 4s against four
// neighbours at s each, so a flat area keeps its value: v(1 + 4s) - 4vs = v.
constexpr auto kSharpenVert = joinedSource(kQuadAttributes, R"(
uniform float u_widthFactor;
uniform float u_heightFactor;
uniform float u_sharpness;)", kSharpenVaryings, kMainBegins, R"(
    gl_Position = CC_PMatrix * a_position;
    vec2 widthStep = vec2(u_widthFactor, 0.0);
    vec2 heightStep = vec2(0.0, u_heightFactor);
    v_texCoord = a_texCoord;
    v_leftTexCoord = a_texCoord - widthStep;
    v_rightTexCoord = a_texCoord + widthStep;
    v_topTexCoord = a_texCoord + heightStep;
    v_bottomTexCoord = a_texCoord - heightStep;
    v_centerMultiplier = 1.0 + 4.0 * u_sharpness;
    v_edgeMultiplier = u_sharpness;
}
)");

// With s = 0.5, a centre of 0.6 among neighbours of 0.4 gives 0.6 * 3 - 1.6 * 0.5 = 1.0; alpha
// comes from the bottom tap.
constexpr auto kSharpenFrag = joinedSource(kSharpenVaryings, kMainBegins, R"(
    vec3 centre = texture2D(CC_Texture0, v_texCoord).rgb;
    vec3 left = texture2D(CC_Texture0, v_leftTexCoord).rgb;
    vec3 right = texture2D(CC_Texture0, v_rightTexCoord).rgb;
    vec3 top = texture2D(CC_Texture0, v_topTexCoord).rgb;
    vec4 bottom = texture2D(CC_Texture0, v_bottomTexCoord);
    gl_FragColor = vec4(centre * v_centerMultiplier - (left + right + top + bottom.rgb) * v_edgeMultiplier,
                        bottom.a);
}
)");

} // namespace

// The arrays have static storage and are filled while compiling, so these pointers are valid for
// the program's whole run, even before dynamic initialisation.
const char* ccFilterShader_gray_frag = kGrayFrag.data();
const char* ccFilterShader_saturation_frag = kSaturationFrag.data();
const char* ccFilterShader_brightness_frag = kBrightnessFrag.data();
const char* ccFilterShader_contrast_frag = kContrastFrag.data();
const char* ccFilterShader_exposure_frag = kExposureFrag.data();
const char* ccFilterShader_gamma_frag = kGammaFrag.data();
const char* ccFilterShader_hue_frag = kHueFrag.data();
const char* ccFilterShader_haze_frag = kHazeFrag.data();
const char* ccFilterShader_rgb_frag = kRgbFrag.data();
const char* ccFilterShader_sepia_frag = kSepiaFrag.data();
const char* ccFilterShader_test_vert = kQuadVert.data();
const char* ccFilterShader_test_frag = kTestFrag.data();
// The drop shadow draws its quad as the test filter does.
const char* ccFilterShader_drop_shadow_vert = kQuadVert.data();
const char* ccFilterShader_drop_shadow_frag = kDropShadowFrag.data();
const char* ccFilterShader_hblur_vert = kHBlurVert.data();
const char* ccFilterShader_vblur_vert = kVBlurVert.data();
const char* ccFilterShader_blur_frag = kBlurFrag.data();
const char* ccFilterShader_gaussian_hblur_frag = kGaussianHBlurFrag.data();
const char* ccFilterShader_gaussian_vblur_frag = kGaussianVBlurFrag.data();
const char* ccFilterShader_zoom_blur_frag = kZoomBlurFrag.data();
const char* ccFilterShader_motion_blur_vert = kMotionBlurVert.data();
const char* ccFilterShader_motion_blur_frag = kMotionBlurFrag.data();
const char* ccFilterShader_sharpen_vert = kSharpenVert.data();
const char* ccFilterShader_sharpen_frag = kSharpenFrag.data();

} // namespace kiln::extension
