// The XML form of armature files.
#include <cmath>
#include <cstring>
#include <new>
#include <utility>
#include <vector>

#include <GLES2/gl2.h>
#include <tinyxml2.h>

#include "core/Log.h"
#include "editor-support/studio/armature/ArmatureDataManager.h"
#include "editor-support/studio/armature/ArmatureNumbers.h"
#include "editor-support/studio/armature/DataReaderHelper.h"
#include "editor-support/studio/armature/Datas.h"
#include "editor-support/studio/armature/TransformHelp.h"

namespace kilnstudio {

namespace {

using tinyxml2::XMLElement;

// Turns degrees into radians: 90 degrees times this is about 1.5708.
constexpr float kXmlDegreeToRadian = 0.017453292f;
// Files whose root "version" is at least this read positions and pivots from the "kiln_"-prefixed
// attribute names.
constexpr float kXmlVersion2 = 2.0f;

// A missing attribute becomes an empty string, so assigning to std::string names is always
// defined.
const char* xmlText(XMLElement* element, const char* name) {
    const char* text = element->Attribute(name);
    return text ? text : "";
}

// "twE": "NaN" is linear, 2 means 3, other integers stand for themselves.
void readXmlEasing(XMLElement* element, int& easing) {
    // A missing "twE" leaves the caller's easing untouched.
    const char* text = element->Attribute("twE");
    if (!text) {
        return;
    }
    if (std::strcmp(text, "NaN") == 0) {
        easing = 0;
        return;
    }
    int value = 0;
    // Text that is neither "NaN" nor an integer fails this query and also leaves easing unchanged.
    if (element->QueryIntAttribute("twE", &value) == tinyxml2::XML_SUCCESS) {
        easing = value == 2 ? 3 : value;
    }
}

// Maps the "bd" kind to a blend pair. Kinds 0, 3, 5 and 8 have their own entry; every other number
// falls back to GL_ONE with GL_ONE_MINUS_SRC_ALPHA.
kiln::BlendFunc xmlBlendFunc(int kind) {
    switch (kind) {
    case 0: return kiln::BlendFunc::ALPHA_PREMULTIPLIED;
    case 3: return kiln::BlendFunc{GL_DST_COLOR, GL_ONE_MINUS_SRC_ALPHA};
    case 5: return kiln::BlendFunc{GL_ONE, GL_ONE_MINUS_SRC_COLOR};
    case 8: return kiln::BlendFunc{GL_SRC_ALPHA, GL_ONE};
    default: return kiln::BlendFunc{GL_ONE, GL_ONE_MINUS_SRC_ALPHA};
    }
}

// A null parent counts as zero children, which lets decodeMovementBone call this for tracks that
// have no parent track.
int countChildren(XMLElement* parent, const char* name) {
    int count = 0;
    for (XMLElement* e = parent ? parent->FirstChildElement(name) : nullptr; e;
         e = e->NextSiblingElement(name)) {
        ++count;
    }
    return count;
}

} // namespace

// Parsing keeps whitespace. Empty content returns silently, while a parse error or a missing root
// logs and returns without registering anything.
void DataReaderHelper::addDataFromCache(const std::string& content, _DataInfo* dataInfo) {
    if (content.empty()) {
        return;
    }
    tinyxml2::XMLDocument document(true, tinyxml2::PRESERVE_WHITESPACE);
    if (document.Parse(content.c_str(), content.size()) != tinyxml2::XML_SUCCESS) {
        kiln::log("DataReaderHelper: '%s' is not an XML document (%s)", dataInfo->filePath.c_str(),
                  document.ErrorStr());
        return;
    }
    XMLElement* root = document.RootElement();
    if (!root) {
        kiln::log("DataReaderHelper: '%s' has no root element", dataInfo->filePath.c_str());
        return;
    }
    // Reset first, because the query leaves the value unchanged when the attribute is missing. A
    // file without "version" then reads the unprefixed attribute names instead of keeping an
    // earlier file's value.
    dataInfo->toolVersion = 0;
    root->QueryFloatAttribute("version", &dataInfo->toolVersion);

    // Armatures are registered before animations are decoded. decodeAnimation looks up its
    // armature in the registry, so an animation can use an armature from the same file only
    // because of this order.
    if (XMLElement* armatures = root->FirstChildElement("armatures")) {
        for (XMLElement* e = armatures->FirstChildElement("armature"); e;
             e = e->NextSiblingElement("armature")) {
            if (ArmatureData* data = decodeArmature(e, dataInfo)) {
                registerArmature(data, dataInfo);
            }
        }
    }
    if (XMLElement* animations = root->FirstChildElement("animations")) {
        for (XMLElement* e = animations->FirstChildElement("animation"); e;
             e = e->NextSiblingElement("animation")) {
            if (AnimationData* data = decodeAnimation(e, dataInfo)) {
                registerAnimation(data, dataInfo);
            }
        }
    }
    // Regions come from "SubTexture" children of "TextureAtlas". Sheet lists are not read from
    // this form.
    if (XMLElement* atlas = root->FirstChildElement("TextureAtlas")) {
        for (XMLElement* e = atlas->FirstChildElement("SubTexture"); e;
             e = e->NextSiblingElement("SubTexture")) {
            if (TextureData* data = decodeTexture(e, dataInfo)) {
                registerTexture(data, dataInfo);
            }
        }
    }
}

// The nothrow allocation makes out-of-memory return null, and addDataFromCache skips that entry.
// Bones are added in document order.
ArmatureData* DataReaderHelper::decodeArmature(XMLElement* armatureXML, _DataInfo* info) {
    auto* armatureData = new (std::nothrow) ArmatureData();
    if (!armatureData) {
        return nullptr;
    }
    armatureData->name = xmlText(armatureXML, "name");
    for (XMLElement* boneXML = armatureXML->FirstChildElement("b"); boneXML;
         boneXML = boneXML->NextSiblingElement("b")) {
        BoneData* boneData = decodeBone(boneXML, info);
        armatureData->addBoneData(boneData);
        boneData->release();
    }
    return armatureData;
}

// Only the name, the parent and "z" are read for a bone, and a missing "z" leaves zOrder as
// constructed. Transforms for the XML form come only from the movement frames.
BoneData* DataReaderHelper::decodeBone(XMLElement* boneXML, _DataInfo* info) {
    auto* boneData = new BoneData();
    boneData->name = xmlText(boneXML, "name");
    boneData->parentName = xmlText(boneXML, "parent");
    boneXML->QueryIntAttribute("z", &boneData->zOrder);
    for (XMLElement* displayXML = boneXML->FirstChildElement("d"); displayXML;
         displayXML = displayXML->NextSiblingElement("d")) {
        DisplayData* displayData = decodeBoneDisplay(displayXML, info);
        boneData->addDisplayData(displayData);
        displayData->release();
    }
    return boneData;
}

// An armature display is chosen only when "isArmature" parses as a non-zero integer. A missing or
// non-numeric value gives a sprite.
DisplayData* DataReaderHelper::decodeBoneDisplay(XMLElement* displayXML, _DataInfo* /*info*/) {
    int isArmature = 0;
    DisplayData* displayData = nullptr;
    if (displayXML->QueryIntAttribute("isArmature", &isArmature) == tinyxml2::XML_SUCCESS &&
        isArmature != 0) {
        displayData = new ArmatureDisplayData();
    } else {
        displayData = new SpriteDisplayData();
    }
    displayData->displayName = xmlText(displayXML, "name");
    return displayData;
}

// The animation's name must match an armature that is already registered. If none matches, this
// logs and returns null, and the caller skips the entry.
AnimationData* DataReaderHelper::decodeAnimation(XMLElement* animationXML, _DataInfo* info) {
    const std::string name = xmlText(animationXML, "name");
    // Each bone's parent name, copied under the registry lock: the main
    // thread may remove the armature meanwhile.
    std::vector<std::pair<std::string, std::string>> bones;
    {
        ArmatureDataManager* manager = ArmatureDataManager::getInstance();
        std::lock_guard<std::recursive_mutex> lock(manager->getRegistryMutex());
        ArmatureData* armatureData = manager->getArmatureData(name);
        if (!armatureData) {
            kiln::log("DataReaderHelper: '%s' animates the armature '%s', which is not loaded",
                      info->filePath.c_str(), name.c_str());
            return nullptr;
        }
        // Only name pairs are copied. The lock ends with this block, so the movements below are
        // decoded without holding the registry.
        for (const auto& entry : armatureData->bones) {
            bones.emplace_back(entry.first, entry.second->parentName);
        }
    }

    auto* animationData = new AnimationData();
    animationData->name = name;
    for (XMLElement* movementXML = animationXML->FirstChildElement("mov"); movementXML;
         movementXML = movementXML->NextSiblingElement("mov")) {
        MovementData* movementData = decodeMovement(movementXML, bones, info);
        animationData->addMovement(movementData);
        movementData->release();
    }
    return animationData;
}

// Attributes that are missing keep the MovementData's constructed values. "lp" only changes loop
// when it parses as an integer.
MovementData* DataReaderHelper::decodeMovement(
    XMLElement* movementXML, const std::vector<std::pair<std::string, std::string>>& bones,
    _DataInfo* info) {
    auto* movementData = new MovementData();
    movementData->name = xmlText(movementXML, "name");
    movementXML->QueryIntAttribute("dr", &movementData->duration);
    movementXML->QueryIntAttribute("to", &movementData->fadeInFrames);
    movementXML->QueryIntAttribute("drTW", &movementData->tweenDuration);
    int loop = 0;
    if (movementXML->QueryIntAttribute("lp", &loop) == tinyxml2::XML_SUCCESS) {
        movementData->loop = loop != 0;
    }
    readXmlEasing(movementXML, movementData->easing);

    for (XMLElement* movBoneXml = movementXML->FirstChildElement("b"); movBoneXml;
         movBoneXml = movBoneXml->NextSiblingElement("b")) {
        const std::string boneName = xmlText(movBoneXml, "name");
        // When two tracks share a bone name, the first one wins and later ones are skipped whole.
        if (movementData->getMovementBoneData(boneName)) {
            continue;
        }
        // A track for a bone the armature lacks is read without a parent.
        std::string parentName;
        for (const auto& bone : bones) {
            if (bone.first == boneName) {
                parentName = bone.second;
                break;
            }
        }
        // The parent's track is found by scanning this movement's tracks by name. If the parent
        // bone has no track here, parentXml stays null and the frames are read without a parent
        // conversion.
        XMLElement* parentXml = nullptr;
        if (!parentName.empty()) {
            for (XMLElement* e = movementXML->FirstChildElement("b"); e; e = e->NextSiblingElement("b")) {
                if (parentName == xmlText(e, "name")) {
                    parentXml = e;
                    break;
                }
            }
        }
        MovementBoneData* movBoneData = decodeMovementBone(movBoneXml, parentXml, info);
        movementData->addMovementBoneData(movBoneData);
        movBoneData->release();
    }
    return movementData;
}

// A positive "dl" is lowered by one, so 3 becomes 2; zero and negative delays are kept as they
// are. Each frame's index is the running total of the earlier durations.
MovementBoneData* DataReaderHelper::decodeMovementBone(XMLElement* movBoneXml, XMLElement* parentXml,
                                                       _DataInfo* info) {
    auto* movBoneData = new MovementBoneData();
    movBoneData->name = xmlText(movBoneXml, "name");
    movBoneXml->QueryFloatAttribute("sc", &movBoneData->scale);
    float delay = 0;
    if (movBoneXml->QueryFloatAttribute("dl", &delay) == tinyxml2::XML_SUCCESS) {
        movBoneData->delay = delay > 0 ? delay - 1 : delay;
    }

    // The parent's frames are walked once, alongside this track. parentStart and parentDuration
    // describe the window of the current parent frame, and both cursors only move forward.
    const int parentFrameCount = countChildren(parentXml, "f");
    XMLElement* parentFrameXml = nullptr;
    XMLElement* nextParentFrame = parentXml ? parentXml->FirstChildElement("f") : nullptr;
    int parentIndex = 0;
    int parentStart = 0;
    int parentDuration = 0;
    int total = 0;

    for (XMLElement* frameXML = movBoneXml->FirstChildElement("f"); frameXML;
         frameXML = frameXML->NextSiblingElement("f")) {
        // Example: parent durations 4 and 6 give the windows [0,4) and [4,10), so a child frame
        // starting at 5 advances to the second parent frame. Past the last window, the last parent
        // frame stays in use.
        if (parentXml) {
            // The parent frame that covers this frame's start.
            while (parentIndex < parentFrameCount &&
                   (!parentFrameXml || total < parentStart ||
                    total >= addClamped(parentStart, parentDuration))) {
                parentFrameXml = nextParentFrame;
                // The parentIndex < parentFrameCount test guarantees that nextParentFrame is
                // non-null when this line dereferences it.
                nextParentFrame = nextParentFrame->NextSiblingElement("f");
                parentStart = addClamped(parentStart, parentDuration);
                // A parent frame without "dr" keeps the previous parentDuration, because the query
                // leaves the value unchanged on failure.
                parentFrameXml->QueryIntAttribute("dr", &parentDuration);
                ++parentIndex;
            }
        }
        FrameData* frameData = decodeFrame(frameXML, parentFrameXml, info);
        // The index is taken before the duration is added. Durations 2 and 3 give indices 0 and 2
        // and a track duration of 5, and addClamped keeps large totals from overflowing.
        frameData->frameIndex = total;
        total = addClamped(total, frameData->duration);
        movBoneData->duration = float(total);
        movBoneData->addFrameData(frameData);
        frameData->release();
    }

    // XML tracks always get both endings, continuity first and then the closing frame.
    fixRotationContinuity(movBoneData);
    appendClosingFrame(movBoneData);
    return movBoneData;
}

FrameData* DataReaderHelper::decodeFrame(XMLElement* frameXML, XMLElement* parentFrameXml,
                                         _DataInfo* info) {
    auto* frameData = new FrameData();
    frameData->movementName = xmlText(frameXML, "mov");
    frameData->eventName = xmlText(frameXML, "evt");
    frameData->soundName = xmlText(frameXML, "sd");
    frameData->soundEffectName = xmlText(frameXML, "sdE");
    frameXML->QueryBoolAttribute("tweenFrame", &frameData->tweenEnabled);

    // The same version switch picks the attribute names for the parent frame below.
    const bool version2 = info->toolVersion >= kXmlVersion2;
    const char* xName = version2 ? "kiln_x" : "x";
    const char* yName = version2 ? "kiln_y" : "y";
    float value = 0;
    if (frameXML->QueryFloatAttribute(xName, &value) == tinyxml2::XML_SUCCESS) {
        // x is scaled by s_PositionReadScale but, unlike the JSON form, not by a content scale. y
        // and skewY are negated to flip the vertical axis.
        frameData->x = value * s_PositionReadScale;
    }
    if (frameXML->QueryFloatAttribute(yName, &value) == tinyxml2::XML_SUCCESS) {
        frameData->y = -(value * s_PositionReadScale);
    }
    frameXML->QueryFloatAttribute("cX", &frameData->scaleX);
    frameXML->QueryFloatAttribute("cY", &frameData->scaleY);
    if (frameXML->QueryFloatAttribute("kX", &value) == tinyxml2::XML_SUCCESS) {
        frameData->skewX = value * kXmlDegreeToRadian;
    }
    if (frameXML->QueryFloatAttribute("kY", &value) == tinyxml2::XML_SUCCESS) {
        frameData->skewY = -value * kXmlDegreeToRadian;
    }
    frameXML->QueryIntAttribute("dr", &frameData->duration);
    frameXML->QueryIntAttribute("dI", &frameData->displayIndex);
    frameXML->QueryIntAttribute("z", &frameData->zOrder);
    frameXML->QueryFloatAttribute("twR", &frameData->extraTurns);
    int blendKind = 0;
    if (frameXML->QueryIntAttribute("bd", &blendKind) == tinyxml2::XML_SUCCESS) {
        frameData->blendFunc = xmlBlendFunc(blendKind);
    }
    readXmlEasing(frameXML, frameData->easing);

    if (XMLElement* colorXML = frameXML->FirstChildElement("colorTransform")) {
        // Missing offsets count as 0 and missing percentages as 100, except
        // the blue pair, whose documented defaults are an offset of 100 and a
        // percentage of 0.
        int alpha = 0, red = 0, green = 0, blue = 100;
        int alphaPercent = 100, redPercent = 100, greenPercent = 100, bluePercent = 0;
        colorXML->QueryIntAttribute("a", &alpha);
        colorXML->QueryIntAttribute("r", &red);
        colorXML->QueryIntAttribute("g", &green);
        colorXML->QueryIntAttribute("b", &blue);
        colorXML->QueryIntAttribute("aM", &alphaPercent);
        colorXML->QueryIntAttribute("rM", &redPercent);
        colorXML->QueryIntAttribute("gM", &greenPercent);
        colorXML->QueryIntAttribute("bM", &bluePercent);
        // Each channel is the percentage times 2.55 plus the offset, truncated. For example, aM 50
        // with a 10 gives 127.5 + 10, stored as 137, and the blue defaults give 0 + 100 = 100.
        frameData->a = static_cast<int>(alphaPercent * 2.55 + alpha);
        frameData->r = static_cast<int>(redPercent * 2.55 + red);
        frameData->g = static_cast<int>(greenPercent * 2.55 + green);
        frameData->b = static_cast<int>(bluePercent * 2.55 + blue);
        frameData->hasColor = true;
    }

    if (parentFrameXml) {
        // Key frames are stored in world space: bring them into the parent's.
        BaseData helpNode;
        // The parent frame's position and skews are read with the same names, sign flips and
        // degree conversion as the child's; fields it lacks stay as helpNode was constructed.
        if (parentFrameXml->QueryFloatAttribute(xName, &value) == tinyxml2::XML_SUCCESS) {
            helpNode.x = value;
        }
        if (parentFrameXml->QueryFloatAttribute(yName, &value) == tinyxml2::XML_SUCCESS) {
            helpNode.y = -value;
        }
        if (parentFrameXml->QueryFloatAttribute("kX", &value) == tinyxml2::XML_SUCCESS) {
            helpNode.skewX = value * kXmlDegreeToRadian;
        }
        if (parentFrameXml->QueryFloatAttribute("kY", &value) == tinyxml2::XML_SUCCESS) {
            helpNode.skewY = -value * kXmlDegreeToRadian;
        }
        TransformHelp::transformFromParent(*frameData, helpNode);
    }
    return frameData;
}

// The pivot is turned into a fraction of the region size, with y measured from the bottom. For
// example, pX 16 and pY 48 on a 64 by 64 region give pivots of 0.25 and (64 - 48) / 64 = 0.25.
TextureData* DataReaderHelper::decodeTexture(XMLElement* textureXML, _DataInfo* info) {
    auto* textureData = new TextureData();
    textureData->name = xmlText(textureXML, "name");
    const bool version2 = info->toolVersion >= kXmlVersion2;
    float px = 0, py = 0, width = 0, height = 0;
    textureXML->QueryFloatAttribute(version2 ? "kiln_pX" : "pX", &px);
    textureXML->QueryFloatAttribute(version2 ? "kiln_pY" : "pY", &py);
    textureXML->QueryFloatAttribute("width", &width);
    textureXML->QueryFloatAttribute("height", &height);
    if (width != 0 && height != 0) {
        textureData->pivotX = px / width;
        textureData->pivotY = (height - py) / height;
    } else {
        kiln::log("DataReaderHelper: the region '%s' of '%s' has no size; its pivot stays centred",
                  textureData->name.c_str(), info->filePath.c_str());
    }
    for (XMLElement* contourXML = textureXML->FirstChildElement("con"); contourXML;
         contourXML = contourXML->NextSiblingElement("con")) {
        ContourData* contourData = decodeContour(contourXML, info);
        textureData->addContourData(contourData);
        contourData->release();
    }
    return textureData;
}

// Vertices keep document order, unlike the reversed JSON reader. Each y is negated to match the
// flipped axis used for frames.
ContourData* DataReaderHelper::decodeContour(XMLElement* contourXML, _DataInfo* /*info*/) {
    auto* contourData = new ContourData();
    for (XMLElement* vertexXML = contourXML->FirstChildElement("con_vt"); vertexXML;
         vertexXML = vertexXML->NextSiblingElement("con_vt")) {
        kiln::Vec2 vertex;
        vertexXML->QueryFloatAttribute("x", &vertex.x);
        vertexXML->QueryFloatAttribute("y", &vertex.y);
        vertex.y = -vertex.y;
        contourData->addVertex(vertex);
    }
    return contourData;
}

} // namespace kilnstudio
