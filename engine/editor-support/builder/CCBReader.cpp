/*
 * Reads a binary node-graph document into a tree of nodes. One cursor consumes the data front to
 * back: a header, a string cache and the timeline sequences, then node records read recursively.
 * Each record is built by the loader that its class name selects from the library, and its
 * animated properties go to the animation manager. Integers are byte-aligned Elias gamma codes.
 * Any read past the end or any bad count sets a sticky failure flag, after which every read
 * answers zero or empty and the graph answers nullptr. A reader built from a parent shares its
 * open-document list, so a document that includes itself and nesting that goes too deep are both
 * refused.
 */
#include "editor-support/builder/CCBReader.h"

#include <algorithm>
#include <cstdarg>
#include <cstring>
#include <new>

#include "core/Log.h"
#include "editor-support/builder/CCBFile.h"
#include "editor-support/builder/NodeLoader.h"
#include "editor-support/builder/NodeLoaderLibrary.h"
#include "platform/FileUtils.h"
#include "renderer/RenderServices.h"
#include "renderer/Texture2D.h"
#include "renderer/TextureCache.h"
#include "scene/Node.h"
#include "scene/SpriteFrame.h"
#include "scene/SpriteFrameCache.h"

namespace kilnbuilder {

// The resolution scale is one value shared by every reader in the process; getResolutionScale and
// setResolutionScale read and write it.
float __ccbResolutionScale = 1.0f;

namespace {
// Deeper nesting than any scene needs; it keeps a damaged child count from
// recursing the stack away.
constexpr int kMaxNodeDepth = 512;
// The smallest node record: class, member type, animated sequences, the two
// property counts and the child count, one byte each.
constexpr int kMinNodeRecordBytes = 6;

// The size of the window from the render services, or a zero size when there are no services.
kiln::Size windowSize() {
    auto* services = kiln::RenderServices::peek();
    return services != nullptr ? services->getWinSize() : kiln::Size::ZERO;
}
} // namespace

// Only the library is retained, and the destructor releases it. The assigner, resolver and
// listener are kept as given, so they must outlive the reader.
CCBReader::CCBReader(NodeLoaderLibrary* library, CCBMemberVariableAssigner* assigner, CCBSelectorResolver* resolver,
                     NodeLoaderListener* listener)
    : _nodeLoaderLibrary(library),
      _nodeLoaderListener(listener),
      _CCBMemberVariableAssigner(assigner),
      _CCBSelectorResolver(resolver) {
    if (_nodeLoaderLibrary != nullptr) {
        _nodeLoaderLibrary->retain();
    }
    createAnimationManager();
}

// Takes the parent's library, handlers, root path, loaded sheets and open-document list, but gets
// its own animation manager and no owner. Because the open-document list is shared, enterDocument
// sees the documents above this one.
CCBReader::CCBReader(CCBReader* parent) {
    if (parent != nullptr) {
        _loadedSpriteSheets = parent->_loadedSpriteSheets;
        _nodeLoaderLibrary = parent->_nodeLoaderLibrary;
        if (_nodeLoaderLibrary != nullptr) {
            _nodeLoaderLibrary->retain();
        }
        _nodeLoaderListener = parent->_nodeLoaderListener;
        _CCBMemberVariableAssigner = parent->_CCBMemberVariableAssigner;
        _CCBSelectorResolver = parent->_CCBSelectorResolver;
        _CCBRootPath = parent->_CCBRootPath;
        _openDocuments = parent->_openDocuments;
    }
    createAnimationManager();
}

// A reader built this way has no loader library, so readNodeGraph fails at the first node record.
CCBReader::CCBReader() { createAnimationManager(); }

CCBReader::~CCBReader() {
    if (_owner != nullptr) {
        _owner->release();
    }
    if (_nodeLoaderLibrary != nullptr) {
        _nodeLoaderLibrary->release();
    }
    if (_animationManager != nullptr) {
        _animationManager->release();
    }
}

// If allocation fails, the manager stays null; readNodeGraphFromData and readFileWithCleanUp check
// for that before reading anything.
void CCBReader::createAnimationManager() {
    _animationManager = new (std::nothrow) CCBAnimationManager();
    if (_animationManager != nullptr) {
        _animationManager->setRootContainerSize(windowSize());
    }
}

// The new manager is retained before the old one is released, so passing the current manager again
// keeps it alive.
void CCBReader::setAnimationManager(CCBAnimationManager* manager) {
    if (manager != nullptr) {
        manager->retain();
    }
    if (_animationManager != nullptr) {
        _animationManager->release();
    }
    _animationManager = manager;
}

// A null path becomes empty; spriteFrameFor puts the root path in front of image and sprite-sheet
// names.
void CCBReader::setCCBRootPath(const char* path) { _CCBRootPath = path != nullptr ? path : ""; }

kiln::Node* CCBReader::readNodeGraphFromFile(const char* fileName, kiln::Ref* owner) {
    return readNodeGraphFromFile(fileName, owner, windowSize());
}

// The extension is added when it is missing, so "menu" becomes "menu.ccbi", and then the name is
// resolved to a full path.
kiln::Node* CCBReader::readNodeGraphFromFile(const char* fileName, kiln::Ref* owner, const kiln::Size& parentSize) {
    if (fileName == nullptr || fileName[0] == '\0') {
        return nullptr;
    }
    std::string name = fileName;
    if (!endsWith(name, ".ccbi")) {
        name += ".ccbi";
    }
    auto* files = kiln::FileUtils::getInstance();
    const std::string fullPath = files->fullPathForFilename(name);
    // The full path stays on the open-document list for the whole read and is popped only
    // afterwards, so any read of a nested document started during it finds this document there.
    if (!enterDocument(fullPath)) {
        return nullptr;
    }
    auto data = std::make_shared<kiln::Data>(files->getDataFromFile(fullPath));
    kiln::Node* node = readNodeGraphFromData(data, owner, parentSize);
    leaveDocument();
    return node;
}

// Refuses a path that is already on the list, since reading it again would nest without end, and
// refuses once kMaxNestedDocuments paths are open; in both cases it logs and returns false.
bool CCBReader::enterDocument(const std::string& fullPath) {
    auto& open = *_openDocuments;
    if (std::find(open.begin(), open.end(), fullPath) != open.end()) {
        kiln::log("CCBReader: \"%s\" includes itself; the nested document is left out", fullPath.c_str());
        return false;
    }
    if (open.size() >= kMaxNestedDocuments) {
        kiln::log("CCBReader: \"%s\" is nested more than %zu documents deep; it is left out", fullPath.c_str(),
                  kMaxNestedDocuments);
        return false;
    }
    open.push_back(fullPath);
    return true;
}

void CCBReader::leaveDocument() {
    // The empty check stops an unbalanced call from popping an empty list.
    if (!_openDocuments->empty()) {
        _openDocuments->pop_back();
    }
}

// Resets the cursor and the failure flag so the reader can be used for another document. The new
// owner is retained before the old one is released, so passing the same owner again keeps it
// alive.
void CCBReader::setData(std::shared_ptr<kiln::Data> data, kiln::Ref* owner) {
    _data = std::move(data);
    _bytes = _data ? _data->getBytes() : nullptr;
    _currentByte = 0;
    _currentBit = 0;
    _failed = false;
    if (owner != nullptr) {
        owner->retain();
    }
    if (_owner != nullptr) {
        _owner->release();
    }
    _owner = owner;
}

kiln::Node* CCBReader::readNodeGraphFromData(std::shared_ptr<kiln::Data> data, kiln::Ref* owner,
                                              const kiln::Size& parentSize) {
    if (_animationManager == nullptr) {
        kiln::log("CCBReader: no animation manager to read a document with");
        return nullptr;
    }
    setData(std::move(data), owner);
    _animationManager->setRootContainerSize(parentSize);
    _animationManager->setOwner(_owner);
    // This map is shared with readFileWithCleanUp, which fills it while the nodes are read.
    auto managers = std::make_shared<kiln::Map<kiln::Node*, CCBAnimationManager*>>();
    kiln::Node* node = readFileWithCleanUp(true, managers);
    if (node == nullptr) {
        return nullptr;
    }
    // A value of -1 means no auto-play sequence; any other id starts that sequence at once with
    // zero tween.
    if (_animationManager->getAutoPlaySequenceId() != -1) {
        _animationManager->runAnimationsForSequenceIdTweenDuration(_animationManager->getAutoPlaySequenceId(), 0);
    }
    // This runs after cleanUpNodeGraph has cleared every user object, so each node in the map ends
    // up with only its animation manager as its user object. Under script control the pairs are
    // also kept in the reader's own lists.
    for (const auto& entry : *managers) {
        entry.first->setUserObject(entry.second);
        if (_jsControlled) {
            _nodesWithAnimationManagers.pushBack(entry.first);
            _animationManagersForNodes.pushBack(entry.second);
        }
    }
    return node;
}

kiln::Node* CCBReader::readFileWithCleanUp(bool cleanUp,
                                           std::shared_ptr<kiln::Map<kiln::Node*, CCBAnimationManager*>> managers) {
    if (_animationManager == nullptr || managers == nullptr) {
        kiln::log("CCBReader: no animation manager to read a document with");
        return nullptr;
    }
    // The parts must be read in file order: header, string cache, sequences, then the node graph.
    if (!readHeader() || !readStringCache() || !readSequences()) {
        return nullptr;
    }
    // The map is put in place before the graph is read, so the reader holds it while the node
    // records are parsed.
    setAnimationManagers(std::move(managers));
    kiln::Node* node = readNodeGraph(nullptr, 0);
    if (node == nullptr) {
        // Nothing of a broken document is handed out: the manager forgets the
        // nodes read so far (they go with the autorelease pool).
        _animationManager->setRootNode(nullptr);
        return nullptr;
    }
    // The root is mapped to this reader's manager; when cleanUp is set, the user objects of the
    // whole tree are then cleared.
    _animationManagers->insert(node, _animationManager);
    if (cleanUp) {
        cleanUpNodeGraph(node);
    }
    return node;
}

// Clears the user object of the node and, recursively, of all its descendants.
void CCBReader::cleanUpNodeGraph(kiln::Node* node) {
    node->setUserObject(nullptr);
    for (kiln::Node* child : node->getChildren()) {
        cleanUpNodeGraph(child);
    }
}

// --- primitives -------------------------------------------------------------

void CCBReader::fail(const char* format, ...) {
    // Only the first failure is logged. The flag stays set until setData, and every read helper
    // checks it through has, so the rest of the document reads as zeros.
    if (_failed) {
        return;
    }
    _failed = true;
    char line[512];
    va_list args;
    va_start(args, format);
    vsnprintf(line, sizeof(line), format, args);
    va_end(args);
    kiln::log("%s", line);
}

// Tests whether the given number of bytes remain at the cursor. Comparing against size minus
// position avoids overflow in position plus bytes. After a failure, or when there is no data, the
// answer is always false.
bool CCBReader::has(size_t bytes) const {
    if (_failed || _bytes == nullptr) {
        return false;
    }
    size_t size = static_cast<size_t>(_data->getSize());
    size_t at = static_cast<size_t>(_currentByte);
    return at <= size && bytes <= size - at;
}

// Reads an unsigned count and rejects it when the count times the smallest element size is more
// than the bytes left. With minimumBytes 6 and 40 bytes left, a count of 7 needs 42 bytes and
// fails, so a damaged count cannot drive a huge loop or reservation.
int CCBReader::readCount(int minimumBytes) {
    int count = readInt(false);
    if (_failed) {
        return 0;
    }
    long remaining = static_cast<long>(_data->getSize()) - _currentByte;
    if (count < 0 || static_cast<long>(count) * minimumBytes > remaining) {
        fail("CCBReader: count %d does not fit the %ld bytes left", count, remaining);
        return 0;
    }
    return count;
}

// Decodes an Elias gamma code whose bits are read least significant first within each byte: zeros
// are counted up to the first 1, then that many more bits follow the leading 1. Bits 0,1,1 give
// one zero and a value of 3. The unsigned form answers value minus 1, here 2. The signed form maps
// odd values to +value/2 and even ones to -value/2, so 3 gives +1, 2 gives -1 and 1 gives 0.
int CCBReader::readInt(bool isSigned) {
    auto bit = [this]() -> int {
        if (!has(1)) {
            fail("CCBReader: read past the end of the data");
            return -1;
        }
        int value = (_bytes[_currentByte] >> _currentBit) & 1;
        if (++_currentBit >= 8) {
            _currentBit = 0;
            ++_currentByte;
        }
        return value;
    };
    int zeros = 0;
    for (;;) {
        int b = bit();
        if (b < 0) {
            return 0;
        }
        if (b == 1) {
            break;
        }
        // More than 32 leading zeros could not fit the result, so the code is rejected.
        if (++zeros > 32) {
            fail("CCBReader: integer code longer than 32 bits");
            return 0;
        }
    }
    unsigned long long value = 1;
    for (int i = 0; i < zeros; ++i) {
        int b = bit();
        if (b < 0) {
            return 0;
        }
        value = (value << 1) | static_cast<unsigned long long>(b);
    }
    // Each integer ends on a byte boundary; the rest of a partly read byte is skipped.
    if (_currentBit != 0) {
        _currentBit = 0;
        ++_currentByte;
    }
    if (isSigned) {
        long long half = static_cast<long long>(value / 2);
        return static_cast<int>((value & 1) ? half : -half);
    }
    // The unsigned result is narrowed through unsigned int; readCount and readCachedString reject
    // results that come out negative.
    return static_cast<int>(static_cast<unsigned int>(value - 1));
}

unsigned char CCBReader::readByte() {
    if (!has(1)) {
        fail("CCBReader: read past the end of the data");
        return 0;
    }
    return _bytes[_currentByte++];
}

bool CCBReader::readBool() { return readByte() != 0; }

// Type bytes 0 to 3 stand for the constants 0, 1, -1 and 0.5, and type 4 for a signed integer
// code. Any other type byte is followed by four bytes whose bits are copied into a float.
float CCBReader::readFloat() {
    unsigned char type = readByte();
    switch (type) {
    case 0:
        return 0.0f;
    case 1:
        return 1.0f;
    case 2:
        return -1.0f;
    case 3:
        return 0.5f;
    case 4:
        return static_cast<float>(readInt(true));
    default:
        break;
    }
    if (!has(4)) {
        fail("CCBReader: read past the end of the data");
        return 0.0f;
    }
    const unsigned char* p = _bytes + _currentByte;
    // The bytes are put together by hand, so the order is little-endian on any host.
    uint32_t bits = static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
                    (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
    _currentByte += 4;
    float value;
    std::memcpy(&value, &bits, sizeof(value));
    return value;
}

// The length is two big-endian bytes, so 1 then 2 gives 258. The text is cut at the first NUL
// inside that length, but the cursor still moves past all of it.
std::string CCBReader::readUTF8() {
    int high = readByte();
    int low = readByte();
    size_t length = static_cast<size_t>((high << 8) | low);
    if (!has(length)) {
        fail("CCBReader: read past the end of the data");
        return std::string();
    }
    const char* text = reinterpret_cast<const char*>(_bytes + _currentByte);
    _currentByte += static_cast<int>(length);
    return std::string(text, strnlen(text, length));
}

std::string CCBReader::readCachedString() {
    // Strings in records are indices into the cache that readStringCache filled; an index past its
    // end fails the read.
    int index = readInt(false);
    if (_failed) {
        return std::string();
    }
    if (index < 0 || static_cast<size_t>(index) >= _stringCache.size()) {
        fail("CCBReader: string index %d outside the cache of %zu strings", index, _stringCache.size());
        return std::string();
    }
    return _stringCache[static_cast<size_t>(index)];
}

// An empty file name gives no frame. Without a sheet, the file is loaded as a texture under the
// root path and the frame spans the whole texture. With a sheet, the sheet is added to the frame
// cache once per reader, and the frame is looked up by the file name alone.
kiln::SpriteFrame* CCBReader::spriteFrameFor(const std::string& sheet, const std::string& file) {
    if (file.empty()) {
        return nullptr;
    }
    if (sheet.empty()) {
        auto* services = kiln::RenderServices::peek();
        kiln::TextureCache* cache = services != nullptr ? services->getTextureCache() : nullptr;
        kiln::Texture2D* texture = cache != nullptr ? cache->addImage(_CCBRootPath + file) : nullptr;
        if (texture == nullptr) {
            return nullptr;
        }
        kiln::Size size = texture->getContentSize();
        return kiln::SpriteFrame::createWithTexture(texture, kiln::Rect(0, 0, size.width, size.height));
    }
    auto* frames = kiln::SpriteFrameCache::getInstance();
    std::string sheetPath = _CCBRootPath + sheet;
    if (_loadedSpriteSheets.find(sheetPath) == _loadedSpriteSheets.end()) {
        frames->addSpriteFramesWithFile(sheetPath);
        _loadedSpriteSheets.insert(sheetPath);
    }
    return frames->getSpriteFrameByName(file);
}

// Reads the time and the easing, then a value in the shape the property type needs. Position,
// scale and float pairs give a vector of two floats; degrees give one float. The other types give
// a bool, a sprite frame object, a byte or an r/g/b map. Any other type reads no value. Answers
// nullptr if any read failed.
CCBKeyframe* CCBReader::readKeyframe(PropertyType type) {
    auto* keyframe = CCBKeyframe::create();
    keyframe->setTime(readFloat());
    int easing = readInt(false);
    float option = 0;
    // Only easing types from CUBIC_IN through ELASTIC_INOUT carry an option float; all others
    // leave the option at 0.
    if (easing >= static_cast<int>(CCBKeyframe::EasingType::CUBIC_IN) &&
        easing <= static_cast<int>(CCBKeyframe::EasingType::ELASTIC_INOUT)) {
        option = readFloat();
    }
    keyframe->setEasingType(static_cast<CCBKeyframe::EasingType>(easing));
    keyframe->setEasingOpt(option);
    switch (type) {
    case PropertyType::POSITION:
    case PropertyType::SCALE_LOCK:
    case PropertyType::FLOAT_XY: {
        float x = readFloat();
        float y = readFloat();
        keyframe->setValue(kiln::Value(kiln::ValueVector{kiln::Value(x), kiln::Value(y)}));
        break;
    }
    case PropertyType::DEGREES:
        keyframe->setValue(kiln::Value(readFloat()));
        break;
    case PropertyType::CHECK:
        keyframe->setValue(kiln::Value(readBool()));
        break;
    case PropertyType::SPRITEFRAME: {
        std::string sheet = readCachedString();
        std::string file = readCachedString();
        // The frame lookup is skipped after a failed read, so no image is loaded for a bad name.
        if (!_failed) {
            keyframe->setObject(spriteFrameFor(sheet, file));
        }
        break;
    }
    case PropertyType::BYTE:
        keyframe->setValue(kiln::Value(readByte()));
        break;
    case PropertyType::COLOR3: {
        unsigned char r = readByte();
        unsigned char g = readByte();
        unsigned char b = readByte();
        keyframe->setValue(kiln::Value(kiln::ValueMap{{"r", kiln::Value(r)}, {"g", kiln::Value(g)}, {"b", kiln::Value(b)}}));
        break;
    }
    default:
        break;
    }
    return _failed ? nullptr : keyframe;
}

// --- document parts -----------------------------------------------------------

bool CCBReader::readHeader() {
    if (!has(4)) {
        return false;
    }
    // The four magic bytes must match; a mismatch returns false without setting the failure flag
    // or logging.
    if (std::memcmp(_bytes, "ibcc", 4) != 0) {
        return false;
    }
    _currentByte = 4;
    int version = readInt(false);
    if (_failed) {
        return false;
    }
    // Only exactly kVersion is accepted.
    if (version != kVersion) {
        kiln::log("WARNING! Incompatible ccbi file version (file: %d reader: %d)", version, kVersion);
        return false;
    }
    // Script control changes the layout of later records. Node records then carry a controller
    // name, and members become collected outlet names instead of assignments.
    _jsControlled = readBool();
    _animationManager->setJSControlled(_jsControlled);
    return !_failed;
}

bool CCBReader::readStringCache() {
    // Each string costs at least its two length bytes, which is why each entry counts as at least
    // 2 bytes.
    int count = readCount(2);
    _stringCache.reserve(static_cast<size_t>(count));
    for (int i = 0; i < count && !_failed; ++i) {
        _stringCache.push_back(readUTF8());
    }
    return !_failed;
}

// Reads the timeline callback keyframes of one sequence. Each one holds a time, a cached name and
// a target type, and is stored as a [name, target] vector. A count of zero sets no channel.
bool CCBReader::readCallbackKeyframesForSeq(CCBSequence* sequence) {
    if (sequence == nullptr || _animationManager == nullptr) {
        return false;
    }
    int count = readCount(3);
    if (count == 0) {
        return !_failed;
    }
    auto* channel = CCBSequenceProperty::create();
    for (int i = 0; i < count && !_failed; ++i) {
        float time = readFloat();
        std::string name = readCachedString();
        int target = readInt(false);
        if (_failed) {
            break;
        }
        auto* keyframe = CCBKeyframe::create();
        keyframe->setTime(time);
        keyframe->setValue(kiln::Value(kiln::ValueVector{kiln::Value(name), kiln::Value(target)}));
        channel->getKeyframes().pushBack(keyframe);
        // Under script control the callback is also recorded as target and name joined by a colon;
        // target 1 with the name "done" gives "1:done".
        if (_jsControlled) {
            _animationManager->getKeyframeCallbacks().push_back(kiln::Value(std::to_string(target) + ":" + name));
        }
    }
    sequence->setCallbackChannel(channel);
    return !_failed;
}

// Reads the sound keyframes of one sequence: time, cached file name, pitch, pan and gain. The last
// four are stored as one four-element vector, and the time goes on the keyframe.
bool CCBReader::readSoundKeyframesForSeq(CCBSequence* sequence) {
    if (sequence == nullptr) {
        return false;
    }
    int count = readCount(6);
    if (count == 0) {
        return !_failed;
    }
    auto* channel = CCBSequenceProperty::create();
    for (int i = 0; i < count && !_failed; ++i) {
        float time = readFloat();
        std::string file = readCachedString();
        float pitch = readFloat();
        float pan = readFloat();
        float gain = readFloat();
        if (_failed) {
            break;
        }
        auto* keyframe = CCBKeyframe::create();
        keyframe->setTime(time);
        keyframe->setValue(kiln::Value(
            kiln::ValueVector{kiln::Value(file), kiln::Value(pitch), kiln::Value(pan), kiln::Value(gain)}));
        channel->getKeyframes().pushBack(keyframe);
    }
    sequence->setSoundChannel(channel);
    return !_failed;
}

// Each sequence holds a duration, a name, an id and a chained id (signed, so -1 can be written),
// then its callback and sound channels. A sequence is added only after both of its channels have
// been read.
bool CCBReader::readSequences() {
    int count = readCount(6);
    auto& sequences = _animationManager->getSequences();
    for (int i = 0; i < count && !_failed; ++i) {
        auto* sequence = CCBSequence::create();
        sequence->setDuration(readFloat());
        sequence->setName(readCachedString());
        sequence->setSequenceId(readInt(false));
        sequence->setChainedSequenceId(readInt(true));
        if (!readCallbackKeyframesForSeq(sequence) || !readSoundKeyframesForSeq(sequence)) {
            return false;
        }
        sequences.pushBack(sequence);
    }
    // The signed auto-play id at the end may be -1, which readNodeGraphFromData takes as no
    // auto-play.
    _animationManager->setAutoPlaySequenceId(readInt(true));
    return !_failed;
}

// --- node records ---------------------------------------------------------------

bool CCBReader::readAnimatedProperties(kiln::Node* node) {
    // For each sequence id, reads this node's animated properties, each with its name, type and
    // keyframes, and adds the names to the set that readNodeGraph installed. The node is
    // registered with the manager whenever at least one sequence was listed, even a sequence with
    // no properties.
    int sequenceCount = readCount(2);
    CCBAnimationManager::SequenceTable sequences;
    for (int i = 0; i < sequenceCount && !_failed; ++i) {
        int sequenceId = readInt(false);
        int propertyCount = readCount(3);
        kiln::Map<std::string, CCBSequenceProperty*> properties;
        for (int j = 0; j < propertyCount && !_failed; ++j) {
            auto* property = CCBSequenceProperty::create();
            property->setName(readCachedString());
            property->setType(readInt(false));
            int keyframeCount = readCount(2);
            for (int k = 0; k < keyframeCount && !_failed; ++k) {
                CCBKeyframe* keyframe = readKeyframe(static_cast<PropertyType>(property->getType()));
                if (keyframe != nullptr) {
                    property->getKeyframes().pushBack(keyframe);
                }
            }
            if (_failed) {
                break;
            }
            properties.insert(property->getName(), property);
            _animatedProps->insert(property->getName());
        }
        sequences[sequenceId] = std::move(properties);
    }
    if (_failed) {
        return false;
    }
    if (!sequences.empty()) {
        _animationManager->addNode(node, sequences);
    }
    return true;
}

void CCBReader::assignMember(kiln::Node* node, int memberType, const std::string& memberName) {
    // Member type 0 means the node is not bound to anything. Under script control the name and
    // node are only collected: on the manager for the document root, and on the reader otherwise.
    if (memberType == 0) {
        return;
    }
    if (_jsControlled) {
        if (memberType == static_cast<int>(TargetType::DOCUMENT_ROOT)) {
            _animationManager->addDocumentOutletName(memberName);
            _animationManager->addDocumentOutletNode(node);
        } else {
            addOwnerOutletName(memberName);
            addOwnerOutletNode(node);
        }
        return;
    }
    // Outside script control the target is the manager's root node or the owner. A target that
    // implements the assigner is asked first, and the reader's assigner is asked only if that one
    // declines.
    kiln::Ref* target = nullptr;
    if (memberType == static_cast<int>(TargetType::DOCUMENT_ROOT)) {
        target = _animationManager->getRootNode();
    } else if (memberType == static_cast<int>(TargetType::OWNER)) {
        target = _owner;
    }
    // Any other member type, or a missing owner or root, leaves the node unassigned.
    if (target == nullptr) {
        return;
    }
    bool assigned = false;
    if (auto* assigner = dynamic_cast<CCBMemberVariableAssigner*>(target)) {
        assigned = assigner->assignMemberVariable(target, memberName.c_str(), node);
    }
    if (!assigned && _CCBMemberVariableAssigner != nullptr) {
        _CCBMemberVariableAssigner->assignMemberVariable(target, memberName.c_str(), node);
    }
}

// Custom properties go only to a node that implements the assigner itself, and never under script
// control. For each property, the reader's assigner is the fallback when the node declines it.
void CCBReader::assignCustomProperties(kiln::Node* node, NodeLoader* loader) {
    const kiln::ValueMap& custom = loader->getCustomProperties();
    auto* assigner = dynamic_cast<CCBMemberVariableAssigner*>(node);
    if (custom.empty() || _jsControlled || assigner == nullptr) {
        return;
    }
    for (const auto& entry : custom) {
        bool assigned = assigner->assignCustomProperty(node, entry.first.c_str(), entry.second);
        if (!assigned && _CCBMemberVariableAssigner != nullptr) {
            _CCBMemberVariableAssigner->assignCustomProperty(node, entry.first.c_str(), entry.second);
        }
    }
}

// Reads one node record and, recursively, its children. A record holds the class name, the
// controller name (only under script control), the member type, and the member name when that type
// is not 0. After these come the animated properties, the loader's properties and the child
// records.
kiln::Node* CCBReader::readNodeGraph(kiln::Node* parent, int depth) {
    if (depth > kMaxNodeDepth) {
        fail("CCBReader: nodes nested deeper than %d", kMaxNodeDepth);
        return nullptr;
    }
    std::string className = readCachedString();
    std::string controllerName;
    if (_jsControlled) {
        controllerName = readCachedString();
    }
    int memberType = readInt(false);
    std::string memberName;
    if (memberType != 0) {
        memberName = readCachedString();
    }
    if (_failed) {
        return nullptr;
    }
    // The class name picks the loader; with no library, or no matching loader, the read fails.
    NodeLoader* loader = _nodeLoaderLibrary != nullptr ? _nodeLoaderLibrary->getNodeLoader(className.c_str()) : nullptr;
    if (loader == nullptr) {
        fail("no corresponding node loader for %s", className.c_str());
        return nullptr;
    }
    kiln::Node* node = loader->loadNode(parent, this);
    if (node == nullptr) {
        fail("CCBReader: the loader of %s made no node", className.c_str());
        return nullptr;
    }
    // The first node built becomes the manager's root, which assignMember uses as the
    // DOCUMENT_ROOT target.
    if (_animationManager->getRootNode() == nullptr) {
        _animationManager->setRootNode(node);
    }
    if (_jsControlled && node == _animationManager->getRootNode()) {
        _animationManager->setDocumentControllerName(controllerName);
    }

    // The set lives while this record's properties are parsed; children make their own.
    std::set<std::string> animated;
    // The pointer is cleared before the children are read, so it never outlives this local set.
    _animatedProps = &animated;
    bool read = readAnimatedProperties(node);
    // The loader's properties are parsed only after the animated ones, and only when those were
    // read without failure.
    if (read) {
        loader->parseProperties(node, parent, this);
    }
    _animatedProps = nullptr;
    if (!read || _failed) {
        return nullptr;
    }

    bool fromNestedDocument = false;
    // A placeholder that has received a nested root is swapped for it. The root takes the
    // placeholder's position, rotation, scale and tag, is made visible and takes over its
    // animations. It also becomes the manager's root if the placeholder was.
    if (auto* placeholder = dynamic_cast<CCBFile*>(node)) {
        kiln::Node* embedded = placeholder->getCCBFileNode();
        if (embedded != nullptr) {
            embedded->setPosition(placeholder->getPosition());
            embedded->setRotation(placeholder->getRotation());
            embedded->setScaleX(placeholder->getScaleX());
            embedded->setScaleY(placeholder->getScaleY());
            embedded->setTag(placeholder->getTag());
            embedded->setVisible(true);
            _animationManager->moveAnimationsFromNode(placeholder, embedded);
            placeholder->setCCBFileNode(nullptr);
            if (_animationManager->getRootNode() == placeholder) {
                _animationManager->setRootNode(embedded);
            }
            node = embedded;
            fromNestedDocument = true;
        }
    }

    // Member and custom properties are assigned to the final node, so a nested root stands in for
    // its placeholder here as well.
    assignMember(node, memberType, memberName);
    assignCustomProperties(node, loader);

    int childCount = readCount(kMinNodeRecordBytes);
    for (int i = 0; i < childCount && !_failed; ++i) {
        kiln::Node* child = readNodeGraph(node, depth + 1);
        // One failed child fails the whole graph; children already added are not removed.
        if (child == nullptr) {
            return nullptr;
        }
        node->addChild(child);
    }
    if (_failed) {
        return nullptr;
    }

    // Nodes that were replaced by a nested root are not announced. A node that is itself a
    // listener is told in place of the reader's listener.
    if (!fromNestedDocument) {
        if (auto* listener = dynamic_cast<NodeLoaderListener*>(node)) {
            listener->nodeLoaded(node, loader);
        } else if (_nodeLoaderListener != nullptr) {
            _nodeLoaderListener->nodeLoaded(node, loader);
        }
    }
    return node;
}

// --- collectors ---------------------------------------------------------------------

void CCBReader::addOwnerCallbackName(const std::string& name) { _ownerCallbackNames.push_back(name); }
// Owner callbacks and outlets are kept in the reader's own lists.
void CCBReader::addOwnerCallbackNode(kiln::Node* node) { _ownerCallbackNodes.pushBack(node); }
void CCBReader::addOwnerCallbackControlEvents(int events) { _ownerOwnerCallbackControlEvents.push_back(kiln::Value(events)); }
// Document callbacks are forwarded to the animation manager and dropped when there is none.
void CCBReader::addDocumentCallbackName(const std::string& name) {
    if (_animationManager != nullptr) {
        _animationManager->addDocumentCallbackName(name);
    }
}
void CCBReader::addDocumentCallbackNode(kiln::Node* node) {
    if (_animationManager != nullptr) {
        _animationManager->addDocumentCallbackNode(node);
    }
}
void CCBReader::addDocumentCallbackControlEvents(int events) {
    if (_animationManager != nullptr) {
        _animationManager->addDocumentCallbackControlEvents(events);
    }
}
void CCBReader::addOwnerOutletName(const std::string& name) { _ownerOutletNames.push_back(name); }
void CCBReader::addOwnerOutletNode(kiln::Node* node) { _ownerOutletNodes.pushBack(node); }

// Turns the stored names into values for callers that take value vectors.
kiln::ValueVector CCBReader::getOwnerCallbackNames() const {
    kiln::ValueVector names;
    for (const auto& name : _ownerCallbackNames) {
        names.push_back(kiln::Value(name));
    }
    return names;
}

kiln::ValueVector CCBReader::getOwnerOutletNames() const {
    kiln::ValueVector names;
    for (const auto& name : _ownerOutletNames) {
        names.push_back(kiln::Value(name));
    }
    return names;
}

// --- statics -------------------------------------------------------------------------

float CCBReader::getResolutionScale() { return __ccbResolutionScale; }
// Changes the scale for every reader, since it is a single global value.
void CCBReader::setResolutionScale(float scale) { __ccbResolutionScale = scale; }

// "ui/icons/star.png" gives "star.png"; a path without a slash comes back whole, and null gives an
// empty string.
std::string CCBReader::lastPathComponent(const char* path) {
    std::string text = path != nullptr ? path : "";
    size_t slash = text.rfind('/');
    return slash == std::string::npos ? text : text.substr(slash + 1);
}

// Cuts off the last dot and everything after it, so "star.big.png" gives "star.big"; a path with
// no dot comes back unchanged.
std::string CCBReader::deletePathExtension(const char* path) {
    std::string text = path != nullptr ? path : "";
    size_t dot = text.rfind('.');
    return dot == std::string::npos ? text : text.substr(0, dot);
}

// The size check comes first, so the subtraction for the offset cannot wrap.
bool CCBReader::endsWith(const std::string& text, const std::string& ending) {
    return text.size() >= ending.size() && text.compare(text.size() - ending.size(), ending.size(), ending) == 0;
}

} // namespace kilnbuilder
