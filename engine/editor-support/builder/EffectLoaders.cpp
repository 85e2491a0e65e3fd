/*
 * Builds nine-slice sprites and quad particle systems from editor scene data, applying each named
 * property the reader hands over to the matching setter on the new node. Every handler compares
 * the property name with the names it knows, applies the value on a match, and otherwise passes
 * the call unchanged to NodeLoader, so unknown names still reach the generic node handling. The
 * two cast helpers assume the node came from the same loader's createNode, so each handler must
 * only receive nodes its own createNode made. Paired value/variance floats go through a static
 * table of setter pointers instead of one branch per name.
 */
#include "editor-support/builder/EffectLoaders.h"

#include <string>

#include "particles/ParticleSystemQuad.h"
#include "ui/Scale9Sprite.h"

namespace kilnbuilder {

namespace {
// Unchecked static_cast: valid only for nodes made by Scale9SpriteLoader::createNode.
kiln::ui::Scale9Sprite* nine(kiln::Node* node) { return static_cast<kiln::ui::Scale9Sprite*>(node); }
// Unchecked static_cast: valid only for nodes made by ParticleSystemQuadLoader::createNode.
kiln::ParticleSystemQuad* particles(kiln::Node* node) { return static_cast<kiln::ParticleSystemQuad*>(node); }

using ValueSetter = void (kiln::ParticleSystem::*)(float);
// One row of the range table: a property name and the two ParticleSystem setters that receive the
// base value and its variance from a two-float pair.
struct RangeSetters {
    const char* name;
    ValueSetter value;
    ValueSetter variance;
};
} // namespace

// Sets the anchor point to (0, 0) before the reader applies position properties; the null check
// lets a failed create return null without a call on it.
kiln::Node* Scale9SpriteLoader::createNode(kiln::Node*, CCBReader*) {
    kiln::ui::Scale9Sprite* sprite = kiln::ui::Scale9Sprite::create();
    if (sprite != nullptr) {
        sprite->setAnchorPoint(kiln::Vec2::ZERO);
    }
    return sprite;
}

// A null frame is skipped, so the sprite keeps whatever frame it already has; the insets are not
// taken from the frame but set one by one by the float handler below.
void Scale9SpriteLoader::onHandlePropTypeSpriteFrame(kiln::Node* node, kiln::Node* parent, const char* propertyName,
                                                     kiln::SpriteFrame* spriteFrame, CCBReader* reader) {
    if (std::string(propertyName) == "spriteFrame") {
        if (spriteFrame != nullptr) {
            nine(node)->setSpriteFrame(spriteFrame, kiln::Rect::ZERO);
        }
    } else {
        NodeLoader::onHandlePropTypeSpriteFrame(node, parent, propertyName, spriteFrame, reader);
    }
}

// Colour and opacity are Node setters, so no cast to the sprite type is needed here or in the
// opacity handler.
void Scale9SpriteLoader::onHandlePropTypeColor3(kiln::Node* node, kiln::Node* parent, const char* propertyName,
                                                kiln::Color3B color, CCBReader* reader) {
    if (std::string(propertyName) == "color") {
        node->setColor(color);
    } else {
        NodeLoader::onHandlePropTypeColor3(node, parent, propertyName, color, reader);
    }
}

void Scale9SpriteLoader::onHandlePropTypeByte(kiln::Node* node, kiln::Node* parent, const char* propertyName,
                                              unsigned char value, CCBReader* reader) {
    if (std::string(propertyName) == "opacity") {
        node->setOpacity(value);
    } else {
        NodeLoader::onHandlePropTypeByte(node, parent, propertyName, value, reader);
    }
}

// The blendFunc name is consumed without applying anything to the sprite; only other names are
// forwarded to NodeLoader.
void Scale9SpriteLoader::onHandlePropTypeBlendFunc(kiln::Node* node, kiln::Node* parent, const char* propertyName,
                                                   kiln::BlendFunc blendFunc, CCBReader* reader) {
    if (std::string(propertyName) != "blendFunc") {
        NodeLoader::onHandlePropTypeBlendFunc(node, parent, propertyName, blendFunc, reader);
    }
}

void Scale9SpriteLoader::onHandlePropTypeSize(kiln::Node* node, kiln::Node* parent, const char* propertyName,
                                              const kiln::Size& size, CCBReader* reader) {
    std::string name = propertyName;
    if (name == "contentSize") {
        // The preferred size decides the drawn size.
    } else if (name == "preferedSize") {
        // The name is matched exactly as written, so changing its spelling would send this
        // property to NodeLoader instead.
        nine(node)->setPreferredSize(size);
    } else {
        NodeLoader::onHandlePropTypeSize(node, parent, propertyName, size, reader);
    }
}

void Scale9SpriteLoader::onHandlePropTypeFloat(kiln::Node* node, kiln::Node* parent, const char* propertyName,
                                               float value, CCBReader* reader) {
    std::string name = propertyName;
    // Each inset name sets one edge of the sprite; any other float property goes to NodeLoader.
    if (name == "insetLeft") {
        nine(node)->setInsetLeft(value);
    } else if (name == "insetTop") {
        nine(node)->setInsetTop(value);
    } else if (name == "insetRight") {
        nine(node)->setInsetRight(value);
    } else if (name == "insetBottom") {
        nine(node)->setInsetBottom(value);
    } else {
        NodeLoader::onHandlePropTypeFloat(node, parent, propertyName, value, reader);
    }
}

// No setup beyond create; a null result is returned as is.
kiln::Node* ParticleSystemQuadLoader::createNode(kiln::Node*, CCBReader*) { return kiln::ParticleSystemQuad::create(); }

void ParticleSystemQuadLoader::onHandlePropTypeIntegerLabeled(kiln::Node* node, kiln::Node* parent,
                                                              const char* propertyName, int value, CCBReader* reader) {
    // An emitterMode value other than 0 or 1 is consumed and ignored rather than forwarded: for
    // value 2 the cast below is skipped and the emitter keeps its current mode.
    if (std::string(propertyName) == "emitterMode") {
        // Only the two modes the emitter has.
        if (value == 0 || value == 1) {
            particles(node)->setEmitterMode(static_cast<kiln::ParticleSystem::Mode>(value));
        }
    } else {
        NodeLoader::onHandlePropTypeIntegerLabeled(node, parent, propertyName, value, reader);
    }
}

void ParticleSystemQuadLoader::onHandlePropTypePoint(kiln::Node* node, kiln::Node* parent, const char* propertyName,
                                                     const kiln::Vec2& point, CCBReader* reader) {
    std::string name = propertyName;
    // posVar and gravity are the only point names taken here; all other point properties go to
    // NodeLoader.
    if (name == "posVar") {
        particles(node)->setPosVar(point);
    } else if (name == "gravity") {
        particles(node)->setGravity(point);
    } else {
        NodeLoader::onHandlePropTypePoint(node, parent, propertyName, point, reader);
    }
}

void ParticleSystemQuadLoader::onHandlePropTypeFloat(kiln::Node* node, kiln::Node* parent, const char* propertyName,
                                                     float value, CCBReader* reader) {
    std::string name = propertyName;
    if (name == "emissionRate") {
        particles(node)->setEmissionRate(value);
    } else if (name == "duration") {
        particles(node)->setDuration(value);
    } else {
        NodeLoader::onHandlePropTypeFloat(node, parent, propertyName, value, reader);
    }
}

void ParticleSystemQuadLoader::onHandlePropTypeInteger(kiln::Node* node, kiln::Node* parent, const char* propertyName,
                                                       int value, CCBReader* reader) {
    if (std::string(propertyName) == "totalParticles") {
        // The count is passed as given; no range check happens here, so zero or a negative value
        // reaches the setter unchanged.
        particles(node)->setTotalParticles(value);
    } else {
        NodeLoader::onHandlePropTypeInteger(node, parent, propertyName, value, reader);
    }
}

void ParticleSystemQuadLoader::onHandlePropTypeFloatVar(kiln::Node* node, kiln::Node* parent, const char* propertyName,
                                                        float* floatVar, CCBReader* reader) {
    using PS = kiln::ParticleSystem;
    // Function-local static table, built once on the first call; the lookup scans it in order and
    // the first matching name wins, so each name must appear only once.
    static const RangeSetters ranges[] = {
        {"life", &PS::setLife, &PS::setLifeVar},
        {"startSize", &PS::setStartSize, &PS::setStartSizeVar},
        {"endSize", &PS::setEndSize, &PS::setEndSizeVar},
        {"startSpin", &PS::setStartSpin, &PS::setStartSpinVar},
        {"endSpin", &PS::setEndSpin, &PS::setEndSpinVar},
        {"angle", &PS::setAngle, &PS::setAngleVar},
        {"speed", &PS::setSpeed, &PS::setSpeedVar},
        {"tangentialAccel", &PS::setTangentialAccel, &PS::setTangentialAccelVar},
        {"radialAccel", &PS::setRadialAccel, &PS::setRadialAccelVar},
        {"startRadius", &PS::setStartRadius, &PS::setStartRadiusVar},
        {"endRadius", &PS::setEndRadius, &PS::setEndRadiusVar},
        {"rotatePerSecond", &PS::setRotatePerSecond, &PS::setRotatePerSecondVar},
    };
    // Linear scan building a std::string from the name for each row; a name not in the table
    // leaves the loop and falls through to NodeLoader.
    for (const auto& range : ranges) {
        // floatVar must hold at least two floats, [0] the base value and [1] its variance; for
        // life with {3, 0.5} this calls setLife(3) and then setLifeVar(0.5).
        if (std::string(propertyName) == range.name) {
            (particles(node)->*range.value)(floatVar[0]);
            (particles(node)->*range.variance)(floatVar[1]);
            // Returning here keeps a matched name from also reaching NodeLoader.
            return;
        }
    }
    NodeLoader::onHandlePropTypeFloatVar(node, parent, propertyName, floatVar, reader);
}

void ParticleSystemQuadLoader::onHandlePropTypeColor4FVar(kiln::Node* node, kiln::Node* parent,
                                                          const char* propertyName, kiln::Color4F* colorVar,
                                                          CCBReader* reader) {
    std::string name = propertyName;
    // colorVar must point to two colours: the colour first, then its variance.
    if (name == "startColor") {
        particles(node)->setStartColor(colorVar[0]);
        particles(node)->setStartColorVar(colorVar[1]);
    } else if (name == "endColor") {
        particles(node)->setEndColor(colorVar[0]);
        particles(node)->setEndColorVar(colorVar[1]);
    } else {
        NodeLoader::onHandlePropTypeColor4FVar(node, parent, propertyName, colorVar, reader);
    }
}

void ParticleSystemQuadLoader::onHandlePropTypeBlendFunc(kiln::Node* node, kiln::Node* parent,
                                                         const char* propertyName, kiln::BlendFunc blendFunc,
                                                         CCBReader* reader) {
    if (std::string(propertyName) == "blendFunc") {
        particles(node)->setBlendFunc(blendFunc);
    } else {
        NodeLoader::onHandlePropTypeBlendFunc(node, parent, propertyName, blendFunc, reader);
    }
}

void ParticleSystemQuadLoader::onHandlePropTypeTexture(kiln::Node* node, kiln::Node* parent, const char* propertyName,
                                                       kiln::Texture2D* texture, CCBReader* reader) {
    // The texture is set even when it is null; only a non-null texture also turns on additive
    // blending.
    if (std::string(propertyName) == "texture") {
        particles(node)->setTexture(texture);
        if (texture != nullptr) {
            particles(node)->setBlendAdditive(true);
        }
    } else {
        NodeLoader::onHandlePropTypeTexture(node, parent, propertyName, texture, reader);
    }
}

} // namespace kilnbuilder
