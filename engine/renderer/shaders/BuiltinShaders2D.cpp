/*
 * Holds the text of the 2D built-in shaders as raw string literals. The varyings each vertex
 * shader writes match, by name, what the fragment shaders that read them declare. Variants that
 * need no different code are plain copies of another pointer.
 */
#include "renderer/shaders/BuiltinShaders.h"

namespace kiln {

// Sprites and most textured nodes: model-view-projection applied here.
const char* ccPositionTextureColor_vert = R"(
attribute vec4 a_position;
attribute vec2 a_texCoord;
attribute vec4 a_color;
varying lowp vec4 v_fragmentColor;
varying mediump vec2 v_texCoord;
void main()
{
    gl_Position = CC_MVPMatrix * a_position;
    v_fragmentColor = a_color;
    v_texCoord = a_texCoord;
}
)";

// The A8 and label programs differ only in their fragment stage, so they take the sprite vertex
// text unchanged.
const char* ccPositionTextureA8Color_vert = ccPositionTextureColor_vert;
const char* ccLabel_vert = ccPositionTextureColor_vert;

// Batched quads arrive in world space: only the projection is left to apply.
const char* ccPositionTextureColor_noMVP_vert = R"(
attribute vec4 a_position;
attribute vec2 a_texCoord;
attribute vec4 a_color;
varying lowp vec4 v_fragmentColor;
varying mediump vec2 v_texCoord;
void main()
{
    gl_Position = CC_PMatrix * a_position;
    v_fragmentColor = a_color;
    v_texCoord = a_texCoord;
}
)";

// For colour-only geometry: no texture coordinate is read or passed on.
const char* ccPositionColor_vert = R"(
attribute vec4 a_position;
attribute vec4 a_color;
varying lowp vec4 v_fragmentColor;
void main()
{
    gl_Position = CC_MVPMatrix * a_position;
    v_fragmentColor = a_color;
}
)";

const char* ccPositionTexture_vert = R"(
attribute vec4 a_position;
attribute vec2 a_texCoord;
varying mediump vec2 v_texCoord;
void main()
{
    gl_Position = CC_MVPMatrix * a_position;
    v_texCoord = a_texCoord;
}
)";

// Same text as ccPositionTexture_vert; the u_color tint is applied in the matching fragment
// shader.
const char* ccPositionTexture_uColor_vert = ccPositionTexture_vert;

// Colour and point size come from uniforms rather than attributes, so every vertex of one draw
// gets the same colour. gl_PointSize matters only when points are drawn.
const char* ccPosition_uColor_vert = R"(
attribute vec4 a_position;
uniform vec4 u_color;
uniform float u_pointSize;
varying lowp vec4 v_fragmentColor;
void main()
{
    gl_Position = CC_MVPMatrix * a_position;
    gl_PointSize = u_pointSize;
    v_fragmentColor = u_color;
}
)";

// "a_texcoord" is deliberately not a predefined name: the linker places it.
const char* ccPositionColorLengthTexture_vert = R"(
attribute mediump vec4 a_position;
attribute mediump vec2 a_texcoord;
attribute mediump vec4 a_color;
varying mediump vec4 v_color;
varying mediump vec2 v_texcoord;
void main()
{
    v_color = vec4(a_color.rgb * a_color.a, a_color.a);
    v_texcoord = a_texcoord;
    gl_Position = CC_MVPMatrix * a_position;
}
)";

// The vertex colour tints the texel channel by channel: a vertex colour of (1,1,1,0.5) keeps the
// texel's colour and halves its alpha.
const char* ccPositionTextureColor_frag = R"(
varying lowp vec4 v_fragmentColor;
varying mediump vec2 v_texCoord;
void main()
{
    gl_FragColor = v_fragmentColor * texture2D(CC_Texture0, v_texCoord);
}
)";

const char* ccPositionTextureColor_noMVP_frag = ccPositionTextureColor_frag;

const char* ccPositionColor_frag = R"(
varying lowp vec4 v_fragmentColor;
void main()
{
    gl_FragColor = v_fragmentColor;
}
)";

// ccPosition_uColor_vert already copies u_color into v_fragmentColor, so the plain colour fragment
// text is enough.
const char* ccPosition_uColor_frag = ccPositionColor_frag;

const char* ccPositionTexture_frag = R"(
varying mediump vec2 v_texCoord;
void main()
{
    gl_FragColor = texture2D(CC_Texture0, v_texCoord);
}
)";

const char* ccPositionTexture_uColor_frag = R"(
uniform vec4 u_color;
varying mediump vec2 v_texCoord;
void main()
{
    gl_FragColor = texture2D(CC_Texture0, v_texCoord) * u_color;
}
)";

// For alpha-only textures: the colour comes from the vertex, and only the texture's alpha is
// sampled.
const char* ccPositionTextureA8Color_frag = R"(
varying lowp vec4 v_fragmentColor;
varying mediump vec2 v_texCoord;
void main()
{
    gl_FragColor = vec4(v_fragmentColor.rgb,
                        v_fragmentColor.a * texture2D(CC_Texture0, v_texCoord).a);
}
)";

// The test uses the texel's alpha before tinting. With CC_alpha_value 0.5, a texel of alpha 0.5 is
// discarded and one of 0.51 is kept.
const char* ccPositionTextureColorAlphaTest_frag = R"(
varying lowp vec4 v_fragmentColor;
varying mediump vec2 v_texCoord;
uniform float CC_alpha_value;
void main()
{
    vec4 texColor = texture2D(CC_Texture0, v_texCoord);
    if (texColor.a <= CC_alpha_value)
        discard;
    gl_FragColor = texColor * v_fragmentColor;
}
)";

// step keeps fragments whose length(v_texcoord) is at most 1 and zeroes the rest. For example,
// (0.6,0.8) has length 1 and keeps v_color, while (0.8,0.8) gives 0. v_color arrives with its rgb
// already multiplied by alpha.
const char* ccPositionColorLengthTexture_frag = R"(
varying mediump vec4 v_color;
varying mediump vec2 v_texcoord;
void main()
{
    gl_FragColor = v_color * step(0.0, 1.0 - length(v_texcoord));
}
)";

const char* ccLabelNormal_frag = R"(
varying lowp vec4 v_fragmentColor;
varying mediump vec2 v_texCoord;
uniform vec4 u_textColor;
void main()
{
    gl_FragColor = v_fragmentColor *
        vec4(u_textColor.rgb, u_textColor.a * texture2D(CC_Texture0, v_texCoord).a);
}
)";

// Below 0.46 the alpha is 0 and above 0.54 it is full, so a distance of 0.5 gives half of
// u_textColor.a.
const char* ccLabelDistanceFieldNormal_frag = R"(
varying lowp vec4 v_fragmentColor;
varying mediump vec2 v_texCoord;
uniform vec4 u_textColor;
void main()
{
    float dist = texture2D(CC_Texture0, v_texCoord).a;
    // Edge half-width 0.04 around the 0.5 contour.
    float alpha = smoothstep(0.46, 0.54, dist) * u_textColor.a;
    gl_FragColor = v_fragmentColor * vec4(u_textColor.rgb, alpha);
}
)";

// The colour blends from u_effectColor outside the edge to u_textColor inside it, and the glow
// term can raise alpha outside the edge. At distance 0.36, alpha is 0 while glow is
// smoothstep(0.5,1,0.6), about 0.104, so the effect colour shows at roughly a tenth of its alpha.
const char* ccLabelDistanceFieldGlow_frag = R"(
varying lowp vec4 v_fragmentColor;
varying mediump vec2 v_texCoord;
uniform vec4 u_effectColor;
uniform vec4 u_textColor;
void main()
{
    float dist = texture2D(CC_Texture0, v_texCoord).a;
    float alpha = smoothstep(0.46, 0.54, dist);
    float glow = smoothstep(0.5, 1.0, sqrt(dist));
    vec4 color = u_effectColor * (1.0 - alpha) + u_textColor * alpha;
    gl_FragColor = v_fragmentColor * vec4(color.rgb, max(alpha, glow) * color.a);
}
)";

// The texture keeps glyph coverage in alpha and outline coverage in red. Texels with no outline
// coverage are discarded, and fully inside the glyph (fontAlpha 1) the colour is u_textColor
// alone.
const char* ccLabelOutline_frag = R"(
varying lowp vec4 v_fragmentColor;
varying mediump vec2 v_texCoord;
uniform vec4 u_effectColor;
uniform vec4 u_textColor;
void main()
{
    vec4 sample = texture2D(CC_Texture0, v_texCoord);
    float fontAlpha = sample.a;
    float outlineAlpha = sample.r;
    if (outlineAlpha > 0.0) {
        vec4 color = u_textColor * fontAlpha + u_effectColor * (1.0 - fontAlpha);
        gl_FragColor = v_fragmentColor *
            vec4(color.rgb, max(fontAlpha, outlineAlpha) * color.a);
    } else {
        discard;
    }
}
)";

} // namespace kiln
