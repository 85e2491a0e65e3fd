#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "CSParseBinary_generated.h"
#include "support/SpriteFixtures.h"
#include "support/UiTestSupport.h"

namespace kilnstudio {
class WidgetReader;
}

namespace kiln::test {

// Widget readers over a director with the GL test context, and a folder of
// PNG images of distinct sizes that the fixtures name:
//   n.png 30x20, p.png 32x22, d.png 34x24, x.png 36x26, y.png 38x28
// (the folder is the readers' document folder, ending in "/").
class ReaderFixture : public UiFixture {
public:
    ReaderFixture();
    ~ReaderFixture() override;

    static Size pngSize(const std::string& name);
    const std::string& folder() const { return _folder; }
    // The reader registered under `name` ("ButtonReader", ...).
    static kilnstudio::WidgetReader* reader(const std::string& name);

private:
    TempFolder _temp;
    std::string _folder;
};

// A binary node file holding one node of `className` whose options the
// reader `className` + "Reader" converts from the editor XML element `xml`
// (an <AbstractNodeData .../> text), in or outside simulator mode.
std::vector<uint8_t> nodeFileFromXml(const std::string& className, const std::string& xml,
                                     bool simulatorMode = false);
// The node's options table of such a file, unverified (the caller verifies).
const flatbuffers::Table* nodeOptions(const std::vector<uint8_t>& file);
const flatbuffers::CSParseBinary* nodeFile(const std::vector<uint8_t>& file);
// The node's options table verified as the loader verifies it, with the
// options verifier of `readerName`; null (with a test failure) when refused.
const flatbuffers::Table* verifiedNodeOptions(const std::vector<uint8_t>& file, const std::string& readerName);
// The sprite sheets the file lists.
std::vector<std::string> fileTextures(const std::vector<uint8_t>& file);

} // namespace kiln::test
