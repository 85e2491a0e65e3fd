#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <rapidjson/document.h>

#include "ContainerReaderOptions_generated.h"
#include "editor-support/studio/CsbLoader.h"
#include "editor-support/studio/support/StudioDoc.h"
#include "support/UiTestSupport.h"
#include "ui/Layout.h"

namespace kilnstudio {
class NodeReaderProtocol;
}

namespace kiln::test {

// An old JSON options object parsed from a document tree.
std::unique_ptr<rapidjson::Document> jsonOptions(const Doc& options);

// An old binary document whose root node is the options node.
struct CsbOptionsNode {
    std::string bytes;
    kilnstudio::CsbLoader loader;
    kilnstudio::stExpCsbNode* root = nullptr;
};
std::unique_ptr<CsbOptionsNode> csbOptions(const Doc& options);

// The resource member of the old formats: path, plist file, resource type
// (the binary form reads them by position).
Doc resourceDoc(const std::string& path, int resourceType, const std::string& plist = "");

// One editor XML object element converted by `reader` into a buffer whose
// root is the reader's options table. `textures` receives the sprite sheets
// the conversion listed.
struct ConvertedOptions {
    std::vector<uint8_t> bytes;
    std::vector<std::string> textures;
};
ConvertedOptions convertXml(kilnstudio::NodeReaderProtocol* reader, const std::string& xml,
                            bool simulatorMode = false);

// The text and container readers over a director with the GL test context,
// registered and handed out by name, and a scratch folder.
class ContainerReaderFixture : public UiFixture {
public:
    ContainerReaderFixture();
    static kilnstudio::NodeReaderProtocol* reader(const char* name);
    // Writes a table with `build` and applies it with the reader `readerName`:
    // to `target` when given, else to a node the reader creates. Null when
    // there is no such reader or it creates no node.
    static Node* applyTable(const char* readerName,
                            const std::function<flatbuffers::uoffset_t(flatbuffers::FlatBufferBuilder&)>& build,
                            Node* target = nullptr);

    TempFolder folder;
};

// A string field's text, "<absent>" when the table lacks it.
inline std::string str(const flatbuffers::String* s) { return s ? s->str() : "<absent>"; }

// Whether the table stores the field of that vtable offset.
template <typename Options>
bool stored(const Options* options, flatbuffers::voffset_t field) {
    return reinterpret_cast<const flatbuffers::Table*>(options)->CheckField(field);
}

// The root options table of `bytes`, verified (null with a test failure when
// it does not verify).
template <typename Options>
const Options* verifiedRoot(const std::vector<uint8_t>& bytes) {
    flatbuffers::Verifier verifier(bytes.data(), bytes.size());
    if (!verifier.VerifyBuffer<Options>(nullptr)) {
        ADD_FAILURE() << "the options table does not verify";
        return nullptr;
    }
    return flatbuffers::GetRoot<Options>(bytes.data());
}

// A panel with its background image's file name in view.
class PanelProbe : public ui::Layout {
public:
    static PanelProbe* create() {
        auto* probe = new PanelProbe();
        probe->init();
        probe->autorelease();
        return probe;
    }
    const std::string& imageFile() const { return _backGroundImageFileName; }
};

} // namespace kiln::test

namespace kiln::test {

// The common properties a test puts into a WidgetOptions table.
struct WidgetSpec {
    std::string name = "w";
    float width = 0, height = 0;
    float x = 0, y = 0;
    uint8_t r = 255, g = 255, b = 255;
    uint8_t alpha = 255;
    bool ignoreSize = false;
};

flatbuffers::Offset<flatbuffers::WidgetOptions> buildWidgetOptions(flatbuffers::FlatBufferBuilder& builder,
                                                                   const WidgetSpec& spec);
flatbuffers::Offset<flatbuffers::ResourceData> buildResource(flatbuffers::FlatBufferBuilder& builder,
                                                             const std::string& path, int resourceType,
                                                             const std::string& plist = "");

// Finishes `builder` with `root` and answers the bytes.
std::vector<uint8_t> finish(flatbuffers::FlatBufferBuilder& builder, flatbuffers::uoffset_t root);

} // namespace kiln::test
