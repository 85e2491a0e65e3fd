/*
 * Keeps an ordered list of retained layers and makes at most one of them, the one at
 * _enabledLayer, a child of this node. Layers enter the list through addLayer. switchTo swaps
 * which layer is the shown child. switchToAndReleaseMe also drops the list's reference to the
 * outgoing layer, leaving a null slot. The destructor cleans up and releases every layer the list
 * still holds.
 */
#include "scene/LayerMultiplex.h"

#include <new>

#include "core/CreateAutoreleased.h"
#include "core/Log.h"
#include "core/StringUtils.h"
#include "scene/SceneServices.h"

namespace kiln {

LayerMultiplex::LayerMultiplex() = default;

LayerMultiplex::~LayerMultiplex() {
    // Every layer, shown or not, stops its actions and callbacks.
    for (Layer* layer : _layers) {
        // Slots emptied by switchToAndReleaseMe hold null and are skipped.
        if (layer) {
            layer->cleanup();
        }
    }
    for (Layer* layer : _layers) {
        if (layer) {
            // Drops the reference taken in addLayer.
            layer->release();
        }
    }
    _layers.clear();
}

LayerMultiplex* LayerMultiplex::create() {
    return createAutoreleased(new (std::nothrow) LayerMultiplex(),
                              [](LayerMultiplex* multiplex) { return multiplex->init(); });
}

LayerMultiplex* LayerMultiplex::createWithArray(const Vector<Layer*>& layers) {
    return createAutoreleased(new (std::nothrow) LayerMultiplex(), [&](LayerMultiplex* multiplex) {
        return multiplex->initWithArray(layers);
    });
}

bool LayerMultiplex::init() {
    setContentSize(SceneServices::get()->getWinSize());
    // With no layers, shownLayer returns null. addLayer alone does not make a layer a child; that
    // waits for switchTo.
    _enabledLayer = 0;
    return true;
}

bool LayerMultiplex::initWithArray(const Vector<Layer*>& layers) {
    setContentSize(SceneServices::get()->getWinSize());
    _layers.reserve(_layers.size() + static_cast<size_t>(layers.size()));
    for (Layer* layer : layers) {
        // Null entries are logged and skipped, so they take no slot and later layers move up one
        // index.
        addLayer(layer);
    }
    _enabledLayer = 0;
    // Layer 0 becomes the child; with an empty input nothing is shown.
    if (Layer* shown = shownLayer()) {
        addChild(shown);
    }
    return true;
}

std::string LayerMultiplex::getDescription() const {
    return StringUtils::format("<LayerMultiplex | Tag = %d, Layers = %d", _tag,
                               static_cast<int>(_children.size()));
}

Layer* LayerMultiplex::getLayerAt(ssize_t index) const {
    // Both ends are checked, so the unsigned _enabledLayer that shownLayer passes in is
    // range-checked too.
    if (index < 0 || index >= static_cast<ssize_t>(_layers.size())) {
        return nullptr;
    }
    return _layers[static_cast<size_t>(index)];
}

void LayerMultiplex::addLayer(Layer* layer) {
    if (!layer) {
        log("LayerMultiplex::addLayer: the layer is null");
        return;
    }
    // The list owns this reference until switchToAndReleaseMe or the destructor releases it.
    layer->retain();
    _layers.push_back(layer);
}

void LayerMultiplex::show(int n) {
    // An index outside the list leaves _enabledLayer and the children unchanged.
    if (n < 0 || n >= static_cast<int>(_layers.size())) {
        log("LayerMultiplex::switchTo: index %d is outside the %d layers", n, static_cast<int>(_layers.size()));
        return;
    }
    // For an emptied slot the index is still stored, but no child is added.
    _enabledLayer = static_cast<uint32_t>(n);
    if (Layer* layer = shownLayer()) {
        addChild(layer);
    }
}

void LayerMultiplex::switchTo(int n) {
    // The index is checked before anything is removed, so a bad index keeps the current layer
    // shown.
    if (n < 0 || n >= static_cast<int>(_layers.size())) {
        log("LayerMultiplex::switchTo: index %d is outside the %d layers", n, static_cast<int>(_layers.size()));
        return;
    }
    if (Layer* layer = shownLayer()) {
        removeChild(layer, true);
    }
    show(n);
}

void LayerMultiplex::switchToAndReleaseMe(int n) {
    if (n < 0 || n >= static_cast<int>(_layers.size())) {
        log("LayerMultiplex::switchToAndReleaseMe: index %d is outside the %d layers", n,
            static_cast<int>(_layers.size()));
        return;
    }
    if (Layer* layer = shownLayer()) {
        // The layer is removed while the list still holds its reference. The slot is then set to
        // null before the release, so shownLayer and the destructor never reach the released layer
        // through it.
        removeChild(layer, true);
        _layers[_enabledLayer] = nullptr;
        layer->release();
    }
    show(n);
}

} // namespace kiln
