// The old binary form of armature files: the JSON tree with every value as text.
#include <cstring>
#include <new>

#include "core/EngineUtils.h"
#include "core/Log.h"
#include "core/TextNumbers.h"
#include "editor-support/studio/CsbLoader.h"
#include "editor-support/studio/armature/ArmatureNumbers.h"
#include "editor-support/studio/armature/DataReaderHelper.h"
#include "editor-support/studio/armature/Datas.h"

namespace kilnstudio {

namespace {

float csbFloat(CsbLoader* loader, stExpCsbNode* node) {
    // The value text goes through atof as a double and is then narrowed to float.
    return kiln::textnum::narrowToFloat(kiln::utils::atof(node->GetValue(loader)));
}

int csbInt(CsbLoader* loader, stExpCsbNode* node) {
    return kiln::textnum::readInt(node->GetValue(loader));
}

bool csbNameIs(CsbLoader* loader, stExpCsbNode* node, const char* name) {
    // Exact, case-sensitive match on the member's name.
    return std::strcmp(node->GetName(loader), name) == 0;
}

// "1" or no text reads as true.
bool csbFlag(CsbLoader* loader, stExpCsbNode* node) {
    const char* text = node->GetValue(loader);
    // Any other text, including "0", reads as false.
    return text[0] == '\0' || std::strcmp(text, "1") == 0;
}

stExpCsbNode* csbMember(CsbLoader* loader, stExpCsbNode* node, const char* name) {
    // Linear scan; with duplicate names the first match wins, and nullptr means the member is
    // absent.
    stExpCsbNode* children = node->GetChildArray(loader);
    for (int i = 0; i < node->GetChildNum(); ++i) {
        if (csbNameIs(loader, &children[i], name)) {
            return &children[i];
        }
    }
    return nullptr;
}

// The four channels of a colour object, in member order.
void csbColor(CsbLoader* loader, stExpCsbNode* color, BaseData* node) {
    // Anything but an object with exactly four members leaves the node's colour fields as they
    // were. Channels are taken by position, not by member name.
    if (color->GetType(loader) != rapidjson::kObjectType || color->GetChildNum() != 4) {
        return;
    }
    stExpCsbNode* channels = color->GetChildArray(loader);
    node->a = csbInt(loader, &channels[0]);
    node->r = csbInt(loader, &channels[1]);
    node->g = csbInt(loader, &channels[2]);
    node->b = csbInt(loader, &channels[3]);
}

} // namespace

void DataReaderHelper::addDataFromBinaryCache(const char* content, size_t size, _DataInfo* dataInfo) {
    // A null or empty buffer is ignored without logging.
    if (!content || size == 0) {
        return;
    }
    CsbLoader loader;
    if (!loader.ReadCsbBinBuff(content, size)) {
        kiln::log("DataReaderHelper: '%s' is not a readable binary armature file",
                  dataInfo->filePath.c_str());
        return;
    }
    stExpCsbNode* root = loader.GetRootNode();
    if (root->GetType(&loader) != rapidjson::kObjectType) {
        kiln::log("DataReaderHelper: the root of '%s' is not an object", dataInfo->filePath.c_str());
        return;
    }
    // Members are handled in file order, so a content_scale member only scales positions decoded
    // after it; armatures listed before it use 1.0.
    dataInfo->contentScale = 1.0f;
    stExpCsbNode* members = root->GetChildArray(&loader);
    const int memberCount = root->GetChildNum();
    for (int i = 0; i < memberCount; ++i) {
        stExpCsbNode* member = &members[i];
        stExpCsbNode* elements = member->GetChildArray(&loader);
        const int elementCount = member->GetChildNum();
        if (csbNameIs(&loader, member, "content_scale")) {
            dataInfo->contentScale = csbFloat(&loader, member);
        } else if (csbNameIs(&loader, member, "armature_data")) {
            for (int j = 0; j < elementCount; ++j) {
                // Each decoder's result is handed to a register step, which passes it to the
                // manager and drops the decoding reference.
                if (ArmatureData* data = decodeArmature(&loader, &elements[j], dataInfo)) {
                    registerArmature(data, dataInfo);
                }
            }
        } else if (csbNameIs(&loader, member, "animation_data")) {
            for (int j = 0; j < elementCount; ++j) {
                if (AnimationData* data = decodeAnimation(&loader, &elements[j], dataInfo)) {
                    registerAnimation(data, dataInfo);
                }
            }
        } else if (csbNameIs(&loader, member, "texture_data")) {
            for (int j = 0; j < elementCount; ++j) {
                if (TextureData* data = decodeTexture(&loader, &elements[j])) {
                    registerTexture(data, dataInfo);
                }
            }
        }
    }

    // Sheet names are only acted on after all data members are registered. For an async load the
    // flag captured with the request decides; otherwise the manager's current setting does.
    if (!isAutoLoading(dataInfo)) {
        return;
    }
    for (int i = 0; i < memberCount; ++i) {
        stExpCsbNode* member = &members[i];
        if (!csbNameIs(&loader, member, "config_file_path")) {
            continue;
        }
        stExpCsbNode* elements = member->GetChildArray(&loader);
        for (int j = 0; j < member->GetChildNum(); ++j) {
            // Each element is a sheet file name; addListedSheet drops its extension and loads or
            // queues the matching .plist and .png.
            addListedSheet(elements[j].GetValue(&loader), dataInfo);
        }
    }
}

ArmatureData* DataReaderHelper::decodeArmature(CsbLoader* loader, stExpCsbNode* node, _DataInfo* info) {
    // Version, name and bones are read by position: members 1, 2 and 3.
    if (node->GetChildNum() < 4) {
        kiln::log("DataReaderHelper: an armature of '%s' has %d members, not 4; skipped",
                  info->filePath.c_str(), node->GetChildNum());
        return nullptr;
    }
    stExpCsbNode* members = node->GetChildArray(loader);
    auto* armatureData = new (std::nothrow) ArmatureData();
    if (!armatureData) {
        return nullptr;
    }
    armatureData->dataVersion = csbFloat(loader, &members[1]);
    // The version is stored on the shared info, so it governs how colours and frame timing are
    // read for everything decoded after this armature, including animations.
    info->formatVersion = armatureData->dataVersion;
    armatureData->name = members[2].GetValue(loader);

    stExpCsbNode* bones = members[3].GetChildArray(loader);
    for (int i = 0; i < members[3].GetChildNum(); ++i) {
        BoneData* boneData = decodeBone(loader, &bones[i], info);
        // decodeBone always returns a bone; dropping its reference after adding leaves the
        // armature as holder.
        armatureData->addBoneData(boneData);
        boneData->release();
    }
    return armatureData;
}

void DataReaderHelper::decodeNode(BaseData* node, CsbLoader* loader, stExpCsbNode* nodes,
                                  _DataInfo* info) {
    stExpCsbNode* members = nodes->GetChildArray(loader);
    const int memberCount = nodes->GetChildNum();
    for (int i = 0; i < memberCount; ++i) {
        stExpCsbNode* member = &members[i];
        const char* key = member->GetName(loader);
        if (std::strcmp(key, "x") == 0) {
            // Positions are multiplied by the file's content scale; with x of 10 and a scale of
            // 0.5 the bone gets 5. Skew, scale and z are taken as written.
            node->x = csbFloat(loader, member) * info->contentScale;
        } else if (std::strcmp(key, "y") == 0) {
            node->y = csbFloat(loader, member) * info->contentScale;
        } else if (std::strcmp(key, "z") == 0) {
            node->zOrder = csbInt(loader, member);
        } else if (std::strcmp(key, "kX") == 0) {
            node->skewX = csbFloat(loader, member);
        } else if (std::strcmp(key, "kY") == 0) {
            node->skewY = csbFloat(loader, member);
        } else if (std::strcmp(key, "cX") == 0) {
            node->scaleX = csbFloat(loader, member);
        } else if (std::strcmp(key, "cY") == 0) {
            node->scaleY = csbFloat(loader, member);
        }
    }

    // Newer files name the colour member; hasColor is set whenever that member exists, whether or
    // not csbColor accepted its shape.
    if (info->formatVersion >= VERSION_COLOR_READING) {
        if (stExpCsbNode* color = csbMember(loader, nodes, "color")) {
            csbColor(loader, color, node);
            node->hasColor = true;
        }
    } else if (memberCount > 0 && members[0].GetChildNum() > 0) {
        // Older files keep the colour object first.
        csbColor(loader, &members[0], node);
        node->hasColor = true;
    }
}

BoneData* DataReaderHelper::decodeBone(CsbLoader* loader, stExpCsbNode* node, _DataInfo* info) {
    auto* boneData = new BoneData();
    // Transform and colour come from the shared node reader first; the loop below only picks up
    // the bone-specific members.
    decodeNode(boneData, loader, node, info);
    stExpCsbNode* members = node->GetChildArray(loader);
    for (int i = 0; i < node->GetChildNum(); ++i) {
        stExpCsbNode* member = &members[i];
        if (csbNameIs(loader, member, "name")) {
            boneData->name = member->GetValue(loader);
        } else if (csbNameIs(loader, member, "parent")) {
            boneData->parentName = member->GetValue(loader);
        } else if (csbNameIs(loader, member, "display_data")) {
            stExpCsbNode* displays = member->GetChildArray(loader);
            for (int j = 0; j < member->GetChildNum(); ++j) {
                // Displays that fail to decode are left out, so a bone can end up with fewer
                // displays than the file lists.
                if (DisplayData* displayData = decodeBoneDisplay(loader, &displays[j], info)) {
                    boneData->addDisplayData(displayData);
                    displayData->release();
                }
            }
        }
    }
    return boneData;
}

DisplayData* DataReaderHelper::decodeBoneDisplay(CsbLoader* loader, stExpCsbNode* node,
                                                 _DataInfo* info) {
    // Name, type and skins are read by position: members 0, 1 and 2.
    if (node->GetChildNum() < 3) {
        kiln::log("DataReaderHelper: a display of '%s' has %d members, not 3; skipped",
                  info->filePath.c_str(), node->GetChildNum());
        return nullptr;
    }
    stExpCsbNode* members = node->GetChildArray(loader);
    // Member 1 must be named displayType; otherwise the display is skipped.
    if (!csbNameIs(loader, &members[1], "displayType")) {
        return nullptr;
    }
    const int displayType = csbInt(loader, &members[1]);
    switch (displayType) {
    case CS_DISPLAY_SPRITE: {
        auto* sprite = new SpriteDisplayData();
        sprite->displayName = members[0].GetValue(loader);
        if (members[2].GetChildNum() > 0) {
            // Only the first skin entry is read; any further skins are ignored.
            stExpCsbNode* skin = &members[2].GetChildArray(loader)[0];
            stExpCsbNode* keys = skin->GetChildArray(loader);
            BaseData& skinData = sprite->skinData;
            for (int i = 0; i < skin->GetChildNum(); ++i) {
                stExpCsbNode* key = &keys[i];
                const char* name = key->GetName(loader);
                if (std::strcmp(name, "x") == 0) {
                    // Skin offsets are scaled twice, by s_PositionReadScale and by the content
                    // scale; skew and scale are not.
                    skinData.x = csbFloat(loader, key) * s_PositionReadScale * info->contentScale;
                } else if (std::strcmp(name, "y") == 0) {
                    skinData.y = csbFloat(loader, key) * s_PositionReadScale * info->contentScale;
                } else if (std::strcmp(name, "cX") == 0) {
                    skinData.scaleX = csbFloat(loader, key);
                } else if (std::strcmp(name, "cY") == 0) {
                    skinData.scaleY = csbFloat(loader, key);
                } else if (std::strcmp(name, "kX") == 0) {
                    skinData.skewX = csbFloat(loader, key);
                } else if (std::strcmp(name, "kY") == 0) {
                    skinData.skewY = csbFloat(loader, key);
                }
            }
        }
        return sprite;
    }
    case CS_DISPLAY_ARMATURE: {
        auto* armature = new ArmatureDisplayData();
        // The armature display name comes from the display node's own value, not from member 0.
        armature->displayName = node->GetValue(loader);
        return armature;
    }
    case CS_DISPLAY_PARTICLE: {
        auto* particle = new ParticleDisplayData();
        if (stExpCsbNode* plist = csbMember(loader, node, "plist")) {
            // The particle file is relative to the folder of the armature file; without a plist
            // member the name stays as constructed.
            particle->displayName = info->basePath + plist->GetValue(loader);
        }
        return particle;
    }
    default:
        // An unknown display type still yields an empty sprite display rather than nullptr, so the
        // bone keeps a slot for it.
        return new SpriteDisplayData();
    }
}

AnimationData* DataReaderHelper::decodeAnimation(CsbLoader* loader, stExpCsbNode* node,
                                                 _DataInfo* info) {
    auto* animationData = new AnimationData();
    stExpCsbNode* members = node->GetChildArray(loader);
    for (int i = 0; i < node->GetChildNum(); ++i) {
        stExpCsbNode* member = &members[i];
        if (csbNameIs(loader, member, "name")) {
            animationData->name = member->GetValue(loader);
        } else if (csbNameIs(loader, member, "mov_data")) {
            stExpCsbNode* movements = member->GetChildArray(loader);
            for (int j = 0; j < member->GetChildNum(); ++j) {
                // Movements are appended in file order; decodeMovement never returns null.
                MovementData* movementData = decodeMovement(loader, &movements[j], info);
                animationData->addMovement(movementData);
                movementData->release();
            }
        }
    }
    return animationData;
}

MovementData* DataReaderHelper::decodeMovement(CsbLoader* loader, stExpCsbNode* node, _DataInfo* info) {
    auto* movementData = new MovementData();
    stExpCsbNode* members = node->GetChildArray(loader);
    for (int i = 0; i < node->GetChildNum(); ++i) {
        stExpCsbNode* member = &members[i];
        const char* key = member->GetName(loader);
        if (std::strcmp(key, "name") == 0) {
            movementData->name = member->GetValue(loader);
        } else if (std::strcmp(key, "dr") == 0) {
            movementData->duration = csbInt(loader, member);
        } else if (std::strcmp(key, "to") == 0) {
            movementData->fadeInFrames = csbInt(loader, member);
        } else if (std::strcmp(key, "drTW") == 0) {
            movementData->tweenDuration = csbInt(loader, member);
        } else if (std::strcmp(key, "lp") == 0) {
            // csbFlag makes an empty lp value loop.
            movementData->loop = csbFlag(loader, member);
        } else if (std::strcmp(key, "sc") == 0) {
            // An empty sc value means 1.0 rather than whatever atof would give.
            movementData->scale = member->GetValue(loader)[0] ? csbFloat(loader, member) : 1.0f;
        } else if (std::strcmp(key, "twE") == 0) {
            movementData->easing = csbInt(loader, member);
        } else if (std::strcmp(key, "mov_bone_data") == 0) {
            stExpCsbNode* tracks = member->GetChildArray(loader);
            for (int j = 0; j < member->GetChildNum(); ++j) {
                MovementBoneData* movBoneData = decodeMovementBone(loader, &tracks[j], info);
                movementData->addMovementBoneData(movBoneData);
                movBoneData->release();
            }
        }
    }
    return movementData;
}

MovementBoneData* DataReaderHelper::decodeMovementBone(CsbLoader* loader, stExpCsbNode* node,
                                                       _DataInfo* info) {
    auto* movBoneData = new MovementBoneData();
    stExpCsbNode* members = node->GetChildArray(loader);
    for (int i = 0; i < node->GetChildNum(); ++i) {
        stExpCsbNode* member = &members[i];
        if (csbNameIs(loader, member, "dl")) {
            // Members may come in any order; dl and name are read wherever they appear.
            movBoneData->delay = csbFloat(loader, member);
        } else if (csbNameIs(loader, member, "name")) {
            movBoneData->name = member->GetValue(loader);
        } else if (csbNameIs(loader, member, "frame_data")) {
            stExpCsbNode* frames = member->GetChildArray(loader);
            for (int j = 0; j < member->GetChildNum(); ++j) {
                FrameData* frameData = decodeFrame(loader, &frames[j], info);
                // Older files give frames only durations, so each frame's index is the running
                // total before it. If the total starts at 0, durations 3, 2 and 4 give indices 0,
                // 3 and 5 and a total of 9.
                if (info->formatVersion < VERSION_COMBINED) {
                    frameData->frameIndex = truncToInt(movBoneData->duration);
                    movBoneData->duration += float(frameData->duration);
                }
                movBoneData->addFrameData(frameData);
                frameData->release();
            }
        }
    }
    // Applies the version-dependent fixes, such as adding a closing frame at the summed duration
    // for older files.
    finishMovementBone(movBoneData, info);
    return movBoneData;
}

FrameData* DataReaderHelper::decodeFrame(CsbLoader* loader, stExpCsbNode* node, _DataInfo* info) {
    auto* frameData = new FrameData();
    // Position, skew, scale and colour are shared with bones; the loop below reads only frame
    // members.
    decodeNode(frameData, loader, node, info);
    stExpCsbNode* members = node->GetChildArray(loader);
    for (int i = 0; i < node->GetChildNum(); ++i) {
        stExpCsbNode* member = &members[i];
        const char* key = member->GetName(loader);
        if (std::strcmp(key, "twE") == 0) {
            frameData->easing = csbInt(loader, member);
        } else if (std::strcmp(key, "twEP") == 0) {
            const int count = member->GetChildNum();
            if (count > 0) {
                stExpCsbNode* values = member->GetChildArray(loader);
                frameData->easingParamCount = count;
                // One float per listed parameter, with the count kept alongside the array.
                frameData->easingParams = new float[size_t(count)];
                for (int j = 0; j < count; ++j) {
                    frameData->easingParams[j] = csbFloat(loader, &values[j]);
                }
            }
        } else if (std::strcmp(key, "dI") == 0) {
            frameData->displayIndex = csbInt(loader, member);
        } else if (std::strcmp(key, "bd_src") == 0) {
            // Blend factors are stored as written after an int-to-unsigned cast, with no range
            // check.
            frameData->blendFunc.src = static_cast<unsigned int>(csbInt(loader, member));
        } else if (std::strcmp(key, "bd_dst") == 0) {
            frameData->blendFunc.dst = static_cast<unsigned int>(csbInt(loader, member));
        } else if (std::strcmp(key, "tweenFrame") == 0) {
            frameData->tweenEnabled = csbFlag(loader, member);
        } else if (std::strcmp(key, "evt") == 0) {
            frameData->eventName = member->GetValue(loader);
        } else if (std::strcmp(key, "dr") == 0) {
            if (info->formatVersion < VERSION_COMBINED) {
                // Only older files use durations; an empty value means one frame.
                frameData->duration = member->GetValue(loader)[0] ? csbInt(loader, member) : 1;
            }
        } else if (std::strcmp(key, "fi") == 0) {
            if (info->formatVersion >= VERSION_COMBINED) {
                // Newer files give the index directly, and their dr members are ignored.
                frameData->frameIndex = csbInt(loader, member);
            }
        }
    }
    return frameData;
}

TextureData* DataReaderHelper::decodeTexture(CsbLoader* loader, stExpCsbNode* node) {
    auto* textureData = new TextureData();
    // As in JSON, a missing pivot is 0.
    textureData->pivotX = 0;
    textureData->pivotY = 0;
    stExpCsbNode* members = node->GetChildArray(loader);
    // Texture members are matched by name, so their order in the file does not matter.
    for (int i = 0; i < node->GetChildNum(); ++i) {
        stExpCsbNode* member = &members[i];
        const char* key = member->GetName(loader);
        if (std::strcmp(key, "name") == 0) {
            textureData->name = member->GetValue(loader);
        } else if (std::strcmp(key, "width") == 0) {
            textureData->width = csbFloat(loader, member);
        } else if (std::strcmp(key, "height") == 0) {
            textureData->height = csbFloat(loader, member);
        } else if (std::strcmp(key, "pX") == 0) {
            textureData->pivotX = csbFloat(loader, member);
        } else if (std::strcmp(key, "pY") == 0) {
            textureData->pivotY = csbFloat(loader, member);
        } else if (std::strcmp(key, "contour_data") == 0) {
            stExpCsbNode* contours = member->GetChildArray(loader);
            for (int j = 0; j < member->GetChildNum(); ++j) {
                // decodeContour always returns a contour, even an empty one, so each listed
                // contour adds an entry.
                ContourData* contourData = decodeContour(loader, &contours[j]);
                textureData->addContourData(contourData);
                contourData->release();
            }
        }
    }
    return textureData;
}

ContourData* DataReaderHelper::decodeContour(CsbLoader* loader, stExpCsbNode* node) {
    auto* contourData = new ContourData();
    // Without a vertex member the contour is returned with no vertices.
    stExpCsbNode* vertexList = csbMember(loader, node, "vertex");
    if (!vertexList) {
        return contourData;
    }
    stExpCsbNode* vertices = vertexList->GetChildArray(loader);
    // Vertices are walked from last to first, so the stored order is the reverse of the file's. A
    // file listing (0,0), (1,0), (1,1) yields (1,1), (1,0), (0,0).
    for (int i = vertexList->GetChildNum() - 1; i >= 0; --i) {
        stExpCsbNode* vertexNode = &vertices[i];
        // Entries with fewer than two coordinates are skipped. Coordinates are read by position
        // and, unlike node positions, are not multiplied by the content scale.
        if (vertexNode->GetChildNum() < 2) {
            continue;
        }
        stExpCsbNode* coordinates = vertexNode->GetChildArray(loader);
        kiln::Vec2 vertex(csbFloat(loader, &coordinates[0]), csbFloat(loader, &coordinates[1]));
        contourData->addVertex(vertex);
    }
    return contourData;
}

} // namespace kilnstudio
