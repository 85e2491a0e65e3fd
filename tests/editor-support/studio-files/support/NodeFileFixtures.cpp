/*
 * Produces fixture files for node-file tests. It writes JSON node files as concatenated text,
 * binary node files through a FlatBufferBuilder, and supporting assets in a temp folder: a sprite
 * sheet plist with its png, a particle plist with its png, and a tileset png for map XML. The
 * nodejson functions nest, with node building each object around its children's text and file
 * wrapping the root. The nodebin functions share one builder and must run in order: widgetOptions
 * and the reader's options first, then node bottom-up with children before parents, then document
 * to finish and copy the bytes, which writeBytes can store.
 */
#include "editor-support/studio-files/support/NodeFileFixtures.h"

#include <fstream>

namespace kiln::test {

namespace nodejson {

namespace {

// Joins items with ", ", and an empty list gives "". The separator depends on whether the text so
// far is empty, so after an empty first item the next item gets no leading comma.
std::string joined(const std::vector<std::string>& items) {
    std::string text;
    for (const auto& item : items) {
        text += (text.empty() ? "" : ", ") + item;
    }
    return text;
}

// Each item is wrapped in double quotes as it is, without escaping quotes or backslashes inside
// it.
std::string quoted(const std::vector<std::string>& items) {
    std::vector<std::string> texts;
    for (const auto& item : items) {
        texts.push_back("\"" + item + "\"");
    }
    return joined(texts);
}

} // namespace

std::string node(const std::string& className, const std::string& options, const std::vector<std::string>& children) {
    // The editor repeats the class name inside the options; widgets read it there.
    const std::string classKey = "\"classname\": \"" + className + "\"";
    // The comma after the repeated classname appears only when options is not empty. For example,
    // node("Sprite", "\"x\": 1") gives {"classname": "Sprite", "options": {"classname": "Sprite",
    // "x": 1}, "children": []}.
    return "{" + classKey + ", \"options\": {" + classKey + (options.empty() ? "" : ", ") + options +
           "}, \"children\": [" + joined(children) + "]}";
}

// The version and action keys are left out when their text is empty, while both texture arrays are
// always written. action is inserted as raw JSON, and nodeTree always comes last.
std::string file(const std::string& root, const std::string& version, const std::vector<std::string>& textures,
                 const std::vector<std::string>& images, const std::string& action) {
    std::string text = "{";
    if (!version.empty()) {
        text += "\"kilnVersion\": \"" + version + "\", ";
    }
    text += "\"textures\": [" + quoted(textures) + "], \"texturesPng\": [" + quoted(images) + "], ";
    if (!action.empty()) {
        text += "\"action\": " + action + ", ";
    }
    return text + "\"nodeTree\": " + root + "}";
}

} // namespace nodejson

// Frames are laid out left to right at x = 0, 8, 16 and so on, each 8x8 at y 0. The png is 16
// texels wide, so a third frame would start at x = 16, past the image's width.
std::string writeSpriteSheet(const TempFolder& folder, const std::string& stem, const std::vector<std::string>& names) {
    using namespace plist;
    writePng(folder.file(stem + ".png"), 16, 16);
    std::string frames;
    int x = 0;
    for (const auto& name : names) {
        frames += key(name) + dict(key("x") + real(x) + key("y") + real(0) + key("width") + real(8) + key("height") +
                                   real(8) + key("offsetX") + real(0) + key("offsetY") + real(0) +
                                   key("originalWidth") + integer(8) + key("originalHeight") + integer(8));
        x += 8;
    }
    // textureFileName is the png's bare name, so it is found next to the plist.
    const std::string body = key("frames") + dict(frames) +
                             key("metadata") + dict(key("format") + integer(0) + key("textureFileName") +
                                                   str(stem + ".png"));
    writeText(folder.file(stem + ".plist"), plistDocument(body));
    return folder.file(stem + ".plist");
}

// The emitter always uses "particle.png" in the folder, so several lists written to one folder
// share and rewrite that image.
std::string writeParticleList(const TempFolder& folder, const std::string& name, int maxParticles) {
    using namespace plist;
    writePng(folder.file("particle.png"), 4, 4);
    const std::string body =
        key("maxParticles") + integer(maxParticles) + key("angle") + real(90) + key("duration") + real(-1) +
        key("blendFuncSource") + integer(770) + key("blendFuncDestination") + integer(1) + key("startColorRed") +
        real(1) + key("startColorAlpha") + real(1) + key("startParticleSize") + real(4) + key("emitterType") +
        integer(0) + key("speed") + real(10) + key("particleLifespan") + real(1) + key("textureFileName") +
        str("particle.png");
    writeText(folder.file(name), plistDocument(body));
    return folder.file(name);
}

// Only the tileset image is written to disk; the map XML is returned as text. The 16x8 image with
// 8-point tiles gives two tiles, numbered 1 and 2 from firstgid 1, which the csv data uses.
std::string tileMapXml(const TempFolder& folder) {
    writePng(folder.file("tiles.png"), 16, 8);
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<map version=\"1.0\" orientation=\"orthogonal\" width=\"2\" "
           "height=\"2\" tilewidth=\"8\" tileheight=\"8\"><tileset firstgid=\"1\" name=\"t\" tilewidth=\"8\" "
           "tileheight=\"8\"><image source=\"tiles.png\"/></tileset><layer name=\"ground\" width=\"2\" "
           "height=\"2\"><data encoding=\"csv\">1,2,2,1</data></layer></map>\n";
}

} // namespace kiln::test

namespace kiln::test::nodebin {

flatbuffers::Offset<flatbuffers::WidgetOptions> widgetOptions(flatbuffers::FlatBufferBuilder& fbb, const Props& props) {
    // The node name is derived from the tag, so tag 3 gives "n3".
    const auto name = fbb.CreateString("n" + std::to_string(props.tag));
    // An empty callback text becomes offset 0, which leaves that field out of the table.
    const auto type = props.callBackType.empty() ? 0 : fbb.CreateString(props.callBackType);
    const auto callback = props.callBackName.empty() ? 0 : fbb.CreateString(props.callBackName);
    const flatbuffers::RotationSkew skew(0, 0);
    const flatbuffers::Position position(props.position.x, props.position.y);
    const flatbuffers::Scale scale(1, 1);
    const flatbuffers::AnchorPoint anchor(0.5f, 0.5f);
    const flatbuffers::Color color(255, 255, 255, 255);
    const flatbuffers::FlatSize size(0, 0);
    return flatbuffers::CreateWidgetOptions(fbb, name, props.actionTag, &skew, 0, true, 255, props.tag, &position,
                                            &scale, &anchor, &color, &size, false, false, false, false, 0, 0, type,
                                            callback);
}

// The children must already be built in the same builder. data is passed on as OptionsData
// whatever table type it really is, and the custom class name is stored even when empty.
flatbuffers::Offset<flatbuffers::NodeTree> node(flatbuffers::FlatBufferBuilder& fbb, const std::string& className,
                                                flatbuffers::Offset<void> data,
                                                const std::vector<flatbuffers::Offset<flatbuffers::NodeTree>>& children,
                                                const std::string& customClassName) {
    const auto name = fbb.CreateString(className);
    const auto list = fbb.CreateVector(children);
    const auto options = flatbuffers::CreateOptions(fbb, flatbuffers::Offset<flatbuffers::OptionsData>(data.o));
    const auto custom = fbb.CreateString(customClassName);
    return flatbuffers::CreateNodeTree(fbb, name, list, options, custom);
}

std::vector<uint8_t> document(flatbuffers::FlatBufferBuilder& fbb, flatbuffers::Offset<flatbuffers::NodeTree> tree,
                              flatbuffers::Offset<flatbuffers::NodeAction> action,
                              const std::vector<std::string>& textures) {
    // textures become the sprite sheet list, and the png image list is always written empty. A
    // tree or action of 0 leaves that field out.
    const auto sheets = fbb.CreateVectorOfStrings(textures);
    const auto images = fbb.CreateVectorOfStrings(std::vector<std::string>());
    fbb.Finish(flatbuffers::CreateCSParseBinary(fbb, sheets, images, tree, action));
    return std::vector<uint8_t>(fbb.GetBufferPointer(), fbb.GetBufferPointer() + fbb.GetSize());
}

// Binary mode writes the bytes unchanged, and trunc replaces any existing file.
void writeBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

} // namespace kiln::test::nodebin
