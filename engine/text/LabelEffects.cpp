// The visible side of the label: effects, text colour, colour and opacity,
// blending, the shader program and drawing.
#include "renderer/GLProgram.h"
#include "renderer/GLProgramState.h"
#include "renderer/GLStateCache.h"
#include "renderer/RenderServices.h"
#include "renderer/Renderer.h"
#include "renderer/TextureAtlas.h"
#include "scene/Sprite.h"
#include "text/ContentScale.h"
#include "text/Label.h"

namespace kiln {

namespace {

// Converts 0–255 channels to 0–1, so 255 becomes 1.0 and 128 becomes about 0.502.
Color4F toFloat(const Color4B& color) {
    return Color4F(color.r / 255.0f, color.g / 255.0f, color.b / 255.0f, color.a / 255.0f);
}

} // namespace

void Label::setTextColor(const Color4B& color) {
    _textColor = color;
    // The float copy is what onDraw sends as u_textColor for TTF labels. The byte copy is what
    // drawTextSprite compares with the sprite's colour.
    _textColorF = toFloat(color);
}

void Label::enableOutline(const Color4B& outlineColor, int outlineSize) {
    _effectColor = outlineColor;
    _effectColorF = toFloat(outlineColor);
    // The colour is stored even for a non-positive size, but the effect and the glyphs then stay
    // unchanged.
    if (outlineSize <= 0) {
        return;
    }
    _outlineSize = outlineSize;
    // Outline thickness is part of the TTF glyph configuration, so the glyphs are rebuilt only
    // when the size actually differs.
    if (_currentLabelType == LabelType::TTF && _fontConfig.outlineSize != outlineSize) {
        TTFConfig config = _fontConfig;
        config.outlineSize = outlineSize;
        // config.customGlyphs is a raw pointer. It is pointed at a local copy that lives until
        // setTTFConfig returns.
        const std::string glyphs = _customGlyphsText;
        if (config.customGlyphs) {
            config.customGlyphs = glyphs.c_str();
        }
        setTTFConfig(config);
        updateShaderProgram();
    }
    // Non-TTF labels also switch to OUTLINE here, but their shader program is not changed by this
    // call.
    _currLabelEffect = LabelEffect::OUTLINE;
    _contentDirty = true;
}

void Label::enableGlow(const Color4B& glowColor) {
    if (_currentLabelType != LabelType::TTF) {
        return;
    }
    // Glow needs distance-field glyphs. The outline is dropped and the font is rebuilt once, and
    // only if distance fields are not on yet.
    if (!_fontConfig.distanceFieldEnabled) {
        TTFConfig config = _fontConfig;
        config.outlineSize = 0;
        config.distanceFieldEnabled = true;
        const std::string glyphs = _customGlyphsText;
        if (config.customGlyphs) {
            config.customGlyphs = glyphs.c_str();
        }
        setTTFConfig(config);
        _contentDirty = true;
    }
    _currLabelEffect = LabelEffect::GLOW;
    _effectColor = glowColor;
    _effectColorF = toFloat(glowColor);
    updateShaderProgram();
}

// The unnamed blur argument is ignored. The radius is forced to 0, so visit and onDraw always take
// the unblurred shadow path.
void Label::enableShadow(const Color4B& shadowColor, const Size& offset, int) {
    _shadowEnabled = true;
    _shadowDirty = true;
    _shadowColor3B = Color3B(shadowColor.r, shadowColor.g, shadowColor.b);
    // Alpha becomes a 0–1 factor. An alpha of 128 gives about 0.502, so a displayed opacity of 255
    // yields a shadow-node opacity of 128.
    _shadowOpacity = shadowColor.a / 255.0f;
    const float scale = textContentScale();
    _shadowOffset = Size(offset.width * scale, offset.height * scale);
    _shadowBlurRadius = 0;
    // An existing shadow sprite is updated now. Otherwise drawTextSprite creates it later from
    // these same fields.
    if (_textSprite && _shadowNode) {
        _shadowNode->setColor(_shadowColor3B);
        _shadowNode->setOpacity(static_cast<uint8_t>(_shadowOpacity * _displayedOpacity));
        _shadowNode->setPosition(_shadowOffset.width, _shadowOffset.height);
    }
}

void Label::disableEffect() {
    // Only an outline is undone in the TTF config. Distance fields turned on by enableGlow stay
    // on.
    if (_currentLabelType == LabelType::TTF && _currLabelEffect == LabelEffect::OUTLINE) {
        TTFConfig config = _fontConfig;
        config.outlineSize = 0;
        const std::string glyphs = _customGlyphsText;
        if (config.customGlyphs) {
            config.customGlyphs = glyphs.c_str();
        }
        setTTFConfig(config);
    }
    _currLabelEffect = LabelEffect::NORMAL;
    updateShaderProgram();
    _contentDirty = true;
    _shadowEnabled = false;
    if (_shadowNode) {
        // The shadow sprite is detached with cleanup, and drawTextSprite would build a new one if
        // shadows are re-enabled.
        Node::removeChild(_shadowNode, true);
        _shadowNode = nullptr;
    }
}

void Label::setOpacityModifyRGB(bool isOpacityModifyRGB) {
    if (isOpacityModifyRGB != _isOpacityModifyRGB) {
        _isOpacityModifyRGB = isOpacityModifyRGB;
        updateColor();
    }
}

void Label::setBlendFunc(const BlendFunc& blendFunc) {
    _blendFunc = blendFunc;
    // The dirty flag lets a shadow sprite created later in drawTextSprite copy this blend
    // function.
    _blendFuncDirty = true;
    if (_textSprite) {
        _textSprite->setBlendFunc(blendFunc);
        if (_shadowNode) {
            _shadowNode->setBlendFunc(blendFunc);
        }
    }
}

void Label::updateShaderProgram() {
    const char* name = nullptr;
    switch (_currLabelEffect) {
    case LabelEffect::NORMAL:
        // The choice is, in order: the distance-field program, then the A8 program, then the plain
        // texture-colour program.
        name = _useDistanceField ? GLProgram::SHADER_NAME_LABEL_DISTANCEFIELD_NORMAL
               : _useA8Shader    ? GLProgram::SHADER_NAME_LABEL_NORMAL
                                 : GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR;
        setGLProgramState(GLProgramState::getOrCreateWithGLProgramName(name));
        break;
    case LabelEffect::OUTLINE:
        setGLProgramState(GLProgramState::getOrCreateWithGLProgramName(GLProgram::SHADER_NAME_LABEL_OUTLINE));
        if (GLProgram* program = getGLProgram()) {
            _uniformEffectColor = program->getUniformLocation("u_effectColor");
        }
        break;
    case LabelEffect::GLOW:
        // Without distance fields, the glow keeps whatever program is already set, but u_textColor
        // is still looked up again below.
        if (_useDistanceField) {
            setGLProgramState(
                GLProgramState::getOrCreateWithGLProgramName(GLProgram::SHADER_NAME_LABEL_DISTANCEFIELD_GLOW));
            if (GLProgram* program = getGLProgram()) {
                _uniformEffectColor = program->getUniformLocation("u_effectColor");
            }
        }
        break;
    default:
        // Unknown effects return without refreshing any uniform location.
        return;
    }
    if (GLProgram* program = getGLProgram()) {
        _uniformTextColor = program->getUniformLocation("u_textColor");
    }
}

// --- colour ---

void Label::updateColor() {
    if (!_textureAtlas) {
        return;
    }
    Color4B color(_displayedColor.r, _displayedColor.g, _displayedColor.b, _displayedOpacity);
    // Premultiplies the colour by opacity. A channel of 200 at opacity 128 becomes 200 × 128 / 255
    // ≈ 100.
    if (_isOpacityModifyRGB) {
        color.r = static_cast<uint8_t>(color.r * _displayedOpacity / 255.0f);
        color.g = static_cast<uint8_t>(color.g * _displayedOpacity / 255.0f);
        color.b = static_cast<uint8_t>(color.b * _displayedOpacity / 255.0f);
    }
    for (SpriteBatchNode* batch : _batchNodes) {
        TextureAtlas* atlas = batch->getTextureAtlas();
        if (!atlas) {
            continue;
        }
        V3F_C4B_T2F_Quad* quads = atlas->getQuads();
        const ssize_t count = atlas->getTotalQuads();
        for (ssize_t index = 0; index < count; ++index) {
            quads[index].bottomLeft.color = color;
            quads[index].bottomRight.color = color;
            quads[index].topLeft.color = color;
            quads[index].topRight.color = color;
        }
        // Each batch's atlas is marked changed so the new vertex colours are drawn.
        atlas->setDirty(true);
    }
}

void Label::updateDisplayedColor(const Color3B& parentColor) {
    // Colours multiply down the tree. A real channel of 255 under a parent channel of 128 displays
    // as 128.
    _displayedColor.r = static_cast<uint8_t>(_realColor.r * parentColor.r / 255.0);
    _displayedColor.g = static_cast<uint8_t>(_realColor.g * parentColor.g / 255.0);
    _displayedColor.b = static_cast<uint8_t>(_realColor.b * parentColor.b / 255.0);
    updateColor();
    if (_textSprite) {
        _textSprite->updateDisplayedColor(_displayedColor);
        if (_shadowNode) {
            _shadowNode->updateDisplayedColor(_displayedColor);
        }
    }
}

void Label::updateDisplayedOpacity(uint8_t parentOpacity) {
    _displayedOpacity = static_cast<uint8_t>(_realOpacity * parentOpacity / 255.0);
    updateColor();
    if (_textSprite) {
        _textSprite->updateDisplayedOpacity(_displayedOpacity);
        if (_shadowNode) {
            _shadowNode->updateDisplayedOpacity(_displayedOpacity);
        }
    }
}

// --- drawing ---

void Label::visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) {
    // An empty string skips all pending font and content updates as well as drawing.
    if (!_visible || _originalUTF8String.empty() || !isVisitableByVisitingCamera()) {
        return;
    }
    // The font is rebuilt before content, because updateContent lays out glyphs from the current
    // font.
    if (_systemFontDirty) {
        updateFont();
    }
    catchUpWithPurge();
    if (_contentDirty) {
        updateContent();
    }
    const uint32_t flags = processParentFlags(parentTransform, parentFlags);

    // The shadow transform is computed by shifting the position by the offset, transforming, and
    // then shifting back. It is recomputed only when the shadow changed or the parent transform is
    // dirty.
    if (_shadowEnabled && _shadowBlurRadius <= 0 && (_shadowDirty || (flags & FLAGS_DIRTY_MASK))) {
        _position.x += _shadowOffset.width;
        _position.y += _shadowOffset.height;
        // Marking the transform dirty forces transform() to use the shifted position instead of a
        // cached matrix.
        markTransformDirty();
        _shadowTransform = transform(parentTransform);
        _position.x -= _shadowOffset.width;
        _position.y -= _shadowOffset.height;
        markTransformDirty();
        // Back to the label's own transform for the rest of the frame.
        transform(parentTransform);
        _shadowDirty = false;
    }

    RenderServices* director = RenderServices::get();
    // Loads the label's model-view onto the stack for this label's drawing and pops it afterwards,
    // so the caller's stack is unchanged.
    director->pushMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_MODELVIEW);
    director->loadMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_MODELVIEW, _modelViewTransform);
    if (_textSprite) {
        drawTextSprite(renderer, flags);
    } else {
        draw(renderer, _modelViewTransform, flags);
    }
    director->popMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_MODELVIEW);
}

void Label::draw(Renderer* renderer, const Mat4& transform, uint32_t flags) {
    // Culling is recomputed only when the transform changed. Otherwise the previous frame's result
    // is reused.
    if (flags & FLAGS_TRANSFORM_DIRTY) {
        _insideBounds = renderer->checkVisibility(transform, _contentSize);
    }
    if (!_insideBounds) {
        return;
    }
    _customCommand.init(_globalZOrder);
    // The transform is copied into the lambda because the command runs later, when the renderer
    // processes its queue.
    _customCommand.func = [this, transform, flags]() { onDraw(transform, (flags & FLAGS_TRANSFORM_DIRTY) != 0); };
    renderer->addCommand(&_customCommand);
}

void Label::onDraw(const Mat4& transform, bool) {
    // A label whose single batch has no quads has nothing to draw, so program and blend state are
    // left untouched.
    if (_batchNodes.size() == 1 && (!_textureAtlas || _textureAtlas->getTotalQuads() == 0)) {
        return;
    }
    GLProgram* program = getGLProgram();
    if (!program) {
        return;
    }
    program->use();
    GL::blendFunc(_blendFunc.src, _blendFunc.dst);
    if (_currentLabelType == LabelType::TTF) {
        program->setUniformLocationWith4f(_uniformTextColor, _textColorF.r, _textColorF.g, _textColorF.b,
                                          _textColorF.a);
    }
    if (_currLabelEffect == LabelEffect::OUTLINE || _currLabelEffect == LabelEffect::GLOW) {
        program->setUniformLocationWith4f(_uniformEffectColor, _effectColorF.r, _effectColorF.g, _effectColorF.b,
                                          _effectColorF.a);
    }
    // The shadow is drawn first, so the text drawn next covers it.
    if (_shadowEnabled && _shadowBlurRadius <= 0) {
        drawShadowWithoutBlur();
    }
    program->setUniformsForBuiltins(transform);
    for (Node* child : _children) {
        // Only children with a non-negative tag have their transforms refreshed before the quads
        // are drawn.
        if (child->getTag() >= 0) {
            child->updateTransform();
        }
    }
    for (SpriteBatchNode* batch : _batchNodes) {
        if (TextureAtlas* atlas = batch->getTextureAtlas()) {
            atlas->drawQuads();
        }
    }
}

void Label::drawShadowWithoutBlur() {
    GLProgram* program = getGLProgram();
    const Color3B oldColor = _realColor;
    const uint8_t oldOpacity = _displayedOpacity;
    // Shadow opacity scales the current opacity. A factor of 0.5 at 200 gives 100.
    _displayedOpacity = static_cast<uint8_t>(_shadowOpacity * _displayedOpacity);
    setColor(_shadowColor3B);
    // The same quads are drawn with the offset shadow transform.
    program->setUniformsForBuiltins(_shadowTransform);
    for (Node* child : _children) {
        if (child->getTag() >= 0) {
            child->updateTransform();
        }
    }
    for (SpriteBatchNode* batch : _batchNodes) {
        if (TextureAtlas* atlas = batch->getTextureAtlas()) {
            atlas->drawQuads();
        }
    }
    // Opacity is restored before setColor, so the colour restore sees the label's own opacity for
    // the text pass that follows.
    _displayedOpacity = oldOpacity;
    setColor(oldColor);
}

void Label::drawTextSprite(Renderer* renderer, uint32_t parentFlags) {
    // Only a text colour set since the sprite was rendered asks for a new
    // one: a definition's own fill (which the text colour does not change)
    // would otherwise render the texture again every frame.
    const Color3B textColor(_textColor.r, _textColor.g, _textColor.b);
    if (_fontDefinition._fontFillColor != textColor && _textSpriteColor != textColor) {
        updateContent();
        // updateContent may leave no text sprite, and then there is nothing to draw.
        if (!_textSprite) {
            return;
        }
    }
    if (_shadowEnabled && !_shadowNode) {
        // The shadow sprite is created lazily, on the first draw after enableShadow, and shares
        // the text sprite's texture.
        _shadowNode = Sprite::createWithTexture(_textSprite->getTexture());
        if (_shadowNode) {
            if (_blendFuncDirty) {
                _shadowNode->setBlendFunc(_blendFunc);
            }
            _shadowNode->setAnchorPoint(Vec2::ANCHOR_BOTTOM_LEFT);
            _shadowNode->setColor(_shadowColor3B);
            _shadowNode->setOpacity(static_cast<uint8_t>(_shadowOpacity * _displayedOpacity));
            _shadowNode->setPosition(_shadowOffset.width, _shadowOffset.height);
            // Added with INVALID_TAG, so it is not treated as a letter child.
            Node::addChild(_shadowNode, 0, Node::INVALID_TAG);
        }
    }
    if (_shadowNode) {
        // The shadow is visited before the text sprite, so the text is drawn on top of it.
        _shadowNode->visit(renderer, _modelViewTransform, parentFlags);
    }
    _textSprite->visit(renderer, _modelViewTransform, parentFlags);
}

} // namespace kiln
