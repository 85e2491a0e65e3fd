#include "editor-support/studio-files/support/NodeFileFixtures.h"

namespace kiln::test {

namespace nodejson {

namespace {

std::string joined(const std::vector<std::string>& items) {
    std::string text;
    for (const auto& item : items) {
        text += (text.empty() ? "" : ", ") + item;
    }
    return text;
}

std::string quoted(const std::vector<std::string>& items) {
    std::vector<std::string> texts;
    for (const auto& item : items) {
        texts.push_back("\"" + item + "\"");
    }
    return joined(texts);
}

} // namespace

std::string node(const std::string& className, const std::string& options, const std::vector<std::string>& children) {
    return "{\"classname\": \"" + className + "\", \"options\": {" + options + "}, \"children\": [" + joined(children) +
           "]}";
}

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
    const std::string body = key("frames") + dict(frames) +
                             key("metadata") + dict(key("format") + integer(0) + key("textureFileName") +
                                                   str(stem + ".png"));
    writeText(folder.file(stem + ".plist"), plistDocument(body));
    return folder.file(stem + ".plist");
}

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

std::string tileMapXml(const TempFolder& folder) {
    writePng(folder.file("tiles.png"), 16, 8);
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<map version=\"1.0\" orientation=\"orthogonal\" width=\"2\" "
           "height=\"2\" tilewidth=\"8\" tileheight=\"8\"><tileset firstgid=\"1\" name=\"t\" tilewidth=\"8\" "
           "tileheight=\"8\"><image source=\"tiles.png\"/></tileset><layer name=\"ground\" width=\"2\" "
           "height=\"2\"><data encoding=\"csv\">1,2,2,1</data></layer></map>\n";
}

} // namespace kiln::test
