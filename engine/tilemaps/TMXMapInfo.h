#pragma once

#include <string>
#include <vector>

#include "core/Geometry.h"
#include "core/Ref.h"
#include "core/Value.h"
#include "core/Vector.h"
#include "platform/SAXParser.h"
#include "tilemaps/TMXLayerInfo.h"
#include "tilemaps/TMXObjectGroup.h"
#include "tilemaps/TMXTilesetInfo.h"

namespace kiln {

// Orientation codes of a map.
enum {
    TMXOrientationOrtho = 0,
    TMXOrientationHex = 1,
    TMXOrientationIso = 2,
    TMXOrientationStaggered = 3,
};

// Which record the next "property" element belongs to.
enum {
    TMXPropertyNone = 0,
    TMXPropertyMap = 1,
    TMXPropertyLayer = 2,
    TMXPropertyObjectGroup = 3,
    TMXPropertyObject = 4,
    TMXPropertyTile = 5,
};

// Tile data encodings seen in the document (bits).
enum {
    TMXLayerAttribNone = 1 << 0,
    TMXLayerAttribBase64 = 1 << 1,
    TMXLayerAttribGzip = 1 << 2,
    TMXLayerAttribZlib = 1 << 3,
};

// Reads a TMX document (and the tileset files it names) into records: map
// values, tilesets, layers with their cells, object groups and properties.
// A document that is not a map, or whose layers can't be read whole, is
// refused with a log line.
class TMXMapInfo : public Ref, public SAXDelegator {
public:
    // Largest number of cells one layer may have (4,194,304: 2048 x 2048).
    static constexpr double MAX_LAYER_CELLS = 4194304.0;

    static TMXMapInfo* create(const std::string& tmxFile);
    static TMXMapInfo* createWithXML(const std::string& tmxString, const std::string& resourcePath);

    TMXMapInfo();
    ~TMXMapInfo() override;

    bool initWithTMXFile(const std::string& tmxFile);
    bool initWithXML(const std::string& tmxString, const std::string& resourcePath);
    bool parseXMLFile(const std::string& xmlFilename);
    bool parseXMLString(const std::string& xmlString);

    // --- SAXDelegator ---
    void startElement(void* ctx, const char* name, const char** atts) override;
    void endElement(void* ctx, const char* name) override;
    void textHandler(void* ctx, const char* s, int len) override;

    // --- accessors ---
    int getOrientation() const { return _orientation; }
    void setOrientation(int orientation) { _orientation = orientation; }
    const Size& getMapSize() const { return _mapSize; }
    void setMapSize(const Size& mapSize) { _mapSize = mapSize; }
    const Size& getTileSize() const { return _tileSize; }
    void setTileSize(const Size& tileSize) { _tileSize = tileSize; }
    const Vector<TMXLayerInfo*>& getLayers() const { return _layers; }
    Vector<TMXLayerInfo*>& getLayers() { return _layers; }
    void setLayers(const Vector<TMXLayerInfo*>& layers) { _layers = layers; }
    const Vector<TMXTilesetInfo*>& getTilesets() const { return _tilesets; }
    Vector<TMXTilesetInfo*>& getTilesets() { return _tilesets; }
    void setTilesets(const Vector<TMXTilesetInfo*>& tilesets) { _tilesets = tilesets; }
    const Vector<TMXObjectGroup*>& getObjectGroups() const { return _objectGroups; }
    Vector<TMXObjectGroup*>& getObjectGroups() { return _objectGroups; }
    void setObjectGroups(const Vector<TMXObjectGroup*>& groups) { _objectGroups = groups; }
    int getParentElement() const { return _parentElement; }
    void setParentElement(int element) { _parentElement = element; }
    int getParentGID() const { return _parentGID; }
    void setParentGID(int gid) { _parentGID = gid; }
    int getLayerAttribs() const { return _layerAttribs; }
    void setLayerAttribs(int attribs) { _layerAttribs = attribs; }
    bool isStoringCharacters() const { return _storingCharacters; }
    void setStoringCharacters(bool storing) { _storingCharacters = storing; }
    const ValueMap& getProperties() const { return _properties; }
    ValueMap& getProperties() { return _properties; }
    void setProperties(const ValueMap& properties) { _properties = properties; }
    const std::string& getTMXFileName() const { return _TMXFileName; }
    void setTMXFileName(const std::string& fileName) { _TMXFileName = fileName; }
    const std::string& getCurrentString() const { return _currentString; }
    void setCurrentString(const std::string& text) { _currentString = text; }
    const ValueMapIntKey& getTileProperties() const { return _tileProperties; }
    ValueMapIntKey& getTileProperties() { return _tileProperties; }
    void setTileProperties(const ValueMapIntKey& properties) { _tileProperties = properties; }
    const std::string& getResourcePath() const { return _resources; }

protected:
    void internalInit(const std::string& tmxFileName, const std::string& resourcePath);
    // Marks the document as refused, with a log line.
    void refuse(const char* format, ...)
#if defined(__GNUC__)
        __attribute__((format(printf, 2, 3)))
#endif
        ;
    // The file whose folder names in the element being read are relative to.
    std::string referringName() const;
    // After a top-level parse: false when the document was refused or held no map.
    bool finishParse(bool parsed);

    void startMap(const ValueMap& attributes);
    void startTileset(const ValueMap& attributes);
    void startTile(const ValueMap& attributes);
    void startLayer(const ValueMap& attributes);
    void startObjectGroup(const ValueMap& attributes);
    void startImage(const ValueMap& attributes);
    void startData(const ValueMap& attributes);
    void startObject(const ValueMap& attributes);
    void startProperty(const ValueMap& attributes);
    void startPoints(const ValueMap& attributes, const char* key);
    void endData();
    // Installs `cells` (exactly layer width x height values) in the last layer.
    void installCells(std::vector<uint32_t>& cells);

    int _orientation = TMXOrientationOrtho;
    Size _mapSize;
    Size _tileSize;
    Vector<TMXLayerInfo*> _layers;
    Vector<TMXTilesetInfo*> _tilesets;
    Vector<TMXObjectGroup*> _objectGroups;
    int _parentElement = TMXPropertyNone;
    int _parentGID = 0;
    int _layerAttribs = 0;
    bool _storingCharacters = false;
    ValueMap _properties;
    int _xmlTileIndex = 0;
    std::string _TMXFileName;
    std::string _resources;
    std::string _currentString;
    ValueMapIntKey _tileProperties;
    int _currentFirstGID = -1;
    bool _recordFirstGID = true;

private:
    // How the data element being read encodes its cells.
    enum class DataEncoding { None, Plain, Base64, Csv };
    DataEncoding _dataEncoding = DataEncoding::None;
    int _dataCompression = 0;
    // Tileset files being parsed, outermost first: a file that names one of
    // them is refused instead of recursing.
    std::vector<std::string> _openFiles;
    bool _sawMap = false;
    bool _refused = false;
};

} // namespace kiln
