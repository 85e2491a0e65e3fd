/*
 * Builds the 3D built-in shader sources by concatenating adjacent string literals. Macros hold the
 * pieces several shaders share: the lighting varyings and light-direction loops for the lit vertex
 * shaders, joint blending for the skinned ones, and one lighting body for both lit fragment
 * shaders. MAX_DIRECTIONAL_LIGHT_NUM, MAX_POINT_LIGHT_NUM and MAX_SPOT_LIGHT_NUM are not defined
 * in this text. The GLSL #if lines test them when a shader is compiled, so the counts in force
 * then decide which arrays, varyings and loops exist. Every macro is undefined at the end of the
 * file.
 */
#include "renderer/shaders/BuiltinShaders.h"

namespace kiln {

// Pieces the vertex shaders share, as text: the lit ones pass the light
// directions on, the skinned ones blend up to four palette matrices.
#define KILN_LIGHT_VERTEX_UNIFORMS                                    \
    "#if (MAX_POINT_LIGHT_NUM > 0)\n"                                 \
    "uniform vec3 u_PointLightSourcePosition[MAX_POINT_LIGHT_NUM];\n" \
    "#endif\n"                                                        \
    "#if (MAX_SPOT_LIGHT_NUM > 0)\n"                                  \
    "uniform vec3 u_SpotLightSourcePosition[MAX_SPOT_LIGHT_NUM];\n"   \
    "#endif\n"

// These declarations must match the fragment side in KILN_LIGHT_FRAGMENT_COMMON, name for name and
// under the same #if conditions, because a varying the fragment shader reads must also be declared
// by the vertex shader. Directional lights need no varying, since their direction is a uniform
// read directly in the fragment shader. TextureCoordOut and v_normal are declared whatever the
// light counts are.
#define KILN_LIGHT_VERTEX_VARYINGS                                       \
    "varying vec2 TextureCoordOut;\n"                                    \
    "#if (MAX_POINT_LIGHT_NUM > 0)\n"                                    \
    "varying vec3 v_vertexToPointLightDirection[MAX_POINT_LIGHT_NUM];\n" \
    "#endif\n"                                                           \
    "#if (MAX_SPOT_LIGHT_NUM > 0)\n"                                     \
    "varying vec3 v_vertexToSpotLightDirection[MAX_SPOT_LIGHT_NUM];\n"   \
    "#endif\n"                                                           \
    "varying vec3 v_normal;\n"

// This text expects a vec4 named ePosition, the eye-space vertex position, to be in scope, so each
// lit vertex shader declares it before inserting this. Light positions are subtracted from that
// eye-space position, so they are taken to be in eye space too. The directions stay unnormalised
// because their length is the distance the fragment shader turns into attenuation.
#define KILN_LIGHT_VERTEX_DIRECTIONS                                                                  \
    "#if (MAX_POINT_LIGHT_NUM > 0)\n"                                                                 \
    "    for (int i = 0; i < MAX_POINT_LIGHT_NUM; ++i) {\n"                                           \
    "        v_vertexToPointLightDirection[i] = u_PointLightSourcePosition[i].xyz - ePosition.xyz;\n" \
    "    }\n"                                                                                         \
    "#endif\n"                                                                                        \
    "#if (MAX_SPOT_LIGHT_NUM > 0)\n"                                                                  \
    "    for (int i = 0; i < MAX_SPOT_LIGHT_NUM; ++i) {\n"                                            \
    "        v_vertexToSpotLightDirection[i] = u_SpotLightSourcePosition[i] - ePosition.xyz;\n"       \
    "    }\n"                                                                                         \
    "#endif\n"

// Each joint takes three consecutive vec4 rows, so joint 5 uses rows 15 to 17 and 60 joints need
// 180 vectors. KILN_SKIN_BLEND sums the rows of up to four joints, each scaled by its
// a_blendWeight. Slot 0 is always used; a zero or negative weight in a later slot stops the blend
// there, and the slots after it are ignored whatever they hold. The blended position is dot(p,
// row) for each row with p.w equal to 1, so each row's fourth component acts as translation.
#define KILN_SKIN_PALETTE                                       \
    "const int SKINNING_JOINT_COUNT = 60;\n"                    \
    "uniform vec4 u_matrixPalette[SKINNING_JOINT_COUNT * 3];\n"

// Leaves the blended rows in matrixPalette1..3 and the position in p.
#define KILN_SKIN_BLEND                                                                   \
    "    float blendWeight = a_blendWeight[0];\n"                                         \
    "    int matrixIndex = int(a_blendIndex[0]) * 3;\n"                                   \
    "    vec4 matrixPalette1 = u_matrixPalette[matrixIndex] * blendWeight;\n"             \
    "    vec4 matrixPalette2 = u_matrixPalette[matrixIndex + 1] * blendWeight;\n"         \
    "    vec4 matrixPalette3 = u_matrixPalette[matrixIndex + 2] * blendWeight;\n"         \
    "\n"                                                                                  \
    "    blendWeight = a_blendWeight[1];\n"                                               \
    "    if (blendWeight > 0.0) {\n"                                                      \
    "        matrixIndex = int(a_blendIndex[1]) * 3;\n"                                   \
    "        matrixPalette1 += u_matrixPalette[matrixIndex] * blendWeight;\n"             \
    "        matrixPalette2 += u_matrixPalette[matrixIndex + 1] * blendWeight;\n"         \
    "        matrixPalette3 += u_matrixPalette[matrixIndex + 2] * blendWeight;\n"         \
    "\n"                                                                                  \
    "        blendWeight = a_blendWeight[2];\n"                                           \
    "        if (blendWeight > 0.0) {\n"                                                  \
    "            matrixIndex = int(a_blendIndex[2]) * 3;\n"                               \
    "            matrixPalette1 += u_matrixPalette[matrixIndex] * blendWeight;\n"         \
    "            matrixPalette2 += u_matrixPalette[matrixIndex + 1] * blendWeight;\n"     \
    "            matrixPalette3 += u_matrixPalette[matrixIndex + 2] * blendWeight;\n"     \
    "\n"                                                                                  \
    "            blendWeight = a_blendWeight[3];\n"                                       \
    "            if (blendWeight > 0.0) {\n"                                              \
    "                matrixIndex = int(a_blendIndex[3]) * 3;\n"                           \
    "                matrixPalette1 += u_matrixPalette[matrixIndex] * blendWeight;\n"     \
    "                matrixPalette2 += u_matrixPalette[matrixIndex + 1] * blendWeight;\n" \
    "                matrixPalette3 += u_matrixPalette[matrixIndex + 2] * blendWeight;\n" \
    "            }\n"                                                                     \
    "        }\n"                                                                         \
    "    }\n"                                                                             \
    "\n"                                                                                  \
    "    vec4 p = vec4(a_position, 1.0);\n"

// Model texture coordinates have v pointing down; GL's point up.
#define KILN_FLIP_TEX_COORD                              \
    "    TextureCoordOut = a_texCoord;\n"                \
    "    TextureCoordOut.y = 1.0 - TextureCoordOut.y;\n"

// Unskinned and unlit: the position goes straight through CC_MVPMatrix. The flip maps v 0.25 to
// 0.75 and leaves 0.5 unchanged.
const char* cc3D_PositionTex_vert =
    "\n"
    "attribute vec4 a_position;\n"
    "attribute vec2 a_texCoord;\n"
    "varying vec2 TextureCoordOut;\n"
    "void main(void)\n"
    "{\n"
    "    gl_Position = CC_MVPMatrix * a_position;\n"
    KILN_FLIP_TEX_COORD
    "}\n";

// a_position is a vec3 here because the blend builds p with w 1 itself. The skinned model-space
// position then takes the same MVP path as in the unskinned shader.
const char* cc3D_SkinPositionTex_vert =
    "\n"
    "attribute vec3 a_position;\n"
    "attribute vec4 a_blendWeight;\n"
    "attribute vec4 a_blendIndex;\n"
    "attribute vec2 a_texCoord;\n"
    "\n"
    KILN_SKIN_PALETTE
    "\n"
    "varying vec2 TextureCoordOut;\n"
    "\n"
    "vec4 getPosition()\n"
    "{\n"
    KILN_SKIN_BLEND
    "    return vec4(dot(p, matrixPalette1), dot(p, matrixPalette2), dot(p, matrixPalette3), 1.0);\n"
    "}\n"
    "\n"
    "void main()\n"
    "{\n"
    "    gl_Position = CC_MVPMatrix * getPosition();\n"
    KILN_FLIP_TEX_COORD
    "}\n";

// ePosition must be computed before the direction loop that reads it. Using CC_MVMatrix and
// CC_PMatrix separately gives the eye-space position the light directions need, while gl_Position
// still ends up as projection times model-view times position. The normal goes through
// CC_NormalMatrix unnormalised, and the fragment side normalises it.
const char* cc3D_PositionNormalTex_vert =
    "\n"
    KILN_LIGHT_VERTEX_UNIFORMS
    "\n"
    "attribute vec4 a_position;\n"
    "attribute vec2 a_texCoord;\n"
    "attribute vec3 a_normal;\n"
    "\n"
    KILN_LIGHT_VERTEX_VARYINGS
    "\n"
    "void main(void)\n"
    "{\n"
    "    vec4 ePosition = CC_MVMatrix * a_position;\n"
    KILN_LIGHT_VERTEX_DIRECTIONS
    "    v_normal = CC_NormalMatrix * a_normal;\n"
    KILN_FLIP_TEX_COORD
    "    gl_Position = CC_PMatrix * ePosition;\n"
    "}\n";

// Position and normal come from the same blended rows. The normal is extended with w 0, so the
// rows' translation parts drop out and only their rotation and scale apply. For example, a row
// (1,0,0,5) maps normal x 1 to 1, while it maps position x 1 to 6.
const char* cc3D_SkinPositionNormalTex_vert =
    "\n"
    KILN_LIGHT_VERTEX_UNIFORMS
    "\n"
    "attribute vec3 a_position;\n"
    "attribute vec4 a_blendWeight;\n"
    "attribute vec4 a_blendIndex;\n"
    "attribute vec2 a_texCoord;\n"
    "attribute vec3 a_normal;\n"
    "\n"
    KILN_SKIN_PALETTE
    "\n"
    KILN_LIGHT_VERTEX_VARYINGS
    "\n"
    "void getPositionAndNormal(out vec4 position, out vec3 normal)\n"
    "{\n"
    KILN_SKIN_BLEND
    "    position = vec4(dot(p, matrixPalette1), dot(p, matrixPalette2), dot(p, matrixPalette3), 1.0);\n"
    "    vec4 n = vec4(a_normal, 0.0);\n"
    "    normal = vec3(dot(n, matrixPalette1), dot(n, matrixPalette2), dot(n, matrixPalette3));\n"
    "}\n"
    "\n"
    "void main()\n"
    "{\n"
    "    vec4 position;\n"
    "    vec3 normal;\n"
    "    getPositionAndNormal(position, normal);\n"
    "    vec4 ePosition = CC_MVMatrix * position;\n"
    KILN_LIGHT_VERTEX_DIRECTIONS
    "    v_normal = CC_NormalMatrix * normal;\n"
    KILN_FLIP_TEX_COORD
    "    gl_Position = CC_PMatrix * ePosition;\n"
    "}\n";

// A flat u_color that reads no varyings and no texture.
const char* cc3D_Color_frag = R"(
uniform vec4 u_color;
void main(void)
{
    gl_FragColor = u_color;
}
)";

// Samples the texel at the flipped TextureCoordOut and tints it by u_color; a u_color of (1,1,1,1)
// shows the texture unchanged.
const char* cc3D_ColorTex_frag = R"(
varying mediump vec2 TextureCoordOut;
uniform vec4 u_color;
void main(void)
{
    gl_FragColor = texture2D(CC_Texture0, TextureCoordOut) * u_color;
}
)";

// Shared lighting body of the two lit fragment shaders; the light macros
// come first, so arrays of zero length never appear.
#define KILN_LIGHT_FRAGMENT_COMMON                                                       \
    "#if (MAX_DIRECTIONAL_LIGHT_NUM > 0)\n"                                              \
    "uniform vec3 u_DirLightSourceColor[MAX_DIRECTIONAL_LIGHT_NUM];\n"                   \
    "uniform vec3 u_DirLightSourceDirection[MAX_DIRECTIONAL_LIGHT_NUM];\n"               \
    "#endif\n"                                                                           \
    "#if (MAX_POINT_LIGHT_NUM > 0)\n"                                                    \
    "uniform vec3 u_PointLightSourceColor[MAX_POINT_LIGHT_NUM];\n"                       \
    "uniform float u_PointLightSourceRangeInverse[MAX_POINT_LIGHT_NUM];\n"               \
    "varying vec3 v_vertexToPointLightDirection[MAX_POINT_LIGHT_NUM];\n"                 \
    "#endif\n"                                                                           \
    "#if (MAX_SPOT_LIGHT_NUM > 0)\n"                                                     \
    "uniform vec3 u_SpotLightSourceColor[MAX_SPOT_LIGHT_NUM];\n"                         \
    "uniform vec3 u_SpotLightSourceDirection[MAX_SPOT_LIGHT_NUM];\n"                     \
    "uniform float u_SpotLightSourceInnerAngleCos[MAX_SPOT_LIGHT_NUM];\n"                \
    "uniform float u_SpotLightSourceOuterAngleCos[MAX_SPOT_LIGHT_NUM];\n"                \
    "uniform float u_SpotLightSourceRangeInverse[MAX_SPOT_LIGHT_NUM];\n"                 \
    "varying vec3 v_vertexToSpotLightDirection[MAX_SPOT_LIGHT_NUM];\n"                   \
    "#endif\n"                                                                           \
    "uniform vec3 u_AmbientLightSourceColor;\n"                                          \
    "varying vec3 v_normal;\n"                                                           \
    "uniform vec4 u_color;\n"                                                            \
    "\n"                                                                                 \
    "vec3 computeLighting(vec3 normalVector, vec3 lightDirection, vec3 lightColor,\n"    \
    "                     float attenuation)\n"                                          \
    "{\n"                                                                                \
    "    float diffuse = max(dot(normalVector, lightDirection), 0.0);\n"                 \
    "    return lightColor * diffuse * attenuation;\n"                                   \
    "}\n"                                                                                \
    "\n"                                                                                 \
    "vec4 lightSum()\n"                                                                  \
    "{\n"                                                                                \
    "    vec3 normal = normalize(v_normal);\n"                                           \
    "    vec4 combined = vec4(u_AmbientLightSourceColor, 1.0);\n"                        \
    "#if (MAX_DIRECTIONAL_LIGHT_NUM > 0)\n"                                              \
    "    for (int i = 0; i < MAX_DIRECTIONAL_LIGHT_NUM; ++i) {\n"                        \
    "        vec3 lightDirection = normalize(u_DirLightSourceDirection[i] * 2.0);\n"     \
    "        combined.xyz += computeLighting(normal, -lightDirection,\n"                 \
    "                                        u_DirLightSourceColor[i], 1.0);\n"          \
    "    }\n"                                                                            \
    "#endif\n"                                                                           \
    "#if (MAX_POINT_LIGHT_NUM > 0)\n"                                                    \
    "    for (int i = 0; i < MAX_POINT_LIGHT_NUM; ++i) {\n"                              \
    "        vec3 dir = v_vertexToPointLightDirection[i] * "                             \
    "u_PointLightSourceRangeInverse[i];\n"                                               \
    "        float attenuation = clamp(1.0 - dot(dir, dir), 0.0, 1.0);\n"                \
    "        combined.xyz += computeLighting(normal,\n"                                  \
    "            normalize(v_vertexToPointLightDirection[i]),\n"                         \
    "            u_PointLightSourceColor[i], attenuation);\n"                            \
    "    }\n"                                                                            \
    "#endif\n"                                                                           \
    "#if (MAX_SPOT_LIGHT_NUM > 0)\n"                                                     \
    "    for (int i = 0; i < MAX_SPOT_LIGHT_NUM; ++i) {\n"                               \
    "        vec3 dir = v_vertexToSpotLightDirection[i] * "                              \
    "u_SpotLightSourceRangeInverse[i];\n"                                                \
    "        float attenuation = clamp(1.0 - dot(dir, dir), 0.0, 1.0);\n"                \
    "        vec3 vertexToSpot = normalize(v_vertexToSpotLightDirection[i]);\n"          \
    "        vec3 spotDirection = normalize(u_SpotLightSourceDirection[i] * 2.0);\n"     \
    "        float spotCurrentAngleCos = dot(spotDirection, -vertexToSpot);\n"           \
    "        attenuation *= smoothstep(u_SpotLightSourceOuterAngleCos[i],\n"             \
    "                                  u_SpotLightSourceInnerAngleCos[i],\n"             \
    "                                  spotCurrentAngleCos);\n"                          \
    "        combined.xyz += computeLighting(normal, vertexToSpot,\n"                    \
    "                                        u_SpotLightSourceColor[i], attenuation);\n" \
    "    }\n"                                                                            \
    "#endif\n"                                                                           \
    "    return combined;\n"                                                             \
    "}\n"

// This is used as the condition of a GLSL #if, so it is text the shader compiler evaluates, true
// when any of the three light counts is positive. When none is, KILN_LIT_MAIN outputs the colour
// unlit: lightSum is still defined but never called, so even the ambient colour has no effect.
#define KILN_HAS_LIGHTS \
    "(MAX_DIRECTIONAL_LIGHT_NUM > 0 || MAX_POINT_LIGHT_NUM > 0 || MAX_SPOT_LIGHT_NUM > 0)"

// The lit fragment shaders' main: the colour, times the light sum when any
// light is compiled in.
#define KILN_LIT_MAIN(colour)                          \
    "void main(void)\n"                                \
    "{\n"                                              \
    "#if " KILN_HAS_LIGHTS "\n"                        \
    "    gl_FragColor = " colour " * lightSum();\n"    \
    "#else\n"                                          \
    "    gl_FragColor = " colour ";\n"                 \
    "#endif\n"                                         \
    "}\n"

// lightSum starts from the ambient colour with alpha 1, so only rgb is lit and the output keeps
// the colour's own alpha. Each light adds Lambert diffuse, max(dot(normal, toLight), 0), times its
// colour and attenuation. Directional lights negate their direction so it points toward the light.
// Point and spot attenuation is clamp(1 - (d × rangeInverse)², 0, 1): distance 5 with range 10
// gives 0.75, and distances at or past the range give 0. Spot lights also fade by smoothstep
// between the outer and inner cosines: outer 0.8, inner 0.9 and an angle cosine of 0.85 give 0.5.
const char* cc3D_ColorNormal_frag = KILN_LIGHT_FRAGMENT_COMMON KILN_LIT_MAIN("u_color");

// TextureCoordOut is declared ahead of the shared body so the main from KILN_LIT_MAIN can sample
// with it. The lit result is the texel times u_color times the light sum.
const char* cc3D_ColorNormalTex_frag = "varying mediump vec2 TextureCoordOut;\n"
    KILN_LIGHT_FRAGMENT_COMMON KILN_LIT_MAIN("texture2D(CC_Texture0, TextureCoordOut) * u_color");

#undef KILN_LIT_MAIN
#undef KILN_HAS_LIGHTS
#undef KILN_LIGHT_FRAGMENT_COMMON
#undef KILN_FLIP_TEX_COORD
#undef KILN_SKIN_BLEND
#undef KILN_SKIN_PALETTE
#undef KILN_LIGHT_VERTEX_DIRECTIONS
#undef KILN_LIGHT_VERTEX_VARYINGS
#undef KILN_LIGHT_VERTEX_UNIFORMS

} // namespace kiln
