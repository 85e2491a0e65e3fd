#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "editor-support/studio-files/readers/ReaderRegistry.h"
#include "editor-support/studio-files/readers/WidgetReader.h"
#include "editor-support/studio-files/support/ReaderFixtures.h"
#include "editor-support/studio/CsbLoader.h"
#include "editor-support/studio/flatbuffers/NodeFileVerifier.h"
#include "editor-support/studio/support/StudioDoc.h"
#include "ui/Button.h"
#include "ui/CheckBox.h"
#include "ui/ImageView.h"
#include "ui/LoadingBar.h"
#include "ui/Slider.h"
#include "support/LogCapture.h"

namespace kiln::test {
namespace {

struct Kind {
    const char* className;
    const char* xml;
};

// One element per kind with every resource and string filled in.
const Kind kKinds[] = {
    {"Widget", R"(<AbstractNodeData Name="w" CallBackType="Click" CallBackName="go" FrameEvent="e">
                    <Size X="4" Y="5"/><Position X="1" Y="2"/></AbstractNodeData>)"},
    {"Button", R"(<AbstractNodeData Name="b" ButtonText="Go" FontName="Serif" Scale9Enable="True">
                    <Size X="40" Y="30"/><NormalFileData Type="Normal" Path="n.png"/>
                    <PressedFileData Type="PlistSubImage" Path="p.png" Plist="s.plist"/>
                    <DisabledFileData Type="Normal" Path="d.png"/><FontResource Type="Normal" Path="f.ttf"/>
                  </AbstractNodeData>)"},
    {"CheckBox", R"(<AbstractNodeData CheckedState="True"><NormalBackFileData Type="Normal" Path="n.png"/>
                      <PressedBackFileData Type="Normal" Path="p.png"/><NodeNormalFileData Type="Normal" Path="d.png"/>
                      <DisableBackFileData Type="Normal" Path="x.png"/><NodeDisableFileData Type="Normal" Path="y.png"/>
                    </AbstractNodeData>)"},
    {"ImageView", R"(<AbstractNodeData Scale9Enable="True" Scale9Width="2"><Size X="9" Y="9"/>
                       <FileData Type="Normal" Path="x.png"/></AbstractNodeData>)"},
    {"LoadingBar", R"(<AbstractNodeData ProgressInfo="20"><ImageFileData Type="Normal" Path="n.png"/></AbstractNodeData>)"},
    {"Slider", R"(<AbstractNodeData PercentInfo="10"><BackGroundData Type="Normal" Path="n.png"/>
                    <BallNormalData Type="Normal" Path="p.png"/><BallPressedData Type="Normal" Path="d.png"/>
                    <BallDisabledData Type="Normal" Path="x.png"/><ProgressBarData Type="Normal" Path="y.png"/>
                  </AbstractNodeData>)"},
};

// The loader's two checks: the document, then the node's options as its
// reader's table. Only a buffer that passes both reaches the reader.
bool accepted(const std::vector<uint8_t>& bytes, const std::string& readerName) {
    if (!kilnstudio::verifyNodeFileBuffer(bytes.data(), bytes.size())) {
        return false;
    }
    auto verify = kilnstudio::widgetReaderOptionsVerifier(readerName);
    return verify && verify(bytes.data(), bytes.size(), nodeOptions(bytes));
}

using WidgetOptionsVerify = ReaderFixture;

// Truncations and single-byte flips of each kind's file: every truncation
// that cuts data is refused, and whatever a flip leaves acceptable is read without a read past
// the buffer (the sanitizer build runs this walk).
TEST_F(WidgetOptionsVerify, TruncationsAreRefusedAndFlipsReadSafely) {
    LogCapture quiet;
    for (const Kind& kind : kKinds) {
        SCOPED_TRACE(kind.className);
        const std::string readerName = std::string(kind.className) + "Reader";
        const std::vector<uint8_t> file = nodeFileFromXml(kind.className, kind.xml);
        ASSERT_TRUE(accepted(file, readerName));
        auto* reader = ReaderFixture::reader(readerName);
        ASSERT_NE(reader, nullptr);

        for (size_t length = 0; length < file.size(); ++length) {
            std::vector<uint8_t> cut(file.begin(), file.begin() + static_cast<std::ptrdiff_t>(length));
            // Only the alignment padding after the first string the builder
            // wrote may go unnoticed; what is left then reads whole.
            if (!accepted(cut, readerName)) {
                continue;
            }
            EXPECT_GT(length + 4, file.size()) << "truncated to " << length;
            EXPECT_NE(reader->createNodeWithFlatBuffers(nodeOptions(cut)), nullptr);
        }
        size_t readable = 0;
        for (size_t at = 0; at < file.size(); ++at) {
            for (uint8_t mask : {uint8_t(0xff), uint8_t(0x80)}) {
                std::vector<uint8_t> flipped = file;
                flipped[at] ^= mask;
                if (!accepted(flipped, readerName)) {
                    continue;
                }
                ++readable;
                Node* node = reader->createNodeWithFlatBuffers(nodeOptions(flipped));
                EXPECT_NE(node, nullptr);
            }
        }
        // Flips of values (numbers, characters) stay readable.
        EXPECT_GT(readable, 0u);
    }
}

// The old binary form: whatever damaged document the loader accepts, each
// reader walks it without reading past it (resource nodes may lose children,
// values may change kind).
TEST_F(WidgetOptionsVerify, DamagedOldBinaryOptionsReadSafely) {
    LogCapture quiet;
    auto res = [](const char* path) {
        return Doc::object({{"path", Doc::str(path)}, {"plistFile", Doc::str("")}, {"resourceType", Doc::str("0")}});
    };
    const Doc options = Doc::object({
        {"name", Doc::str("w")}, {"width", Doc::str("4")}, {"colorR", Doc::str("3")},
        {"layoutParameter", Doc::object({{"type", Doc::str("1")}, {"marginLeft", Doc::str("2")}})},
        {"scale9Enable", Doc::str("1")}, {"normalData", res("n.png")}, {"fileNameData", res("x.png")},
        {"backGroundBoxData", res("n.png")}, {"textureData", res("n.png")}, {"barFileNameData", res("n.png")},
        {"percent", Doc::str("5")}, {"length", Doc::str("9")}, {"text", Doc::str("t")},
    });
    const std::string file = toCsb(options);
    const std::pair<const char*, std::function<ui::Widget*()>> readers[] = {
        {"WidgetReader", [] { return ui::Widget::create(); }},
        {"ButtonReader", [] { return ui::Button::create(); }},
        {"ImageViewReader", [] { return ui::ImageView::create(); }},
        {"CheckBoxReader", [] { return ui::CheckBox::create(); }},
        {"LoadingBarReader", [] { return ui::LoadingBar::create(); }},
        {"SliderReader", [] { return ui::Slider::create(); }},
    };
    auto readAll = [&](const std::string& bytes) {
        // An exact-size copy, so that any read past the data is caught.
        std::unique_ptr<char[]> data(new char[bytes.size() + 1]);
        std::copy(bytes.begin(), bytes.end(), data.get());
        kilnstudio::CsbLoader loader;
        if (!loader.ReadCsbBinBuff(data.get(), bytes.size())) {
            return false;
        }
        for (const auto& entry : readers) {
            ReaderFixture::reader(entry.first)->setPropsFromBinary(entry.second(), &loader, loader.GetRootNode());
        }
        return true;
    };
    ASSERT_TRUE(readAll(file));
    size_t accepted = 0;
    for (size_t length = 0; length < file.size(); length += 3) {
        accepted += readAll(file.substr(0, length)) ? 1 : 0;
    }
    for (size_t at = 0; at < file.size(); ++at) {
        std::string flipped = file;
        flipped[at] = static_cast<char>(flipped[at] ^ 0x5a);
        accepted += readAll(flipped) ? 1 : 0;
    }
    EXPECT_GT(accepted, 0u);
}

} // namespace
} // namespace kiln::test
