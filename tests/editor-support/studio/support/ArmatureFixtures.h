#pragma once

#include <string>
#include <vector>

#include "StudioDoc.h"
#include "core/math/Vec2.h"

namespace kiln::test {

// An armature export described by the values its records should hold after
// loading; the writers below turn it into each file format.
struct FrameSpec {
    int duration = 1;
    // Written as "fi" by files of version 0.3 and later; -1: the running sum.
    int frameIndex = -1;
    float x = 0, y = 0;
    float skewX = 0, skewY = 0;
    float scaleX = 1, scaleY = 1;
    int z = 0;
    int displayIndex = 0;
    int easing = 0;
    std::vector<float> easingParams;
    bool tween = true;
    std::string event;
    // Colour channels a, r, g, b; empty for none.
    std::vector<int> color;
};

struct TrackSpec {
    std::string bone;
    float delay = 0;
    std::vector<FrameSpec> frames;
};

struct MovementSpec {
    std::string name;
    int duration = 0;
    int fadeIn = 0;
    int tweenDuration = 0;
    bool loop = true;
    int easing = 0;
    float scale = 1;
    std::vector<TrackSpec> tracks;
};

struct DisplaySpec {
    int type = 0;
    std::string name;
    float skinX = 0, skinY = 0, skinScaleX = 1, skinScaleY = 1, skinSkewX = 0, skinSkewY = 0;
};

struct BoneSpec {
    std::string name;
    std::string parent;
    int z = 0;
    float x = 0, y = 0, skewX = 0, skewY = 0, scaleX = 1, scaleY = 1;
    std::vector<DisplaySpec> displays;
};

struct TextureSpec {
    std::string name;
    float width = 0, height = 0, pivotX = 0.5f, pivotY = 0.5f;
    std::vector<std::vector<Vec2>> contours;
};

struct ArmatureSpec {
    std::string name = "hero";
    // Negative: the JSON form leaves "version" out (the binary form writes 0.1).
    double version = -1;
    float contentScale = 0;  // 0: no "content_scale" key
    std::vector<BoneSpec> bones;
    std::vector<MovementSpec> movements;
    std::vector<TextureSpec> textures;
    std::vector<std::string> sheets;
};

// The JSON-shaped tree of the export (binary: the form with positional members).
Doc armatureDoc(const ArmatureSpec& spec, bool forBinary);
std::string armatureJson(const ArmatureSpec& spec);
std::string armatureCsb(const ArmatureSpec& spec, bool compressed);
// XML with tool version `toolVersion` ("kiln_" position names from 2.0).
std::string armatureXml(const ArmatureSpec& spec, float toolVersion);

// The sample armature "hero" (two bones, two movements, two textures), made
// so that its XML, JSON and binary forms load into the same records.
ArmatureSpec heroArmature();

// A canonical text of the registry's records for `name` (armature,
// animation) and the named textures, floats to 4 decimals.
std::string dumpRecords(const std::string& name, const std::vector<std::string>& textures);

// A sprite sheet of solid-colour frames in one PNG, 16 x 16 points each,
// laid left to right; the property list names them.
struct SheetFrame {
    std::string name;
    unsigned char r, g, b;
    int width = 16, height = 16;
};
void writeSheet(const std::string& plistPath, const std::string& pngPath,
                const std::vector<SheetFrame>& frames);

// A two-bone rig at version 0.3: "body" at the origin showing a red 16 x 16
// image, "arm" its child 30 to the right showing a green one; both regions
// pivot at their bottom-left corner. Movement "stand" shows display 0 of
// both. The arm's other displays are the armature "weapon" (a blue blade)
// and the particle effect "fire.plist".
ArmatureSpec rigArmature();
ArmatureSpec weaponArmature();
// The sheet "rig" with body.png (red), body_alt.png (white), arm.png (green),
// blade.png (blue).
std::vector<SheetFrame> rigFrames();

// Forgets every armature record, loader, sheet helper and sprite frame.
void resetArmatureRegistry();

} // namespace kiln::test
