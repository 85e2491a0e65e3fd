/*
 * Builds armature test fixtures from ArmatureSpec values. armatureDoc turns a spec into a Doc tree
 * shaped like the JSON export, which armatureJson and armatureCsb serialise; only the binary form
 * always carries a version. armatureXml writes the XML form directly with its own conventions: y
 * negated, skew divided by kTestDegree, pivots in pixels, and contour vertices in spec order where
 * the JSON form reverses them. dumpRecords reads the ArmatureDataManager singleton back into
 * sorted text so loads from different formats can be compared. writeSheet writes a plist and PNG
 * sprite sheet, and resetArmatureRegistry destroys the singleton between tests.
 */
#include "ArmatureFixtures.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <fstream>

#include "support/SpriteFixtures.h"
#include "editor-support/studio/armature/ArmatureDataManager.h"
#include "editor-support/studio/armature/Datas.h"
#include "scene/SpriteFrameCache.h"

namespace kiln::test {

namespace {

using Members = std::vector<std::pair<std::string, Doc>>;

constexpr float kTestDegree = 0.017453292f;

// Expects the channels in a, r, g, b order with at least four entries; frameDoc calls it only for
// a non-empty colour.
Doc colorDoc(const std::vector<int>& c) {
    return Doc::object({{"a", Doc::integer(c[0])},
                        {"r", Doc::integer(c[1])},
                        {"g", Doc::integer(c[2])},
                        {"b", Doc::integer(c[3])}});
}

// Display type 0 gets one skin_data entry; type 1 is named by the object's text; any other type
// writes an empty name and moves the spec name to "plist". For example, rigArmature's {2,
// "fire.plist"} becomes name "" with plist "fire.plist".
Doc boneDoc(const BoneSpec& bone) {
    std::vector<Doc> displays;
    for (const DisplaySpec& d : bone.displays) {
        if (d.type == 0) {
            Doc skin = Doc::object({{"x", Doc::num(d.skinX)},
                                    {"y", Doc::num(d.skinY)},
                                    {"cX", Doc::num(d.skinScaleX)},
                                    {"cY", Doc::num(d.skinScaleY)},
                                    {"kX", Doc::num(d.skinSkewX)},
                                    {"kY", Doc::num(d.skinSkewY)}});
            displays.push_back(Doc::object({{"name", Doc::str(d.name)},
                                            {"displayType", Doc::integer(0)},
                                            {"skin_data", Doc::array({skin})}}));
        } else if (d.type == 1) {
            // The binary form names a nested armature by the object's own text.
            displays.push_back(Doc::object({{"name", Doc::str(d.name)},
                                            {"displayType", Doc::integer(1)},
                                            {"skin_data", Doc::array({})}},
                                           d.name));
        } else {
            displays.push_back(Doc::object({{"name", Doc::str("")},
                                            {"displayType", Doc::integer(d.type)},
                                            {"skin_data", Doc::array({})},
                                            {"plist", Doc::str(d.name)}}));
        }
    }
    Members members{{"name", Doc::str(bone.name)},
                    {"parent", Doc::str(bone.parent)},
                    {"z", Doc::integer(bone.z)},
                    {"x", Doc::num(bone.x)},
                    {"y", Doc::num(bone.y)},
                    {"kX", Doc::num(bone.skewX)},
                    {"kY", Doc::num(bone.skewY)},
                    {"cX", Doc::num(bone.scaleX)},
                    {"cY", Doc::num(bone.scaleY)},
                    {"display_data", Doc::array(displays)}};
    return Doc::object(members);
}

// Event, easing parameters and colour are written only when the spec has them, so their absence
// exercises the loader's defaults.
Doc frameDoc(const FrameSpec& f, int frameIndex, double version) {
    Members members{{"x", Doc::num(f.x)},
                    {"y", Doc::num(f.y)},
                    {"kX", Doc::num(f.skewX)},
                    {"kY", Doc::num(f.skewY)},
                    {"cX", Doc::num(f.scaleX)},
                    {"cY", Doc::num(f.scaleY)},
                    {"z", Doc::integer(f.z)},
                    {"dI", Doc::integer(f.displayIndex)},
                    {"twE", Doc::integer(f.easing)},
                    {"tweenFrame", Doc::boolean(f.tween)}};
    if (!f.event.empty()) {
        members.push_back({"evt", Doc::str(f.event)});
    }
    // A default spec has effective version 0.1 and writes "dr"; rigArmature at 0.3 writes "fi"
    // with the frame's start index.
    if (version < 0.3) {
        members.push_back({"dr", Doc::integer(f.duration)});
    } else {
        members.push_back({"fi", Doc::integer(frameIndex)});
    }
    if (!f.easingParams.empty()) {
        std::vector<Doc> params;
        for (float p : f.easingParams) {
            params.push_back(Doc::num(p));
        }
        members.push_back({"twEP", Doc::array(params)});
    }
    if (!f.color.empty()) {
        members.push_back({"color", colorDoc(f.color)});
    }
    return Doc::object(members);
}

// A negative spec version, the default, is treated as 0.1 for key choice and for the binary form's
// version field.
double effectiveVersion(const ArmatureSpec& spec) { return spec.version < 0 ? 0.1 : spec.version; }

// Nine significant digits are enough to recover any float, and whole values print without a point:
// 20 gives "20", 0.25 gives "0.25".
std::string fmt(double v) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.9g", v);
    return buffer;
}

// Yields ` name="value"` with a leading space, so calls can be concatenated directly after a tag
// name.
std::string attr(const std::string& name, const std::string& value) {
    return " " + name + "=\"" + value + "\"";
}

std::string attr(const std::string& name, double value) { return attr(name, fmt(value)); }

// Maps "-0.0000" to "0.0000", so -0.00001 and 0 print alike and dumps from different formats
// match.
std::string f4(double v) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.4f", v);
    std::string s = buffer;
    return s == "-0.0000" ? "0.0000" : s;
}

} // namespace

// The "version" key is written when the spec sets one or when building for the binary form; a
// default spec's JSON has none.
Doc armatureDoc(const ArmatureSpec& spec, bool forBinary) {
    const double version = effectiveVersion(spec);
    std::vector<Doc> bones;
    for (const BoneSpec& bone : spec.bones) {
        bones.push_back(boneDoc(bone));
    }
    Members armature{{"__type", Doc::str("ArmatureData")}};
    if (spec.version >= 0 || forBinary) {
        armature.push_back({"version", Doc::num(version)});
    }
    armature.push_back({"name", Doc::str(spec.name)});
    armature.push_back({"bone_data", Doc::array(bones)});

    std::vector<Doc> movements;
    for (const MovementSpec& m : spec.movements) {
        std::vector<Doc> tracks;
        for (const TrackSpec& t : m.tracks) {
            std::vector<Doc> frames;
            // Summed wide: tests give durations at the ends of the int range.
            long long total = 0;
            for (const FrameSpec& f : t.frames) {
                // The start index is the sum of earlier durations clamped to int: durations 5, 5
                // give indices 0 and 5. With INT_MAX followed by 1, the third frame still gets
                // INT_MAX.
                const int running = static_cast<int>(std::clamp<long long>(total, INT_MIN, INT_MAX));
                // An explicit non-negative frameIndex overrides the running sum.
                frames.push_back(frameDoc(f, f.frameIndex >= 0 ? f.frameIndex : running, version));
                total += f.duration;
            }
            tracks.push_back(Doc::object({{"name", Doc::str(t.bone)},
                                          {"dl", Doc::num(t.delay)},
                                          {"frame_data", Doc::array(frames)}}));
        }
        movements.push_back(Doc::object({{"name", Doc::str(m.name)},
                                         {"dr", Doc::integer(m.duration)},
                                         {"to", Doc::integer(m.fadeIn)},
                                         {"drTW", Doc::integer(m.tweenDuration)},
                                         {"lp", Doc::boolean(m.loop)},
                                         {"sc", Doc::num(m.scale)},
                                         {"twE", Doc::integer(m.easing)},
                                         {"mov_bone_data", Doc::array(tracks)}}));
    }
    // The animation takes the armature's name.
    Doc animation = Doc::object({{"name", Doc::str(spec.name)}, {"mov_data", Doc::array(movements)}});

    std::vector<Doc> textures;
    for (const TextureSpec& t : spec.textures) {
        std::vector<Doc> contours;
        for (const auto& contour : t.contours) {
            // Files list vertices last first.
            std::vector<Doc> vertices;
            // heroArmature's body contour (0,0), (20,0), (20,10) is written as (20,10), (20,0),
            // (0,0).
            for (auto it = contour.rbegin(); it != contour.rend(); ++it) {
                vertices.push_back(Doc::object({{"x", Doc::num(it->x)}, {"y", Doc::num(it->y)}}));
            }
            contours.push_back(Doc::object({{"vertex", Doc::array(vertices)}}));
        }
        textures.push_back(Doc::object({{"name", Doc::str(t.name)},
                                        {"width", Doc::num(t.width)},
                                        {"height", Doc::num(t.height)},
                                        {"pX", Doc::num(t.pivotX)},
                                        {"pY", Doc::num(t.pivotY)},
                                        {"contour_data", Doc::array(contours)}}));
    }
    std::vector<Doc> sheets;
    for (const std::string& s : spec.sheets) {
        sheets.push_back(Doc::str(s));
    }

    Members root;
    // A contentScale of 0 or below leaves the key out.
    if (spec.contentScale > 0) {
        root.push_back({"content_scale", Doc::num(spec.contentScale)});
    }
    // The armature and animation arrays each hold exactly one entry.
    root.push_back({"armature_data", Doc::array({Doc::object(armature)})});
    root.push_back({"animation_data", Doc::array({animation})});
    root.push_back({"texture_data", Doc::array(textures)});
    root.push_back({"config_file_path", Doc::array(sheets)});
    return Doc::object(root);
}

std::string armatureJson(const ArmatureSpec& spec) { return toJson(armatureDoc(spec, false)); }

std::string armatureCsb(const ArmatureSpec& spec, bool compressed) {
    CsbOptions options;
    options.compressed = compressed;
    return toCsb(armatureDoc(spec, true), options);
}

// From tool version 2.0, the position and pivot attributes take the "kiln_" prefix. The skeleton's
// version attribute is toolVersion, not spec.version.
std::string armatureXml(const ArmatureSpec& spec, float toolVersion) {
    const bool v2 = toolVersion >= 2.0f;
    const std::string xName = v2 ? "kiln_x" : "x";
    const std::string yName = v2 ? "kiln_y" : "y";
    std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<skeleton" + attr("name", spec.name) +
                      attr("version", toolVersion) + ">\n<armatures>\n<armature" + attr("name", spec.name) +
                      ">\n";
    for (const BoneSpec& bone : spec.bones) {
        xml += "<b" + attr("name", bone.name) + attr("parent", bone.parent) + attr("z", bone.z) + ">";
        for (const DisplaySpec& d : bone.displays) {
            // Only type 1 is marked as an armature; other types, particle displays included, are
            // written as plain displays without their plist.
            xml += "<d" + attr("name", d.name) + attr("isArmature", d.type == 1 ? 1 : 0) + "/>";
        }
        xml += "</b>\n";
    }
    xml += "</armature>\n</armatures>\n<animations>\n<animation" + attr("name", spec.name) + ">\n";
    for (const MovementSpec& m : spec.movements) {
        // The movement's scale is not written; each track gets sc="1" instead.
        xml += "<mov" + attr("name", m.name) + attr("dr", m.duration) + attr("to", m.fadeIn) +
               attr("drTW", m.tweenDuration) + attr("lp", m.loop ? 1 : 0) + attr("twE", m.easing) + ">\n";
        for (const TrackSpec& t : m.tracks) {
            // "dl" above 0 is stored one higher.
            xml += "<b" + attr("name", t.bone) + attr("sc", 1) +
                   attr("dl", t.delay > 0 ? t.delay + 1 : t.delay) + ">";
            for (const FrameSpec& f : t.frames) {
                // Frame indices, easing parameters and colour are not written in XML; timing comes
                // from "dr" alone. heroArmature's step frame gives x 10, y -4.
                xml += "<f" + attr(xName, f.x) + attr(yName, -f.y) + attr("kX", f.skewX / kTestDegree) +
                       attr("kY", -f.skewY / kTestDegree) + attr("cX", f.scaleX) + attr("cY", f.scaleY) +
                       attr("dr", f.duration) + attr("dI", f.displayIndex) + attr("z", f.z) +
                       attr("twE", f.easing) + attr("tweenFrame", f.tween ? "true" : "false");
                if (!f.event.empty()) {
                    xml += attr("evt", f.event);
                }
                xml += "/>";
            }
            xml += "</b>\n";
        }
        xml += "</mov>\n";
    }
    xml += "</animation>\n</animations>\n<TextureAtlas>\n";
    for (const TextureSpec& t : spec.textures) {
        // Pivots are written in pixels with y measured from the other edge: the body texture (20 x
        // 10, pivot 0.25, 0.8) gives pX 5 and pY about 2.
        xml += "<SubTexture" + attr("name", t.name) + attr("width", t.width) + attr("height", t.height) +
               attr(v2 ? "kiln_pX" : "pX", t.pivotX * t.width) +
               attr(v2 ? "kiln_pY" : "pY", t.height - t.pivotY * t.height) + ">";
        for (const auto& contour : t.contours) {
            xml += "<con>";
            for (const Vec2& v : contour) {
                // Contour y is negated, and vertices keep spec order here, unlike the reversed
                // JSON form.
                xml += "<con_vt" + attr("x", v.x) + attr("y", -v.y) + "/>";
            }
            xml += "</con>";
        }
        xml += "</SubTexture>\n";
    }
    xml += "</TextureAtlas>\n</skeleton>\n";
    return xml;
}

ArmatureSpec heroArmature() {
    ArmatureSpec spec;
    spec.name = "hero";
    BoneSpec body;
    body.name = "body";
    body.z = 1;
    body.displays = {DisplaySpec{0, "body.png"}, DisplaySpec{0, "body_alt.png"}};
    BoneSpec arm;
    arm.name = "arm";
    arm.parent = "body";
    arm.z = 2;
    arm.displays = {DisplaySpec{0, "arm.png"}, DisplaySpec{1, "weapon"}};
    spec.bones = {body, arm};

    MovementSpec walk;
    walk.name = "walk";
    walk.duration = 10;
    walk.fadeIn = 6;
    walk.tweenDuration = 20;
    walk.loop = true;
    FrameSpec bodyStart;
    bodyStart.duration = 5;
    FrameSpec bodyStep;
    bodyStep.duration = 5;
    bodyStep.x = 10;
    bodyStep.y = 4;
    bodyStep.skewX = 0.5f;
    bodyStep.skewY = -0.5f;
    bodyStep.displayIndex = 1;
    bodyStep.event = "step";
    bodyStep.easing = 4;
    FrameSpec armOnly;
    armOnly.duration = 5;
    armOnly.x = 3;
    armOnly.scaleX = 1.5f;
    armOnly.z = 3;
    walk.tracks = {TrackSpec{"body", 0, {bodyStart, bodyStep}}, TrackSpec{"arm", 0, {armOnly}}};

    MovementSpec idle;
    idle.name = "idle";
    idle.duration = 1;
    idle.loop = false;
    idle.tracks = {TrackSpec{"body", 0, {FrameSpec{}}}};
    spec.movements = {walk, idle};

    TextureSpec bodyTexture;
    bodyTexture.name = "body";
    bodyTexture.width = 20;
    bodyTexture.height = 10;
    bodyTexture.pivotX = 0.25f;
    bodyTexture.pivotY = 0.8f;
    bodyTexture.contours = {{Vec2(0, 0), Vec2(20, 0), Vec2(20, 10)}};
    TextureSpec armTexture;
    armTexture.name = "arm";
    armTexture.width = 8;
    armTexture.height = 8;
    spec.textures = {bodyTexture, armTexture};
    return spec;
}

// Bones and tracks are sorted by name so the text does not depend on the registry's key order,
// while movements follow movementOrder as stored. A missing armature, animation or texture adds a
// "no ..." line instead of failing.
std::string dumpRecords(const std::string& name, const std::vector<std::string>& textures) {
    using namespace kilnstudio;
    ArmatureDataManager* manager = ArmatureDataManager::getInstance();
    std::string out;
    // Prints the shared transform fields of any record, and the colour only when hasColor is set.
    auto base = [](const BaseData* d) {
        std::string s = "x=" + f4(d->x) + " y=" + f4(d->y) + " z=" + std::to_string(d->zOrder) +
                        " kX=" + f4(d->skewX) + " kY=" + f4(d->skewY) + " cX=" + f4(d->scaleX) +
                        " cY=" + f4(d->scaleY) + " turns=" + f4(d->extraTurns);
        if (d->hasColor) {
            s += " argb=" + std::to_string(d->a) + "," + std::to_string(d->r) + "," + std::to_string(d->g) +
                 "," + std::to_string(d->b);
        }
        return s;
    };
    if (ArmatureData* armature = manager->getArmatureData(name)) {
        out += "armature " + armature->name + " version=" + f4(armature->dataVersion) + "\n";
        std::vector<std::string> boneNames = armature->bones.keys();
        std::sort(boneNames.begin(), boneNames.end());
        for (const std::string& boneName : boneNames) {
            BoneData* bone = armature->getBoneData(boneName);
            out += " bone " + bone->name + " parent=" + bone->parentName + " " + base(bone) + "\n";
            for (DisplayData* display : bone->displays) {
                out += "  display type=" + std::to_string(display->displayType) + " name=" + display->displayName;
                // Only sprite displays carry skin data, so other display kinds print just their
                // type and name.
                if (auto* sprite = dynamic_cast<SpriteDisplayData*>(display)) {
                    out += " skin " + base(&sprite->skinData);
                }
                out += "\n";
            }
        }
    } else {
        out += "no armature " + name + "\n";
    }
    if (AnimationData* animation = manager->getAnimationData(name)) {
        out += "animation " + animation->name + " order=";
        for (const std::string& m : animation->movementOrder) {
            out += m + ";";
        }
        out += "\n";
        for (const std::string& movementName : animation->movementOrder) {
            MovementData* m = animation->getMovement(movementName);
            out += " movement " + m->name + " dr=" + std::to_string(m->duration) + " to=" +
                   std::to_string(m->fadeInFrames) + " drTW=" + std::to_string(m->tweenDuration) +
                   " loop=" + std::to_string(m->loop) + " easing=" + std::to_string(m->easing) +
                   " scale=" + f4(m->scale) + "\n";
            std::vector<std::string> trackNames = m->boneMovements.keys();
            std::sort(trackNames.begin(), trackNames.end());
            for (const std::string& trackName : trackNames) {
                MovementBoneData* t = m->getMovementBoneData(trackName);
                out += "  track " + t->name + " delay=" + f4(t->delay) + " scale=" + f4(t->scale) +
                       " duration=" + f4(t->duration) + "\n";
                for (FrameData* f : t->frames) {
                    out += "   frame at=" + std::to_string(f->frameIndex) + " dr=" + std::to_string(f->duration) +
                           " " + base(f) + " dI=" + std::to_string(f->displayIndex) +
                           " easing=" + std::to_string(f->easing) + " tween=" + std::to_string(f->tweenEnabled) +
                           " evt=" + f->eventName + " blend=" + std::to_string(f->blendFunc.src) + "/" +
                           std::to_string(f->blendFunc.dst);
                    // Prints only the first easingParamCount entries of easingParams.
                    for (int i = 0; i < f->easingParamCount; ++i) {
                        out += " p" + std::to_string(i) + "=" + f4(f->easingParams[i]);
                    }
                    out += "\n";
                }
            }
        }
    } else {
        out += "no animation " + name + "\n";
    }
    for (const std::string& textureName : textures) {
        TextureData* t = manager->getTextureData(textureName);
        if (!t) {
            out += "no texture " + textureName + "\n";
            continue;
        }
        out += "texture " + t->name + " pivot=" + f4(t->pivotX) + "," + f4(t->pivotY) + "\n";
        for (ContourData* c : t->contours) {
            out += " contour";
            for (const Vec2& v : c->vertices) {
                out += " (" + f4(v.x) + "," + f4(v.y) + ")";
            }
            out += "\n";
        }
    }
    return out;
}

// Frames are placed left to right with no gaps, so each frame's x is the sum of the widths before
// it. rigFrames gives x 0, 16, 32 and 48 and a 64 x 16 PNG.
void writeSheet(const std::string& plistPath, const std::string& pngPath,
                const std::vector<SheetFrame>& frames) {
    using namespace plist;
    int width = 0;
    // Starts at 1 so an empty frame list still yields a 1-pixel-high image; the width is raised to
    // 1 below for the same case.
    int height = 1;
    std::string body;
    for (const SheetFrame& f : frames) {
        body += key(f.name) + dict(key("x") + real(width) + key("y") + real(0) + key("width") + real(f.width) +
                                   key("height") + real(f.height) + key("offsetX") + real(0) +
                                   key("offsetY") + real(0) + key("originalWidth") + integer(f.width) +
                                   key("originalHeight") + integer(f.height));
        width += f.width;
        height = std::max(height, f.height);
    }
    // Keeps the text after the last '/'; with no slash, npos + 1 wraps to 0 and the whole path is
    // kept.
    const std::string pngName = pngPath.substr(pngPath.find_last_of('/') + 1);
    writeText(plistPath, plistDocument(key("metadata") + dict(key("format") + integer(0) +
                                                              key("textureFileName") + str(pngName)) +
                                       key("frames") + dict(body)));
    // Each pixel scans the frames to find the one whose column span holds it; pixels past the last
    // frame are transparent.
    writePng(pngPath, std::max(width, 1), height, [&frames](int col, int row) {
        int left = 0;
        for (const SheetFrame& f : frames) {
            if (col < left + f.width) {
                // A frame shorter than the sheet leaves transparent rows below it.
                return row < f.height ? Color4B(f.r, f.g, f.b, 255) : Color4B(0, 0, 0, 0);
            }
            left += f.width;
        }
        return Color4B(0, 0, 0, 0);
    });
}

// Destroys the ArmatureDataManager singleton, so the next call to getInstance no longer sees the
// records from earlier loads.
void resetArmatureRegistry() {
    kilnstudio::ArmatureDataManager::destroyInstance();
}

} // namespace kiln::test

namespace kiln::test {

// Version 0.3 makes the frames write "fi". The texture names drop the ".png" that the display
// names carry, and the arm's type 2 display becomes a "plist" entry in the document.
ArmatureSpec rigArmature() {
    ArmatureSpec spec;
    spec.name = "rig";
    spec.version = 0.3;
    BoneSpec body{"body"};
    body.z = 1;
    body.displays = {DisplaySpec{0, "body.png"}, DisplaySpec{0, "body_alt.png"}};
    BoneSpec arm{"arm", "body"};
    arm.z = 2;
    arm.x = 30;
    arm.displays = {DisplaySpec{0, "arm.png"}, DisplaySpec{1, "weapon"}, DisplaySpec{2, "fire.plist"}};
    spec.bones = {body, arm};
    MovementSpec stand;
    stand.name = "stand";
    stand.duration = 2;
    stand.tracks = {TrackSpec{"body", 0, {FrameSpec{}}}, TrackSpec{"arm", 0, {FrameSpec{}}}};
    spec.movements = {stand};
    for (const char* name : {"body", "body_alt", "arm"}) {
        // Fields in order: name, width, height, pivotX, pivotY, so every region pivots at (0, 0).
        TextureSpec texture{name, 16, 16, 0, 0};
        spec.textures.push_back(texture);
    }
    return spec;
}

ArmatureSpec weaponArmature() {
    ArmatureSpec spec;
    spec.name = "weapon";
    spec.version = 0.3;
    BoneSpec blade{"blade"};
    blade.displays = {DisplaySpec{0, "blade.png"}};
    spec.bones = {blade};
    MovementSpec hold;
    hold.name = "hold";
    hold.duration = 2;
    hold.tracks = {TrackSpec{"blade", 0, {FrameSpec{}}}};
    // "swing" copies "hold" whole, the blade track included, and differs only in name.
    MovementSpec swing = hold;
    swing.name = "swing";
    spec.movements = {hold, swing};
    spec.textures = {TextureSpec{"blade", 16, 16, 0, 0}};
    return spec;
}

// Each entry lists the name and then r, g, b, keeping the default 16 x 16 size.
std::vector<SheetFrame> rigFrames() {
    return {{"body.png", 255, 0, 0}, {"body_alt.png", 255, 255, 255}, {"arm.png", 0, 255, 0},
            {"blade.png", 0, 0, 255}};
}

} // namespace kiln::test
