/*
 * Gives a sprite at most one filter. setFilter replaces the list with that filter, or empties it.
 * updateFilters lets the filter set the sprite up and then takes the filter's program state, which
 * FilteredSprite::draw uses for the quad. Each creator hands a new sprite and an init step to
 * createAutoreleased through make.
 */
#include "extra/filters/nodes/FilteredSpriteWithOne.h"

#include <new>

#include "core/CreateAutoreleased.h"
#include "renderer/GLProgram.h"
#include "renderer/GLProgramCache.h"
#include "scene/SpriteFrameCache.h"

namespace kiln::extension {
namespace {

template <class Init>
FilteredSpriteWithOne* make(Init init) {
    return createAutoreleased(new (std::nothrow) FilteredSpriteWithOne(), init);
}

} // namespace

FilteredSpriteWithOne* FilteredSpriteWithOne::create() {
    return make([](FilteredSpriteWithOne* s) { return s->init(); });
}

FilteredSpriteWithOne* FilteredSpriteWithOne::create(const char* file) {
    // A null file or texture makes the init step return false without calling the base
    // initialiser.
    return make([file](FilteredSpriteWithOne* s) { return file && s->initWithFile(file); });
}

FilteredSpriteWithOne* FilteredSpriteWithOne::create(const char* file, const Rect& rect) {
    return make([file, &rect](FilteredSpriteWithOne* s) { return file && s->initWithFile(file, rect); });
}

FilteredSpriteWithOne* FilteredSpriteWithOne::createWithTexture(Texture2D* texture) {
    return make([texture](FilteredSpriteWithOne* s) { return texture && s->initWithTexture(texture); });
}

FilteredSpriteWithOne* FilteredSpriteWithOne::createWithTexture(Texture2D* texture, const Rect& rect) {
    return make([texture, &rect](FilteredSpriteWithOne* s) { return texture && s->initWithTexture(texture, rect); });
}

FilteredSpriteWithOne* FilteredSpriteWithOne::createWithSpriteFrame(SpriteFrame* frame) {
    if (!frame) {
        return nullptr;
    }
    return make([frame](FilteredSpriteWithOne* s) {
        // The initialiser's result is ignored, so only a null frame fails.
        s->initWithSpriteFrame(frame);
        return true;
    });
}

FilteredSpriteWithOne* FilteredSpriteWithOne::createWithSpriteFrameName(const char* name) {
    SpriteFrame* frame = name ? SpriteFrameCache::getInstance()->getSpriteFrameByName(name) : nullptr;
    return createWithSpriteFrame(frame);
}

Filter* FilteredSpriteWithOne::getFilter(unsigned int) {
    // The index is ignored.
    return _filters.empty() ? nullptr : _filters.at(0);
}

void FilteredSpriteWithOne::setFilter(Filter* filter) {
    Vector<Filter*> list;
    // A null filter empties the list; updateFilters then returns false and the program state stays
    // as it was.
    if (filter) {
        list.pushBack(filter);
    }
    _filters = list;
    updateFilters();
}

void FilteredSpriteWithOne::clearFilter() {
    _filters.clear();
    // Goes back to the engine's position-texture-colour program without a model-view matrix.
    setGLProgram(GLProgramCache::getInstance()->getGLProgram(GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR_NO_MVP));
}

void FilteredSpriteWithOne::drawFilter() {
    // Draws only when exactly one filter is held.
    if (_filters.size() == 1) {
        _filters.at(0)->draw();
    }
}

bool FilteredSpriteWithOne::updateFilters() {
    if (_filters.empty()) {
        return false;
    }
    Filter* filter = _filters.at(0);
    // The program state is read after initSprite; a filter without one, such as MaskFilter, leaves
    // the sprite's current state in place.
    filter->initSprite(this);
    if (filter->getGLProgramState()) {
        setGLProgramState(filter->getGLProgramState());
    }
    return true;
}

} // namespace kiln::extension
