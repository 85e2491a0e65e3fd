#pragma once

#include <string>
#include <vector>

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
