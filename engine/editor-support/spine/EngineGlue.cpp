// Where the skeleton runtime meets the engine: files through the file
// utilities, page images through the director's texture cache.
#include <cstring>
#include <string>

#include "core/Data.h"
#include "core/Log.h"
#include "editor-support/spine/Atlas.h"
#include "editor-support/spine/Extension.h"
#include "platform/FileUtils.h"
#include "renderer/RenderServices.h"
#include "renderer/Texture2D.h"
#include "renderer/TextureCache.h"

namespace spine {

char* _spUtil_readFile(const char* path, int* length) {
    *length = 0;
    kiln::Data data;
    if (path && *path) {
        kiln::FileUtils* files = kiln::FileUtils::getInstance();
        data = files->getDataFromFile(files->fullPathForFilename(path));
    }
    size_t size = data.isNull() ? 0 : static_cast<size_t>(data.getSize());
    // Larger files than an int can count are not skeleton or atlas files.
    if (size > 0x7ffffffe) {
        kiln::log("Spine: file too large: %s", path);
        size = 0;
    }
    char* buffer = static_cast<char*>(_calloc(size + 1, 1, __FILE__, __LINE__));
    if (!buffer) {
        return nullptr;
    }
    if (size) {
        std::memcpy(buffer, data.getBytes(), size);
    }
    *length = static_cast<int>(size);
    return buffer;
}

void _spAtlasPage_createTexture(spAtlasPage* page, const char* path) {
    kiln::RenderServices* director = kiln::RenderServices::get();
    kiln::TextureCache* cache = director ? director->getTextureCache() : nullptr;
    kiln::Texture2D* texture = cache ? cache->addImage(path) : nullptr;
    if (!texture) {
        // The page keeps the size its size line gave; its regions are not drawn.
        kiln::log("Spine: atlas page image not loaded: %s", path);
        return;
    }
    texture->retain();
    page->rendererObject = texture;
    page->width = texture->getPixelsWide();
    page->height = texture->getPixelsHigh();
}

void _spAtlasPage_disposeTexture(spAtlasPage* page) {
    if (page->rendererObject) {
        static_cast<kiln::Texture2D*>(page->rendererObject)->release();
        page->rendererObject = nullptr;
    }
}

} // namespace spine
