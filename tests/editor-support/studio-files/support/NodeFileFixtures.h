#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "CSParseBinary_generated.h"
#include "core/math/Vec2.h"
#include "support/SpriteFixtures.h"

namespace kiln::test {

// Pieces of JSON node files, for building fixtures inline.
namespace nodejson {

// A node object: {"classname": ..., "options": {...}, "children": [...]}.
std::string node(const std::string& className, const std::string& options,
                 const std::vector<std::string>& children = {});
// A whole node file around a root node.
std::string file(const std::string& root, const std::string& version = "",
                 const std::vector<std::string>& textures = {}, const std::vector<std::string>& images = {},
                 const std::string& action = "");

} // namespace nodejson

// A sprite sheet "<stem>.plist" with "<stem>.png" of 16x16 texels holding the
// 8x8 frames `names` in a row (up to two); answers the list's path.
std::string writeSpriteSheet(const TempFolder& folder, const std::string& stem, const std::vector<std::string>& names);
// A small gravity emitter of `maxParticles` particles with its own texture.
std::string writeParticleList(const TempFolder& folder, const std::string& name, int maxParticles);
// An orthogonal map of 2x2 tiles of 8 points, with its tileset image.
std::string tileMapXml(const TempFolder& folder);

} // namespace kiln::test

namespace kiln::test::nodebin {

// Common properties of a node; strings left empty are still written (the
// writers always store name), the callback texts only when not empty.
struct Props {
    int tag = 0;
    int actionTag = 0;
    Vec2 position;
    std::string callBackType;
    std::string callBackName;
};
flatbuffers::Offset<flatbuffers::WidgetOptions> widgetOptions(flatbuffers::FlatBufferBuilder& fbb, const Props& props);
// A node entry whose options table is `data`.
flatbuffers::Offset<flatbuffers::NodeTree> node(flatbuffers::FlatBufferBuilder& fbb, const std::string& className,
                                                flatbuffers::Offset<void> data,
                                                const std::vector<flatbuffers::Offset<flatbuffers::NodeTree>>& children = {},
                                                const std::string& customClassName = "");
// Finishes a document of `tree` (0 for none) and `action` (0 for none).
std::vector<uint8_t> document(flatbuffers::FlatBufferBuilder& fbb, flatbuffers::Offset<flatbuffers::NodeTree> tree,
                              flatbuffers::Offset<flatbuffers::NodeAction> action = 0,
                              const std::vector<std::string>& textures = {});
void writeBytes(const std::string& path, const std::vector<uint8_t>& bytes);

} // namespace kiln::test::nodebin
