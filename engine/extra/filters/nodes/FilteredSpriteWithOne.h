#pragma once

#include "extra/filters/nodes/FilteredSprite.h"

namespace kiln::extension {

// Draws its own quad with its one filter's program state.
class FilteredSpriteWithOne : public FilteredSprite {
public:
    static FilteredSpriteWithOne* create();
    static FilteredSpriteWithOne* create(const char* file);
    static FilteredSpriteWithOne* create(const char* file, const Rect& rect);
    static FilteredSpriteWithOne* createWithTexture(Texture2D* texture);
    static FilteredSpriteWithOne* createWithTexture(Texture2D* texture, const Rect& rect);
    static FilteredSpriteWithOne* createWithSpriteFrame(SpriteFrame* frame);
    static FilteredSpriteWithOne* createWithSpriteFrameName(const char* name);

    // The first filter whatever the index; null when there is none.
    Filter* getFilter(unsigned int index = 0) override;
    void setFilter(Filter* filter) override;
    // One filter only: a list changes nothing.
    void setFilters(Vector<Filter*>& filters) override {}
    void clearFilter() override;
    void drawFilter() override;
    bool updateFilters() override;

    FilteredSpriteWithOne() = default;
};

} // namespace kiln::extension
