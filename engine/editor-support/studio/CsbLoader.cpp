/*
 * Loads an old binary editor document into memory and checks it before any node is read.
 * ReadCsbFile keeps the file's bytes and passes them to ReadCsbBinBuff. That reads the header,
 * then uses the body in place, copies it when it is misaligned, or inflates it with zlib.
 * validateTree walks every node reachable from the root and checks each record, child range and
 * string against the payload size, so the stExpCsbNode accessors can later index the payload
 * unchecked. On failure clear() drops the payload; after a success, later reads answer true at
 * once.
 */
#include "editor-support/studio/CsbLoader.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>

#include <zlib.h>

#include "core/Log.h"
#include "platform/FileUtils.h"

namespace kilnstudio {

namespace {

constexpr size_t kCsbHeaderSize = sizeof(CsbBinHeader);
// Object records are 12 bytes, with the name offset at +4 and the key list offset at +8. Key
// records are 8 bytes, with the kind letter at +0 and the name offset at +4.
constexpr size_t kCsbObjectRecordSize = 12;
constexpr size_t kCsbKeyRecordSize = 8;
constexpr size_t kCsbNodeRecordSize = sizeof(stExpCsbNode);

uint32_t csbReadU32(const char* p) {
    uint32_t v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

// The kind a key letter or kind byte stands for, or -1 when it names none.
int csbKind(int number) { return number >= 0 && number <= 6 ? number : -1; }

// Kinds 1 and 2 are rapidjson's false and true. The kind letter only marks a node as boolean, and
// GetType settles which one from its text.
bool csbIsBooleanKind(int kind) {
    return kind == rapidjson::kFalseType || kind == rapidjson::kTrueType;
}

const char kCsbEmptyText[] = "";

} // namespace

CsbLoader::CsbLoader() = default;

// Frees only a payload this loader allocated; a payload read in place belongs to _fileData or to
// the caller.
CsbLoader::~CsbLoader() { std::free(_ownedPayload); }

// Resets _payload to null so a later read is not cut short by the early return; the header and
// region offsets are rewritten by the next read.
void CsbLoader::clear() {
    std::free(_ownedPayload);
    _ownedPayload = nullptr;
    _payload = nullptr;
    _objectRecords = nullptr;
    _rootNode = nullptr;
    _payloadSize = 0;
}

// The bytes stay in _fileData because a plain, aligned payload is read in place from them.
bool CsbLoader::ReadCsbFile(const std::string& fileName) {
    if (_payload) {
        return true;
    }
    kiln::FileUtils* files = kiln::FileUtils::getInstance();
    _fileData = files->getDataFromFile(files->fullPathForFilename(fileName));
    if (_fileData.isNull() || _fileData.getSize() <= 0) {
        kiln::log("CsbLoader: cannot read %s", fileName.c_str());
        return false;
    }
    return ReadCsbBinBuff(reinterpret_cast<const char*>(_fileData.getBytes()), static_cast<size_t>(_fileData.getSize()));
}

bool CsbLoader::ReadCsbBinBuff(const char* buffer, size_t size) {
    if (_payload) {
        return true;
    }
    if (!buffer || size < kCsbHeaderSize) {
        kiln::log("CsbLoader: the data (%zu bytes) is shorter than the header", buffer ? size : 0);
        return false;
    }
    std::memcpy(&_header, buffer, kCsbHeaderSize);
    const char* body = buffer + kCsbHeaderSize;
    const size_t bodySize = size - kCsbHeaderSize;

    if (_header.compressedSize == 0) {
        // Records are read in place; a misaligned buffer is copied first so
        // that no record is ever read at a misaligned address.
        if (reinterpret_cast<uintptr_t>(body) % alignof(stExpCsbNode) != 0) {
            // Asking for one byte when the body is empty keeps a zero-byte malloc that returns
            // null from being taken as failure.
            _ownedPayload = static_cast<char*>(std::malloc(bodySize ? bodySize : 1));
            if (!_ownedPayload) {
                kiln::log("CsbLoader: out of memory for a %zu-byte payload", bodySize);
                return false;
            }
            std::memcpy(_ownedPayload, body, bodySize);
            _payload = _ownedPayload;
        } else {
            _payload = body;
        }
        _payloadSize = bodySize;
    } else {
        if (_header.compressedSize > bodySize) {
            kiln::log("CsbLoader: the compressed payload (%u bytes) runs past the data (%zu bytes)",
                      _header.compressedSize, bodySize);
            return false;
        }
        // The declared inflated size is bounded by kMaxPayloadSize before anything is allocated
        // for it.
        if (_header.payloadSize == 0 || _header.payloadSize > kMaxPayloadSize) {
            kiln::log("CsbLoader: refusing a payload size of %u bytes", _header.payloadSize);
            return false;
        }
        _ownedPayload = static_cast<char*>(std::malloc(_header.payloadSize));
        if (!_ownedPayload) {
            kiln::log("CsbLoader: out of memory for a %u-byte payload", _header.payloadSize);
            return false;
        }
        uLongf inflated = _header.payloadSize;
        const int result = uncompress(reinterpret_cast<Bytef*>(_ownedPayload), &inflated,
                                      reinterpret_cast<const Bytef*>(body), _header.compressedSize);
        // The stream must inflate to exactly the declared size; a shorter result would leave part
        // of the buffer unwritten.
        if (result != Z_OK || inflated != _header.payloadSize) {
            kiln::log("CsbLoader: the payload does not inflate to its %u bytes (zlib %d, %lu bytes)",
                      _header.payloadSize, result, static_cast<unsigned long>(inflated));
            clear();
            return false;
        }
        _payload = _ownedPayload;
        _payloadSize = _header.payloadSize;
    }

    _keyRegionOffset = _header.keyRegionOffset;
    _nodeRegionOffset = _header.nodeRegionOffset;
    _stringRegionOffset = _header.stringRegionOffset;
    // Object records start at payload offset 0; the key, node and string regions sit at
    // header-given offsets from the payload start.
    _objectRecords = _payload;
    if (!validateTree()) {
        clear();
        return false;
    }
    // Set only after validation passes, so GetRootNode stays null for a document that failed.
    _rootNode = reinterpret_cast<stExpCsbNode*>(const_cast<char*>(_payload + _nodeRegionOffset));
    return true;
}

bool CsbLoader::validateTree() {
    if (_nodeRegionOffset % alignof(stExpCsbNode) != 0 ||
        size_t(_nodeRegionOffset) + kCsbNodeRecordSize > _payloadSize) {
        kiln::log("CsbLoader: the root node record (offset %u) lies outside the %zu-byte payload",
                  _nodeRegionOffset, _payloadSize);
        return false;
    }
    // A well-formed tree reaches each record once: more visits than records
    // means shared or cyclic children.
    size_t budget = _payloadSize / kCsbNodeRecordSize;
    const auto* root = reinterpret_cast<const stExpCsbNode*>(_payload + _nodeRegionOffset);
    if (!validateNode(root, 0, budget)) {
        kiln::log("CsbLoader: the document's records do not fit its %zu-byte payload", _payloadSize);
        return false;
    }
    return true;
}

// True when a NUL ends the string inside the payload. Example: with a 1000-byte payload, region
// 900 and offset 50, a NUL must occur somewhere in bytes 950 to 999.
bool CsbLoader::textAt(uint32_t regionOffset, uint32_t offset) const {
    const size_t start = size_t(regionOffset) + offset;
    if (start >= _payloadSize) {
        return false;
    }
    return std::memchr(_payload + start, '\0', _payloadSize - start) != nullptr;
}

// Unchecked: it is only reached with offsets that validateNode has already passed through textAt.
const char* CsbLoader::text(uint32_t regionOffset, uint32_t offset) const {
    return _payload + size_t(regionOffset) + offset;
}

// Example: index 2 reads bytes 24 to 35, taking the name offset from byte 28 and the key list
// offset from byte 32. A negative index is refused.
bool CsbLoader::objectRecordAt(int index, uint32_t& nameOffset, uint32_t& keysOffset) const {
    const size_t at = size_t(index) * kCsbObjectRecordSize;
    if (index < 0 || at + kCsbObjectRecordSize > _payloadSize) {
        return false;
    }
    nameOffset = csbReadU32(_objectRecords + at + 4);
    keysOffset = csbReadU32(_objectRecords + at + 8);
    return true;
}

// Example: key region 100, keys offset 16 and key index 3 give the record at byte 140.
bool CsbLoader::keyRecordAt(int objectIndex, int keyIndex, int8_t& kindLetter,
                            uint32_t& nameOffset) const {
    uint32_t objectName = 0;
    uint32_t keysOffset = 0;
    if (keyIndex < 0 || !objectRecordAt(objectIndex, objectName, keysOffset)) {
        return false;
    }
    const size_t at = size_t(_keyRegionOffset) + keysOffset + size_t(keyIndex) * kCsbKeyRecordSize;
    if (at + kCsbKeyRecordSize > _payloadSize) {
        return false;
    }
    kindLetter = static_cast<int8_t>(_payload[at]);
    nameOffset = csbReadU32(_payload + at + 4);
    return true;
}

// The signs of the two indexes give the node's kind. An object index alone is an object, and both
// indexes set is a keyed member typed by its key record. Neither set is an array, and a key index
// alone is a plain array element. Each visit spends one unit of the budget, and nesting past
// kMaxDepth fails.
bool CsbLoader::validateNode(const stExpCsbNode* node, int depth, size_t& budget) const {
    if (depth > kMaxDepth || budget == 0) {
        return false;
    }
    --budget;
    if (!textAt(_stringRegionOffset, node->valueOffset)) {
        return false;
    }
    const int objectIndex = node->objectIndex;
    const int keyIndex = node->keyIndex;
    if (objectIndex >= 0) {
        uint32_t nameOffset = 0;
        uint32_t keysOffset = 0;
        if (keyIndex < 0) {
            if (!objectRecordAt(objectIndex, nameOffset, keysOffset) ||
                !textAt(_stringRegionOffset, nameOffset)) {
                return false;
            }
        } else {
            int8_t letter = 0;
            if (!keyRecordAt(objectIndex, keyIndex, letter, nameOffset) ||
                csbKind(letter - 'N') < 0 || !textAt(_stringRegionOffset, nameOffset)) {
                return false;
            }
        }
    } else if (keyIndex >= 0) {
        // A plain array element: its count byte is its kind, its children
        // field names it; it has no child records.
        return csbKind(node->childCount) >= 0 &&
               textAt(_stringRegionOffset, node->childrenOffset);
    }
    if (node->childCount == 0) {
        return true;
    }
    // childrenOffset is relative to the node region; the whole run of childCount records must be
    // aligned and lie inside the payload.
    const size_t first = size_t(_nodeRegionOffset) + node->childrenOffset;
    if (first % alignof(stExpCsbNode) != 0 ||
        first + size_t(node->childCount) * kCsbNodeRecordSize > _payloadSize) {
        return false;
    }
    const auto* children = reinterpret_cast<const stExpCsbNode*>(_payload + first);
    for (int i = 0; i < node->childCount; ++i) {
        if (!validateNode(children + i, depth + 1, budget)) {
            return false;
        }
    }
    return true;
}

// Objects and arrays are known from the indexes alone. Other nodes take their kind from the key
// letter, or from the count byte for a plain array element. For a boolean, value text starting
// with '0' reads as false and anything else as true.
rapidjson::Type stExpCsbNode::GetType(CsbLoader* loader) {
    int kind = rapidjson::kNullType;
    if (objectIndex >= 0 && keyIndex < 0) {
        return rapidjson::kObjectType;
    }
    if (objectIndex < 0 && keyIndex < 0) {
        return rapidjson::kArrayType;
    }
    if (objectIndex >= 0) {
        int8_t letter = 0;
        uint32_t nameOffset = 0;
        loader->keyRecordAt(objectIndex, keyIndex, letter, nameOffset);
        kind = csbKind(letter - 'N');
    } else {
        kind = csbKind(childCount);
    }
    if (csbIsBooleanKind(kind)) {
        const char* raw = loader->text(loader->_stringRegionOffset, valueOffset);
        return raw[0] == '0' ? rapidjson::kFalseType : rapidjson::kTrueType;
    }
    return kind < 0 ? rapidjson::kNullType : static_cast<rapidjson::Type>(kind);
}

const char* stExpCsbNode::GetValue(CsbLoader* loader) {
    const char* value = loader->text(loader->_stringRegionOffset, valueOffset);
    // Read as empty without writing into the document.
    if (std::strcmp(value, "null") == 0 && GetType(loader) == rapidjson::kStringType) {
        return kCsbEmptyText;
    }
    return value;
}

// A keyed member is named by its key record. An object uses its own value text when that is
// non-empty, else its object record. An array uses its value text, and a plain array element uses
// the text at childrenOffset.
const char* stExpCsbNode::GetName(CsbLoader* loader) {
    const uint32_t strings = loader->_stringRegionOffset;
    if (objectIndex >= 0 && keyIndex >= 0) {
        int8_t letter = 0;
        uint32_t nameOffset = 0;
        loader->keyRecordAt(objectIndex, keyIndex, letter, nameOffset);
        return loader->text(strings, nameOffset);
    }
    if (objectIndex >= 0) {
        const char* value = loader->text(strings, valueOffset);
        if (value[0] != '\0') {
            return value;
        }
        uint32_t nameOffset = 0;
        uint32_t keysOffset = 0;
        loader->objectRecordAt(objectIndex, nameOffset, keysOffset);
        return loader->text(strings, nameOffset);
    }
    if (keyIndex < 0) {
        return loader->text(strings, valueOffset);
    }
    return loader->text(strings, childrenOffset);
}

// A plain array element's count byte holds its kind, so it reports no children.
int stExpCsbNode::GetChildNum() {
    if (objectIndex < 0 && keyIndex >= 0) {
        return 0;
    }
    return childCount;
}

stExpCsbNode* stExpCsbNode::GetChildArray(CsbLoader* loader) {
    if (GetChildNum() == 0) {
        return nullptr;
    }
    return reinterpret_cast<stExpCsbNode*>(
        const_cast<char*>(loader->_payload + size_t(loader->_nodeRegionOffset) + childrenOffset));
}

} // namespace kilnstudio
