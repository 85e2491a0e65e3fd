/*
 * Declares the built-in GLSL sources as global text pointers, defined in the 2D and 3D shader
 * source files; several names point to the same text as another name.
 */
#pragma once

// Sources of the built-in programs. The precision lines and the declarations
// of the built-in uniforms are prepended when a shader is compiled.
namespace kiln {

// 2D vertex shaders; the A8, label and uColor-texture names share the text of a plainer shader.
extern const char* ccPositionTextureColor_vert;
extern const char* ccPositionTextureA8Color_vert;
extern const char* ccLabel_vert;
extern const char* ccPositionTextureColor_noMVP_vert;
extern const char* ccPositionColor_vert;
extern const char* ccPositionTexture_vert;
extern const char* ccPositionTexture_uColor_vert;
extern const char* ccPosition_uColor_vert;
extern const char* ccPositionColorLengthTexture_vert;

// 2D fragment shaders; the noMVP and uColor names reuse the sprite and plain-colour texts.
extern const char* ccPositionTextureColor_frag;
extern const char* ccPositionTextureColor_noMVP_frag;
extern const char* ccPositionColor_frag;
extern const char* ccPosition_uColor_frag;
extern const char* ccPositionTexture_frag;
extern const char* ccPositionTexture_uColor_frag;
extern const char* ccPositionTextureA8Color_frag;
extern const char* ccPositionTextureColorAlphaTest_frag;
extern const char* ccPositionColorLengthTexture_frag;
extern const char* ccLabelNormal_frag;
extern const char* ccLabelDistanceFieldNormal_frag;
extern const char* ccLabelDistanceFieldGlow_frag;
extern const char* ccLabelOutline_frag;

// 3D vertex shaders: the Skin ones blend joint matrices, and the NormalTex ones also feed the
// lighting varyings.
extern const char* cc3D_PositionTex_vert;
extern const char* cc3D_SkinPositionTex_vert;
extern const char* cc3D_PositionNormalTex_vert;
extern const char* cc3D_SkinPositionNormalTex_vert;
// 3D fragment shaders; the Normal ones add light from whichever light uniforms are compiled in.
extern const char* cc3D_Color_frag;
extern const char* cc3D_ColorTex_frag;
extern const char* cc3D_ColorNormal_frag;
extern const char* cc3D_ColorNormalTex_frag;

} // namespace kiln
