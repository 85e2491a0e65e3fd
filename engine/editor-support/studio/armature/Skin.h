/*
 * Declares Skin, a Sprite with factories for empty, file and frame-name skins. It overrides
 * Sprite's init, transform and draw methods and keeps the record, bone and armature it follows.
 */
#pragma once

#include <string>

#include "core/math/Mat4.h"
#include "editor-support/studio/armature/Datas.h"
#include "scene/Sprite.h"

namespace kilnstudio {

class Armature;
class Bone;

// The sprite of an image display. Its node transform is its transform in
// armature space; it draws with the armature's model-view matrix.
class Skin : public kiln::Sprite {
public:
    static Skin* create();
    static Skin* create(const std::string& fileName);
    static Skin* createWithSpriteFrameName(const std::string& spriteFrameName);

    Skin();
    ~Skin() override;

    bool initWithSpriteFrameName(const std::string& spriteFrameName) override;
    bool initWithFile(const std::string& fileName) override;
    using kiln::Sprite::initWithFile;

    void updateArmatureTransform();
    void updateTransform() override;

    kiln::Mat4 getNodeToWorldTransform() const override;
    kiln::Mat4 getNodeToWorldTransformAR() const;

    void draw(kiln::Renderer* renderer, const kiln::Mat4& transform, uint32_t flags) override;
    using kiln::Sprite::draw;

    virtual void setSkinData(const BaseData& data);
    virtual const BaseData& getSkinData() const { return _skinData; }

    virtual void setBone(Bone* bone);
    virtual Bone* getBone() const { return _bone; }

    virtual const std::string& getDisplayName() const { return _displayName; }

protected:
    // A copy of the record last applied by setSkinData.
    BaseData _skinData;
    Bone* _bone = nullptr;
    // Set only through setBone.
    Armature* _armature = nullptr;
    // The record's transform alone, combined with the bone's by updateArmatureTransform.
    kiln::Mat4 _skinTransform;
    // The frame name or file name the skin was initialised from.
    std::string _displayName;
};

} // namespace kilnstudio
