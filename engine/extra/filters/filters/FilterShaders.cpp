#include "extra/filters/filters/FilterShaders.h"

namespace kiln::extension {

const char* ccFilterShader_gray_frag = R"(
#ifdef GL_ES
precision mediump float;
#endif
varying vec4 v_fragmentColor;
varying vec2 v_texCoord;
uniform vec4 u_grayParam;
void main()
{
    vec4 c = texture2D(CC_Texture0, v_texCoord);
    float gray = dot(c, u_grayParam);
    gl_FragColor = vec4(gray, gray, gray, c.a) * v_fragmentColor;
}
)";

const char* ccFilterShader_saturation_frag = R"(
#ifdef GL_ES
precision lowp float;
varying highp vec2 v_texCoord;
#else
varying vec2 v_texCoord;
#endif
uniform float u_saturation;
const vec3 luminanceWeighting = vec3(0.2125, 0.7154, 0.0721);
void main()
{
    vec4 c = texture2D(CC_Texture0, v_texCoord);
    float luminance = dot(c.rgb, luminanceWeighting);
    gl_FragColor = vec4(mix(vec3(luminance), c.rgb, u_saturation), c.a);
}
)";

const char* ccFilterShader_brightness_frag = R"(
#ifdef GL_ES
precision mediump float;
#endif
varying vec2 v_texCoord;
uniform float u_brightness;
void main()
{
    vec4 c = texture2D(CC_Texture0, v_texCoord);
    gl_FragColor = vec4(c.rgb + vec3(u_brightness), c.a);
}
)";

const char* ccFilterShader_contrast_frag = R"(
#ifdef GL_ES
precision mediump float;
#endif
varying vec2 v_texCoord;
uniform float u_contrast;
void main()
{
    vec4 c = texture2D(CC_Texture0, v_texCoord);
    gl_FragColor = vec4((c.rgb - vec3(0.5)) * u_contrast + vec3(0.5), c.a);
}
)";

const char* ccFilterShader_exposure_frag = R"(
#ifdef GL_ES
precision highp float;
varying mediump vec2 v_texCoord;
#else
varying vec2 v_texCoord;
#endif
uniform float u_exposure;
void main()
{
    vec4 c = texture2D(CC_Texture0, v_texCoord);
    gl_FragColor = vec4(c.rgb * pow(2.0, u_exposure), c.a);
}
)";

const char* ccFilterShader_gamma_frag = R"(
#ifdef GL_ES
precision mediump float;
#endif
varying vec2 v_texCoord;
uniform float u_gamma;
void main()
{
    vec4 c = texture2D(CC_Texture0, v_texCoord);
    gl_FragColor = vec4(pow(c.rgb, vec3(u_gamma)), c.a);
}
)";

const char* ccFilterShader_hue_frag = R"(
#ifdef GL_ES
precision mediump float;
#endif
varying vec2 v_texCoord;
uniform float u_hueAdjust;
const vec4 kRGBToYPrime = vec4(0.299, 0.587, 0.114, 0.0);
const vec4 kRGBToI = vec4(0.595716, -0.274453, -0.321263, 0.0);
const vec4 kRGBToQ = vec4(0.211456, -0.522591, 0.31135, 0.0);
const vec4 kYIQToR = vec4(1.0, 0.9563, 0.6210, 0.0);
const vec4 kYIQToG = vec4(1.0, -0.2721, -0.6474, 0.0);
const vec4 kYIQToB = vec4(1.0, -1.1070, 1.7046, 0.0);
void main()
{
    vec4 c = texture2D(CC_Texture0, v_texCoord);
    float y = dot(c, kRGBToYPrime);
    float i = dot(c, kRGBToI);
    float q = dot(c, kRGBToQ);
    float hue = atan(q, i) - u_hueAdjust;
    float chroma = sqrt(i * i + q * q);
    vec4 yiq = vec4(y, chroma * cos(hue), chroma * sin(hue), 0.0);
    gl_FragColor = vec4(dot(yiq, kYIQToR), dot(yiq, kYIQToG), dot(yiq, kYIQToB), c.a);
}
)";

const char* ccFilterShader_haze_frag = R"(
#ifdef GL_ES
precision mediump float;
uniform lowp float u_hazeDistance;
uniform highp float u_slope;
#else
uniform float u_hazeDistance;
uniform float u_slope;
#endif
varying vec2 v_texCoord;
void main()
{
    vec4 c = texture2D(CC_Texture0, v_texCoord);
    float d = v_texCoord.y * u_slope + u_hazeDistance;
    gl_FragColor = (c - d * vec4(1.0)) / (1.0 - d);
}
)";

const char* ccFilterShader_rgb_frag = R"(
#ifdef GL_ES
precision mediump float;
#endif
varying vec2 v_texCoord;
uniform float u_redAdj;
uniform float u_greenAdj;
uniform float u_blueAdj;
void main()
{
    vec4 c = texture2D(CC_Texture0, v_texCoord);
    gl_FragColor = vec4(c.r * u_redAdj, c.g * u_greenAdj, c.b * u_blueAdj, c.a);
}
)";

// Luma weights 0.299, 0.587, 0.114 (they sum to 1).
const char* ccFilterShader_sepia_frag = R"(
varying vec4 v_fragmentColor;
varying vec2 v_texCoord;
void main()
{
    vec4 c = texture2D(CC_Texture0, v_texCoord);
    float gray = dot(c.rgb, vec3(0.299, 0.587, 0.114));
    vec3 sepia = vec3(gray) * vec3(1.2, 1.0, 0.8);
    gl_FragColor = vec4(mix(c.rgb, sepia, 0.75), 1.0) * v_fragmentColor;
}
)";

const char* ccFilterShader_test_vert = R"(
attribute vec4 a_position;
attribute vec2 a_texCoord;
attribute vec4 a_color;
varying vec4 v_fragmentColor;
varying vec2 v_texCoord;
void main()
{
    gl_Position = CC_PMatrix * a_position;
    v_fragmentColor = a_color;
    v_texCoord = a_texCoord;
}
)";

const char* ccFilterShader_test_frag = R"(
varying vec4 v_fragmentColor;
varying vec2 v_texCoord;
uniform sampler2D u_texture1;
uniform sampler2D u_mask;
void main()
{
    vec4 c = texture2D(CC_Texture0, v_texCoord);
    vec4 overlay = texture2D(u_texture1, v_texCoord);
    float amount = texture2D(u_mask, v_texCoord).a;
    gl_FragColor = mix(c, overlay, amount);
}
)";

// The drop shadow draws its quad as the test filter does.
const char* ccFilterShader_drop_shadow_vert = ccFilterShader_test_vert;

const char* ccFilterShader_drop_shadow_frag = R"(
#ifdef GL_ES
precision mediump float;
#endif
varying vec2 v_texCoord;
uniform vec2 u_resolution;
const float RADIUS = 0.75;
const float SOFTNESS = 0.45;
void main()
{
    vec4 c = texture2D(CC_Texture0, v_texCoord);
    vec2 pos = gl_FragCoord.xy / u_resolution - vec2(0.5);
    pos.x *= u_resolution.x / u_resolution.y;
    float vignette = smoothstep(RADIUS, RADIUS - SOFTNESS, length(pos));
    vec3 rgb = mix(c.rgb, c.rgb * vignette, 0.5);
    float gray = dot(rgb, vec3(0.299, 0.587, 0.114));
    gl_FragColor = vec4(mix(rgb, vec3(gray) * vec3(1.2, 1.0, 0.8), 0.75), 1.0);
}
)";

const char* ccFilterShader_hblur_vert = R"(
attribute vec4 a_position;
attribute vec2 a_texCoord;
attribute vec4 a_color;
uniform float u_radius;
varying vec4 v_fragmentColor;
varying vec2 v_texCoord;
varying vec2 v_blurTexCoords[14];
void main()
{
    gl_Position = CC_PMatrix * a_position;
    v_fragmentColor = a_color;
    v_texCoord = a_texCoord;
    for (int i = 0; i < 7; ++i) {
        vec2 c = vec2(u_radius / 7.0 * float(7 - i), 0.0);
        v_blurTexCoords[i] = a_texCoord - c;
        v_blurTexCoords[13 - i] = a_texCoord + c;
    }
}
)";

const char* ccFilterShader_vblur_vert = R"(
attribute vec4 a_position;
attribute vec2 a_texCoord;
attribute vec4 a_color;
uniform float u_radius;
varying vec4 v_fragmentColor;
varying vec2 v_texCoord;
varying vec2 v_blurTexCoords[14];
void main()
{
    gl_Position = CC_PMatrix * a_position;
    v_fragmentColor = a_color;
    v_texCoord = a_texCoord;
    for (int i = 0; i < 7; ++i) {
        vec2 c = vec2(0.0, u_radius / 7.0 * float(7 - i));
        v_blurTexCoords[i] = a_texCoord - c;
        v_blurTexCoords[13 - i] = a_texCoord + c;
    }
}
)";

// Fifteen taps; the weights sum to 1.
const char* ccFilterShader_blur_frag = R"(
#ifdef GL_ES
precision mediump float;
#endif
varying vec2 v_texCoord;
varying vec2 v_blurTexCoords[14];
void main()
{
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
)";

// Nine taps along x; the centre weight makes the nine sum to 1.
const char* ccFilterShader_gaussian_hblur_frag = R"(
#ifdef GL_ES
precision mediump float;
#endif
varying vec4 v_fragmentColor;
varying vec2 v_texCoord;
uniform float u_radius;
uniform float u_resolution;
void main()
{
    vec2 step = vec2(u_radius / u_resolution, 0.0);
    vec4 sum = texture2D(CC_Texture0, v_texCoord) * 0.18;
    sum += (texture2D(CC_Texture0, v_texCoord - step) + texture2D(CC_Texture0, v_texCoord + step)) * 0.15;
    sum += (texture2D(CC_Texture0, v_texCoord - 2.0 * step) + texture2D(CC_Texture0, v_texCoord + 2.0 * step)) * 0.12;
    sum += (texture2D(CC_Texture0, v_texCoord - 3.0 * step) + texture2D(CC_Texture0, v_texCoord + 3.0 * step)) * 0.09;
    sum += (texture2D(CC_Texture0, v_texCoord - 4.0 * step) + texture2D(CC_Texture0, v_texCoord + 4.0 * step)) * 0.05;
    gl_FragColor = v_fragmentColor * sum;
}
)";

const char* ccFilterShader_gaussian_vblur_frag = R"(
#ifdef GL_ES
precision mediump float;
#endif
varying vec4 v_fragmentColor;
varying vec2 v_texCoord;
uniform float u_radius;
uniform float u_resolution;
void main()
{
    vec2 step = vec2(0.0, u_radius / u_resolution);
    vec4 sum = texture2D(CC_Texture0, v_texCoord) * 0.18;
    sum += (texture2D(CC_Texture0, v_texCoord - step) + texture2D(CC_Texture0, v_texCoord + step)) * 0.15;
    sum += (texture2D(CC_Texture0, v_texCoord - 2.0 * step) + texture2D(CC_Texture0, v_texCoord + 2.0 * step)) * 0.12;
    sum += (texture2D(CC_Texture0, v_texCoord - 3.0 * step) + texture2D(CC_Texture0, v_texCoord + 3.0 * step)) * 0.09;
    sum += (texture2D(CC_Texture0, v_texCoord - 4.0 * step) + texture2D(CC_Texture0, v_texCoord + 4.0 * step)) * 0.05;
    gl_FragColor = v_fragmentColor * sum;
}
)";

const char* ccFilterShader_zoom_blur_frag = R"(
#ifdef GL_ES
precision highp float;
#endif
varying vec2 v_texCoord;
uniform vec2 u_blurCenter;
uniform float u_blurSize;
void main()
{
    vec2 offset = 1.0 / 100.0 * (u_blurCenter - v_texCoord) * u_blurSize;
    vec4 sum = texture2D(CC_Texture0, v_texCoord) * 0.18;
    sum += (texture2D(CC_Texture0, v_texCoord + offset) + texture2D(CC_Texture0, v_texCoord - offset)) * 0.15;
    sum += (texture2D(CC_Texture0, v_texCoord + 2.0 * offset) + texture2D(CC_Texture0, v_texCoord - 2.0 * offset)) * 0.12;
    sum += (texture2D(CC_Texture0, v_texCoord + 3.0 * offset) + texture2D(CC_Texture0, v_texCoord - 3.0 * offset)) * 0.09;
    sum += (texture2D(CC_Texture0, v_texCoord + 4.0 * offset) + texture2D(CC_Texture0, v_texCoord - 4.0 * offset)) * 0.05;
    gl_FragColor = sum;
}
)";

const char* ccFilterShader_motion_blur_vert = R"(
attribute vec4 a_position;
attribute vec2 a_texCoord;
uniform vec2 u_directionalTexelStep;
varying vec2 v_texCoord;
varying vec2 v_oneStepBackTextureCoordinate;
varying vec2 v_twoStepsBackTextureCoordinate;
varying vec2 v_threeStepsBackTextureCoordinate;
varying vec2 v_fourStepsBackTextureCoordinate;
varying vec2 v_oneStepForwardTextureCoordinate;
varying vec2 v_twoStepsForwardTextureCoordinate;
varying vec2 v_threeStepsForwardTextureCoordinate;
varying vec2 v_fourStepsForwardTextureCoordinate;
void main()
{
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
)";

const char* ccFilterShader_motion_blur_frag = R"(
#ifdef GL_ES
precision highp float;
#endif
varying vec2 v_texCoord;
varying vec2 v_oneStepBackTextureCoordinate;
varying vec2 v_twoStepsBackTextureCoordinate;
varying vec2 v_threeStepsBackTextureCoordinate;
varying vec2 v_fourStepsBackTextureCoordinate;
varying vec2 v_oneStepForwardTextureCoordinate;
varying vec2 v_twoStepsForwardTextureCoordinate;
varying vec2 v_threeStepsForwardTextureCoordinate;
varying vec2 v_fourStepsForwardTextureCoordinate;
void main()
{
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
)";

const char* ccFilterShader_sharpen_vert = R"(
attribute vec4 a_position;
attribute vec2 a_texCoord;
attribute vec4 a_color;
uniform float u_widthFactor;
uniform float u_heightFactor;
uniform float u_sharpness;
varying vec2 v_texCoord;
varying vec2 v_leftTexCoord;
varying vec2 v_rightTexCoord;
varying vec2 v_topTexCoord;
varying vec2 v_bottomTexCoord;
varying float v_centerMultiplier;
varying float v_edgeMultiplier;
void main()
{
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
)";

const char* ccFilterShader_sharpen_frag = R"(
varying vec2 v_texCoord;
varying vec2 v_leftTexCoord;
varying vec2 v_rightTexCoord;
varying vec2 v_topTexCoord;
varying vec2 v_bottomTexCoord;
varying float v_centerMultiplier;
varying float v_edgeMultiplier;
void main()
{
    vec3 centre = texture2D(CC_Texture0, v_texCoord).rgb;
    vec3 left = texture2D(CC_Texture0, v_leftTexCoord).rgb;
    vec3 right = texture2D(CC_Texture0, v_rightTexCoord).rgb;
    vec3 top = texture2D(CC_Texture0, v_topTexCoord).rgb;
    vec4 bottom = texture2D(CC_Texture0, v_bottomTexCoord);
    gl_FragColor = vec4(centre * v_centerMultiplier - (left + right + top + bottom.rgb) * v_edgeMultiplier,
                        bottom.a);
}
)";

} // namespace kiln::extension
