// The JSON form of armature files.
#include <cstring>
#include <new>

#include <rapidjson/document.h>
#include <rapidjson/error/en.h>

#include "core/Log.h"
#include "core/JsonParsing.h"
#include "editor-support/studio/DictionaryHelper.h"
#include "editor-support/studio/armature/ArmatureNumbers.h"
#include "editor-support/studio/armature/DataReaderHelper.h"
#include "editor-support/studio/armature/Datas.h"

namespace kilnstudio {

namespace {

// Shorthand for the shared DictionaryHelper singleton that every JSON decoder in this file reads
// its keys through.
DictionaryHelper* jsonHelper() { return DictionaryHelper::getInstance(); }

// The helper's string getter can return null, so this maps null to an empty string and assigning
// the result to a std::string member is always defined.
std::string jsonText(const rapidjson::Value& json, const char* key) {
    const char* text = jsonHelper()->getStringValue_json(json, key);
    return text ? text : "";
}

} // namespace

// Empty content returns at once, and a parse failure logs and returns; in both cases nothing is
// registered. After a successful parse, all armatures are registered first, then all animations,
// then all textures, and the listed sheets are handled last.
void DataReaderHelper::addDataFromJsonCache(const std::string& content, _DataInfo* dataInfo) {
    if (content.empty()) {
        return;
    }
    const char* text = content.c_str();
    size_t length = content.size();
    // A three-byte prefix equal to this constant is stepped over before parsing, so the pointer
    // moves forward by 3 and the length shrinks by 3. For example, 100 bytes become 97 bytes read
    // from offset 3.
    if (length >= 3 && std::memcmp(text, "\xEF\xBB\xBF", 3) == 0) {
        text += 3;
        length -= 3;
    }
    rapidjson::Document json;
    // On failure the log shows rapidjson's error text and the byte offset; the offset counts from
    // the adjusted start pointer.
    if (!kiln::parseJson(json, text, length, "DataReaderHelper")) {
        kiln::log("DataReaderHelper: '%s' is not a JSON document (%s at %zu)",
                  dataInfo->filePath.c_str(), rapidjson::GetParseError_En(json.GetParseError()),
                  json.GetErrorOffset());
        return;
    }
    DictionaryHelper* helper = jsonHelper();
    // Defaults to 1 when missing. It multiplies every x and y that decodeNode and the sprite skin
    // read, so with a scale of 2, an x of 10 becomes 20 times s_PositionReadScale.
    dataInfo->contentScale = helper->getFloatValue_json(json, "content_scale", 1.0f);

    // Armatures must go first: each decodeArmature writes info->formatVersion, and the later node,
    // track and frame reads compare against it. Animations therefore use the version of the last
    // armature in the file, or the value info already held if the file lists none.
    const int armatureCount = helper->getArrayCount_json(json, "armature_data");
    for (int i = 0; i < armatureCount; ++i) {
        const rapidjson::Value& dic = helper->getSubDictionary_json(json, "armature_data", i);
        // A null result here only comes from a failed allocation, and that entry is skipped.
        if (ArmatureData* data = decodeArmature(dic, dataInfo)) {
            registerArmature(data, dataInfo);
        }
    }
    const int animationCount = helper->getArrayCount_json(json, "animation_data");
    for (int i = 0; i < animationCount; ++i) {
        const rapidjson::Value& dic = helper->getSubDictionary_json(json, "animation_data", i);
        if (AnimationData* data = decodeAnimation(dic, dataInfo)) {
            registerAnimation(data, dataInfo);
        }
    }
    const int textureCount = helper->getArrayCount_json(json, "texture_data");
    for (int i = 0; i < textureCount; ++i) {
        const rapidjson::Value& dic = helper->getSubDictionary_json(json, "texture_data", i);
        if (TextureData* data = decodeTexture(dic)) {
            registerTexture(data, dataInfo);
        }
    }

    // Listed sheets are only considered while auto-loading. The loop stops at the first entry the
    // helper cannot return as a string, so any entries after it are ignored.
    if (isAutoLoading(dataInfo)) {
        const int sheetCount = helper->getArrayCount_json(json, "config_file_path");
        for (int i = 0; i < sheetCount; ++i) {
            const char* sheet = helper->getStringValueFromArray_json(json, "config_file_path", i);
            if (!sheet) {
                break;
            }
            addListedSheet(sheet, dataInfo);
        }
    }
}

// The nothrow allocation lets an out-of-memory case return null, which addDataFromJsonCache skips.
// A missing "version" reads as 0.1.
ArmatureData* DataReaderHelper::decodeArmature(const rapidjson::Value& json, _DataInfo* info) {
    DictionaryHelper* helper = jsonHelper();
    auto* armatureData = new (std::nothrow) ArmatureData();
    if (!armatureData) {
        return nullptr;
    }
    armatureData->name = jsonText(json, "name");
    armatureData->dataVersion = helper->getFloatValue_json(json, "version", 0.1f);
    // This value is shared through info rather than kept per armature, so bones decoded next, and
    // every animation decoded later, read with the most recently decoded armature's version.
    info->formatVersion = armatureData->dataVersion;

    const int boneCount = helper->getArrayCount_json(json, "bone_data");
    for (int i = 0; i < boneCount; ++i) {
        const rapidjson::Value& dic = helper->getSubDictionary_json(json, "bone_data", i);
        BoneData* boneData = decodeBone(dic, info);
        // The same add-then-release hand-over is used at each nesting level here: after the
        // release, the decoder keeps no reference of its own to the child.
        armatureData->addBoneData(boneData);
        boneData->release();
    }
    return armatureData;
}

// Fills the transform shared by bones and frames. Positions are scaled twice, by
// s_PositionReadScale and by contentScale. The scales default to 1; the z order and skews use the
// helper's default.
void DataReaderHelper::decodeNode(BaseData* node, const rapidjson::Value& json, _DataInfo* info) {
    DictionaryHelper* helper = jsonHelper();
    node->x = helper->getFloatValue_json(json, "x") * s_PositionReadScale * info->contentScale;
    node->y = helper->getFloatValue_json(json, "y") * s_PositionReadScale * info->contentScale;
    node->zOrder = helper->getIntValue_json(json, "z");
    node->skewX = helper->getFloatValue_json(json, "kX");
    node->skewY = helper->getFloatValue_json(json, "kY");
    node->scaleX = helper->getFloatValue_json(json, "cX", 1.0f);
    node->scaleY = helper->getFloatValue_json(json, "cY", 1.0f);

    // Files older than VERSION_COLOR_READING never touch the colour fields or hasColor. In newer
    // files a missing "color" object leaves them as constructed, and a present object defaults
    // each missing channel to 255.
    if (info->formatVersion >= VERSION_COLOR_READING) {
        const rapidjson::Value& color = helper->getSubDictionary_json(json, "color");
        if (!color.IsNull()) {
            node->a = helper->getIntValue_json(color, "a", 255);
            node->r = helper->getIntValue_json(color, "r", 255);
            node->g = helper->getIntValue_json(color, "g", 255);
            node->b = helper->getIntValue_json(color, "b", 255);
            node->hasColor = true;
        }
    }
}

// decodeNode runs before the name is read, so the bone's transform and colour follow info's
// current formatVersion and contentScale.
BoneData* DataReaderHelper::decodeBone(const rapidjson::Value& json, _DataInfo* info) {
    DictionaryHelper* helper = jsonHelper();
    auto* boneData = new BoneData();
    decodeNode(boneData, json, info);
    boneData->name = jsonText(json, "name");
    boneData->parentName = jsonText(json, "parent");

    const int displayCount = helper->getArrayCount_json(json, "display_data");
    for (int i = 0; i < displayCount; ++i) {
        const rapidjson::Value& dic = helper->getSubDictionary_json(json, "display_data", i);
        DisplayData* displayData = decodeBoneDisplay(dic, info);
        boneData->addDisplayData(displayData);
        displayData->release();
    }
    return boneData;
}

// A missing "displayType" reads as a sprite. Armature and particle displays only take a name, and
// particle names are prefixed with info->basePath.
DisplayData* DataReaderHelper::decodeBoneDisplay(const rapidjson::Value& json, _DataInfo* info) {
    DictionaryHelper* helper = jsonHelper();
    const int displayType = helper->getIntValue_json(json, "displayType", CS_DISPLAY_SPRITE);
    DisplayData* displayData = nullptr;
    switch (displayType) {
    case CS_DISPLAY_SPRITE: {
        auto* sprite = new SpriteDisplayData();
        sprite->displayName = jsonText(json, "name");
        // Only the first skin entry is read; any further entries are ignored.
        const rapidjson::Value& skin = helper->getSubDictionary_json(json, "skin_data", 0);
        if (!skin.IsNull()) {
            BaseData& skinData = sprite->skinData;
            skinData.x = helper->getFloatValue_json(skin, "x") * s_PositionReadScale * info->contentScale;
            skinData.y = helper->getFloatValue_json(skin, "y") * s_PositionReadScale * info->contentScale;
            skinData.scaleX = helper->getFloatValue_json(skin, "cX", 1.0f);
            skinData.scaleY = helper->getFloatValue_json(skin, "cY", 1.0f);
            // The export's own default for a missing skew is 1, not 0.
            skinData.skewX = helper->getFloatValue_json(skin, "kX", 1.0f);
            skinData.skewY = helper->getFloatValue_json(skin, "kY", 1.0f);
        }
        displayData = sprite;
        break;
    }
    case CS_DISPLAY_ARMATURE:
        displayData = new ArmatureDisplayData();
        displayData->displayName = jsonText(json, "name");
        break;
    // For example, a basePath of "fx/" and a plist of "fire.plist" give the display name
    // "fx/fire.plist".
    case CS_DISPLAY_PARTICLE:
        displayData = new ParticleDisplayData();
        displayData->displayName = info->basePath + jsonText(json, "plist");
        break;
    // An unknown type still builds a SpriteDisplayData, but it keeps the raw type number and gets
    // no name.
    default:
        displayData = new SpriteDisplayData();
        displayData->displayType = displayType;
        break;
    }
    return displayData;
}

// Unlike the XML form, this does not look up the armature in the registry, so the animation
// decodes even when no armature of that name is loaded.
AnimationData* DataReaderHelper::decodeAnimation(const rapidjson::Value& json, _DataInfo* info) {
    DictionaryHelper* helper = jsonHelper();
    auto* animationData = new AnimationData();
    animationData->name = jsonText(json, "name");
    const int movementCount = helper->getArrayCount_json(json, "mov_data");
    for (int i = 0; i < movementCount; ++i) {
        const rapidjson::Value& dic = helper->getSubDictionary_json(json, "mov_data", i);
        MovementData* movementData = decodeMovement(dic, info);
        animationData->addMovement(movementData);
        movementData->release();
    }
    return animationData;
}

// "lp" defaults to looping and "sc" to 1; the other counts use the helper's default when missing.
MovementData* DataReaderHelper::decodeMovement(const rapidjson::Value& json, _DataInfo* info) {
    DictionaryHelper* helper = jsonHelper();
    auto* movementData = new MovementData();
    movementData->name = jsonText(json, "name");
    movementData->duration = helper->getIntValue_json(json, "dr");
    movementData->fadeInFrames = helper->getIntValue_json(json, "to");
    movementData->tweenDuration = helper->getIntValue_json(json, "drTW");
    movementData->loop = helper->getBooleanValue_json(json, "lp", true);
    movementData->scale = helper->getFloatValue_json(json, "sc", 1.0f);
    movementData->easing = helper->getIntValue_json(json, "twE");

    const int trackCount = helper->getArrayCount_json(json, "mov_bone_data");
    for (int i = 0; i < trackCount; ++i) {
        const rapidjson::Value& dic = helper->getSubDictionary_json(json, "mov_bone_data", i);
        MovementBoneData* movBoneData = decodeMovementBone(dic, info);
        movementData->addMovementBoneData(movBoneData);
        movBoneData->release();
    }
    return movementData;
}

// Below VERSION_COMBINED, frames store durations and this loop turns them into start indices. For
// example, durations 3, 2 and 4 give indices 0, 3 and 5, and the track duration becomes 9.
// finishMovementBone then applies the ending that matches the version.
MovementBoneData* DataReaderHelper::decodeMovementBone(const rapidjson::Value& json, _DataInfo* info) {
    DictionaryHelper* helper = jsonHelper();
    auto* movBoneData = new MovementBoneData();
    movBoneData->delay = helper->getFloatValue_json(json, "dl");
    movBoneData->name = jsonText(json, "name");

    const int frameCount = helper->getArrayCount_json(json, "frame_data");
    for (int i = 0; i < frameCount; ++i) {
        const rapidjson::Value& dic = helper->getSubDictionary_json(json, "frame_data", i);
        FrameData* frameData = decodeFrame(dic, info);
        // decodeFrame has already read "dr" for these versions, so frameData->duration is set
        // before it is added to the running total.
        if (info->formatVersion < VERSION_COMBINED) {
            frameData->frameIndex = truncToInt(movBoneData->duration);
            movBoneData->duration += float(frameData->duration);
        }
        movBoneData->addFrameData(frameData);
        frameData->release();
    }
    finishMovementBone(movBoneData, info);
    return movBoneData;
}

// tweenEnabled defaults to true. The two blend factors default to the literals shown. Which timing
// key is read depends on formatVersion: "dr" with a default of 1 for older files, "fi" for newer
// ones.
FrameData* DataReaderHelper::decodeFrame(const rapidjson::Value& json, _DataInfo* info) {
    DictionaryHelper* helper = jsonHelper();
    auto* frameData = new FrameData();
    decodeNode(frameData, json, info);
    frameData->easing = helper->getIntValue_json(json, "twE");
    frameData->displayIndex = helper->getIntValue_json(json, "dI");
    frameData->blendFunc.src = static_cast<unsigned int>(helper->getIntValue_json(json, "bd_src", 1));
    frameData->blendFunc.dst = static_cast<unsigned int>(helper->getIntValue_json(json, "bd_dst", 771));
    frameData->tweenEnabled = helper->getBooleanValue_json(json, "tweenFrame", true);
    frameData->eventName = jsonText(json, "evt");
    if (info->formatVersion < VERSION_COMBINED) {
        frameData->duration = helper->getIntValue_json(json, "dr", 1);
    } else {
        frameData->frameIndex = helper->getIntValue_json(json, "fi");
    }

    // Easing parameters are only read when "twEP" is a non-empty array. The count and a new[]
    // buffer of that size are stored on the frame, and each element that cannot be read becomes 0.
    // Otherwise both fields stay as constructed.
    const rapidjson::Value& params = helper->getSubDictionary_json(json, "twEP");
    if (params.IsArray() && params.Size() > 0) {
        const int count = int(params.Size());
        frameData->easingParamCount = count;
        frameData->easingParams = new float[size_t(count)];
        for (int i = 0; i < count; ++i) {
            frameData->easingParams[i] = helper->getFloatValueFromArray_json(json, "twEP", i, 0.0f);
        }
    }
    return frameData;
}

// Pivot values are stored as they appear in the file, unlike the XML form, which divides them by
// the region size.
TextureData* DataReaderHelper::decodeTexture(const rapidjson::Value& json) {
    DictionaryHelper* helper = jsonHelper();
    auto* textureData = new TextureData();
    textureData->name = jsonText(json, "name");
    textureData->width = helper->getFloatValue_json(json, "width");
    textureData->height = helper->getFloatValue_json(json, "height");
    textureData->pivotX = helper->getFloatValue_json(json, "pX");
    textureData->pivotY = helper->getFloatValue_json(json, "pY");

    const int contourCount = helper->getArrayCount_json(json, "contour_data");
    for (int i = 0; i < contourCount; ++i) {
        const rapidjson::Value& dic = helper->getSubDictionary_json(json, "contour_data", i);
        ContourData* contourData = decodeContour(dic);
        textureData->addContourData(contourData);
        contourData->release();
    }
    return textureData;
}

// Vertices are walked from last to first, so an array A, B, C is stored as C, B, A. No axis is
// flipped here, unlike in the XML contour reader.
ContourData* DataReaderHelper::decodeContour(const rapidjson::Value& json) {
    DictionaryHelper* helper = jsonHelper();
    auto* contourData = new ContourData();
    const int vertexCount = helper->getArrayCount_json(json, "vertex");
    for (int i = vertexCount - 1; i >= 0; --i) {
        const rapidjson::Value& dic = helper->getSubDictionary_json(json, "vertex", i);
        kiln::Vec2 vertex(helper->getFloatValue_json(dic, "x"), helper->getFloatValue_json(dic, "y"));
        contourData->addVertex(vertex);
    }
    return contourData;
}

} // namespace kilnstudio
