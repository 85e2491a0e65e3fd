/*
 * Builds the seed inputs for the file-format fuzz targets and hands each one to the SeedSink as a
 * folder, a file name and the bytes. fileSeeds calls one generator per format in a fixed order.
 * Most seeds come from the test fixture writers (the CCBI writer, studio Doc and CSD XML builders,
 * and the scene, armature, TMX and FNT helpers), so they have the shapes the readers parse. The
 * rest are literal JSON, XML or atlas text. Besides ordinary samples, some seeds carry deep
 * nesting, numbers at the edge of the int range, documents that name themselves, and a 3,000-bone
 * chain.
 */
#include "FuzzFileSeeds.h"

#include <cstdint>
#include <vector>

#include "editor-support/builder/CCBReader.h"
#include "editor-support/builder/support/CcbiWriter.h"
#include "editor-support/studio-files/node/FlatBuffersSerialize.h"
#include "editor-support/studio-files/scene/SceneFixtures.h"
#include "editor-support/studio-files/support/CsdWriter.h"
#include "editor-support/studio-files/support/NodeFileFixtures.h"
#include "editor-support/studio-files/support/UiActionFixtures.h"
#include "editor-support/studio/support/ArmatureFixtures.h"
#include "editor-support/studio/support/StudioDoc.h"
#include "support/TextFixtures.h"
#include "tilemaps/TMXFixtures.h"

namespace kiln::fuzz {

namespace {

using test::CcbiWriter;
using test::richCcbiDocument;
using test::Doc;
using PT = kilnbuilder::CCBReader::PropertyType;

// PropertyType values go into the CCBI stream as plain ints.
int pt(PT type) { return static_cast<int>(type); }

// Built from the iterator range, so zero bytes in the data are kept.
std::string text(const std::vector<uint8_t>& bytes) { return std::string(bytes.begin(), bytes.end()); }

// Arrays nested `depth` deep: just past the readers' nesting limit when
// 1100, which a recursive parse used to follow until the stack ran out.
std::string nestedArrays(int depth) {
    // Example: depth 2 gives "[[]]"; depth 1100 gives 2,200 characters.
    return std::string(static_cast<size_t>(depth), '[') + std::string(static_cast<size_t>(depth), ']');
}

// Wraps the nesting in one object member: depth 1 gives {"a": []}.
std::string deepJson(int depth) { return "{\"a\": " + nestedArrays(depth) + "}"; }

void ccbiSeeds(const SeedSink& write) {
    for (bool script : {false, true}) {
        // One rich document for each value of the flag, named "sequences.ccbi" and
        // "sequences-script.ccbi".
        write("ccbi", script ? "sequences-script.ccbi" : "sequences.ccbi", text(richCcbiDocument(script)));
    }
    {
        CcbiWriter w;
        // A menu with two item children. The counts given to props match the prop calls that
        // follow (2 for the first item, 1 for the second), and each node ends with its children
        // count.
        w.noSequences().node("CCMenu").props(0, 0).children(2);
        w.node("CCMenuItemImage", 2, "play").props(2, 0);
        w.prop(pt(PT::INTEGER), "tag").s(7);
        w.prop(pt(PT::BLOCK), "block").str("onTap").u(2);
        w.children(0);
        w.node("CCMenuItemImage").props(1, 0).prop(pt(PT::CHECK), "isEnabled").byte(0).children(0);
        write("ccbi", "menu.ccbi", text(w.bytes()));
    }
    {
        CcbiWriter w;
        w.noSequences().node("CCLayer").props(1, 0).prop(pt(PT::SIZE), "contentSize").fInt(200).fInt(100).u(0);
        // children(3) announces the label, sprite and particle nodes written next, each closed
        // with children(0).
        w.children(3);
        w.node("CCLabelTTF").props(4, 0);
        w.prop(pt(PT::TEXT), "string").str("Score");
        w.prop(pt(PT::FONT_TTF), "fontName").str("Sans");
        w.prop(pt(PT::FLOAT_SCALE), "fontSize").fInt(24).u(0);
        w.prop(pt(PT::COLOR3), "color").byte(10).byte(20).byte(30);
        w.children(0);
        w.node("CCSprite").props(3, 0);
        w.prop(pt(PT::FLIP), "flip").byte(0).byte(1);
        w.prop(pt(PT::SPRITEFRAME), "displayFrame").str("").str("tiles.png");
        w.prop(pt(PT::BLEND_MODE), "blendFunc").u(1).u(771);
        w.children(0);
        w.node("CCParticleSystemQuad").props(4, 0);
        w.prop(pt(PT::INTEGER_LABELED), "emitterMode").s(1);
        w.prop(pt(PT::INTEGER), "totalParticles").s(4);
        w.prop(pt(PT::FLOAT_VAR), "startRadius").fInt(10).fInt(2);
        w.prop(pt(PT::FLOAT_VAR), "life").fInt(3).f(1);
        w.children(0);
        write("ccbi", "layer-kinds.ccbi", text(w.bytes()));
    }
    {
        // A mended fault: percents past the int range.
        CcbiWriter w;
        w.noSequences().node("CCNode").props(2, 0);
        // Position and size values of 1e30 and -1e30 lie far past the int range, so any
        // float-to-int step in the reader meets them.
        w.prop(pt(PT::POSITION), "position").f(1e30f).f(-1e30f).u(4);
        w.prop(pt(PT::SIZE), "contentSize").f(1e30f).f(-1e30f).u(1);
        w.children(0);
        write("ccbi", "fault-percent-overflow.ccbi", text(w.bytes()));
    }
    {
        // A mended fault: a placeholder naming the document it sits in (the
        // target's input is "fuzz.ccbi"; the editor writes the name without
        // the "i"), which recursed until the stack ran out.
        CcbiWriter w;
        w.noSequences().node("CCNode").props(0, 0).children(1);
        w.node("CCBFile").props(1, 0).prop(pt(PT::CCB_FILE), "ccbFile").str("fuzz.ccb");
        w.children(0);
        write("ccbi", "fault-self-include.ccbi", text(w.bytes()));
    }
}

// One widget tree shared by both UI document versions: a root Panel with one child per widget
// type, where ListView and PageView each hold a Panel, and Button and ImageView point at
// "tiles.png".
Doc uiTree() {
    using test::widgetNode;
    return widgetNode(
        "Panel", {{"name", Doc::str("root")}, {"width", Doc::num(200)}, {"height", Doc::num(100)}, {"clipAble", Doc::boolean(true)}},
        {widgetNode("Button", {{"name", Doc::str("ok")}, {"text", Doc::str("Go")}, {"x", Doc::num(10)}, {"tag", Doc::integer(3)},
                               {"normalData", Doc::object({{"path", Doc::str("tiles.png")}, {"resourceType", Doc::integer(0)}})}}),
         widgetNode("Label", {{"name", Doc::str("label")}, {"text", Doc::str("Hi")}, {"fontSize", Doc::integer(12)}}),
         widgetNode("ImageView", {{"name", Doc::str("icon")}, {"fileName", Doc::str("tiles.png")}, {"scale9Enable", Doc::boolean(true)}}),
         widgetNode("CheckBox", {{"name", Doc::str("check")}, {"selectedState", Doc::boolean(true)}}),
         widgetNode("Slider", {{"name", Doc::str("slider")}, {"percent", Doc::integer(40)}}),
         widgetNode("LoadingBar", {{"name", Doc::str("bar")}, {"percent", Doc::integer(60)}, {"direction", Doc::integer(1)}}),
         widgetNode("TextField", {{"name", Doc::str("field")}, {"placeHolder", Doc::str("name")}, {"maxLength", Doc::integer(4)}}),
         widgetNode("LabelAtlas", {{"name", Doc::str("atlas")}, {"stringValue", Doc::str("12")}, {"itemWidth", Doc::integer(16)},
                                   {"itemHeight", Doc::integer(16)}, {"startCharMap", Doc::str("0")}}),
         widgetNode("ListView", {{"name", Doc::str("list")}, {"direction", Doc::integer(1)}, {"itemMargin", Doc::integer(2)}},
                    {widgetNode("Panel", {{"name", Doc::str("item")}})}),
         widgetNode("PageView", {{"name", Doc::str("pages")}}, {widgetNode("Panel", {{"name", Doc::str("page")}})}),
         widgetNode("ScrollView", {{"name", Doc::str("scroll")}, {"innerWidth", Doc::num(400)}})});
}

void uiSeeds(const SeedSink& write) {
    // A single action named "show" holding one track of two move records.
    const Doc animation = test::animation(
        {test::uiAction("show", {test::actionTrack(3, {test::moveRecord(0, 0, 0), test::moveRecord(10, 5, 5, 1)})})});
    const Doc current = test::uiDocument("1.6.0.0", uiTree(),
                                         {{"designWidth", Doc::num(480)}, {"designHeight", Doc::num(320)},
                                          {"textures", Doc::array({Doc::str("sheet.plist")})}, {"animation", animation}});
    const Doc older = test::uiDocument("0.2.4.0", uiTree(), {{"animation", animation}});
    write("ui", "current.json", test::toJson(current));
    write("ui", "older.json", test::toJson(older));
    // The current document is also written as CSB, plain and with CsbOptions.compressed set.
    write("ui", "current.csb", test::toCsb(current));
    test::CsbOptions compressed;
    compressed.compressed = true;
    write("ui", "current-compressed.csb", test::toCsb(current, compressed));

    // The mended faults: nesting past the limit, a version whose first field
    // overflowed an int when scaled.
    write("ui", "fault-deep.json", deepJson(1100));
    // The first version field, 9999999999, is already above the 32-bit int maximum of 2147483647;
    // the document goes out as JSON and as CSB.
    const Doc longVersion = test::uiDocument("9999999999.9.9.9", test::widgetNode("Panel", {{"name", Doc::str("root")}}));
    write("ui", "fault-long-version.json", test::toJson(longVersion));
    write("ui", "fault-long-version.csb", test::toCsb(longVersion));
}

void nodeSeeds(const SeedSink& write) {
    using kilnstudio::test::Xml;
    using kilnstudio::test::fileData;
    using kilnstudio::test::object;
    using kilnstudio::test::withChildren;
    // A CSD object tree: root tag 1 holding a panel (ActionTag 9) with a text and a button, a list
    // view with an image, a sprite, an object with an empty type, and a bitmap-font label.
    Xml root = Xml("ObjectData").attr("Tag", "1");
    Xml panel = object("PanelObjectData", "panel").attr("Tag", "2").attr("ActionTag", "9");
    withChildren(panel, {object("TextObjectData", "title").attr("LabelText", "Hello"),
                         object("ButtonObjectData", "ok").attr("ButtonText", "Go")});
    Xml list = object("ListViewObjectData", "list");
    withChildren(list, {object("ImageViewObjectData", "image").child(fileData("Normal", "tiles.png"))});
    withChildren(root, {panel, list, object("SpriteObjectData", "sprite").child(fileData("Normal", "tiles.png")),
                        object("", "plain").attr("Tag", "5"),
                        object("TextBMFontObjectData", "bmfont").attr("LabelText", "AB")});
    // Both timelines target ActionTag 9, the panel's: one with position frames at 0 and 10, one
    // with a color frame at 2.
    Xml animation("Animation");
    animation.attr("Duration", "10").attr("Speed", "1");
    animation.child(Xml("Timeline").attr("ActionTag", "9").attr("FrameType", "PositionFrame")
                        .child(Xml("PointFrame").attr("FrameIndex", "0").attr("X", "0").attr("Tween", "True"))
                        .child(Xml("PointFrame").attr("FrameIndex", "10").attr("X", "10")));
    animation.child(Xml("Timeline").attr("ActionTag", "9").attr("FrameType", "ColorFrame")
                        .child(Xml("ColorFrame").attr("FrameIndex", "2")
                                   .child(Xml("Color").attr("R", "255").attr("G", "0").attr("B", "0"))));
    const std::string csd = kilnstudio::test::csdDocument(root, &animation);
    write("node", "scene.csd", csd);
    // The CSD text is also turned into a flatbuffer, written as scene.csb only when a builder
    // comes back; the serializer singleton is destroyed right after this one use.
    auto builder = kilnstudio::FlatBuffersSerialize::getInstance()->createFlatBuffersWithXMLContent(csd, false);
    if (builder) {
        write("node", "scene.csb",
              std::string(reinterpret_cast<const char*>(builder->GetBufferPointer()), builder->GetSize()));
    }
    kilnstudio::FlatBuffersSerialize::destroyInstance();
    using test::nodejson::file;
    using test::nodejson::node;
    write("node", "nodes.json",
          file(node("Node", "\"visible\": true, \"tag\": 1",
                    {node("Sprite", "\"fileName\": \"tiles.png\", \"flipX\": true, \"actionTag\": 4"),
                     node("Node", "\"name\": \"bare\", \"colorR\": 255, \"opacity\": 128"),
                     node("Particle", "\"plistFile\": \"missing.plist\", \"particleNum\": 2")}),
               "1.0.0.0", {}, {},
               "{\"duration\": 10, \"speed\": 1, \"timelines\": [{\"frameType\": \"PositionFrame\", \"actionTag\": 4, "
               "\"frames\": [{\"frameIndex\": 0, \"x\": 1, \"y\": 2, \"tween\": true}, {\"frameIndex\": 10, \"x\": 5, "
               "\"y\": 5}]}]}"));
}

void sceneSeeds(const SeedSink& write) {
    // A 480 by 320 scene root holding a hero with one child and one component of each listed kind:
    // the sprite points at tiles.png, the controller at no file, and the rest at files that are
    // not there.
    test::SceneObject root;
    root.properties = {{"name", Doc::str("root")}, {"objecttag", Doc::integer(1)}};
    root.canvasSize = std::make_pair(480, 320);
    test::SceneObject hero;
    hero.properties = {{"x", Doc::num(12.5)}, {"y", Doc::num(-4)}, {"objecttag", Doc::integer(7)}, {"zorder", Doc::integer(3)},
                       {"scalex", Doc::num(2)}, {"rotation", Doc::num(45)}, {"name", Doc::str("hero")}};
    hero.components = {
        test::SceneComponent{"CCSprite", std::string("look"), test::SceneFile{"tiles.png", "", 0}, {}, {}},
        test::SceneComponent{"CCComAttribute", std::string("stats"), test::SceneFile{"missing.json", "", 0}, {}, {}},
        test::SceneComponent{"CCComController", std::string("brain"), {}, {}, {}},
        test::SceneComponent{"CCComAudio", std::string("sound"), test::SceneFile{"missing.wav", "", 0}, 1, {}},
        test::SceneComponent{"GUIComponent", std::string("ui"), test::SceneFile{"missing.json", "", 0}, {}, {}},
        test::SceneComponent{"CCArmature", std::string("rig"), test::SceneFile{"missing.json", "", 0}, {}, std::string("walk")},
    };
    test::SceneObject child;
    child.properties = {{"objecttag", Doc::integer(8)}};
    hero.children.push_back(child);
    root.children.push_back(hero);
    test::TriggerSpec trigger;
    // One trigger, id 1, fired by event 10, with a single condition and a single action whose
    // names match nothing shown here.
    trigger.id = 1;
    trigger.events = {10};
    trigger.conditions = {{"NoSuchCondition", {{"key", Doc::integer(1)}}}};
    trigger.actions = {{"NoSuchAction", {{"name", Doc::str("x")}}}};
    const Doc doc = test::sceneDoc(root, test::triggersDoc({trigger}));
    // The same Doc is written as JSON and as CSB.
    write("scene", "scene.json", test::toJson(doc));
    write("scene", "scene.csb", test::toCsb(doc));

    // The mended faults. Game objects nested past the reader's cut (it walks
    // them recursively), and arrays nested past the parse limit:
    test::SceneObject deep;
    // Builds the chain bottom-up: each pass makes a new parent around the chain so far. After 132
    // passes the outermost object has tag 131, and the empty starting object sits below all 132
    // tagged levels.
    for (int level = 0; level < 132; ++level) {
        test::SceneObject parent;
        parent.properties = {{"objecttag", Doc::integer(level)}};
        // Moving keeps each pass from copying the whole chain built so far.
        parent.children.push_back(std::move(deep));
        deep = std::move(parent);
    }
    write("scene", "fault-deep-objects.json", test::toJson(test::sceneDoc(deep)));
    write("scene", "fault-deep.json", deepJson(1100));
    // An attribute entry and render entries (an armature, a GUI file) that
    // name the scene file itself (the target's input is "fuzz-scene.json"),
    // each parsing it again; once plain, once with a member nested past the
    // parse limit, which those parses used to follow until the stack ran out.
    test::SceneObject self;
    self.properties = {{"name", Doc::str("self")}, {"objecttag", Doc::integer(1)}};
    const test::SceneFile own{"fuzz-scene.json", "", 0};
    self.components = {
        test::SceneComponent{"CCComAttribute", std::string("stats"), own, {}, {}},
        test::SceneComponent{"CCArmature", std::string("rig"), own, {}, std::string("walk")},
        test::SceneComponent{"GUIComponent", std::string("ui"), own, {}, {}},
    };
    const std::string selfNamed = test::toJson(test::sceneDoc(self));
    write("scene", "fault-self-named.json", selfNamed);
    // Example: if selfNamed were {"a": 1}, the result would be {"deep": [[...]], "a": 1};
    // substr(1) drops its opening brace so the nested member joins the same object.
    write("scene", "fault-self-named-deep.json", "{\"deep\": " + nestedArrays(1100) + ", " + selfNamed.substr(1));
}

void armatureSeeds(const SeedSink& write) {
    // The hero armature goes out as JSON, as CSB plain and compressed, and as XML with 1.0 and 2.0
    // passed to armatureXml; rigArmature is written as JSON only.
    const test::ArmatureSpec hero = test::heroArmature();
    write("armature", "hero.json", test::armatureJson(hero));
    write("armature", "hero.csb", test::armatureCsb(hero, false));
    write("armature", "hero-compressed.csb", test::armatureCsb(hero, true));
    write("armature", "hero-1.xml", test::armatureXml(hero, 1.0f));
    write("armature", "hero-2.xml", test::armatureXml(hero, 2.0f));
    write("armature", "rig.json", test::armatureJson(test::rigArmature()));
}

void spineSeeds(const SeedSink& write) {
    // The skeleton has bones with inherit flags, two IK constraints, an additive slot, and region,
    // bounding-box, mesh and skinned-mesh attachments. It also has a second skin, events, a "walk"
    // animation with color, attachment, rotate, translate, scale, ik, ffd, draw-order and event
    // timelines, and an empty "idle" animation.
    write("spine", "skeleton.json", R"({
  "skeleton": {"hash": "h", "spine": "2.1.27", "width": 120, "height": 240},
  "bones": [
    {"name": "root"},
    {"name": "hip", "parent": "root", "length": 5, "x": 10, "y": -4, "rotation": 30, "scaleX": 2, "scaleY": 0.5,
     "inheritScale": false, "inheritRotation": false},
    {"name": "knee", "parent": "hip", "length": 8}
  ],
  "ik": [
    {"name": "leg", "bones": ["hip", "knee"], "target": "root", "bendPositive": false},
    {"name": "reach", "bones": ["knee"], "target": "hip", "mix": 0.25}
  ],
  "slots": [
    {"name": "torso", "bone": "hip", "color": "ff0000ff", "attachment": "a"},
    {"name": "glow", "bone": "knee", "additive": true, "attachment": "c"},
    {"name": "shin", "bone": "knee", "attachment": "b"}
  ],
  "skins": {
    "default": {
      "torso": {
        "a": {"x": 3, "rotation": 90, "width": 32, "height": 32, "color": "00ff0080"},
        "box": {"type": "boundingbox", "vertices": [0, 0, 2, 0, 2, 2]}
      },
      "shin": {
        "b": {"type": "mesh", "uvs": [0, 0, 1, 0, 1, 1], "vertices": [0, 0, 4, 0, 4, 4],
              "triangles": [0, 1, 2], "hull": 3, "edges": [0, 2, 2, 4], "width": 4, "height": 4}
      },
      "glow": {
        "c": {"type": "skinnedmesh", "uvs": [0, 0, 1, 1],
              "vertices": [1, 1, 2, 3, 1,  2, 0, 1, 1, 0.5, 2, 5, 5, 0.5], "triangles": [0, 1, 1]}
      }
    },
    "red": {"torso": {"a": {"name": "a", "path": "c", "width": 10, "height": 10}}}
  },
  "events": {"step": {"int": 3, "float": 1.5, "string": "left"}, "tick": {}},
  "animations": {
    "walk": {
      "slots": {
        "torso": {"color": [{"time": 0, "color": "ffffffff"}, {"time": 0.5, "color": "00000000", "curve": "stepped"}],
                  "attachment": [{"time": 0.25, "name": "box"}, {"time": 0.75, "name": null}]}
      },
      "bones": {
        "hip": {"rotate": [{"time": 0, "angle": 10}, {"time": 1, "angle": 20, "curve": [0, 0, 1, 1]}],
                "translate": [{"time": 0, "x": 1, "y": 2}],
                "scale": [{"time": 2, "x": 3, "y": 4}]}
      },
      "ik": {"reach": [{"time": 0}, {"time": 0.5, "mix": 0.5, "bendPositive": false}]},
      "ffd": {"default": {"shin": {"b": [{"time": 0}, {"time": 1, "offset": 2, "vertices": [1, 1]}]},
                          "glow": {"c": [{"time": 0, "offset": 1, "vertices": [7, 8, 9, 10, 11, 12]}]}}},
      "drawOrder": [{"time": 0.5, "offsets": [{"slot": "glow", "offset": -1}]}, {"time": 0.8}],
      "events": [{"time": 0.1, "name": "step"}, {"time": 0.3, "name": "step", "int": 9, "string": "right"},
                 {"time": 2.5, "name": "tick"}]
    },
    "idle": {}
  }
}
)");
    // Two pages: sheet.png with a plain region a and a rotated, split and padded region b, then
    // tiles.png with no size line and region c at index 3.
    write("spine", "skeleton.atlas",
          "\nsheet.png\nsize: 64,64\nformat: RGBA8888\nfilter: Linear,Linear\nrepeat: none\n"
          "a\n  rotate: false\n  xy: 0, 0\n  size: 32, 32\n  orig: 32, 32\n  offset: 0, 0\n  index: -1\n"
          "b\n  rotate: true\n  xy: 32, 0\n  size: 16, 32\n  split: 1, 2, 3, 4\n  pad: 1, 1, 1, 1\n"
          "  orig: 32, 16\n  offset: 0, 0\n  index: -1\n"
          "\ntiles.png\nformat: RGBA4444\nfilter: Nearest,MipMapLinearLinear\nrepeat: xy\n"
          "c\n  rotate: false\n  xy: 0, 0\n  size: 16, 16\n  orig: 16, 16\n  offset: 0, 0\n  index: 3\n");
    // A mended fault: region corners at the end of the int range, whose sums
    // with the sizes overflowed.
    write("spine", "fault-int-max-xy.atlas",
          "\ntiles.png\nsize: 64,16\nformat: RGBA8888\nfilter: Linear,Linear\nrepeat: none\n"
          "a\n  rotate: false\n  xy: 2147483647, 0\n  size: 16, 16\n  orig: 16, 16\n  offset: 0, 0\n  index: -1\n"
          "b\n  rotate: true\n  xy: 2147483647, 2147483647\n  size: 16, 16\n  orig: 16, 16\n  offset: 0, 0\n"
          "  index: -1\n");
}

void dragonBonesSeeds(const SeedSink& write) {
    // One armature with two bones, a skin of two slots (one showing an image and the armature
    // "body" itself), a rectangle, an ellipse and two animations; it also holds values such as
    // tweenEasing NaN, displayIndex -1 and visible 0.
    write("dragonbones", "skeleton.xml", R"(<?xml version="1.0" encoding="UTF-8"?>
<dragonBones name="body" version="2.3" frameRate="10">
  <armature name="body">
    <bone name="root"><transform x="100" y="50" skX="0" skY="0" scX="1" scY="1"/></bone>
    <bone name="arm" parent="root" length="40"><transform x="130" y="50" skX="10" skY="10" scX="1" scY="1"/></bone>
    <skin name="">
      <slot name="armSlot" parent="arm" z="1" blendMode="add">
        <display name="red" type="image"><transform x="10" y="0" pX="8" pY="4"/></display>
        <display name="body" type="armature"><transform x="0" y="0" pX="0" pY="0"/></display>
      </slot>
      <slot name="rootSlot" parent="root" z="0">
        <display name="green" type="image"><transform x="0" y="0" pX="4" pY="4"/></display>
      </slot>
    </skin>
    <rectangle name="hit" x="0" y="0" width="10" height="10"/>
    <ellipse name="head" x="0" y="0" width="4" height="6"/>
    <animation name="walk" duration="10" loop="0" fadeInTime="0.5" scale="1" tweenEasing="NaN" autoTween="1">
      <frame duration="5" event="step" action="idle" sound="s.wav"/>
      <frame duration="5" event="stepB"/>
      <timeline name="root" scale="1" offset="0">
        <frame duration="10" z="1"><transform x="100" y="50"/><colorTransform aO="0" rO="0" gO="0" bO="0" aM="50" rM="100" gM="100" bM="100"/></frame>
      </timeline>
      <timeline name="arm">
        <frame duration="5" tweenEasing="0" tweenRotate="1"><transform x="130" y="50"/></frame>
        <frame duration="5" event="armUp" displayIndex="-1" visible="0"><transform x="150" y="50"/></frame>
      </timeline>
    </animation>
    <animation name="idle" duration="4" loop="2"/>
  </armature>
</dragonBones>
)");
    // Two SubTextures on tiles.png, named red and green like the skeleton's image displays; green
    // also carries frame offsets and size.
    write("dragonbones", "atlas.xml",
          "<TextureAtlas name=\"body\" imagePath=\"tiles.png\">\n"
          "  <SubTexture name=\"red\" x=\"0\" y=\"0\" width=\"16\" height=\"8\"/>\n"
          "  <SubTexture name=\"green\" x=\"16\" y=\"0\" width=\"8\" height=\"8\" frameX=\"-1\" frameY=\"-1\" "
          "frameWidth=\"10\" frameHeight=\"10\"/>\n"
          "</TextureAtlas>\n");

    // A mended fault: a chain of 3,000 bones, each under the one before it,
    // children written first; parent lookups and sorts per bone made it take
    // most of a minute to load and build.
    constexpr int kChain = 3000;
    std::string chain = "<dragonBones name=\"chain\" version=\"2.3\" frameRate=\"30\"><armature name=\"chain\">\n";
    // Counts down so every child comes before its parent: bone 2999 (parent 2998) is written first
    // and bone 0, with no parent, last.
    for (int i = kChain - 1; i >= 0; --i) {
        chain += "<bone name=\"" + std::to_string(i) + "\"";
        if (i > 0) {
            chain += " parent=\"" + std::to_string(i - 1) + "\"";
        }
        chain += "/>\n";
    }
    chain += "</armature></dragonBones>\n";
    write("dragonbones", "fault-long-chain.xml", chain);
}

// A 4 by 2 map of 16-pixel tiles with one tileset on tiles.png (64 by 16, four tiles from firstgid
// 1); `extra` is appended raw to the map element's attributes, and `layers` follows the tileset.
std::string tmx(const std::string& orientation, const std::string& layers, const std::string& extra = "") {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<map version=\"1.0\" orientation=\"" + orientation +
           "\" width=\"4\" height=\"2\" tilewidth=\"16\" tileheight=\"16\"" + extra +
           ">\n <properties><property name=\"p\" value=\"1\"/></properties>\n"
           " <tileset firstgid=\"1\" name=\"t\" tilewidth=\"16\" tileheight=\"16\" spacing=\"0\" margin=\"0\">\n"
           "  <tileoffset x=\"1\" y=\"-1\"/>\n  <image source=\"tiles.png\" width=\"64\" height=\"16\"/>\n"
           "  <tile id=\"1\"><properties><property name=\"solid\" value=\"true\"/></properties></tile>\n"
           " </tileset>\n" +
           layers + "</map>\n";
}

std::string tmxLayer(const std::string& name, const std::string& encoding) {
    // Eight cells fill the 4 by 2 layer: gids 1 to 4, an empty cell, then gids 1, 2 and 3 with bit
    // 31, 30 and 29 set in turn.
    const std::vector<uint32_t> cells = {1, 2, 3, 4, 0, 0x80000001u, 0x40000002u, 0x20000003u};
    return " <layer name=\"" + name + "\" width=\"4\" height=\"2\" opacity=\"0.5\" visible=\"1\">\n  " +
           test::layerData(cells, encoding) + "\n </layer>\n";
}

void tmxSeeds(const SeedSink& write) {
    // One orthogonal map for each data encoding passed to layerData.
    for (const char* encoding : {"xml", "csv", "base64", "gzip", "zlib"}) {
        write("tmx", std::string("orthogonal-") + encoding + ".tmx", tmx("orthogonal", tmxLayer("ground", encoding)));
    }
    // The isometric map mixes two layer encodings; the hexagonal and staggered maps get their
    // stagger attributes through `extra`.
    write("tmx", "isometric.tmx", tmx("isometric", tmxLayer("a", "csv") + tmxLayer("b", "base64")));
    write("tmx", "hexagonal.tmx",
          tmx("hexagonal", tmxLayer("a", "csv"), " hexsidelength=\"8\" staggeraxis=\"y\" staggerindex=\"odd\""));
    write("tmx", "staggered.tmx", tmx("staggered", tmxLayer("a", "csv"), " staggeraxis=\"x\" staggerindex=\"even\""));
    // An object group with one object of each shape: a rotated rectangle, a polygon, a polyline
    // with a negative point, an ellipse, and a tile object using gid 2.
    write("tmx", "objects.tmx",
          tmx("orthogonal",
              tmxLayer("a", "xml") +
                  " <objectgroup name=\"things\" color=\"#ff0000\" opacity=\"0.5\" offsetx=\"2\" offsety=\"3\">\n"
                  "  <properties><property name=\"kind\" value=\"enemy\"/></properties>\n"
                  "  <object id=\"1\" name=\"box\" type=\"t\" x=\"1\" y=\"2\" width=\"3\" height=\"4\" rotation=\"10\"/>\n"
                  "  <object id=\"2\" x=\"5\" y=\"5\"><polygon points=\"0,0 4,0 4,4\"/></object>\n"
                  "  <object id=\"3\" x=\"6\" y=\"6\"><polyline points=\"0,0 2,2 -3,1\"/></object>\n"
                  "  <object id=\"4\" x=\"7\" y=\"7\" width=\"2\" height=\"2\"><ellipse/></object>\n"
                  "  <object id=\"5\" gid=\"2\" x=\"8\" y=\"8\"/>\n"
                  " </objectgroup>\n"));
}

void fntSeeds(const SeedSink& write) {
    test::FntFont font;
    font.lineHeight = 20;
    font.page = "font.png";
    // Five glyphs, one of them above the 16-bit range (0x1F600), and two kerning entries over
    // codes 65 and 66 in both orders; the same font is written as text and as binary FNT.
    font.chars = {{32, 0, 0, 0, 0, 0, 16, 8}, {65, 0, 0, 16, 16, -1, 2, 16}, {66, 16, 0, 16, 16, 0, 2, 17},
                  {97, 32, 0, 8, 16, 0, 4, 9}, {0x1F600, 40, 0, 24, 24, 1, 0, 25}};
    font.kernings = {{65, 66, -2}, {66, 65, 3}};
    write("fnt", "font-text.fnt", test::fntText(font));
    write("fnt", "font-binary.fnt", test::fntBinary(font));
}

void manifestSeeds(const SeedSink& write) {
    // groupVersions maps to both a string and a number, the assets' compressed flags are numeric
    // and boolean, searchPaths holds a number among strings, and unknownKey is an extra member.
    write("manifest", "project.manifest", R"({
    "packageUrl": "http://127.0.0.1/assets",
    "remoteManifestUrl": "http://127.0.0.1/project.manifest",
    "remoteVersionUrl": "http://127.0.0.1/version.manifest",
    "version": "1.0.2",
    "engineVersion": "3.x",
    "groupVersions": {"1": "2", "2": 7},
    "assets": {
        "src/main.lua": {"md5": "aaa"},
        "img": {"md5": "bbb", "path": "res/img.png", "compressed": 1, "downloadState": 1},
        "pack": {"md5": "ccc", "path": "pack.zip", "compressed": true, "downloadState": 2, "group": "1"}
    },
    "searchPaths": ["res", 5, "src/"],
    "unknownKey": {"kept": true}
}
)");
    write("manifest", "version.manifest",
          R"({"packageUrl": "http://127.0.0.1/p", "remoteManifestUrl": "http://127.0.0.1/m", "version": "2"})");
    // Every member has an unusual type or value: an empty packageUrl, a numeric version, an array
    // for assets and an object for searchPaths.
    write("manifest", "odd.manifest", R"({"packageUrl": "", "version": 3, "assets": [], "searchPaths": {}})");
}

} // namespace

// The order of these calls fixes the order in which seeds reach the sink.
void fileSeeds(const SeedSink& write) {
    ccbiSeeds(write);
    uiSeeds(write);
    nodeSeeds(write);
    sceneSeeds(write);
    armatureSeeds(write);
    spineSeeds(write);
    dragonBonesSeeds(write);
    tmxSeeds(write);
    fntSeeds(write);
    manifestSeeds(write);
}

} // namespace kiln::fuzz
