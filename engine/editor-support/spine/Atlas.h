#pragma once

// Texture pages and the named regions packed into them, read from an atlas
// text file.
namespace spine {

enum spAtlasFormat {
    SP_ATLAS_UNKNOWN_FORMAT = -1,
    SP_ATLAS_ALPHA,
    SP_ATLAS_INTENSITY,
    SP_ATLAS_LUMINANCE_ALPHA,
    SP_ATLAS_RGB565,
    SP_ATLAS_RGBA4444,
    SP_ATLAS_RGB888,
    SP_ATLAS_RGBA8888
};

enum spAtlasFilter {
    SP_ATLAS_UNKNOWN_FILTER = -1,
    SP_ATLAS_NEAREST,
    SP_ATLAS_LINEAR,
    SP_ATLAS_MIPMAP,
    SP_ATLAS_MIPMAP_NEAREST_NEAREST,
    SP_ATLAS_MIPMAP_LINEAR_NEAREST,
    SP_ATLAS_MIPMAP_NEAREST_LINEAR,
    SP_ATLAS_MIPMAP_LINEAR_LINEAR
};

enum spAtlasWrap { SP_ATLAS_WRAP_NONE, SP_ATLAS_CLAMP_TO_EDGE, SP_ATLAS_REPEAT };

struct spAtlas;

struct spAtlasPage {
    spAtlas* atlas;
    const char* name;
    int format;
    int minFilter, magFilter;
    int uWrap, vWrap;
    void* rendererObject;  // the page's Texture2D, retained
    int width, height;
    spAtlasPage* next;
};

struct spAtlasRegion {
    const char* name;
    int x, y;
    int width, height;
    float u, v, u2, v2;
    int offsetX, offsetY;
    int origWidth, origHeight;
    int index;
    int rotate;
    int* splits;  // 4 values or null
    int* pads;    // 4 values or null
    spAtlasPage* page;
    spAtlasRegion* next;
};

struct spAtlas {
    spAtlasPage* pages;
    spAtlasRegion* regions;
    void* rendererObject;
};

// Parses `length` bytes of atlas text; page images are found in `folder`.
// Null when the text is malformed.
spAtlas* spAtlas_create(const char* text, int length, const char* folder, void* rendererObject);
// An unreadable or empty file gives an atlas without pages or regions.
spAtlas* spAtlas_createFromFile(const char* path, void* rendererObject);
void spAtlas_dispose(spAtlas* atlas);
spAtlasRegion* spAtlas_findRegion(const spAtlas* atlas, const char* name);

spAtlasPage* spAtlasPage_create(spAtlas* atlas, const char* name);
void spAtlasPage_dispose(spAtlasPage* page);
spAtlasRegion* spAtlasRegion_create();
void spAtlasRegion_dispose(spAtlasRegion* region);

// Engine glue: loads the page image through the texture cache, retains it and
// takes its pixel size; releases it again.
void _spAtlasPage_createTexture(spAtlasPage* page, const char* path);
void _spAtlasPage_disposeTexture(spAtlasPage* page);

} // namespace spine
