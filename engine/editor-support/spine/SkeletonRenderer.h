#pragma once

#include <cstdint>
#include <string>

#include "core/Types.h"
#include "editor-support/spine/Atlas.h"
#include "editor-support/spine/MeshAttachment.h"
#include "editor-support/spine/RegionAttachment.h"
#include "editor-support/spine/Skeleton.h"
#include "editor-support/spine/SkeletonData.h"
#include "editor-support/spine/SkinnedMeshAttachment.h"
#include "renderer/CustomCommand.h"
#include "scene/BlendProtocol.h"
#include "scene/Node.h"

namespace kiln {
class Renderer;
class Texture2D;
} // namespace kiln

namespace spine {

class PolygonBatch;

// Owns a skeleton loaded from a skeleton file and an atlas file and draws it:
// every frame one custom command turns the attachments of its slots into
// textured, tinted triangles. It does not animate.
class SkeletonRenderer : public kiln::Node, public kiln::BlendProtocol {
public:
    // Null (with a log line) when the atlas or the skeleton does not load.
    static SkeletonRenderer* createWithFile(const std::string& skeletonDataFile, const std::string& atlasFile,
                                            float scale = 1);
    // With an atlas read elsewhere, which must outlive the node.
    static SkeletonRenderer* createWithFile(const std::string& skeletonDataFile, spAtlas* atlas, float scale = 1);
    // On data loaded elsewhere; the node disposes it only when it owns it.
    static SkeletonRenderer* createWithData(spSkeletonData* skeletonData, bool ownsSkeletonData = false);

    SkeletonRenderer();
    ~SkeletonRenderer() override;
    bool initWithFile(const std::string& skeletonDataFile, const std::string& atlasFile, float scale = 1);
    bool initWithFile(const std::string& skeletonDataFile, spAtlas* atlas, float scale = 1);
    bool initWithData(spSkeletonData* skeletonData, bool ownsSkeletonData = false);

    void update(float deltaTime) override;
    void draw(kiln::Renderer* renderer, const kiln::Mat4& transform, uint32_t flags) override;
    // Skeleton-space bounds of the drawable attachments, scaled by the node
    // and placed at its position (rotation, skew and anchor are ignored).
    kiln::Rect getBoundingBox() const override;

    virtual void drawSkeleton(const kiln::Mat4& transform, uint32_t flags);
    void setBlendFunc(const kiln::BlendFunc& blendFunc) override;
    const kiln::BlendFunc& getBlendFunc() const override;
    virtual kiln::Texture2D* getTexture(spRegionAttachment* attachment) const;
    virtual kiln::Texture2D* getTexture(spMeshAttachment* attachment) const;
    virtual kiln::Texture2D* getTexture(spSkinnedMeshAttachment* attachment) const;

    void setOpacityModifyRGB(bool value) override;
    bool isOpacityModifyRGB() const override;

    void setToSetupPose();
    void setBonesToSetupPose();
    void setSlotsToSetupPose();
    // False when the skeleton data has no skin of that name.
    bool setSkin(const std::string& skinName);

    spSkeleton* getSkeleton() const { return _skeleton; }
    void setTimeScale(float scale) { _timeScale = scale; }
    float getTimeScale() const { return _timeScale; }
    void setDebugSlotsEnabled(bool enabled) { _debugSlotsEnabled = enabled; }
    bool getDebugSlotsEnabled() const { return _debugSlotsEnabled; }
    void setDebugBonesEnabled(bool enabled) { _debugBonesEnabled = enabled; }
    bool getDebugBonesEnabled() const { return _debugBonesEnabled; }

protected:
    void initialize();
    // Room for `floats` world-vertex floats; false when it cannot be had.
    bool reserveWorldVertices(int floats) const;
    void drawDebug(const kiln::Mat4& transform) const;

    bool _ownsData = false;
    spAtlas* _atlas = nullptr;
    kiln::CustomCommand _command;
    kiln::BlendFunc _blendFunc = kiln::BlendFunc::ALPHA_PREMULTIPLIED;
    PolygonBatch* _batch = nullptr;
    // Scratch world positions, grown to the largest attachment drawn.
    mutable float* _worldVertices = nullptr;
    mutable int _worldVerticesCapacity = 0;
    bool _opacityModifyRGB = false;
    spSkeleton* _skeleton = nullptr;
    float _timeScale = 1;
    bool _debugSlotsEnabled = false;
    bool _debugBonesEnabled = false;
};

} // namespace spine
