/*
 * Feeds the director's statistics hooks: install points four of the director's hook slots at these
 * static functions, and uninstall empties the same slots. createStatsLabel builds three atlas
 * labels on the director from an embedded glyph image. After that, showStats refreshes their texts
 * each frame and queues them for drawing, and calculateMPF smooths the in-frame work time that
 * showStats prints. The file-scope values below carry smoothing and last-shown counts from one
 * frame to the next, and destroyStats resets them.
 */
#include "director/StatsDisplay.h"


#include <cstdint>
#include <cstdio>
#include <string>

#include "core/math/Mat4.h"
#include "director/Director.h"
#include "director/FpsImages.h"
#include "platform/FileUtils.h"
#include "platform/Image.h"
#include "renderer/Renderer.h"
#include "renderer/Texture2D.h"
#include "renderer/TextureCache.h"
#include "text/LabelAtlas.h"

namespace kiln {

const char* const StatsDisplay::TEXTURE_KEY = "/cc_fps_images";

namespace {

// Smoothing state, kept between frames.
float s_prevDeltaTime = 0.016f;
// These are the last counts written into the two lower labels. A count equal to one of them leaves
// that label's text alone, so at zero the texts built by createStatsLabel stay until a non-zero
// count arrives.
uint64_t s_prevCalls = 0;
uint64_t s_prevVerts = 0;
float s_prevSecondsPerFrame = 0.0f;


LabelAtlas* asLabel(Node* node) { return dynamic_cast<LabelAtlas*>(node); }

} // namespace

// Replaces whatever the four slots held; nothing that was there before is kept or called.
void StatsDisplay::install() {
    Director::Hooks& hooks = Director::hooks();
    hooks.createStatsLabel = &StatsDisplay::createStatsLabel;
    hooks.showStats = &StatsDisplay::showStats;
    hooks.calculateMPF = &StatsDisplay::calculateMPF;
    hooks.destroyStats = &StatsDisplay::destroyStats;
}

void StatsDisplay::uninstall() {
    Director::Hooks& hooks = Director::hooks();
    hooks.createStatsLabel = nullptr;
    hooks.showStats = nullptr;
    hooks.calculateMPF = nullptr;
    hooks.destroyStats = nullptr;
}

void StatsDisplay::createStatsLabel(Director* director) {
    TextureCache* cache = director->getTextureCache();
    if (!cache) {
        return;
    }

    std::string fpsString = "00.0";
    std::string drawBatchString = "000";
    std::string drawVerticesString = "00000";
    // On a rebuild, the old texts are read before the labels are released, so the new labels show
    // the same values. The sheet is then dropped from the cache, so addImage below adds it afresh
    // while the format set next is in force.
    if (director->_FPSLabel) {
        if (LabelAtlas* label = asLabel(director->_FPSLabel)) {
            fpsString = label->getString();
        }
        if (LabelAtlas* label = asLabel(director->_drawnBatchesLabel)) {
            drawBatchString = label->getString();
        }
        if (LabelAtlas* label = asLabel(director->_drawnVerticesLabel)) {
            drawVerticesString = label->getString();
        }
        KILN_SAFE_RELEASE_NULL(director->_FPSLabel);
        KILN_SAFE_RELEASE_NULL(director->_drawnBatchesLabel);
        KILN_SAFE_RELEASE_NULL(director->_drawnVerticesLabel);
        cache->removeTextureForKey(TEXTURE_KEY);
        FileUtils::getInstance()->purgeCachedEntries();
    }

    // The small sheet is kept at 16 bits per pixel.
    const Texture2D::PixelFormat currentFormat = Texture2D::getDefaultAlphaPixelFormat();
    // The default format is global; every return from here on restores the saved format.
    Texture2D::setDefaultAlphaPixelFormat(Texture2D::PixelFormat::RGBA4444);

    Image* image = new Image();
    if (!image->initWithImageData(cc_fps_images_png(), static_cast<ssize_t>(cc_fps_images_len()))) {
        image->release();
        Texture2D::setDefaultAlphaPixelFormat(currentFormat);
        return;
    }
    Texture2D* texture = cache->addImage(image, TEXTURE_KEY);
    image->release();
    if (!texture) {
        Texture2D::setDefaultAlphaPixelFormat(currentFormat);
        return;
    }

    const float factor = director->getContentScaleFactor();
    const float scale = 1.0f / factor;
    // Each label is retained for the director, which holds it until the next rebuild releases it.
    // Because the content scale is ignored, the scale is the factor's inverse: a factor of 2 gives
    // 0.5.
    auto makeLabel = [&](const std::string& text) -> Node* {
        LabelAtlas* label = LabelAtlas::create();
        if (!label) {
            return nullptr;
        }
        label->retain();
        label->setIgnoreContentScaleFactor(true);
        label->initWithString(text, texture, 12, 32, '.');
        label->setScale(scale);
        return label;
    };
    director->_FPSLabel = makeLabel(fpsString);
    director->_drawnBatchesLabel = makeLabel(drawBatchString);
    director->_drawnVerticesLabel = makeLabel(drawVerticesString);

    Texture2D::setDefaultAlphaPixelFormat(currentFormat);

    // Truncated to whole points: a factor of 2 gives 11 and a factor of 1.5 gives 14. The labels
    // stack upward from the visible origin: frame rate, then calls, then vertices.
    const int spacing = static_cast<int>(22 / factor);
    const Vec2 origin = director->getVisibleOrigin();
    if (director->_drawnVerticesLabel) {
        director->_drawnVerticesLabel->setPosition(Vec2(0.0f, static_cast<float>(spacing * 2)) + origin);
    }
    if (director->_drawnBatchesLabel) {
        director->_drawnBatchesLabel->setPosition(Vec2(0.0f, static_cast<float>(spacing)) + origin);
    }
    if (director->_FPSLabel) {
        director->_FPSLabel->setPosition(origin);
    }
}

void StatsDisplay::showStats(Director* director) {
    const float deltaTime = director->getDeltaTime();
    // Added before the checks below, so time keeps adding up while the stats are hidden, and the
    // first shown frame refreshes the text at once.
    director->_accumDt += deltaTime;

    LabelAtlas* fpsLabel = asLabel(director->_FPSLabel);
    LabelAtlas* batchesLabel = asLabel(director->_drawnBatchesLabel);
    LabelAtlas* verticesLabel = asLabel(director->_drawnVerticesLabel);
    Renderer* renderer = director->getRenderer();
    if (!director->isDisplayStats() || !fpsLabel || !batchesLabel || !verticesLabel || !renderer) {
        return;
    }

    char buffer[30];

    // Weighs one tenth of the new delta against nine tenths of the old. From 0.016 with a delta of
    // 0.033 this gives 0.0177, a frame rate of about 56.5.
    const float smoothed = deltaTime * 0.1f + s_prevDeltaTime * 0.9f;
    s_prevDeltaTime = smoothed;
    director->_frameRate = 1.0f / smoothed;

    // The frame-rate text changes only once the accumulated time passes 0.1 s: at 0.016 s per
    // frame, that is on the seventh frame (0.112).
    if (director->_accumDt > 0.1f) {
        std::snprintf(buffer, sizeof(buffer), "%.1f / %.3f", director->_frameRate, director->_secondsPerFrame);
        fpsLabel->setString(buffer);
        director->_accumDt = 0.0f;
    }

    const auto calls = static_cast<uint64_t>(renderer->getDrawnBatches());
    const auto verts = static_cast<uint64_t>(renderer->getDrawnVertices());
    if (calls != s_prevCalls) {
        std::snprintf(buffer, sizeof(buffer), "GL calls:%6lu", static_cast<unsigned long>(calls));
        batchesLabel->setString(buffer);
        s_prevCalls = calls;
    }
    if (verts != s_prevVerts) {
        std::snprintf(buffer, sizeof(buffer), "GL verts:%6lu", static_cast<unsigned long>(verts));
        verticesLabel->setString(buffer);
        s_prevVerts = verts;
    }

    // Queued with the identity transform, so the label positions are used in window space rather
    // than through any scene's transform.
    verticesLabel->visit(renderer, Mat4::IDENTITY, 0);
    batchesLabel->visit(renderer, Mat4::IDENTITY, 0);
    fpsLabel->visit(renderer, Mat4::IDENTITY, 0);
}

void StatsDisplay::calculateMPF(Director* director) {
    float measured = 0.0f;
    if (!director->secondsSinceFrameStart(&measured)) {
        return;
    }
    director->_secondsPerFrame = measured * 0.1f + s_prevSecondsPerFrame * 0.9f;
    s_prevSecondsPerFrame = director->_secondsPerFrame;
}

void StatsDisplay::destroyStats(Director*) {
    // A later director starts from the texts it builds, not from this one's counts.
    s_prevDeltaTime = 0.016f;
    s_prevCalls = 0;
    s_prevVerts = 0;
    s_prevSecondsPerFrame = 0.0f;
}

} // namespace kiln
