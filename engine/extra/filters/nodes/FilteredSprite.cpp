/*
 * Keeps the filter list shared by the filtered sprites and draws the sprite's quad with whatever
 * program state a subclass has set from its filters.
 */
#include "extra/filters/nodes/FilteredSprite.h"

#include "renderer/Renderer.h"
#include "renderer/Texture2D.h"

namespace kiln::extension {

FilteredSprite::~FilteredSprite() {
    _filters.clear();
}

void FilteredSprite::draw(Renderer* renderer, const Mat4& transform, uint32_t flags) {
    // Nothing is drawn until both a texture and a program state exist.
    if (!_texture || !getGLProgramState()) {
        return;
    }
    if (flags & FLAGS_TRANSFORM_DIRTY) {
        // Visibility is recomputed only when the transform changed; otherwise the last result is
        // reused.
        _insideBounds = renderer->checkVisibility(transform, _contentSize);
    }
    if (_insideBounds) {
        _quadCommand.init(_globalZOrder, _texture->getName(), getGLProgramState(), _blendFunc, &_quad, 1, transform);
        renderer->addCommand(&_quadCommand);
    }
}

Filter* FilteredSprite::getFilter(unsigned int index) {
    return index < _filters.size() ? _filters.at(index) : nullptr;
}

void FilteredSprite::setFilters(Vector<Filter*>& filters) {
    _filters = filters;
    // Replacing the list and then calling updateFilters lets the subclass rebuild itself from the
    // new list.
    updateFilters();
}

} // namespace kiln::extension
