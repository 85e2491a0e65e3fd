/*
 * Parses skeleton JSON text into skeleton data through an attachment loader. A Reader holds the
 * settings, the parsed tree and the data being built. It reads the "skeleton" header, then bones,
 * IK constraints, slots, skins and events, in that order, because each later section resolves
 * names against earlier ones. The first failure goes through Reader::fatal, which disposes the
 * data and the tree and records a message in json->error. On success the animations are read, the
 * tree is disposed and the data is returned, owned by the caller.
 */
#include "editor-support/spine/SkeletonJson.h"

#include <cstdio>
#include <cstring>

#include "editor-support/spine/AtlasAttachmentLoader.h"
#include "editor-support/spine/Extension.h"
#include "editor-support/spine/Json.h"
#include "editor-support/spine/MeshAttachment.h"
#include "editor-support/spine/RegionAttachment.h"
#include "editor-support/spine/SkeletonJsonParts.h"
#include "editor-support/spine/SkinnedMeshAttachment.h"

namespace spine {

// Positions read from the text are multiplied by scale, so it starts at 1; the caller keeps
// ownership of a loader passed in here.
spSkeletonJson* spSkeletonJson_createWithLoader(spAttachmentLoader* attachmentLoader) {
    spSkeletonJson* json = SP_NEW(spSkeletonJson);
    json->scale = 1;
    json->attachmentLoader = attachmentLoader;
    return json;
}

// Marks the loader it made as owned, so dispose frees it with the json.
spSkeletonJson* spSkeletonJson_create(spAtlas* atlas) {
    spSkeletonJson* json = spSkeletonJson_createWithLoader(spAtlasAttachmentLoader_create(atlas));
    json->ownsLoader = 1;
    return json;
}

void spSkeletonJson_dispose(spSkeletonJson* json) {
    if (!json) {
        return;
    }
    if (json->ownsLoader) {
        spAttachmentLoader_dispose(json->attachmentLoader);
    }
    SP_FREE(json->error);
    SP_FREE(json);
}

// The message joins the two texts, each null one read as empty, and is cut to 255 characters. Any
// earlier message is freed and replaced. The tree is disposed when given, which is how fatal
// releases the parsed text.
void _spSkeletonJson_setError(spSkeletonJson* json, Json* root, const char* text1, const char* text2) {
    char message[256];
    std::snprintf(message, sizeof(message), "%s%s", text1 ? text1 : "", text2 ? text2 : "");
    SP_FREE(json->error);
    json->error = SP_COPY_TEXT(message);
    if (root) {
        Json_dispose(root);
    }
}

// Reads the channel at index 0 to 3 from an eight-digit hex colour and scales it to 0 to 1. For
// "ff8000ff", index 1 reads "80", which is 128, giving about 0.502. A missing text, a wrong length
// or a non-hex digit gives -1.
float _spSkeletonJson_colorChannel(const char* color, int index) {
    if (!color || std::strlen(color) != 8) {
        return -1;
    }
    int value = 0;
    for (int i = 0; i < 2; ++i) {
        const char c = color[index * 2 + i];
        int digit;
        if (c >= '0' && c <= '9') {
            digit = c - '0';
        } else if (c >= 'a' && c <= 'f') {
            digit = c - 'a' + 10;
        } else if (c >= 'A' && c <= 'F') {
            digit = c - 'A' + 10;
        } else {
            return -1;
        }
        value = value * 16 + digit;
    }
    return static_cast<float>(value) / 255;
}

namespace {

// The members of an object are named; anything else is not a map of names.
bool isObject(const Json* node) { return node && node->type == Json_Object; }

// One reading: the data so far and the parsed text, both disposed on failure.
struct Reader {
    // Owns neither the json settings nor their loader.
    spSkeletonJson* json;
    // Set to null by fatal once the tree is disposed, so it is disposed only once.
    Json* root;
    // Null after fatal; the reading stops there.
    spSkeletonData* data;

    // Every false return from a section must come after this has run; readSkeletonData then
    // returns null without disposing the tree again.
    spSkeletonData* fatal(const char* text1, const char* text2) {
        spSkeletonData_dispose(data);
        data = nullptr;
        _spSkeletonJson_setError(json, root, text1, text2);
        root = nullptr;
        return nullptr;
    }

    float scale() const { return json->scale; }

    // The text under `key`, which must be there; null after the error that
    // names `what`.
    const char* requiredText(const Json* map, const char* key, const char* what) {
        // A missing key and a value that is not text both count as missing.
        const char* text = Json_getString(map, key, nullptr);
        if (!text) {
            fatal("Missing required value: ", what);
        }
        return text;
    }

    // The bone named `name`; null after the error `notFound` with the name.
    spBoneData* requiredBone(const char* name, const char* notFound) {
        // The lookup only sees bones already added to the data, so a bone must come after the bone
        // it names.
        spBoneData* bone = spSkeletonData_findBone(data, name);
        if (!bone) {
            fatal(notFound, name);
        }
        return bone;
    }

    // What both kinds of mesh read after their geometry.
    template <class Mesh>
    void readMeshLook(Mesh* mesh, const Json* map);

    bool readBones();
    bool readIk();
    bool readSlots();
    bool readSkins();
    bool readEvents();
    void readAnimations();
    spAttachment* readAttachment(const Json* map, spSkin* skin, const char* key, bool* failed);
    bool readRegion(spRegionAttachment* region, const Json* map, const char* path);
    bool readMesh(spMeshAttachment* mesh, const Json* map, const char* path);
    bool readSkinnedMesh(spSkinnedMeshAttachment* mesh, const Json* map, const char* path);
};

// The colour under "color", where one is given, into the target's r, g, b, a.
template <class T>
void readColor(const Json* map, T* target) {
    // Without a "color" key the target keeps its values; a malformed colour stores -1 in every
    // channel that fails to parse.
    if (const char* color = Json_getString(map, "color", nullptr)) {
        target->r = _spSkeletonJson_colorChannel(color, 0);
        target->g = _spSkeletonJson_colorChannel(color, 1);
        target->b = _spSkeletonJson_colorChannel(color, 2);
        target->a = _spSkeletonJson_colorChannel(color, 3);
    }
}

// An array of numbers (scaled), or null when the item is not an array.
float* readFloats(const Json* item, float scale, int* count) {
    *count = 0;
    // Anything but an array leaves the count at 0 and returns null; the mesh readers treat that
    // null as invalid.
    if (!item || item->type != Json_Array) {
        return nullptr;
    }
    // Sized by the array's size, then filled once per child. With a scale of 0.5, [10, 20] becomes
    // [5, 10] and a count of 2.
    float* values = SP_CALLOC(float, item->size);
    for (const Json* value = item->child; value; value = value->next) {
        values[(*count)++] = value->valueFloat * scale;
    }
    return values;
}

// The integer form of readFloats, with no scaling.
int* readInts(const Json* item, int* count) {
    *count = 0;
    if (!item || item->type != Json_Array) {
        return nullptr;
    }
    int* values = SP_CALLOC(int, item->size);
    for (const Json* value = item->child; value; value = value->next) {
        values[(*count)++] = value->valueInt;
    }
    return values;
}

// Every index names one of `vertexCount` vertices.
bool trianglesFit(const int* triangles, int count, int vertexCount) {
    // Triangle entries are vertex indices, so with 4 vertices only 0 to 3 are accepted; a negative
    // or larger index rejects the mesh.
    for (int i = 0; i < count; ++i) {
        if (triangles[i] < 0 || triangles[i] >= vertexCount) {
            return false;
        }
    }
    return true;
}

bool Reader::readBones() {
    const Json* bones = Json_getItem(root, "bones");
    // Bones are the one required section; every other section may be left out.
    if (!bones) {
        fatal("Missing required value: ", "bones");
        return false;
    }
    // Sized for every entry; bonesCount grows as bones are added, so a failure part-way leaves
    // only the added ones to dispose.
    data->bones = SP_CALLOC(spBoneData*, bones->size);
    for (const Json* boneMap = bones->child; boneMap; boneMap = boneMap->next) {
        spBoneData* parent = nullptr;
        if (const char* parentName = Json_getString(boneMap, "parent", nullptr)) {
            // The parent must appear earlier in the array, because the lookup only searches bones
            // already read, which keeps parents before children.
            parent = requiredBone(parentName, "Parent bone not found: ");
            if (!parent) {
                return false;
            }
        }
        const char* name = requiredText(boneMap, "name", "bone name");
        if (!name) {
            return false;
        }
        spBoneData* bone = spBoneData_create(name, parent);
        // Lengths and offsets are scaled; rotation, scale factors and the inherit flags are not.
        data->bones[data->bonesCount++] = bone;
        bone->length = Json_getFloat(boneMap, "length", 0) * scale();
        bone->x = Json_getFloat(boneMap, "x", 0) * scale();
        bone->y = Json_getFloat(boneMap, "y", 0) * scale();
        bone->rotation = Json_getFloat(boneMap, "rotation", 0);
        bone->scaleX = Json_getFloat(boneMap, "scaleX", 1);
        bone->scaleY = Json_getFloat(boneMap, "scaleY", 1);
        bone->inheritScale = Json_getInt(boneMap, "inheritScale", 1);
        bone->inheritRotation = Json_getInt(boneMap, "inheritRotation", 1);
    }
    return true;
}

bool Reader::readIk() {
    const Json* ik = Json_getItem(root, "ik");
    if (!ik) {
        return true;
    }
    data->ikConstraints = SP_CALLOC(spIkConstraintData*, ik->size);
    for (const Json* ikMap = ik->child; ikMap; ikMap = ikMap->next) {
        const char* name = requiredText(ikMap, "name", "IK constraint name");
        if (!name) {
            return false;
        }
        spIkConstraintData* constraint = spIkConstraintData_create(name);
        // Added to the data before its bones are read, so every failure below disposes it with the
        // data.
        data->ikConstraints[data->ikConstraintsCount++] = constraint;

        const Json* bones = Json_getItem(ikMap, "bones");
        if (!bones) {
            fatal("Missing required value: ", "IK constraint bones");
            return false;
        }
        constraint->bones = SP_CALLOC(spBoneData*, bones->size);
        for (const Json* boneName = bones->child; boneName; boneName = boneName->next) {
            spBoneData* bone = requiredBone(boneName->valueString, "IK bone not found: ");
            if (!bone) {
                return false;
            }
            // The bone list follows the text order.
            constraint->bones[constraint->bonesCount++] = bone;
        }

        // A failed look-up disposes the constraint with the data.
        spBoneData* target = requiredBone(Json_getString(ikMap, "target", nullptr), "Target bone not found: ");
        if (!target) {
            return false;
        }
        constraint->target = target;
        // Any nonzero "bendPositive", or none at all, gives 1; only 0 gives -1.
        constraint->bendDirection = Json_getInt(ikMap, "bendPositive", 1) ? 1 : -1;
        constraint->mix = Json_getFloat(ikMap, "mix", 1);
    }
    return true;
}

bool Reader::readSlots() {
    const Json* slots = Json_getItem(root, "slots");
    if (!slots) {
        return true;
    }
    data->slots = SP_CALLOC(spSlotData*, slots->size);
    for (const Json* slotMap = slots->child; slotMap; slotMap = slotMap->next) {
        const char* name = requiredText(slotMap, "name", "slot name");
        if (!name) {
            return false;
        }
        // A missing "bone" key is a null name, which the lookup never matches, so it fails with a
        // null name in the message.
        spBoneData* bone = requiredBone(Json_getString(slotMap, "bone", nullptr), "Slot bone not found: ");
        if (!bone) {
            return false;
        }
        spSlotData* slot = spSlotData_create(name, bone);
        data->slots[data->slotsCount++] = slot;
        readColor(slotMap, slot);
        if (const Json* attachment = Json_getItem(slotMap, "attachment")) {
            // Only the item's text value is used.
            spSlotData_setAttachmentName(slot, attachment->valueString);
        }
        // Defaults to 0 when "additive" is absent.
        slot->additiveBlending = Json_getInt(slotMap, "additive", 0);
    }
    return true;
}

bool Reader::readRegion(spRegionAttachment* region, const Json* map, const char* path) {
    region->path = SP_COPY_TEXT(path);
    region->x = Json_getFloat(map, "x", 0) * scale();
    region->y = Json_getFloat(map, "y", 0) * scale();
    region->scaleX = Json_getFloat(map, "scaleX", 1);
    region->scaleY = Json_getFloat(map, "scaleY", 1);
    region->rotation = Json_getFloat(map, "rotation", 0);
    region->width = Json_getFloat(map, "width", 32) * scale();
    region->height = Json_getFloat(map, "height", 32) * scale();
    readColor(map, region);
    // Width and height default to 32 before scaling; the offsets are computed once every field,
    // colour included, is set.
    spRegionAttachment_updateOffset(region);
    return true;
}

template <class Mesh>
void Reader::readMeshLook(Mesh* mesh, const Json* map) {
    readColor(map, mesh);
    // Edges are optional; without them the edge list is left as the attachment had it.
    mesh->hullLength = Json_getInt(map, "hull", 0);
    if (const Json* edges = Json_getItem(map, "edges")) {
        mesh->edges = readInts(edges, &mesh->edgesCount);
    }
    mesh->width = Json_getFloat(map, "width", 32) * scale();
    mesh->height = Json_getFloat(map, "height", 32) * scale();
}

bool Reader::readMesh(spMeshAttachment* mesh, const Json* map, const char* path) {
    mesh->path = SP_COPY_TEXT(path);
    // Vertices are pairs of x and y, so 8 floats are 4 vertices, the uvs must also be 8 floats,
    // and triangle indices must stay within 0 to 3.
    mesh->vertices = readFloats(Json_getItem(map, "vertices"), scale(), &mesh->verticesCount);
    mesh->triangles = readInts(Json_getItem(map, "triangles"), &mesh->trianglesCount);
    int uvsCount = 0;
    mesh->regionUVs = readFloats(Json_getItem(map, "uvs"), 1, &uvsCount);
    // The drawing walks vertices, uvs and triangles together.
    if (!mesh->vertices || !mesh->triangles || !mesh->regionUVs || mesh->verticesCount % 2 != 0 ||
        uvsCount != mesh->verticesCount ||
        !trianglesFit(mesh->triangles, mesh->trianglesCount, mesh->verticesCount / 2)) {
        return false;
    }
    // The uvs are updated only after every check has passed.
    spMeshAttachment_updateUVs(mesh);
    readMeshLook(mesh, map);
    return true;
}

bool Reader::readSkinnedMesh(spSkinnedMeshAttachment* mesh, const Json* map, const char* path) {
    mesh->path = SP_COPY_TEXT(path);
    // UVs are pairs, so an odd count is rejected before the weighted vertices are read.
    mesh->regionUVs = readFloats(Json_getItem(map, "uvs"), 1, &mesh->uvsCount);
    int valuesCount = 0;
    float* values = readFloats(Json_getItem(map, "vertices"), 1, &valuesCount);
    if (!mesh->regionUVs || !values || mesh->uvsCount % 2 != 0) {
        SP_FREE(values);
        return false;
    }

    // Per vertex: a bone count n, then n groups of bone index, x, y, weight.
    int bonesCount = 0;
    int weightsCount = 0;
    int vertexCount = 0;
    // Counting pass: it only sizes the arrays. With values [2, 0, x, y, w, 1, x, y, w], n is 2,
    // bonesCount becomes 3, weightsCount 6, i ends at 9 and vertexCount is 1, so the uvs must hold
    // exactly 2 floats.
    for (int i = 0; i < valuesCount;) {
        const int n = _spToInt(values[i++]);
        // Rejects a negative count or one whose groups of four would run past the end of the
        // values.
        if (n < 0 || n > (valuesCount - i) / 4) {
            SP_FREE(values);
            return false;
        }
        bonesCount += n + 1;
        weightsCount += n * 3;
        i += n * 4;
        ++vertexCount;
    }
    if (vertexCount * 2 != mesh->uvsCount) {
        SP_FREE(values);
        return false;
    }
    mesh->bones = SP_CALLOC(int, bonesCount);
    mesh->weights = SP_CALLOC(float, weightsCount);
    // Filling pass over the same values: each vertex stores its count n in bones and then n bone
    // indices; weights receive scaled x, scaled y and the unscaled weight.
    for (int i = 0; i < valuesCount;) {
        const int n = _spToInt(values[i++]);
        mesh->bones[mesh->bonesCount++] = n;
        for (int end = i + n * 4; i < end; i += 4) {
            const int bone = _spToInt(values[i]);
            // Bone indices are checked against the bones read so far.
            if (bone < 0 || bone >= data->bonesCount) {
                SP_FREE(values);
                return false;
            }
            mesh->bones[mesh->bonesCount++] = bone;
            mesh->weights[mesh->weightsCount++] = values[i + 1] * scale();
            mesh->weights[mesh->weightsCount++] = values[i + 2] * scale();
            mesh->weights[mesh->weightsCount++] = values[i + 3];
        }
    }
    SP_FREE(values);

    mesh->triangles = readInts(Json_getItem(map, "triangles"), &mesh->trianglesCount);
    // Triangles are checked against the weighted vertex count, not the raw value count.
    if (!mesh->triangles || !trianglesFit(mesh->triangles, mesh->trianglesCount, vertexCount)) {
        return false;
    }
    spSkinnedMeshAttachment_updateUVs(mesh);
    readMeshLook(mesh, map);
    return true;
}

// The attachment under `key`, null when the loader skips it; `failed` is set
// (and the reading over) on an error.
spAttachment* Reader::readAttachment(const Json* map, spSkin* skin, const char* key, bool* failed) {
    // The name defaults to the map key and the path to the name, so a bare entry loads the image
    // named by its key.
    const char* name = Json_getString(map, "name", key);
    const char* path = Json_getString(map, "path", name);
    const char* typeName = Json_getString(map, "type", "region");
    spAttachmentType type;
    // A missing "type" means a region; any other text is fatal.
    if (typeName && std::strcmp(typeName, "region") == 0) {
        type = SP_ATTACHMENT_REGION;
    } else if (typeName && std::strcmp(typeName, "boundingbox") == 0) {
        type = SP_ATTACHMENT_BOUNDING_BOX;
    } else if (typeName && std::strcmp(typeName, "mesh") == 0) {
        type = SP_ATTACHMENT_MESH;
    } else if (typeName && std::strcmp(typeName, "skinnedmesh") == 0) {
        type = SP_ATTACHMENT_SKINNED_MESH;
    } else {
        *failed = true;
        fatal("Unknown attachment type: ", typeName);
        return nullptr;
    }

    spAttachmentLoader* loader = json->attachmentLoader;
    spAttachment* attachment = spAttachmentLoader_newAttachment(loader, skin, type, name, path);
    if (!attachment) {
        // A null attachment with no loader error means the loader skipped it; the skin then
        // receives nothing and the reading goes on.
        if (loader->error1) {
            *failed = true;
            fatal(loader->error1, loader->error2);
        }
        return nullptr;
    }

    bool ok = true;
    switch (type) {
    case SP_ATTACHMENT_REGION:
        ok = readRegion(static_cast<spRegionAttachment*>(attachment), map, path);
        break;
    case SP_ATTACHMENT_BOUNDING_BOX: {
        auto* box = static_cast<spBoundingBoxAttachment*>(attachment);
        // Bounding-box vertices are scaled and not checked, so this case never fails.
        box->vertices = readFloats(Json_getItem(map, "vertices"), scale(), &box->verticesCount);
        break;
    }
    case SP_ATTACHMENT_MESH:
        ok = readMesh(static_cast<spMeshAttachment*>(attachment), map, path);
        break;
    case SP_ATTACHMENT_SKINNED_MESH:
        ok = readSkinnedMesh(static_cast<spSkinnedMeshAttachment*>(attachment), map, path);
        break;
    }
    // The attachment is disposed here because it was never added to the skin; the message names it
    // as an invalid mesh whichever type failed.
    if (!ok) {
        spAttachment_dispose(attachment);
        *failed = true;
        fatal("Invalid mesh: ", name);
        return nullptr;
    }
    return attachment;
}

bool Reader::readSkins() {
    const Json* skins = Json_getItem(root, "skins");
    if (!skins) {
        return true;
    }
    if (!isObject(skins)) {
        fatal("Expected an object: ", "skins");
        return false;
    }
    data->skins = SP_CALLOC(spSkin*, skins->size);
    for (const Json* skinMap = skins->child; skinMap; skinMap = skinMap->next) {
        // The skin is added to the data before its map is checked, so a failure below disposes it
        // with the data.
        spSkin* skin = spSkin_create(skinMap->name);
        data->skins[data->skinsCount++] = skin;
        // The skin named exactly "default" becomes the fallback skin; with several, the last one
        // read wins.
        if (std::strcmp(skinMap->name, "default") == 0) {
            data->defaultSkin = skin;
        }
        if (!isObject(skinMap)) {
            fatal("Expected an object: ", skinMap->name);
            return false;
        }
        for (const Json* slotMap = skinMap->child; slotMap; slotMap = slotMap->next) {
            // Slot names resolve to indices among the slots already read, which is why slots are
            // read before skins.
            const int slotIndex = spSkeletonData_findSlotIndex(data, slotMap->name);
            if (slotIndex < 0) {
                fatal("Slot not found: ", slotMap->name);
                return false;
            }
            if (!isObject(slotMap)) {
                fatal("Expected an object: ", slotMap->name);
                return false;
            }
            for (const Json* attachmentMap = slotMap->child; attachmentMap; attachmentMap = attachmentMap->next) {
                bool failed = false;
                spAttachment* attachment = readAttachment(attachmentMap, skin, attachmentMap->name, &failed);
                if (failed) {
                    return false;
                }
                if (attachment) {
                    // Stored under the map key, not the "name" value inside the map.
                    spSkin_addAttachment(skin, slotIndex, attachmentMap->name, attachment);
                }
            }
        }
    }
    return true;
}

bool Reader::readEvents() {
    const Json* events = Json_getItem(root, "events");
    if (!events) {
        return true;
    }
    if (!isObject(events)) {
        fatal("Expected an object: ", "events");
        return false;
    }
    data->events = SP_CALLOC(spEventData*, events->size);
    for (const Json* eventMap = events->child; eventMap; eventMap = eventMap->next) {
        spEventData* event = spEventData_create(eventMap->name);
        data->events[data->eventsCount++] = event;
        event->intValue = Json_getInt(eventMap, "int", 0);
        event->floatValue = Json_getFloat(eventMap, "float", 0);
        // The event keeps its own copy of the text.
        event->stringValue = SP_COPY_TEXT(Json_getString(eventMap, "string", nullptr));
    }
    return true;
}

void Reader::readAnimations() {
    const Json* animations = Json_getItem(root, "animations");
    if (!animations) {
        return;
    }
    data->animations = SP_CALLOC(spAnimation*, animations->size);
    for (const Json* animationMap = animations->child; animationMap; animationMap = animationMap->next) {
        // Each animation is handed over with the data; nothing is returned here, so a read that
        // got past events succeeds.
        _spSkeletonJson_readAnimation(json, animationMap, data);
    }
}

} // namespace

spSkeletonData* spSkeletonJson_readSkeletonData(spSkeletonJson* json, const char* text) {
    // The previous read's error is cleared, so after this call json->error describes only this
    // read.
    SP_FREE(json->error);
    json->error = nullptr;

    Json* root = Json_create(text);
    if (!root) {
        // The parser's own message follows the prefix; there is no tree yet to dispose.
        _spSkeletonJson_setError(json, nullptr, "Invalid skeleton JSON: ", Json_getError());
        return nullptr;
    }

    Reader reader{json, root, spSkeletonData_create()};
    spSkeletonData* data = reader.data;
    if (const Json* skeleton = Json_getItem(root, "skeleton")) {
        data->hash = SP_COPY_TEXT(Json_getString(skeleton, "hash", nullptr));
        data->version = SP_COPY_TEXT(Json_getString(skeleton, "spine", nullptr));
        // Header width and height are left unscaled.
        data->width = Json_getFloat(skeleton, "width", 0);
        data->height = Json_getFloat(skeleton, "height", 0);
    }
    // Short-circuit order: each section runs only if the ones before it succeeded, and each
    // failure has already disposed the data and the tree.
    if (!reader.readBones() || !reader.readIk() || !reader.readSlots() || !reader.readSkins() ||
        !reader.readEvents()) {
        return nullptr;
    }
    reader.readAnimations();
    // The tree is no longer needed once the data is built.
    Json_dispose(root);
    return data;
}

spSkeletonData* spSkeletonJson_readSkeletonDataFile(spSkeletonJson* json, const char* path) {
    int length = 0;
    // The file text is only needed for the parse, so it is freed right after, whatever the parse
    // returns.
    char* text = _spUtil_readFile(path, &length);
    if (!text) {
        _spSkeletonJson_setError(json, nullptr, "Unable to read skeleton file: ", path);
        return nullptr;
    }
    spSkeletonData* data = spSkeletonJson_readSkeletonData(json, text);
    SP_FREE(text);
    return data;
}

} // namespace spine
