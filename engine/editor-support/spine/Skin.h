#pragma once

#include "editor-support/spine/Attachment.h"

namespace spine {

struct spSkeleton;

// One attachment of a skin under a slot index and a key.
struct spSkinEntry {
    int slotIndex;
    const char* name;
    spAttachment* attachment;  // owned by the skin
    spSkinEntry* next;
};

struct spSkin {
    const char* name;
    spSkinEntry* entries;  // newest first
};

spSkin* spSkin_create(const char* name);
// Disposes every attachment of the skin.
void spSkin_dispose(spSkin* skin);
// Duplicates are kept; the latest addition for a (slot, key) pair wins.
void spSkin_addAttachment(spSkin* skin, int slotIndex, const char* name, spAttachment* attachment);
// Exact, case-sensitive key; null when none.
spAttachment* spSkin_getAttachment(const spSkin* skin, int slotIndex, const char* name);
// Swaps in this skin's attachment wherever a slot still shows the one `oldSkin`
// holds under the same slot and key.
void spSkin_attachAll(const spSkin* skin, spSkeleton* skeleton, const spSkin* oldSkin);

} // namespace spine
