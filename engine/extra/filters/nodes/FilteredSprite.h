#pragma once

#include "core/Vector.h"
#include "extra/filters/filters/Filter.h"
#include "scene/Sprite.h"

namespace kiln::extension {

// A sprite that shows its picture through filters; it keeps (and retains)
// the filter list.
class FilteredSprite : public Sprite {
public:
    ~FilteredSprite() override;

    void draw(Renderer* renderer, const Mat4& transform, uint32_t flags) override;

    // Null when the index is past the list.
    virtual Filter* getFilter(unsigned int index);
    virtual void setFilter(Filter* filter) = 0;
    virtual Vector<Filter*>& getFilters() { return _filters; }
    virtual void setFilters(Vector<Filter*>& filters);
    virtual void clearFilter() = 0;
    virtual void drawFilter() = 0;
    virtual bool updateFilters() = 0;

protected:
    FilteredSprite() = default;
    Vector<Filter*> _filters;
};

} // namespace kiln::extension
