#include "renderer/shaders/BuiltinShaders.h"

namespace kiln {

// Model texture coordinates have v pointing down; GL's point up.
const char* cc3D_PositionTex_vert = R"(
attribute vec4 a_position;
attribute vec2 a_texCoord;
varying vec2 TextureCoordOut;
void main(void)
{
    gl_Position = CC_MVPMatrix * a_position;
    TextureCoordOut = a_texCoord;
    TextureCoordOut.y = 1.0 - TextureCoordOut.y;
}
)";

const char* cc3D_SkinPositionTex_vert = R"(
attribute vec3 a_position;
attribute vec4 a_blendWeight;
attribute vec4 a_blendIndex;
attribute vec2 a_texCoord;

const int SKINNING_JOINT_COUNT = 60;
uniform vec4 u_matrixPalette[SKINNING_JOINT_COUNT * 3];

varying vec2 TextureCoordOut;

vec4 getPosition()
{
    float blendWeight = a_blendWeight[0];
    int matrixIndex = int(a_blendIndex[0]) * 3;
    vec4 matrixPalette1 = u_matrixPalette[matrixIndex] * blendWeight;
    vec4 matrixPalette2 = u_matrixPalette[matrixIndex + 1] * blendWeight;
    vec4 matrixPalette3 = u_matrixPalette[matrixIndex + 2] * blendWeight;

    blendWeight = a_blendWeight[1];
    if (blendWeight > 0.0) {
        matrixIndex = int(a_blendIndex[1]) * 3;
        matrixPalette1 += u_matrixPalette[matrixIndex] * blendWeight;
        matrixPalette2 += u_matrixPalette[matrixIndex + 1] * blendWeight;
        matrixPalette3 += u_matrixPalette[matrixIndex + 2] * blendWeight;

        blendWeight = a_blendWeight[2];
        if (blendWeight > 0.0) {
            matrixIndex = int(a_blendIndex[2]) * 3;
            matrixPalette1 += u_matrixPalette[matrixIndex] * blendWeight;
            matrixPalette2 += u_matrixPalette[matrixIndex + 1] * blendWeight;
            matrixPalette3 += u_matrixPalette[matrixIndex + 2] * blendWeight;

            blendWeight = a_blendWeight[3];
            if (blendWeight > 0.0) {
                matrixIndex = int(a_blendIndex[3]) * 3;
                matrixPalette1 += u_matrixPalette[matrixIndex] * blendWeight;
                matrixPalette2 += u_matrixPalette[matrixIndex + 1] * blendWeight;
                matrixPalette3 += u_matrixPalette[matrixIndex + 2] * blendWeight;
            }
        }
    }

    vec4 p = vec4(a_position, 1.0);
    return vec4(dot(p, matrixPalette1), dot(p, matrixPalette2), dot(p, matrixPalette3), 1.0);
}

void main()
{
    gl_Position = CC_MVPMatrix * getPosition();
    TextureCoordOut = a_texCoord;
    TextureCoordOut.y = 1.0 - TextureCoordOut.y;
}
)";

const char* cc3D_PositionNormalTex_vert = R"(
#if (MAX_POINT_LIGHT_NUM > 0)
uniform vec3 u_PointLightSourcePosition[MAX_POINT_LIGHT_NUM];
#endif
#if (MAX_SPOT_LIGHT_NUM > 0)
uniform vec3 u_SpotLightSourcePosition[MAX_SPOT_LIGHT_NUM];
#endif

attribute vec4 a_position;
attribute vec2 a_texCoord;
attribute vec3 a_normal;

varying vec2 TextureCoordOut;
#if (MAX_POINT_LIGHT_NUM > 0)
varying vec3 v_vertexToPointLightDirection[MAX_POINT_LIGHT_NUM];
#endif
#if (MAX_SPOT_LIGHT_NUM > 0)
varying vec3 v_vertexToSpotLightDirection[MAX_SPOT_LIGHT_NUM];
#endif
varying vec3 v_normal;

void main(void)
{
    vec4 ePosition = CC_MVMatrix * a_position;
#if (MAX_POINT_LIGHT_NUM > 0)
    for (int i = 0; i < MAX_POINT_LIGHT_NUM; ++i) {
        v_vertexToPointLightDirection[i] = u_PointLightSourcePosition[i].xyz - ePosition.xyz;
    }
#endif
#if (MAX_SPOT_LIGHT_NUM > 0)
    for (int i = 0; i < MAX_SPOT_LIGHT_NUM; ++i) {
        v_vertexToSpotLightDirection[i] = u_SpotLightSourcePosition[i] - ePosition.xyz;
    }
#endif
    v_normal = CC_NormalMatrix * a_normal;
    TextureCoordOut = a_texCoord;
    TextureCoordOut.y = 1.0 - TextureCoordOut.y;
    gl_Position = CC_PMatrix * ePosition;
}
)";

const char* cc3D_SkinPositionNormalTex_vert = R"(
#if (MAX_POINT_LIGHT_NUM > 0)
uniform vec3 u_PointLightSourcePosition[MAX_POINT_LIGHT_NUM];
#endif
#if (MAX_SPOT_LIGHT_NUM > 0)
uniform vec3 u_SpotLightSourcePosition[MAX_SPOT_LIGHT_NUM];
#endif

attribute vec3 a_position;
attribute vec4 a_blendWeight;
attribute vec4 a_blendIndex;
attribute vec2 a_texCoord;
attribute vec3 a_normal;

const int SKINNING_JOINT_COUNT = 60;
uniform vec4 u_matrixPalette[SKINNING_JOINT_COUNT * 3];

varying vec2 TextureCoordOut;
#if (MAX_POINT_LIGHT_NUM > 0)
varying vec3 v_vertexToPointLightDirection[MAX_POINT_LIGHT_NUM];
#endif
#if (MAX_SPOT_LIGHT_NUM > 0)
varying vec3 v_vertexToSpotLightDirection[MAX_SPOT_LIGHT_NUM];
#endif
varying vec3 v_normal;

void getPositionAndNormal(out vec4 position, out vec3 normal)
{
    float blendWeight = a_blendWeight[0];
    int matrixIndex = int(a_blendIndex[0]) * 3;
    vec4 matrixPalette1 = u_matrixPalette[matrixIndex] * blendWeight;
    vec4 matrixPalette2 = u_matrixPalette[matrixIndex + 1] * blendWeight;
    vec4 matrixPalette3 = u_matrixPalette[matrixIndex + 2] * blendWeight;

    blendWeight = a_blendWeight[1];
    if (blendWeight > 0.0) {
        matrixIndex = int(a_blendIndex[1]) * 3;
        matrixPalette1 += u_matrixPalette[matrixIndex] * blendWeight;
        matrixPalette2 += u_matrixPalette[matrixIndex + 1] * blendWeight;
        matrixPalette3 += u_matrixPalette[matrixIndex + 2] * blendWeight;

        blendWeight = a_blendWeight[2];
        if (blendWeight > 0.0) {
            matrixIndex = int(a_blendIndex[2]) * 3;
            matrixPalette1 += u_matrixPalette[matrixIndex] * blendWeight;
            matrixPalette2 += u_matrixPalette[matrixIndex + 1] * blendWeight;
            matrixPalette3 += u_matrixPalette[matrixIndex + 2] * blendWeight;

            blendWeight = a_blendWeight[3];
            if (blendWeight > 0.0) {
                matrixIndex = int(a_blendIndex[3]) * 3;
                matrixPalette1 += u_matrixPalette[matrixIndex] * blendWeight;
                matrixPalette2 += u_matrixPalette[matrixIndex + 1] * blendWeight;
                matrixPalette3 += u_matrixPalette[matrixIndex + 2] * blendWeight;
            }
        }
    }

    vec4 p = vec4(a_position, 1.0);
    position = vec4(dot(p, matrixPalette1), dot(p, matrixPalette2), dot(p, matrixPalette3), 1.0);
    vec4 n = vec4(a_normal, 0.0);
    normal = vec3(dot(n, matrixPalette1), dot(n, matrixPalette2), dot(n, matrixPalette3));
}

void main()
{
    vec4 position;
    vec3 normal;
    getPositionAndNormal(position, normal);
    vec4 ePosition = CC_MVMatrix * position;
#if (MAX_POINT_LIGHT_NUM > 0)
    for (int i = 0; i < MAX_POINT_LIGHT_NUM; ++i) {
        v_vertexToPointLightDirection[i] = u_PointLightSourcePosition[i].xyz - ePosition.xyz;
    }
#endif
#if (MAX_SPOT_LIGHT_NUM > 0)
    for (int i = 0; i < MAX_SPOT_LIGHT_NUM; ++i) {
        v_vertexToSpotLightDirection[i] = u_SpotLightSourcePosition[i] - ePosition.xyz;
    }
#endif
    v_normal = CC_NormalMatrix * normal;
    TextureCoordOut = a_texCoord;
    TextureCoordOut.y = 1.0 - TextureCoordOut.y;
    gl_Position = CC_PMatrix * ePosition;
}
)";

const char* cc3D_Color_frag = R"(
uniform vec4 u_color;
void main(void)
{
    gl_FragColor = u_color;
}
)";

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

#define KILN_HAS_LIGHTS \
    "(MAX_DIRECTIONAL_LIGHT_NUM > 0 || MAX_POINT_LIGHT_NUM > 0 || MAX_SPOT_LIGHT_NUM > 0)"

const char* cc3D_ColorNormal_frag = KILN_LIGHT_FRAGMENT_COMMON
    "void main(void)\n"
    "{\n"
    "#if " KILN_HAS_LIGHTS "\n"
    "    gl_FragColor = u_color * lightSum();\n"
    "#else\n"
    "    gl_FragColor = u_color;\n"
    "#endif\n"
    "}\n";

const char* cc3D_ColorNormalTex_frag = "varying mediump vec2 TextureCoordOut;\n"
    KILN_LIGHT_FRAGMENT_COMMON
    "void main(void)\n"
    "{\n"
    "#if " KILN_HAS_LIGHTS "\n"
    "    gl_FragColor = texture2D(CC_Texture0, TextureCoordOut) * u_color * lightSum();\n"
    "#else\n"
    "    gl_FragColor = texture2D(CC_Texture0, TextureCoordOut) * u_color;\n"
    "#endif\n"
    "}\n";

#undef KILN_HAS_LIGHTS
#undef KILN_LIGHT_FRAGMENT_COMMON

} // namespace kiln
