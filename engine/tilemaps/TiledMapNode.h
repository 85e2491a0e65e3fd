/*
 * Holds the state and queries common to both tile-map node types, with MapT as the concrete map
 * and LayerT as its layer. create runs a protected MapT constructor, so MapT must befriend this
 * base. It then calls an init that parses a TMX document into TMXMapInfo and hands it to
 * buildWithMapInfo. buildWithMapInfo copies the map-wide values, builds each visible layer through
 * LayerT::create and setupTiles, and adds it as a child. The node's content size grows to the
 * largest layer. The queries then search the children, the copied object groups and the property
 * maps.
 */
#pragma once

#include <new>
#include <string>

#include "core/CreateAutoreleased.h"
#include "core/Geometry.h"
#include "core/Log.h"
#include "core/Value.h"
#include "core/Vector.h"
#include "scene/Node.h"
#include "tilemaps/TMXMapInfo.h"
#include "tilemaps/TMXObjectGroup.h"
#include "tilemaps/TMXTileCells.h"

namespace kiln {

// What the two tile-map nodes share: creation from a document, the map
// values, object groups and properties, the queries, and building the visible
// layers of a parsed map as children (local Z order and tag both the layer's
// index).
template <class MapT, class LayerT>
class TiledMapNode : public Node {
public:
    // Null (logged) when the document can't be read or a layer can't be built.
    static MapT* create(const std::string& tmxFile) {
        return createAutoreleased(new (std::nothrow) MapT(), [&](MapT* map) { return map->initWithTMXFile(tmxFile); });
    }

    static MapT* createWithXML(const std::string& tmxString, const std::string& resourcePath) {
        return createAutoreleased(new (std::nothrow) MapT(), [&](MapT* map) {
            return map->initWithXML(tmxString, resourcePath);
        });
    }

    bool initWithTMXFile(const std::string& tmxFile) {
        // Content size is zeroed because buildWithMapInfo only ever grows it, so a re-init would
        // otherwise keep earlier bounds.
        setContentSize(Size::ZERO);
        TMXMapInfo* mapInfo = TMXMapInfo::create(tmxFile);
        // A document that can't be parsed gives false before anything is built.
        return mapInfo && buildWithMapInfo(mapInfo);
    }

    bool initWithXML(const std::string& tmxString, const std::string& resourcePath) {
        setContentSize(Size::ZERO);
        TMXMapInfo* mapInfo = TMXMapInfo::createWithXML(tmxString, resourcePath);
        return mapInfo && buildWithMapInfo(mapInfo);
    }

    const Size& getMapSize() const { return _mapSize; }
    void setMapSize(const Size& mapSize) { _mapSize = mapSize; }
    const Size& getTileSize() const { return _tileSize; }
    void setTileSize(const Size& tileSize) { _tileSize = tileSize; }
    int getMapOrientation() const { return _mapOrientation; }
    void setMapOrientation(int orientation) { _mapOrientation = orientation; }
    const Vector<TMXObjectGroup*>& getObjectGroups() const { return _objectGroups; }
    Vector<TMXObjectGroup*>& getObjectGroups() { return _objectGroups; }
    void setObjectGroups(const Vector<TMXObjectGroup*>& groups) { _objectGroups = groups; }
    const ValueMap& getProperties() const { return _properties; }
    ValueMap& getProperties() { return _properties; }
    void setProperties(const ValueMap& properties) { _properties = properties; }

    // The first child layer of that name; null when none.
    LayerT* getLayer(const std::string& layerName) const {
        // Non-layer children are skipped by the dynamic_cast; with duplicate names the earliest
        // child in child order wins.
        for (Node* child : _children) {
            auto* layer = dynamic_cast<LayerT*>(child);
            if (layer && layer->getLayerName() == layerName) {
                return layer;
            }
        }
        return nullptr;
    }

    TMXObjectGroup* getObjectGroup(const std::string& groupName) const {
        // Null entries are skipped; the first group with the name wins.
        for (TMXObjectGroup* group : _objectGroups) {
            if (group && group->getGroupName() == groupName) {
                return group;
            }
        }
        return nullptr;
    }

    Value getProperty(const std::string& propertyName) const {
        auto it = _properties.find(propertyName);
        // A missing key gives a default-constructed Value, as getPropertiesForGID does for an
        // unknown gid.
        return it == _properties.end() ? Value() : it->second;
    }

    Value getPropertiesForGID(int gid) const {
        auto it = _tileProperties.find(gid);
        return it == _tileProperties.end() ? Value() : it->second;
    }

protected:
    // False (logged) when a layer can't be built.
    bool buildWithMapInfo(TMXMapInfo* mapInfo) {
        // The map values are copied before any layer is built; if a later layer fails, these
        // values and the layers already added stay while false is returned.
        _mapSize = mapInfo->getMapSize();
        _tileSize = mapInfo->getTileSize();
        _mapOrientation = mapInfo->getOrientation();
        _objectGroups = mapInfo->getObjectGroups();
        _properties = mapInfo->getProperties();
        _tileProperties = mapInfo->getTileProperties();

        // Counts only visible layers, so hidden ones leave no gaps, e.g. visible A, hidden B,
        // visible C give A index 0 and C index 1.
        int index = 0;
        for (TMXLayerInfo* layerInfo : mapInfo->getLayers()) {
            if (!layerInfo->_visible) {
                continue;
            }
            // The tileset may be null for a layer no tileset fits; LayerT::create receives it as
            // is.
            TMXTilesetInfo* tileset = tmx::tilesetForLayer(layerInfo, mapInfo);
            LayerT* layer = LayerT::create(tileset, layerInfo, mapInfo);
            if (!layer) {
                log("TMXTiledMap: layer \"%s\" can't be built", layerInfo->_name.c_str());
                return false;
            }
            // Tiles are set up before the layer's content size is read below.
            layer->setupTiles();
            addChild(layer, index, index);
            const Size& layerSize = layer->getContentSize();
            const Size& current = getContentSize();
            // Grows each axis to the larger of the two, e.g. current 320x160 and layer 256x256
            // give 320x256; layer offsets are not taken into account.
            setContentSize(Size(current.width > layerSize.width ? current.width : layerSize.width,
                                current.height > layerSize.height ? current.height : layerSize.height));
            ++index;
        }
        return true;
    }

    Size _mapSize;
    Size _tileSize;
    // Stays orthogonal until a map is built.
    int _mapOrientation = TMXOrientationOrtho;
    Vector<TMXObjectGroup*> _objectGroups;
    ValueMap _properties;
    // Per-gid properties keyed by integer gid, read by getPropertiesForGID.
    ValueMapIntKey _tileProperties;
};

} // namespace kiln
