#pragma once

#include "extra/filters/nodes/FilteredSprite.h"

namespace kiln {
class RenderTexture;
}

namespace kiln::extension {

class FilteredSpriteWithOne;

// Applies a chain of filters one pass per frame through a render texture and
// shows the result when the chain is done. Pass k works on what pass k - 1
// drew; a chain of n filters shows its result after n + 1 updates.
class FilteredSpriteWithMulti : public FilteredSprite {
public:
    static FilteredSpriteWithMulti* create();
    static FilteredSpriteWithMulti* create(const char* file);
    static FilteredSpriteWithMulti* create(const char* file, const Rect& rect);
    static FilteredSpriteWithMulti* createWithTexture(Texture2D* texture);
    static FilteredSpriteWithMulti* createWithTexture(Texture2D* texture, const Rect& rect);
    static FilteredSpriteWithMulti* createWithSpriteFrame(SpriteFrame* frame);
    static FilteredSpriteWithMulti* createWithSpriteFrameName(const char* name);

    FilteredSpriteWithMulti() = default;
    ~FilteredSpriteWithMulti() override;

    void update(float dt) override;

    void setFilter(Filter*) override {}
    void clearFilter() override;
    void drawFilter() override {}
    bool updateFilters() override;

    void setTSTexture(Texture2D* texture);
    Texture2D* getTSTexture() const { return _tsTexture; }
    void setTSFrame(SpriteFrame* frame);
    SpriteFrame* getTSFrame() const { return _tsFrame; }
    void setTSRect(const Rect& rect) { _tsRect = rect; }
    Rect getTSRect() const { return _tsRect; }
    RenderTexture* getRenderTexture() const { return _renderTexture; }
    int getPassIndex() const { return _passIndex; }

private:
    Texture2D* readBack();

    Texture2D* _tsTexture = nullptr;
    SpriteFrame* _tsFrame = nullptr;
    Rect _tsRect;
    FilteredSpriteWithOne* _passSprite = nullptr;
    RenderTexture* _renderTexture = nullptr;
    int _passIndex = -1;
};

} // namespace kiln::extension
