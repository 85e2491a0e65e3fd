#pragma once

#include <cstdint>
#include <vector>

#include "core/Vector.h"
#include "scene/Layer.h"

namespace kiln {

// Holds several layers and shows one of them at a time as its child.
class LayerMultiplex : public Layer {
public:
    static LayerMultiplex* create();
    static LayerMultiplex* createWithArray(const Vector<Layer*>& layers);

    bool init() override;
    virtual bool initWithArray(const Vector<Layer*>& layers);
    std::string getDescription() const override;

    // Appended, not shown.
    void addLayer(Layer* layer);
    // Hides (with cleanup) the shown layer and shows layer n. An index outside
    // the list, or a slot emptied by switchToAndReleaseMe, shows nothing.
    void switchTo(int n);
    // Like switchTo, and the hidden layer is also released from the list; its
    // slot stays (empty), so later indices keep their meaning.
    void switchToAndReleaseMe(int n);

    uint32_t getEnabledLayer() const { return _enabledLayer; }
    ssize_t getLayerCount() const { return static_cast<ssize_t>(_layers.size()); }
    // Null for an index outside the list or an emptied slot.
    Layer* getLayerAt(ssize_t index) const;

protected:
    LayerMultiplex();
    ~LayerMultiplex() override;

    Layer* shownLayer() const { return getLayerAt(_enabledLayer); }
    void show(int n);

    uint32_t _enabledLayer = 0;
    // Retained. A plain list: a released slot is held as null.
    std::vector<Layer*> _layers;
};

} // namespace kiln
