#pragma once

// Shader sources of the built-in filters. The vertex sources without a name
// here are the engine's own position-texture-colour ones. Every vertex source
// applies the projection only: a sprite's quad reaches the shader already in
// world coordinates, so a model-view matrix would move it a second time.
namespace kiln::extension {

extern const char* ccFilterShader_gray_frag;
extern const char* ccFilterShader_saturation_frag;
extern const char* ccFilterShader_brightness_frag;
extern const char* ccFilterShader_contrast_frag;
extern const char* ccFilterShader_exposure_frag;
extern const char* ccFilterShader_gamma_frag;
extern const char* ccFilterShader_hue_frag;
extern const char* ccFilterShader_haze_frag;
extern const char* ccFilterShader_rgb_frag;
extern const char* ccFilterShader_sepia_frag;
extern const char* ccFilterShader_test_vert;
extern const char* ccFilterShader_test_frag;
extern const char* ccFilterShader_drop_shadow_vert;
extern const char* ccFilterShader_drop_shadow_frag;
extern const char* ccFilterShader_hblur_vert;
extern const char* ccFilterShader_vblur_vert;
extern const char* ccFilterShader_blur_frag;
extern const char* ccFilterShader_gaussian_hblur_frag;
extern const char* ccFilterShader_gaussian_vblur_frag;
extern const char* ccFilterShader_zoom_blur_frag;
extern const char* ccFilterShader_motion_blur_vert;
extern const char* ccFilterShader_motion_blur_frag;
extern const char* ccFilterShader_sharpen_vert;
extern const char* ccFilterShader_sharpen_frag;

} // namespace kiln::extension
