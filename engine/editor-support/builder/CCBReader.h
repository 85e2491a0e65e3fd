#pragma once

#include <cstddef>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "core/Data.h"
#include "core/Geometry.h"
#include "core/Map.h"
#include "core/Ref.h"
#include "core/Value.h"
#include "core/Vector.h"
#include "editor-support/builder/CCBAnimationManager.h"
#include "editor-support/builder/CCBInterfaces.h"

namespace kiln {
class Node;
class SpriteFrame;
}

namespace kilnbuilder {

class NodeLoader;
class NodeLoaderLibrary;

// Reads one .ccbi document into a tree of nodes. Every read is bounded by the
// document's bytes and every string index by its string cache: a document
// that runs short, names a string it does not hold, a class without a loader
// or a property type beyond the known ones stops the read with a log line,
// and the read yields null.
class CCBReader : public kiln::Ref {
public:
    enum class PropertyType {
        POSITION = 0,
        SIZE,
        POINT,
        POINT_LOCK,
        SCALE_LOCK,
        DEGREES,
        INTEGER,
        FLOAT,
        FLOAT_VAR,
        CHECK,
        SPRITEFRAME,
        TEXTURE,
        BYTE,
        COLOR3,
        COLOR4F_VAR,
        FLIP,
        BLEND_MODE,
        FNT_FILE,
        TEXT,
        FONT_TTF,
        INTEGER_LABELED,
        BLOCK,
        ANIMATION,
        CCB_FILE,
        STRING,
        BLOCK_CONTROL,
        FLOAT_SCALE,
        FLOAT_XY,
    };
    enum class FloatType { _0 = 0, _1, MINUS1, _05, INTEGER, FULL };
    enum class PlatformType { ALL = 0, IOS, MAC };
    enum class TargetType { NONE = 0, DOCUMENT_ROOT = 1, OWNER = 2 };
    enum class PositionType {
        RELATIVE_BOTTOM_LEFT,
        RELATIVE_TOP_LEFT,
        RELATIVE_TOP_RIGHT,
        RELATIVE_BOTTOM_RIGHT,
        PERCENT,
        MULTIPLY_RESOLUTION,
    };
    enum class SizeType { ABSOLUTE, PERCENT, RELATIVE_CONTAINER, HORIZONTAL_PERCENT, VERTICAL_PERCENT, MULTIPLY_RESOLUTION };
    enum class ScaleType { ABSOLUTE, MULTIPLY_RESOLUTION };

    static constexpr int kVersion = 5;
    static constexpr int kPropertyTypeCount = 28;

    CCBReader(NodeLoaderLibrary* library, CCBMemberVariableAssigner* assigner = nullptr,
              CCBSelectorResolver* resolver = nullptr, NodeLoaderListener* listener = nullptr);
    explicit CCBReader(CCBReader* parent);
    CCBReader();
    ~CCBReader() override;

    kiln::Node* readNodeGraphFromFile(const char* fileName, kiln::Ref* owner, const kiln::Size& parentSize);
    kiln::Node* readNodeGraphFromFile(const char* fileName, kiln::Ref* owner = nullptr);
    kiln::Node* readNodeGraphFromData(std::shared_ptr<kiln::Data> data, kiln::Ref* owner, const kiln::Size& parentSize);
    kiln::Node* readFileWithCleanUp(bool cleanUp, std::shared_ptr<kiln::Map<kiln::Node*, CCBAnimationManager*>> managers);

    // Used by the nested-document property: the bytes and the owner of a reader
    // made from another one.
    void setData(std::shared_ptr<kiln::Data> data, kiln::Ref* owner);

    // The documents being read, outermost first, shared by the readers of
    // nested documents: a document that includes itself (directly or through
    // others) or nests more than kMaxNestedDocuments deep is refused with a
    // log line (false), rather than read until the stack runs out.
    static constexpr std::size_t kMaxNestedDocuments = 16;
    bool enterDocument(const std::string& fullPath);
    void leaveDocument();

    // Cursor primitives. Past the end of the bytes they answer 0 (or an empty
    // string) and mark the read as failed.
    int readInt(bool isSigned);
    unsigned char readByte();
    bool readBool();
    float readFloat();
    std::string readUTF8();
    std::string readCachedString();
    CCBKeyframe* readKeyframe(PropertyType type);
    // A sequence's callback or sound channel at the cursor; false (nothing
    // read) for no sequence, or when the channel runs past the data.
    bool readCallbackKeyframesForSeq(CCBSequence* sequence);
    bool readSoundKeyframesForSeq(CCBSequence* sequence);
    // A count of records each of which takes at least `minimumBytes` bytes:
    // a count the remaining bytes cannot hold fails the read.
    int readCount(int minimumBytes = 1);
    // The frame a SpriteFrame value names: with no sheet, the whole texture of
    // the file; otherwise the sheet (once per reader) and its frame of that name.
    kiln::SpriteFrame* spriteFrameFor(const std::string& sheet, const std::string& file);

    // True once a read went past the data or met something it cannot step over.
    bool hasFailed() const { return _failed; }
    // Stops the read: logs the line once and marks the read failed.
    void fail(const char* format, ...)
#if defined(__GNUC__)
        __attribute__((format(printf, 2, 3)))
#endif
        ;

    CCBAnimationManager* getAnimationManager() const { return _animationManager; }
    void setAnimationManager(CCBAnimationManager* manager);
    std::shared_ptr<kiln::Map<kiln::Node*, CCBAnimationManager*>> getAnimationManagers() const { return _animationManagers; }
    void setAnimationManagers(std::shared_ptr<kiln::Map<kiln::Node*, CCBAnimationManager*>> managers) {
        _animationManagers = std::move(managers);
    }
    std::set<std::string>* getAnimatedProperties() const { return _animatedProps; }
    std::set<std::string>& getLoadedSpriteSheet() { return _loadedSpriteSheets; }
    kiln::Ref* getOwner() const { return _owner; }
    const std::string& getCCBRootPath() const { return _CCBRootPath; }
    void setCCBRootPath(const char* path);
    CCBSelectorResolver* getCCBSelectorResolver() const { return _CCBSelectorResolver; }
    CCBMemberVariableAssigner* getCCBMemberVariableAssigner() const { return _CCBMemberVariableAssigner; }
    NodeLoaderLibrary* getNodeLoaderLibrary() const { return _nodeLoaderLibrary; }
    bool isJSControlled() const { return _jsControlled; }

    void addOwnerCallbackName(const std::string& name);
    void addOwnerCallbackNode(kiln::Node* node);
    void addOwnerCallbackControlEvents(int events);
    void addDocumentCallbackName(const std::string& name);
    void addDocumentCallbackNode(kiln::Node* node);
    void addDocumentCallbackControlEvents(int events);
    void addOwnerOutletName(const std::string& name);
    void addOwnerOutletNode(kiln::Node* node);
    kiln::ValueVector getOwnerCallbackNames() const;
    kiln::ValueVector getOwnerOutletNames() const;
    kiln::Vector<kiln::Node*>& getOwnerCallbackNodes() { return _ownerCallbackNodes; }
    kiln::ValueVector& getOwnerCallbackControlEvents() { return _ownerOwnerCallbackControlEvents; }
    kiln::Vector<kiln::Node*>& getOwnerOutletNodes() { return _ownerOutletNodes; }
    kiln::Vector<kiln::Node*>& getNodesWithAnimationManagers() { return _nodesWithAnimationManagers; }
    kiln::Vector<CCBAnimationManager*>& getAnimationManagersForNodes() { return _animationManagersForNodes; }

    static float getResolutionScale();
    static void setResolutionScale(float scale);
    static std::string lastPathComponent(const char* path);
    static std::string deletePathExtension(const char* path);
    static bool endsWith(const std::string& text, const std::string& ending);

private:
    void createAnimationManager();
    bool readHeader();
    bool readStringCache();
    bool readSequences();
    kiln::Node* readNodeGraph(kiln::Node* parent, int depth);
    bool readAnimatedProperties(kiln::Node* node);
    void assignMember(kiln::Node* node, int memberType, const std::string& memberName);
    void assignCustomProperties(kiln::Node* node, NodeLoader* loader);
    void cleanUpNodeGraph(kiln::Node* node);
    bool has(size_t bytes) const;

    std::shared_ptr<kiln::Data> _data;
    const unsigned char* _bytes = nullptr;
    int _currentByte = 0;
    int _currentBit = 0;
    bool _failed = false;
    std::vector<std::string> _stringCache;
    std::set<std::string> _loadedSpriteSheets;
    kiln::Ref* _owner = nullptr;
    CCBAnimationManager* _animationManager = nullptr;
    std::shared_ptr<kiln::Map<kiln::Node*, CCBAnimationManager*>> _animationManagers;
    std::set<std::string>* _animatedProps = nullptr;
    NodeLoaderLibrary* _nodeLoaderLibrary = nullptr;
    NodeLoaderListener* _nodeLoaderListener = nullptr;
    CCBMemberVariableAssigner* _CCBMemberVariableAssigner = nullptr;
    CCBSelectorResolver* _CCBSelectorResolver = nullptr;
    std::vector<std::string> _ownerOutletNames;
    kiln::Vector<kiln::Node*> _ownerOutletNodes;
    kiln::Vector<kiln::Node*> _nodesWithAnimationManagers;
    kiln::Vector<CCBAnimationManager*> _animationManagersForNodes;
    std::vector<std::string> _ownerCallbackNames;
    kiln::Vector<kiln::Node*> _ownerCallbackNodes;
    kiln::ValueVector _ownerOwnerCallbackControlEvents;
    std::string _CCBRootPath;
    bool _jsControlled = false;
    std::shared_ptr<std::vector<std::string>> _openDocuments = std::make_shared<std::vector<std::string>>();
};

} // namespace kilnbuilder
