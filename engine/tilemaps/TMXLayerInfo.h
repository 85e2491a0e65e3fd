#pragma once

#include <cstdint>
#include <string>

#include "core/Geometry.h"
#include "core/Ref.h"
#include "core/Value.h"
#include "core/math/Vec2.h"

namespace kiln {

// One tile layer as read from a document. Its cell array (layer width x
// layer height values, row by row from the top) belongs to it while
// _ownTiles is true.
class TMXLayerInfo : public Ref {
public:
    TMXLayerInfo() = default;
    ~TMXLayerInfo() override;

    ValueMap& getProperties() { return _properties; }
    void setProperties(ValueMap properties) { _properties = std::move(properties); }

    // The number of cells of the layer size (0 for a size without cells).
    size_t cellCount() const;

    ValueMap _properties;
    std::string _name;
    Size _layerSize;
    uint32_t* _tiles = nullptr;
    bool _visible = true;
    uint8_t _opacity = 255;
    bool _ownTiles = true;
    Vec2 _offset;
};

} // namespace kiln
