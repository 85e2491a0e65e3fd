// The binary side of the node loader: verification of a whole document, the
// node tree walk with its readers, nested project nodes and callbacks.
#include "editor-support/studio-files/node/CSLoader.h"

#include "CSParseBinary_generated.h"
#include "editor-support/studio/flatbuffers/NodeFileVerifier.h"
#include "core/Log.h"
#include "core/ObjectFactory.h"
#include "editor-support/studio-files/readers/NodeReaderProtocol.h"
#include "platform/FileUtils.h"
#include "scene/Node.h"
#include "scene/SpriteFrameCache.h"
#include "ui/Layout.h"
#include "ui/ListView.h"
#include "ui/PageView.h"
#include "ui/Widget.h"

namespace kiln {

namespace {

// Both the verifier and the tree walk get a node's options through this one lookup, so the table
// that passes verification is the same table a reader later receives.
const flatbuffers::Table* optionsDataOf(const flatbuffers::NodeTree* tree) {
    return kilnstudio::optionsTable(tree->options());
}


} // namespace

// An empty verifier removes the reader name instead of storing it. Because the tree walk leaves
// out every node whose reader name has no verifier, unregistering a verifier also stops that kind
// of node from being built.
void CSLoader::registerOptionsVerifier(const std::string& readerName, OptionsVerifier verifier) {
    if (verifier) {
        _optionsVerifiers[readerName] = verifier;
    } else {
        _optionsVerifiers.erase(readerName);
    }
}

// Runs in two passes: the whole buffer is checked first, then each node's options table is checked
// by the verifier registered for its reader. A document without a node tree passes here, and
// nodeWithFlatBuffersData reports that case after it has loaded the textures.
bool CSLoader::verifyNodeDocument(const uint8_t* data, std::size_t size, bool simulator) const {
    if (!kilnstudio::verifyNodeFileBuffer(data, size)) {
        return false;
    }
    // The root is read only after the buffer check has passed, so the accessors used below read
    // inside checked bounds.
    const flatbuffers::NodeTree* tree = flatbuffers::GetCSParseBinary(data)->nodeTree();
    return !tree || verifyNodeTree(data, size, tree, simulator);
}

// The document's check bounded the tree's depth, so this recursion is
// bounded too.
bool CSLoader::verifyNodeTree(const uint8_t* data, std::size_t size, const flatbuffers::NodeTree* tree,
                              bool simulator) const {
    // The name is resolved exactly as the walk resolves it, so each table is checked by the
    // verifier of the reader that will receive it.
    const std::string readerName = readerNameOf(tree, simulator);
    const auto entry = _optionsVerifiers.find(readerName);
    // A kind without a verifier is never handed to a reader (the walk leaves
    // it out), so only kinds that have one are checked here.
    if (entry != _optionsVerifiers.end() && !entry->second(data, size, optionsDataOf(tree))) {
        log("CSLoader: the options of a \"%s\" node fail verification", tree->classname()->c_str());
        return false;
    }
    // Depth-first over the children; the first failing node stops the check and fails the whole
    // document.
    for (const flatbuffers::NodeTree* child : *tree->children()) {
        if (!verifyNodeTree(data, size, child, simulator)) {
            return false;
        }
    }
    return true;
}

// ProjectNode and SimpleAudio map to fixed names before any custom class is considered. For any
// other class the result is getGUIClassName of the class name followed by "Reader". For example,
// an entry with classname "Sprite" and customClassName "MySprite" resolves from "MySprite" outside
// the simulator and from "Sprite" inside it.
std::string CSLoader::readerNameOf(const flatbuffers::NodeTree* tree, bool simulator) {
    std::string className = tree->classname()->str();
    if (className == "ProjectNode") {
        return "ProjectNodeReader";
    }
    if (className == "SimpleAudio") {
        return "ComAudioReader";
    }
    // A custom class name counts only when it is non-empty and the load is not a simulator load.
    if (!simulator && tree->customClassName()->size() > 0) {
        className = tree->customClassName()->str();
    }
    return getGUIClassName(className) + "Reader";
}

// Returns true whenever the parent is a PageView or a ListView, which means this call has dealt
// with the child and the caller must not add it as an ordinary child. A PageView takes only Layout
// children as pages, and a ListView takes only Widget children as items. PageView is tested first.
bool CSLoader::addToPagesOrItems(Node* node, Node* child) {
    if (auto* pageView = dynamic_cast<ui::PageView*>(node)) {
        if (auto* page = dynamic_cast<ui::Layout*>(child)) {
            pageView->addPage(page);
        }
        return true;
    }
    if (auto* listView = dynamic_cast<ui::ListView*>(node)) {
        if (auto* item = dynamic_cast<ui::Widget*>(child)) {
            listView->pushBackCustomItem(item);
        }
        return true;
    }
    return false;
}

// An empty path from enterDocumentFile means the document was not entered, so the function returns
// before reading and before calling leaveDocument. That keeps each leaveDocument paired with a
// successful enter.
Node* CSLoader::nodeWithFlatBuffersFile(const std::string& fileName) {
    const std::string fullPath = enterDocumentFile(fileName, "node");
    if (fullPath.empty()) {
        return nullptr;
    }
    const Data data = FileUtils::getInstance()->getDataFromFile(fullPath);
    Node* node = nullptr;
    if (data.isNull()) {
        log("CSLoader: cannot read the node file \"%s\"", fileName.c_str());
    } else {
        node = nodeWithFlatBuffersData(data.getBytes(), static_cast<std::size_t>(data.getSize()), false);
        if (!node) {
            log("CSLoader: \"%s\" gives no node", fileName.c_str());
        }
    }
    // Runs on every path after a successful enter, including a failed read and a failed parse.
    leaveDocument();
    return node;
}

// Nothing is read until the whole document, including every node's options, has passed
// verification. Sprite frames are added before the tree is built so that readers can find frames
// by name while they create nodes.
Node* CSLoader::nodeWithFlatBuffersData(const uint8_t* data, std::size_t size, bool simulator) {
    if (!verifyNodeDocument(data, size, simulator)) {
        return nullptr;
    }
    const flatbuffers::CSParseBinary* document = flatbuffers::GetCSParseBinary(data);
    SpriteFrameCache* frames = SpriteFrameCache::getInstance();
    const auto* textures = document->textures();
    const auto* images = document->texturesPng();
    for (flatbuffers::uoffset_t i = 0; i < textures->size(); ++i) {
        const flatbuffers::String* plist = textures->Get(i);
        // A texture entry with an empty name is skipped, and the index still advances, so any
        // image paired with that index is skipped as well.
        if (plist->size() == 0) {
            continue;
        }
        // Images are paired with atlases by index, and only in simulator loads. For example, with
        // three textures and one image, the first atlas is loaded with that image and the other
        // two are loaded from their atlas files alone.
        const flatbuffers::String* png = simulator && i < images->size() ? images->Get(i) : nullptr;
        if (png && png->size() > 0) {
            frames->addSpriteFramesWithFile(plist->str(), png->str());
        } else {
            frames->addSpriteFramesWithFile(plist->str());
        }
    }
    // The atlases above are already in the frame cache by the time this missing-tree case returns.
    if (!document->nodeTree()) {
        log("CSLoader: the node document has no node tree");
        return nullptr;
    }
    // Each document binds its widgets' callbacks on its own root; a document
    // loaded inside another leaves the outer one's root in place.
    Node* const outerRoot = _documentRoot;
    // Resetting the root lets the first node a reader builds in this document become its root. The
    // saved value is put back afterwards, so an enclosing document keeps binding callbacks to its
    // own root.
    _documentRoot = nullptr;
    Node* node = simulator ? nodeWithFlatBuffersForSimulator(document->nodeTree())
                           : nodeWithFlatBuffers(document->nodeTree());
    _documentRoot = outerRoot;
    return node;
}

Node* CSLoader::nodeWithFlatBuffers(const flatbuffers::NodeTree* nodeTree) {
    // This entry point and the simulator one differ only in the flag, which chooses how reader
    // names are resolved and how nested project nodes are loaded.
    return nodeWithFlatBuffersTree(nodeTree, false);
}

Node* CSLoader::nodeWithFlatBuffersForSimulator(const flatbuffers::NodeTree* nodeTree) {
    return nodeWithFlatBuffersTree(nodeTree, true);
}

// Builds the node for this entry, then builds its children recursively. Verification already
// bounded the tree's depth.
Node* CSLoader::nodeWithFlatBuffersTree(const flatbuffers::NodeTree* tree, bool simulator) {
    const std::string className = tree->classname()->str();
    const flatbuffers::Table* options = optionsDataOf(tree);
    const std::string readerName = readerNameOf(tree, simulator);
    Node* node = nullptr;
    // A kind without a verifier never had its options checked, so its table is never handed to
    // anything.
    if (_optionsVerifiers.find(readerName) == _optionsVerifiers.end()) {
        log("CSLoader: no options verifier for \"%s\"; the node is left out", readerName.c_str());
    } else if (className == "ProjectNode") {
        node = projectNodeWithFlatBuffers(options, simulator);
    } else if (className == "SimpleAudio") {
        node = audioNodeWithFlatBuffers(options);
    } else {
        auto* reader =
            dynamic_cast<kilnstudio::NodeReaderProtocol*>(ObjectFactory::getInstance()->createObject(readerName));
        if (!reader) {
            log("CSLoader: no reader \"%s\"; the node is left out", readerName.c_str());
        } else {
            node = reader->createNodeWithFlatBuffers(options);
        }
        // Binding happens before the root is recorded, so it uses the root as it stands at that
        // moment. Every widget built after the root is bound to that root.
        if (auto* widget = dynamic_cast<ui::Widget*>(node)) {
            bindCallback(widget->getCallbackName(), widget->getCallbackType(), widget, _documentRoot);
        }
        if (node && !_documentRoot) {
            // Only the first node a reader builds in this document becomes its root; later nodes
            // leave it unchanged.
            _documentRoot = node;
        }
    }
    // The children of an entry that gives no node have nowhere to go.
    if (!node) {
        return nullptr;
    }
    // Children are built after their parent, so the document root has been recorded by the time
    // their widgets are bound. A child that gives no node is skipped, and its siblings are still
    // built.
    for (const flatbuffers::NodeTree* childTree : *tree->children()) {
        if (Node* child = nodeWithFlatBuffersTree(childTree, simulator)) {
            if (!addToPagesOrItems(node, child)) {
                node->addChild(child);
            }
        }
    }
    return node;
}

} // namespace kiln
