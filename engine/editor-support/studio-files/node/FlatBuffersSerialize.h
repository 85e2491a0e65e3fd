#pragma once

#include <memory>
#include <string>
#include <vector>

#include <flatbuffers/flatbuffers.h>

namespace tinyxml2 {
class XMLElement;
}

namespace flatbuffers {
struct NodeTree;
struct NodeAction;
struct TimeLine;
struct Frame;
}

namespace kilnstudio {

// Converts an editor XML document (.csd) into the binary node layout, in
// memory: the document tables are written here, each node kind's options by
// its reader. Every conversion keeps its own texture list and simulator mode
// (through ReaderContext's conversion scope), so nothing of one conversion
// reaches the next.
class FlatBuffersSerialize {
public:
    static FlatBuffersSerialize* getInstance();
    // Frees the instance and the buffers it still holds (tests, shutdown).
    static void destroyInstance();

    // Converts an editor XML file for the editor's simulator (project nodes
    // keep their editor paths, "MarkedSubImage" resources are separate
    // images). The converter keeps the builder until deleteFlatBufferBuilder;
    // null (with a log line) when the file is missing or holds no content.
    flatbuffers::FlatBufferBuilder* createFlatBuffersWithXMLFileForSimulator(const std::string& xmlFileName);
    // Releases the builder of the latest simulator conversion still held, so
    // a nested load releases its own buffer and leaves the outer one intact.
    void deleteFlatBufferBuilder();

    // Converts an editor XML file into the buffer of its binary node file
    // (project nodes name ".csb" files). The caller owns the builder.
    std::unique_ptr<flatbuffers::FlatBufferBuilder> createFlatBuffersWithXMLFile(const std::string& xmlFileName);
    // Converts editor XML text; null (with a log line) when it does not parse
    // or holds no content element.
    std::unique_ptr<flatbuffers::FlatBufferBuilder> createFlatBuffersWithXMLContent(const std::string& xmlText,
                                                                                    bool simulatorMode);

    // The legacy class names of the editor mapped to the current ones.
    static std::string getGUIClassName(const std::string& name);
    // The resource type of an XML "Type" name in the running conversion.
    static int getResourceType(const std::string& typeName);
    // True only while a simulator conversion runs.
    static bool isSimulatorMode();

    // Number of builders held for simulator loads.
    size_t heldBuilderCount() const { return _builders.size(); }

private:
    FlatBuffersSerialize();

    struct Conversion;

    // Reads an editor XML file and converts its text; null (with a log line)
    // when the file is missing.
    std::unique_ptr<flatbuffers::FlatBufferBuilder> convertFile(const std::string& xmlFileName, bool simulatorMode);

    flatbuffers::Offset<flatbuffers::NodeTree> createNodeTree(Conversion& conversion,
                                                             const tinyxml2::XMLElement* objectData,
                                                             const std::string& classType, int depth);
    flatbuffers::Offset<flatbuffers::Table> createNodeOptions(Conversion& conversion,
                                                              const tinyxml2::XMLElement* objectData,
                                                              const std::string& className);
    flatbuffers::Offset<flatbuffers::NodeAction> createNodeAction(Conversion& conversion,
                                                                 const tinyxml2::XMLElement* animation);
    flatbuffers::Offset<flatbuffers::TimeLine> createTimeLine(Conversion& conversion,
                                                             const tinyxml2::XMLElement* timeline);
    flatbuffers::Offset<flatbuffers::Frame> createFrame(Conversion& conversion, const std::string& frameType,
                                                       const tinyxml2::XMLElement* frame);

    std::vector<std::unique_ptr<flatbuffers::FlatBufferBuilder>> _builders;
};

} // namespace kilnstudio
