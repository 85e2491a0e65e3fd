/*
 * Keeps a skin's attachments in a singly linked list keyed by slot index and name. New entries are
 * pushed at the head, and lookups scan from the head, so they find the latest addition first. The
 * skin copies the names, takes the attachment pointers as given and disposes them along with
 * itself. attachAll moves a skeleton from an old skin to this one: for each attachment of the old
 * skin that a slot still shows, it looks up the attachment under the same key here.
 */
#include "editor-support/spine/Skin.h"

#include <cstring>

#include "editor-support/spine/Extension.h"
#include "editor-support/spine/Skeleton.h"

namespace spine {

spSkin* spSkin_create(const char* name) {
    spSkin* skin = SP_NEW(spSkin);
    skin->name = SP_COPY_TEXT(name);
    return skin;
}

void spSkin_dispose(spSkin* skin) {
    if (!skin) {
        return;
    }
    // next is saved before the entry that holds it is freed.
    spSkinEntry* entry = skin->entries;
    while (entry) {
        spSkinEntry* next = entry->next;
        spAttachment_dispose(entry->attachment);
        SP_FREE(entry->name);
        SP_FREE(entry);
        entry = next;
    }
    SP_FREE(skin->name);
    SP_FREE(skin);
}

void spSkin_addAttachment(spSkin* skin, int slotIndex, const char* name, spAttachment* attachment) {
    spSkinEntry* entry = SP_NEW(spSkinEntry);
    entry->slotIndex = slotIndex;
    entry->name = SP_COPY_TEXT(name);
    entry->attachment = attachment;
    entry->next = skin->entries;
    skin->entries = entry;
}

spAttachment* spSkin_getAttachment(const spSkin* skin, int slotIndex, const char* name) {
    if (!skin || !name) {
        return nullptr;
    }
    // Linear scan, so the cost of a lookup grows with the number of entries.
    for (const spSkinEntry* entry = skin->entries; entry; entry = entry->next) {
        if (entry->slotIndex == slotIndex && std::strcmp(entry->name, name) == 0) {
            return entry->attachment;
        }
    }
    return nullptr;
}

void spSkin_attachAll(const spSkin* skin, spSkeleton* skeleton, const spSkin* oldSkin) {
    for (const spSkinEntry* entry = oldSkin->entries; entry; entry = entry->next) {
        // Entries whose slot index lies outside the skeleton are ignored.
        if (entry->slotIndex < 0 || entry->slotIndex >= skeleton->slotsCount) {
            continue;
        }
        spSlot* slot = skeleton->slots[entry->slotIndex];
        // Only slots that still show the old skin's attachment change. A slot showing something
        // else, or one whose key this skin lacks, keeps its attachment.
        if (slot->attachment == entry->attachment) {
            spAttachment* attachment = spSkin_getAttachment(skin, entry->slotIndex, entry->name);
            if (attachment) {
                spSlot_setAttachment(slot, attachment);
            }
        }
    }
}

} // namespace spine
