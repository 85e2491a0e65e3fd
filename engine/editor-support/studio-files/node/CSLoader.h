#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

#include <rapidjson/document.h>

namespace flatbuffers {
struct Table;
struct NodeTree;
} // namespace flatbuffers

namespace kilnstudio::timeline {
class ActionTimeline;
} // namespace kilnstudio::timeline

namespace kiln {

class Component;
class Node;

namespace ui {
class Widget;
} // namespace ui

// Class names of JSON node files.
extern const char* const ClassName_Node;
extern const char* const ClassName_SubGraph;
extern const char* const ClassName_Sprite;
extern const char* const ClassName_Particle;
extern const char* const ClassName_TMXTiledMap;
extern const char* const ClassName_LabelAtlas;
extern const char* const ClassName_LabelBMFont;
extern const char* const ClassName_Panel;
extern const char* const ClassName_Button;
extern const char* const ClassName_CheckBox;
extern const char* const ClassName_ImageView;
extern const char* const ClassName_TextAtlas;
extern const char* const ClassName_TextBMFont;
extern const char* const ClassName_Text;
extern const char* const ClassName_LoadingBar;
extern const char* const ClassName_TextField;
extern const char* const ClassName_Slider;
extern const char* const ClassName_Layout;
extern const char* const ClassName_ScrollView;
extern const char* const ClassName_ListView;
extern const char* const ClassName_PageView;
extern const char* const ClassName_Widget;
extern const char* const ClassName_Label;
extern const char* const ClassName_ComAudio;

// Builds node trees from the studio editor's documents: binary node files
// ("csb"), JSON node files ("json", "ExportJson") and, for the editor's live
// preview, editor XML files through the converter.
class CSLoader {
public:
    using NodeCreator = std::function<Node*(const rapidjson::Value&)>;
    using ComponentCreator = std::function<Component*(const rapidjson::Value&)>;
    // Checks one node kind's options table inside the document's buffer.
    using OptionsVerifier = bool (*)(const uint8_t* data, std::size_t size, const flatbuffers::Table* table);

    // Nested documents (project nodes, sub-graphs) deeper than this load nothing.
    static constexpr std::size_t kMaxNestedDocuments = 16;
    // JSON node trees deeper than this are cut (binary ones are bounded by
    // their verification).
    static constexpr std::size_t kMaxTreeDepth = 256;

    CSLoader();
    ~CSLoader();
    CSLoader(const CSLoader&) = delete;
    CSLoader& operator=(const CSLoader&) = delete;

    static CSLoader* getInstance();
    static void destroyInstance();

    void purge() {}
    void init();

    static Node* createNode(const std::string& filename);
    static kilnstudio::timeline::ActionTimeline* createTimeline(const std::string& filename);

    Node* createNodeWithFlatBuffersFile(const std::string& filename);
    Node* createNodeFromJson(const std::string& filename);
    Node* loadNodeWithFile(const std::string& fileName);
    Node* loadNodeWithContent(const std::string& content);
    Node* createNodeWithFlatBuffersForSimulator(const std::string& filename);

    bool bindCallback(const std::string& callbackName, const std::string& callbackType, ui::Widget* sender,
                      Node* handler);

    void setJsonPath(std::string jsonPath) { _jsonPath = std::move(jsonPath); }
    std::string getJsonPath() const { return _jsonPath; }
    void setRecordJsonPath(bool record) { _recordJsonPath = record; }
    bool isRecordJsonPath() const { return _recordJsonPath; }

    // The options verifier of the reader `readerName` ("SpriteReader"); a node
    // whose reader has none is refused, so a custom reader registers one.
    void registerOptionsVerifier(const std::string& readerName, OptionsVerifier verifier);

    // Checks a whole binary node document: the buffer, the fields every
    // table must carry and each node's options with its kind's verifier.
    bool verifyNodeDocument(const uint8_t* data, std::size_t size, bool simulator = false) const;

    // Verifies a buffer and builds its tree (the binary loader and the
    // simulator path end here); textures are added first. The buffer must
    // outlive the call only.
    Node* nodeWithFlatBuffersData(const uint8_t* data, std::size_t size, bool simulator);

    // Legacy class names of the editor mapped to the reader's class name.
    static std::string getGUIClassName(const std::string& name);
    static std::string getWidgetReaderClassName(ui::Widget* widget);
    // Page views take layouts as pages and list views widgets as items,
    // dropping anything else: true when `node` is one of them.
    static bool addToPagesOrItems(Node* node, Node* child);

protected:
    Node* nodeWithFlatBuffersFile(const std::string& fileName);
    Node* nodeWithFlatBuffers(const flatbuffers::NodeTree* nodeTree);
    Node* nodeWithFlatBuffersForSimulator(const flatbuffers::NodeTree* nodeTree);
    Node* nodeWithFlatBuffersTree(const flatbuffers::NodeTree* nodeTree, bool simulator);
    Node* projectNodeWithFlatBuffers(const flatbuffers::Table* options, bool simulator);
    Node* audioNodeWithFlatBuffers(const flatbuffers::Table* options);
    bool verifyNodeTree(const uint8_t* data, std::size_t size, const flatbuffers::NodeTree* nodeTree,
                        bool simulator) const;
    // "ProjectNodeReader", "ComAudioReader" or the mapped class name + "Reader".
    static std::string readerNameOf(const flatbuffers::NodeTree* nodeTree, bool simulator);
    // An editor XML document converted in memory and walked; the caller's
    // document root is left as it was.
    Node* simulatorDocument(const std::string& xmlFileName);

    Node* loadNode(const rapidjson::Value& json);
    Node* loadNodeEntry(const rapidjson::Value& json);
    Node* loadSimpleNode(const rapidjson::Value& json);
    Node* loadSubGraph(const rapidjson::Value& json);
    Node* loadSprite(const rapidjson::Value& json);
    Node* loadParticle(const rapidjson::Value& json);
    Node* loadTMXTiledMap(const rapidjson::Value& json);
    Node* loadWidget(const rapidjson::Value& json);
    Component* loadComponent(const rapidjson::Value& json);
    Component* loadComAudio(const rapidjson::Value& json);
    void initNode(Node* node, const rapidjson::Value& json);
    bool isWidget(const std::string& name) const;
    bool isCustomWidget(const std::string& name) const;

    // Nesting guard: a document that is already being loaded (a cycle) or one
    // past kMaxNestedDocuments is refused with a log line.
    bool enterDocument(const std::string& fullPath);
    void leaveDocument();
    // Finds the `kind` ("node", "editor") file `fileName` and enters it:
    // its full path, or empty with a log line (leaveDocument only after a
    // path).
    std::string enterDocumentFile(const std::string& fileName, const char* kind);

    // The reader classes the loader reaches by name, and the verifiers of
    // their options tables.
    void registerReaderClasses();
    void registerDefaultOptionsVerifiers();
    // Gives the timeline cache the converter for its simulator actions.
    static void installSimulatorConverter();

    std::unordered_map<std::string, NodeCreator> _nodeCreators;
    std::unordered_map<std::string, ComponentCreator> _componentCreators;
    bool _recordJsonPath = true;
    std::string _jsonPath;
    std::string _kilnVersion;
    Node* _documentRoot = nullptr;

    std::unordered_map<std::string, OptionsVerifier> _optionsVerifiers;
    std::vector<std::string> _openDocuments;
    std::size_t _jsonTreeDepth = 0;
};

} // namespace kiln
