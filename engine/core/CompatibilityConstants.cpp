/*
 * Defines, with literal values, the old-name constants declared in CompatibilityConstants.h: zero
 * point, size and rectangle, a set of named colours, a blend function, shader, uniform and
 * attribute name strings, and the unit axis vectors in two and three dimensions. Code that
 * includes the header shares the single objects defined here.
 */
#include "core/CompatibilityConstants.h"

#include <GLES2/gl2.h>

namespace kiln {

// Spelled out rather than copied from the current constants, so that no static
// initialiser depends on another file's having run first.
const Vec2 CCPointZero(0.0f, 0.0f);
const Size CCSizeZero(0.0f, 0.0f);
const Rect CCRectZero(0.0f, 0.0f, 0.0f, 0.0f);

const Color3B ccWHITE(255, 255, 255);
const Color3B ccYELLOW(255, 255, 0);
const Color3B ccGREEN(0, 255, 0);
const Color3B ccBLUE(0, 0, 255);
const Color3B ccRED(255, 0, 0);
const Color3B ccMAGENTA(255, 0, 255);
const Color3B ccBLACK(0, 0, 0);
const Color3B ccORANGE(255, 127, 0);
const Color3B ccGRAY(166, 166, 166);

// GL_ONE for the source and GL_ZERO for the destination make each result equal the incoming
// colour, so blending has no effect.
const BlendFunc kCCBlendFuncDisable = {GL_ONE, GL_ZERO};

const char* kCCShader_PositionTextureColor = "ShaderPositionTextureColor";
const char* kCCShader_PositionTextureColorAlphaTest = "ShaderPositionTextureColorAlphaTest";
const char* kCCShader_PositionColor = "ShaderPositionColor";
const char* kCCShader_PositionTexture = "ShaderPositionTexture";
const char* kCCShader_PositionTexture_uColor = "ShaderPositionTexture_uColor";
const char* kCCShader_PositionTextureA8Color = "ShaderPositionTextureA8Color";
const char* kCCShader_Position_uColor = "ShaderPosition_uColor";
const char* kCCShader_PositionLengthTexureColor = "ShaderPositionLengthTextureColor";

// GL looks uniforms and attributes up by exact name, so any shader that these names are used
// against must declare them with the same spelling.
const char* kCCUniformPMatrix_s = "CC_PMatrix";
const char* kCCUniformMVMatrix_s = "CC_MVMatrix";
const char* kCCUniformMVPMatrix_s = "CC_MVPMatrix";
const char* kCCUniformTime_s = "CC_Time";
const char* kCCUniformSinTime_s = "CC_SinTime";
const char* kCCUniformCosTime_s = "CC_CosTime";
const char* kCCUniformRandom01_s = "CC_Random01";
const char* kCCUniformSampler_s = "CC_Texture0";
const char* kCCUniformAlphaTestValue = "CC_alpha_value";

const char* kCCAttributeNameColor = "a_color";
const char* kCCAttributeNamePosition = "a_position";
const char* kCCAttributeNameTexCoord = "a_texCoord";

// Each of these is a unit vector along one axis, plus the zero vector.
const Vec3 KM_VEC3_NEG_Z(0.0f, 0.0f, -1.0f);
const Vec3 KM_VEC3_POS_Z(0.0f, 0.0f, 1.0f);
const Vec3 KM_VEC3_POS_Y(0.0f, 1.0f, 0.0f);
const Vec3 KM_VEC3_NEG_Y(0.0f, -1.0f, 0.0f);
const Vec3 KM_VEC3_NEG_X(-1.0f, 0.0f, 0.0f);
const Vec3 KM_VEC3_POS_X(1.0f, 0.0f, 0.0f);
const Vec3 KM_VEC3_ZERO(0.0f, 0.0f, 0.0f);

// These are the same axes in two dimensions, without Z.
const Vec2 KM_VEC2_POS_Y(0.0f, 1.0f);
const Vec2 KM_VEC2_NEG_Y(0.0f, -1.0f);
const Vec2 KM_VEC2_NEG_X(-1.0f, 0.0f);
const Vec2 KM_VEC2_POS_X(1.0f, 0.0f);
const Vec2 KM_VEC2_ZERO(0.0f, 0.0f);

} // namespace kiln
