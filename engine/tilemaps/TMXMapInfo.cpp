/*
 * Builds the map records by streaming a TMX document through a SAX parser, with this object as the
 * delegate. Each start element goes to a handler that appends a tileset, layer, object group or
 * object, and sets _parentElement so that later property elements land on the right record.
 * Character data is gathered only inside base64 or CSV data elements and decoded when the data
 * element ends, while plain XML tile elements write cells one at a time. A tileset element that
 * names a file parses that file into the same records, tracked on the _openFiles stack. Once
 * refuse has run, start elements are ignored and finishParse reports failure.
 */
#include "tilemaps/TMXMapInfo.h"

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "core/CreateAutoreleased.h"
#include "core/Log.h"
#include "platform/FileUtils.h"
#include "renderer/RenderServices.h"

namespace kiln {

namespace {

// Tileset files nest at most this deep (a map naming a tileset file is 2).
constexpr size_t kMaxOpenFiles = 8;

}  // namespace

TMXMapInfo* TMXMapInfo::create(const std::string& tmxFile) {
    // The lambda runs the file-based init on the freshly allocated object.
    return createAutoreleased(new (std::nothrow) TMXMapInfo(), [&](TMXMapInfo* info) {
        return info->initWithTMXFile(tmxFile);
    });
}

TMXMapInfo* TMXMapInfo::createWithXML(const std::string& tmxString, const std::string& resourcePath) {
    return createAutoreleased(new (std::nothrow) TMXMapInfo(), [&](TMXMapInfo* info) {
        return info->initWithXML(tmxString, resourcePath);
    });
}

TMXMapInfo::TMXMapInfo() = default;

TMXMapInfo::~TMXMapInfo() = default;

// Resets the per-parse state before any element arrives; an empty name or path leaves the earlier
// _TMXFileName or _resources in place.
void TMXMapInfo::internalInit(const std::string& tmxFileName, const std::string& resourcePath) {
    if (!tmxFileName.empty()) {
        _TMXFileName = FileUtils::getInstance()->fullPathForFilename(tmxFileName);
    }
    if (!resourcePath.empty()) {
        _resources = resourcePath;
    }
    _objectGroups.reserve(4);
    _currentString.clear();
    _storingCharacters = false;
    _layerAttribs = TMXLayerAttribNone;
    _parentElement = TMXPropertyNone;
    // -1 marks that no outer tileset element has supplied a firstgid yet.
    _currentFirstGID = -1;
}

bool TMXMapInfo::initWithTMXFile(const std::string& tmxFile) {
    internalInit(tmxFile, "");
    if (_TMXFileName.empty()) {
        log("TMXMapInfo: can't find \"%s\"", tmxFile.c_str());
        return false;
    }
    // The map file itself goes through parseXMLFile, so it sits at the bottom of _openFiles and
    // names inside it resolve relative to it.
    return finishParse(parseXMLFile(_TMXFileName));
}

bool TMXMapInfo::initWithXML(const std::string& tmxString, const std::string& resourcePath) {
    internalInit("", resourcePath);
    return finishParse(parseXMLString(tmxString));
}

// Order matters: a parser failure is reported first, then a refusal (already logged), and only
// then the lack of any map element.
bool TMXMapInfo::finishParse(bool parsed) {
    if (!parsed) {
        log("TMXMapInfo: the document can't be read");
        return false;
    }
    if (_refused) {
        return false;
    }
    if (!_sawMap) {
        log("TMXMapInfo: the document holds no map");
        return false;
    }
    return true;
}

void TMXMapInfo::refuse(const char* format, ...) {
    // Messages longer than 511 characters are cut off by vsnprintf rather than overflowing.
    char text[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof(text), format, args);
    va_end(args);
    log("TMXMapInfo: %s", text);
    _refused = true;
}

bool TMXMapInfo::parseXMLFile(const std::string& xmlFilename) {
    const std::string path = FileUtils::getInstance()->fullPathForFilename(xmlFilename);
    // A path already on the stack would recurse forever, so a file that reaches itself, directly
    // or through other tileset files, is refused.
    if (std::find(_openFiles.begin(), _openFiles.end(), path) != _openFiles.end()) {
        refuse("\"%s\" names itself as a tileset file", path.c_str());
        return false;
    }
    if (_openFiles.size() >= kMaxOpenFiles) {
        refuse("tileset files nest deeper than %zu", kMaxOpenFiles);
        return false;
    }
    SAXParser parser;
    if (!parser.init("UTF-8")) {
        return false;
    }
    parser.setDelegator(this);
    // The path is pushed before parsing so referringName sees it while the file's elements are
    // handled, and popped afterwards so the outer file is current again.
    _openFiles.push_back(path);
    const bool parsed = parser.parse(path);
    _openFiles.pop_back();
    return parsed;
}

std::string TMXMapInfo::referringName() const {
    // Names in a tileset file are relative to that file, as the editor writes them.
    if (!_openFiles.empty()) {
        return _openFiles.back();
    }
    // Without an open file, names resolve against the resource folder (the trailing slash makes it
    // read as a folder) or else against the map file name.
    return _resources.empty() ? _TMXFileName : _resources + "/";
}

bool TMXMapInfo::parseXMLString(const std::string& xmlString) {
    if (xmlString.empty()) {
        return false;
    }
    SAXParser parser;
    if (!parser.init("UTF-8")) {
        return false;
    }
    parser.setDelegator(this);
    return parser.parse(xmlString.c_str(), xmlString.size());
}

// --- start elements ---------------------------------------------------------------

void TMXMapInfo::startElement(void*, const char* name, const char** atts) {
    // After a refusal every later element is skipped, so no half-read records are added.
    if (_refused || !name) {
        return;
    }
    ValueMap attributes;
    if (atts) {
        // Attributes come as name/value pairs; the loop stops at the first null name or value, so
        // an unpaired trailing name is dropped.
        for (int i = 0; atts[i] && atts[i + 1]; i += 2) {
            attributes.emplace(atts[i], Value(atts[i + 1]));  // the first of a repeated name wins
        }
    }
    const std::string element = name;
    if (element == "map") {
        startMap(attributes);
    } else if (element == "tileset") {
        startTileset(attributes);
    } else if (element == "tile") {
        startTile(attributes);
    } else if (element == "layer") {
        startLayer(attributes);
    } else if (element == "objectgroup") {
        startObjectGroup(attributes);
    } else if (element == "image") {
        startImage(attributes);
    } else if (element == "data") {
        startData(attributes);
    } else if (element == "object") {
        startObject(attributes);
    } else if (element == "property") {
        startProperty(attributes);
    } else if (element == "polygon") {
        startPoints(attributes, "points");
    } else if (element == "polyline") {
        startPoints(attributes, "polylinePoints");
    }
}

namespace {

const Value& attribute(const ValueMap& attributes, const char* key) {
    auto it = attributes.find(key);
    return it == attributes.end() ? Value::Null : it->second;
}

std::string text(const ValueMap& a, const char* key) { return attribute(a, key).asString(); }
int integer(const ValueMap& a, const char* key) { return attribute(a, key).asInt(); }
float real(const ValueMap& a, const char* key) { return attribute(a, key).asFloat(); }

// A float truncated toward zero into an int; values without an int form give 0.
int truncated(float v) {
    // The negated range test also rejects NaN. For example, 3.9 gives 3, -3.9 gives -3, and 3e10
    // gives 0.
    if (!(v > -2147483648.0f && v < 2147483648.0f)) {
        return 0;
    }
    return static_cast<int>(v);
}

int clampedSum(long a, long b) {
    // The sum is formed in long and clamped to the int32 range, so a large point coordinate plus
    // an offset saturates instead of wrapping.
    const long sum = a + b;
    return static_cast<int>(std::max<long>(INT32_MIN, std::min<long>(INT32_MAX, sum)));
}

// The leading decimal integer of a piece of text, clamped; 0 when there is none.
long leadingInteger(const std::string& piece) {
    // strtol reads only the leading digits: "12abc" gives 12 and "abc" gives 0.
    const long value = std::strtol(piece.c_str(), nullptr, 10);
    return std::max<long>(INT32_MIN, std::min<long>(INT32_MAX, value));
}

}  // namespace

void TMXMapInfo::startMap(const ValueMap& a) {
    _sawMap = true;
    const std::string orientation = text(a, "orientation");
    // An unrecognised orientation keeps the previous value, which starts as orthogonal.
    if (orientation == "orthogonal") {
        _orientation = TMXOrientationOrtho;
    } else if (orientation == "isometric") {
        _orientation = TMXOrientationIso;
    } else if (orientation == "hexagonal") {
        _orientation = TMXOrientationHex;
    } else if (orientation == "staggered") {
        _orientation = TMXOrientationStaggered;
    }
    _mapSize = Size(real(a, "width"), real(a, "height"));
    _tileSize = Size(real(a, "tilewidth"), real(a, "tileheight"));
    _parentElement = TMXPropertyMap;
}

// A tileset with a source attribute is read from its own file. The map's firstgid is parked in
// _currentFirstGID and _recordFirstGID is cleared, so the tileset element inside that file takes
// the map's value instead of its own.
void TMXMapInfo::startTileset(const ValueMap& a) {
    const std::string source = text(a, "source");
    if (!source.empty()) {
        // The source is resolved relative to the file being read; an empty result means it falls
        // outside the search paths.
        std::string path = FileUtils::getInstance()->resolveReferencedName(source, referringName());
        if (path.empty()) {
            refuse("tileset file \"%s\" lies outside the search paths", source.c_str());
            return;
        }
        path = FileUtils::getInstance()->fullPathForFilename(path);
        _currentFirstGID = std::max(0, integer(a, "firstgid"));
        _recordFirstGID = false;
        if (path.empty() || !parseXMLFile(path)) {
            refuse("tileset file \"%s\" can't be read", source.c_str());
        }
        return;
    }
    auto* tileset = new (std::nothrow) TMXTilesetInfo();
    if (!tileset) {
        refuse("out of memory");
        return;
    }
    tileset->_name = text(a, "name");
    if (_recordFirstGID) {
        tileset->_firstGid = static_cast<uint32_t>(std::max(0, integer(a, "firstgid")));
    } else {
        // The parked firstgid is consumed and reset to 0. A negative value is stored as 0.
        tileset->_firstGid = static_cast<uint32_t>(std::max(0, _currentFirstGID));
        _currentFirstGID = 0;
    }
    tileset->_spacing = integer(a, "spacing");
    tileset->_margin = integer(a, "margin");
    tileset->_tileSize = Size(real(a, "tilewidth"), real(a, "tileheight"));
    _tilesets.pushBack(tileset);
    // The vector now holds its own reference, so the creation reference is dropped.
    tileset->release();
}

void TMXMapInfo::startTile(const ValueMap& a) {
    // Inside a layer a tile element is one cell of plain XML data. It is written only while the
    // layer has a buffer, the data is plain, and the index is below the cell count, so extra tiles
    // are ignored.
    if (_parentElement == TMXPropertyLayer) {
        if (_layers.empty()) {
            return;
        }
        TMXLayerInfo* layer = _layers.back();
        const size_t cells = layer->cellCount();
        if (!layer->_tiles || _dataEncoding != DataEncoding::Plain || _xmlTileIndex < 0 ||
            static_cast<size_t>(_xmlTileIndex) >= cells) {
            return;
        }
        // Decimal text whose low 32 bits are the cell, flag bits included.
        const uint32_t gid = static_cast<uint32_t>(std::strtoull(text(a, "gid").c_str(), nullptr, 10));
        // For example, gid text "2147483649" stores 0x80000001, with the top bit kept as a flag.
        layer->_tiles[_xmlTileIndex++] = gid;
        return;
    }
    if (_tilesets.empty()) {
        return;
    }
    TMXTilesetInfo* tileset = _tilesets.back();
    // A tile outside a layer describes a tileset tile: its global id is the tileset's firstgid
    // plus the local id. For example, firstgid 1 and id 4 give 5. It opens an empty property map
    // that the next property elements fill.
    _parentGID = static_cast<int>(static_cast<int64_t>(tileset->_firstGid) + integer(a, "id"));
    _tileProperties[_parentGID] = Value(ValueMap());
    _parentElement = TMXPropertyTile;
}

void TMXMapInfo::startLayer(const ValueMap& a) {
    auto* layer = new (std::nothrow) TMXLayerInfo();
    if (!layer) {
        refuse("out of memory");
        return;
    }
    layer->_name = text(a, "name");
    const float width = real(a, "width");
    const float height = real(a, "height");
    // Sizes drive allocations: whole, non-negative and within the cell limit.
    if (!(width >= 0 && height >= 0 && width == std::floor(width) && height == std::floor(height) &&
          static_cast<double>(width) * static_cast<double>(height) <= MAX_LAYER_CELLS)) {
        refuse("layer \"%s\" has an unusable size %g x %g", layer->_name.c_str(), width, height);
        layer->release();
        return;
    }
    layer->_layerSize = Size(width, height);
    const Value& visible = attribute(a, "visible");
    layer->_visible = visible.isNull() ? true : visible.asBool();
    const Value& opacity = attribute(a, "opacity");
    // Opacity is a fraction scaled to 0-255 and truncated: 0.5 gives 127 and 1 gives 255.
    layer->_opacity = opacity.isNull() ? 255 : static_cast<uint8_t>(truncated(255.0f * opacity.asFloat()) & 0xFF);
    layer->_offset = Vec2(real(a, "x"), real(a, "y"));
    _layers.pushBack(layer);
    layer->release();
    _parentElement = TMXPropertyLayer;
}

void TMXMapInfo::startObjectGroup(const ValueMap& a) {
    auto* group = new (std::nothrow) TMXObjectGroup();
    if (!group) {
        refuse("out of memory");
        return;
    }
    group->setGroupName(text(a, "name"));
    // The group offset is given in tiles and converted to pixels, so it relies on the map element
    // having set _tileSize first. For example, x 2 with tilewidth 32 gives 64.
    group->setPositionOffset(Vec2(real(a, "x") * _tileSize.width, real(a, "y") * _tileSize.height));
    _objectGroups.pushBack(group);
    group->release();
    _parentElement = TMXPropertyObjectGroup;
}

void TMXMapInfo::startImage(const ValueMap& a) {
    if (_tilesets.empty()) {
        return;
    }
    const std::string source = text(a, "source");
    // Only the most recent tileset receives the image, resolved relative to the file being read.
    std::string path = FileUtils::getInstance()->resolveReferencedName(source, referringName());
    if (path.empty()) {
        refuse("tileset image \"%s\" lies outside the search paths", source.c_str());
        return;
    }
    _tilesets.back()->_sourceImage = path;
}

void TMXMapInfo::startData(const ValueMap& a) {
    const std::string encoding = text(a, "encoding");
    const std::string compression = text(a, "compression");
    _dataCompression = 0;
    _currentString.clear();
    // No encoding means plain XML tile elements. A zeroed buffer with one spare slot replaces the
    // layer's cells, and any cells missing from the document stay 0.
    if (encoding.empty()) {
        _layerAttribs |= TMXLayerAttribNone;
        _dataEncoding = DataEncoding::Plain;
        _xmlTileIndex = 0;
        if (!_layers.empty()) {
            TMXLayerInfo* layer = _layers.back();
            std::free(layer->_tiles);
            layer->_tiles = static_cast<uint32_t*>(std::calloc(layer->cellCount() + 1, sizeof(uint32_t)));
            if (!layer->_tiles) {
                refuse("out of memory for layer \"%s\"", layer->_name.c_str());
            }
        }
    } else if (encoding == "base64") {
        _layerAttribs |= TMXLayerAttribBase64;
        _dataEncoding = DataEncoding::Base64;
        // Base64 and CSV text arrive through textHandler and are decoded in endData. An
        // unrecognised compression leaves _dataCompression at 0, so the data is read as
        // uncompressed.
        _storingCharacters = true;
        if (compression == "gzip") {
            _layerAttribs |= TMXLayerAttribGzip;
            _dataCompression = TMXLayerAttribGzip;
        } else if (compression == "zlib") {
            _layerAttribs |= TMXLayerAttribZlib;
            _dataCompression = TMXLayerAttribZlib;
        }
    } else if (encoding == "csv") {
        _dataEncoding = DataEncoding::Csv;
        _storingCharacters = true;
    } else {
        _dataEncoding = DataEncoding::None;
        // Resetting _dataEncoding to None here makes endData skip this element.
        refuse("tile data encoding \"%s\" is not supported", encoding.c_str());
    }
}

void TMXMapInfo::startObject(const ValueMap& a) {
    if (_objectGroups.empty()) {
        return;
    }
    TMXObjectGroup* group = _objectGroups.back();
    ValueMap object;
    for (const char* key : {"name", "type", "width", "height", "gid"}) {
        object[key] = attribute(a, key);
    }
    const Vec2& offset = group->getPositionOffset();
    const float x = static_cast<float>(integer(a, "x")) + offset.x;
    // Document y runs downward and is flipped against the map height in pixels. For example, a map
    // 10 tiles of 32 tall is 320; an object at y 64 with height 32 and offset 0 lands at 320 - 64
    // - 0 - 32 = 224.
    const float y = _mapSize.height * _tileSize.height - static_cast<float>(integer(a, "y")) - offset.y -
                    static_cast<float>(integer(a, "height"));
    // Positions and sizes are divided by the content scale factor, or by 1 without render
    // services. Width and height overwrite the raw attribute copies made above.
    const float scale = RenderServices::get() ? RenderServices::get()->getContentScaleFactor() : 1.0f;
    object["x"] = Value(x / scale);
    object["y"] = Value(y / scale);
    object["width"] = Value(static_cast<float>(integer(a, "width")) / scale);
    object["height"] = Value(static_cast<float>(integer(a, "height")) / scale);
    group->getObjects().push_back(Value(std::move(object)));
    _parentElement = TMXPropertyObject;
}

void TMXMapInfo::startProperty(const ValueMap& a) {
    const std::string key = text(a, "name");
    const Value& value = attribute(a, "value");
    // Map, layer and group properties use emplace, so the first one of a name wins. Object and
    // tile properties assign, so the last one wins. With _parentElement at None the property is
    // dropped.
    switch (_parentElement) {
    case TMXPropertyMap:
        _properties.emplace(key, value);
        break;
    case TMXPropertyLayer:
        if (!_layers.empty()) {
            _layers.back()->getProperties().emplace(key, value);
        }
        break;
    case TMXPropertyObjectGroup:
        if (!_objectGroups.empty()) {
            _objectGroups.back()->getProperties().emplace(key, value);
        }
        break;
    case TMXPropertyObject:
        if (!_objectGroups.empty() && !_objectGroups.back()->getObjects().empty()) {
            Value& object = _objectGroups.back()->getObjects().back();
            if (object.getType() == Value::Type::MAP) {
                object.asValueMap()[key] = value;
            }
        }
        break;
    case TMXPropertyTile: {
        Value& tile = _tileProperties[_parentGID];
        // A tile entry that is not a map is replaced before use, so asValueMap is called on a map.
        if (tile.getType() != Value::Type::MAP) {
            tile = Value(ValueMap());
        }
        tile.asValueMap()[key] = value;
        break;
    }
    default:
        break;
    }
}

// Points attach to the last object of the last group, under key ("points" or "polylinePoints"),
// each shifted by the group offset truncated to whole pixels.
void TMXMapInfo::startPoints(const ValueMap& a, const char* key) {
    if (_objectGroups.empty() || _objectGroups.back()->getObjects().empty()) {
        return;
    }
    TMXObjectGroup* group = _objectGroups.back();
    Value& object = group->getObjects().back();
    const std::string points = text(a, "points");
    if (points.empty() || object.getType() != Value::Type::MAP) {
        return;
    }
    const int offsetX = truncated(group->getPositionOffset().x);
    const int offsetY = truncated(group->getPositionOffset().y);
    ValueVector list;
    list.reserve(10);
    size_t start = 0;
    // Pieces are split on single spaces. For example, "0,0 32,5" gives {x 0, y 0} and {x 32, y 5}
    // plus the offsets, a piece without a comma gives only x, and two adjacent spaces give an
    // empty point.
    while (start <= points.size()) {
        size_t end = points.find(' ', start);
        if (end == std::string::npos) {
            end = points.size();
        }
        // The start != 0 test lets an empty first piece through, so a leading space still yields
        // one empty point.
        if (end == points.size() && start == end && start != 0) {
            break;  // a separator at the very end adds no piece
        }
        const std::string piece = points.substr(start, end - start);
        ValueMap point;
        const size_t comma = piece.find(',');
        point["x"] = Value(clampedSum(leadingInteger(piece.substr(0, comma)), offsetX));
        if (comma != std::string::npos) {
            point["y"] = Value(clampedSum(leadingInteger(piece.substr(comma + 1)), offsetY));
        }
        if (piece.empty()) {
            point.clear();  // an empty piece gives an empty point
        }
        list.push_back(Value(std::move(point)));
        start = end + 1;
    }
    object.asValueMap()[key] = Value(std::move(list));
}

// --- end elements and text ------------------------------------------------------------

void TMXMapInfo::endElement(void*, const char* name) {
    if (!name) {
        return;
    }
    const std::string element = name;
    if (element == "data") {
        // After a refusal the data is not decoded, but the text state below is still cleared so
        // later elements start clean.
        if (!_refused) {
            endData();
        }
        _storingCharacters = false;
        _currentString.clear();
        _dataEncoding = DataEncoding::None;
    } else if (element == "map" || element == "layer" || element == "objectgroup" || element == "object") {
        _parentElement = TMXPropertyNone;
    } else if (element == "tileset") {
        // Re-enables reading firstgid from tileset elements once the nested tileset, or the outer
        // one naming the file, has closed.
        _recordFirstGID = true;
    }
}

void TMXMapInfo::textHandler(void*, const char* s, int len) {
    if (_storingCharacters && s && len > 0) {
        // SAX may split one text node into several calls, so the chunks are appended until the
        // data element ends.
        _currentString.append(s, static_cast<size_t>(len));
    }
}

} // namespace kiln
