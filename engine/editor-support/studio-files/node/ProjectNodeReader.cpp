/*
 * Writes and applies the options of a node that embeds another document: a WidgetOptions table for
 * its own properties, plus the nested document's file name. createOptionsWithFlatBuffers derives a
 * .csb name from the XML's file data and hands it to writeOptions. setPropsWithFlatBuffers unwraps
 * the nested WidgetOptions and passes it to NodeReader, and fileNameOf reads the name back with
 * its own null checks.
 */
#include "editor-support/studio-files/node/ProjectNodeReader.h"

#include <new>

#include "core/Log.h"
#include "editor-support/studio/flatbuffers/NodeFileVerifier.h"
#include "editor-support/studio-files/node/EditorXmlValues.h"
#include "editor-support/studio-files/node/NodeOptionsAccess.h"
#include "editor-support/studio-files/node/NodeReader.h"

namespace kilnstudio {

namespace {
// Holds the single instance, which is created on first use and never released here.
ProjectNodeReader* s_projectNodeReader = nullptr;
}

ProjectNodeReader* ProjectNodeReader::getInstance() {
    if (s_projectNodeReader == nullptr) {
        // With nothrow, a failed allocation leaves the pointer null, so this call returns null and
        // the next call tries again.
        s_projectNodeReader = new (std::nothrow) ProjectNodeReader();
    }
    return s_projectNodeReader;
}

std::string ProjectNodeReader::binaryFileName(const std::string& path) {
    // For example, "ui/main.csd" gives "ui/main.csb", and "scene" gives "scene.csb".
    size_t dot = path.find_last_of('.');
    if (dot == std::string::npos) {
        return path + ".csb";
    }
    return path.substr(0, dot) + ".csb";
}

flatbuffers::Offset<flatbuffers::Table> ProjectNodeReader::writeOptions(const tinyxml2::XMLElement* objectData,
                                                                        flatbuffers::FlatBufferBuilder* builder,
                                                                        const std::string& fileName) {
    if (objectData == nullptr || builder == nullptr) {
        return flatbuffers::Offset<flatbuffers::Table>();
    }
    // The common node table is finished first, so the file name string and the outer table are not
    // built while it is open.
    auto nodeOptions = NodeReader::getInstance()->createOptionsWithFlatBuffers(objectData, builder);
    auto fileNameOffset = builder->CreateString(fileName);
    auto options = flatbuffers::CreateProjectNodeOptions(
        *builder, flatbuffers::Offset<flatbuffers::WidgetOptions>(nodeOptions.o), fileNameOffset);
    return flatbuffers::Offset<flatbuffers::Table>(options.o);
}

flatbuffers::Offset<flatbuffers::Table> ProjectNodeReader::createOptionsWithFlatBuffers(
    const tinyxml2::XMLElement* objectData, flatbuffers::FlatBufferBuilder* builder) {
    editorxml::FileDataRef file = editorxml::scanFileData(objectData);
    return writeOptions(objectData, builder, binaryFileName(file.path));
}

void ProjectNodeReader::setPropsWithFlatBuffers(kiln::Node* node, const flatbuffers::Table* options) {
    if (options == nullptr) {
        kiln::log("ProjectNodeReader: no options");
        return;
    }
    auto* projectOptions = nodeoptions::as<flatbuffers::ProjectNodeOptions>(options);
    // A missing nested table reaches NodeReader as null, where checkedOptions logs it and nothing
    // is applied.
    NodeReader::getInstance()->setPropsWithFlatBuffers(
        node, reinterpret_cast<const flatbuffers::Table*>(projectOptions->nodeOptions()));
}

bool ProjectNodeReader::verifyOptions(const uint8_t* data, size_t size, const flatbuffers::Table* table) {
    return verifyOptionsTable<flatbuffers::ProjectNodeOptions>(data, size, table);
}

kiln::Node* ProjectNodeReader::createNodeWithFlatBuffers(const flatbuffers::Table*) {
    return nullptr;
}

const flatbuffers::String* ProjectNodeReader::fileNameOf(const flatbuffers::Table* options) {
    if (options == nullptr) {
        kiln::log("ProjectNodeReader: no options");
        return nullptr;
    }
    const flatbuffers::String* fileName = nodeoptions::as<flatbuffers::ProjectNodeOptions>(options)->fileName();
    if (fileName == nullptr) {
        kiln::log("ProjectNodeReader: options lack the nested file name");
    }
    return fileName;
}

} // namespace kilnstudio
