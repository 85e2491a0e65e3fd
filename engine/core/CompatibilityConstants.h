/*
 * Declares the old-name constants as extern, so that every file including this header refers to
 * the one definition in CompatibilityConstants.cpp instead of getting its own copy. The
 * declarations give only the names and types; the values are set in that file.
 */
#pragma once

#include "core/Geometry.h"
#include "core/Types.h"
#include "core/math/Vec2.h"
#include "core/math/Vec3.h"

namespace kiln {

// Old names of current constants, kept for scripts and ported code.
extern const Vec2 CCPointZero;
extern const Size CCSizeZero;
extern const Rect CCRectZero;

extern const Color3B ccWHITE;
extern const Color3B ccYELLOW;
extern const Color3B ccGREEN;
extern const Color3B ccBLUE;
extern const Color3B ccRED;
extern const Color3B ccMAGENTA;
extern const Color3B ccBLACK;
extern const Color3B ccORANGE;
extern const Color3B ccGRAY;

extern const BlendFunc kCCBlendFuncDisable;

// The string pointers are set from literals, so they hold their values before any code runs. The
// Vec2, Size, Rect and Color3B objects are defined in another file, so another file's static
// initialiser that reads them may find them not yet built.
extern const char* kCCShader_PositionTextureColor;
extern const char* kCCShader_PositionTextureColorAlphaTest;
extern const char* kCCShader_PositionColor;
extern const char* kCCShader_PositionTexture;
extern const char* kCCShader_PositionTexture_uColor;
extern const char* kCCShader_PositionTextureA8Color;
extern const char* kCCShader_Position_uColor;
extern const char* kCCShader_PositionLengthTexureColor;

extern const char* kCCUniformPMatrix_s;
extern const char* kCCUniformMVMatrix_s;
extern const char* kCCUniformMVPMatrix_s;
extern const char* kCCUniformTime_s;
extern const char* kCCUniformSinTime_s;
extern const char* kCCUniformCosTime_s;
extern const char* kCCUniformRandom01_s;
extern const char* kCCUniformSampler_s;
extern const char* kCCUniformAlphaTestValue;

extern const char* kCCAttributeNameColor;
extern const char* kCCAttributeNamePosition;
extern const char* kCCAttributeNameTexCoord;

extern const Vec3 KM_VEC3_NEG_Z;
extern const Vec3 KM_VEC3_POS_Z;
extern const Vec3 KM_VEC3_POS_Y;
extern const Vec3 KM_VEC3_NEG_Y;
extern const Vec3 KM_VEC3_NEG_X;
extern const Vec3 KM_VEC3_POS_X;
extern const Vec3 KM_VEC3_ZERO;

extern const Vec2 KM_VEC2_POS_Y;
extern const Vec2 KM_VEC2_NEG_Y;
extern const Vec2 KM_VEC2_NEG_X;
extern const Vec2 KM_VEC2_POS_X;
extern const Vec2 KM_VEC2_ZERO;

} // namespace kiln
