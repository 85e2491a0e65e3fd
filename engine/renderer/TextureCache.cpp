/*
 * Maps resolved file paths, or caller-chosen keys, to Texture2D objects, holding one reference per
 * entry. Images load either on the calling thread or on a background loader. An asynchronous
 * request passes through _asyncStructQueue to the loader thread, which decodes it into
 * _imageInfoQueue. A scheduled main-thread callback then makes the texture, caches it and calls
 * the user callback, and _asyncRefCount keeps that callback scheduled while requests are
 * outstanding. Purges drop entries held only by the cache, and inside a script call they look
 * again once the call's pending releases have drained.
 */
#include "renderer/TextureCache.h"

#include <cstdint>
#include <cstdio>
#include <new>

#include "core/Scheduler.h"
#include "core/ScriptCallScope.h"
#include "platform/FileUtils.h"
#include "platform/Image.h"
#include "renderer/RenderServices.h"
#include "renderer/Texture2D.h"

namespace kiln {

namespace {
// After the caches whose entries hold textures (sprite frames: 0), so that
// what they let go after the drain is seen here.
constexpr int kAfterDrainOrder = 1;
} // namespace

// No thread, scheduler or pending requests exist until the first asynchronous request.
TextureCache::TextureCache()
    : _loadingThread(nullptr), _needQuit(false), _asyncRefCount(0), _scheduler(nullptr) {}

TextureCache::~TextureCache() {
    // A purge deferred by removeUnusedTextures would otherwise run on a destroyed cache.
    ScriptCallScope::cancelAfterDrain(this);
    // A cache dropped without waitForQuit still stops its loader first.
    waitForQuit();
    if (_scheduler) {
        // The per-frame callback must not outlive the cache.
        _scheduler->unschedule(KILN_SCHEDULE_SELECTOR(TextureCache::addImageAsyncCallBack), this);
        KILN_SAFE_RELEASE_NULL(_scheduler);
    }
    // Drops the one reference each entry holds.
    for (auto& entry : _textures) {
        entry.second->release();
    }
    _textures.clear();
    clearDecodedQueue();
    // Requests the loader never took are deleted, and their callbacks are not called.
    while (!_asyncStructQueue.empty()) {
        delete _asyncStructQueue.front();
        _asyncStructQueue.pop();
    }
}

// Frees each decoded image, its request and the entry, and calls no callbacks.
void TextureCache::clearDecodedQueue() {
    std::lock_guard<std::mutex> lock(_imageInfoMutex);
    for (ImageInfo* info : _imageInfoQueue) {
        KILN_SAFE_RELEASE(info->image);
        delete info->asyncStruct;
        delete info;
    }
    _imageInfoQueue.clear();
}

std::string TextureCache::getDescription() const {
    char buffer[96];
    std::snprintf(buffer, sizeof(buffer), "<TextureCache | Number of textures = %d>",
                  static_cast<int>(getTextureCount()));
    return buffer;
}

size_t TextureCache::getTextureCount() const {
    // Locked because the loader thread checks the map under this mutex.
    std::lock_guard<std::mutex> lock(_texturesMutex);
    return _textures.size();
}

size_t TextureCache::getDecodedCount() const {
    std::lock_guard<std::mutex> lock(_imageInfoMutex);
    return _imageInfoQueue.size();
}

// --- synchronous loading ---

Texture2D* TextureCache::addImage(const std::string& path) {
    const std::string fullpath = FileUtils::getInstance()->fullPathForFilename(path);
    // A path that resolves to nothing is not cached and yields null.
    if (fullpath.empty()) {
        return nullptr;
    }
    auto it = _textures.find(fullpath);
    if (it != _textures.end()) {
        // A hit returns the cached texture with no reference added.
        return it->second;
    }

    Image* image = new (std::nothrow) Image();
    if (!image) {
        return nullptr;
    }
    Texture2D* texture = nullptr;
    // A failed decode or upload leaves texture null; the image is released in every case after it
    // was made.
    if (image->initWithImageFile(fullpath)) {
        texture = new (std::nothrow) Texture2D();
        if (texture && texture->initWithImage(image)) {
            std::lock_guard<std::mutex> lock(_texturesMutex);
            // No retain is added here, unlike the Image form below, so the map keeps the texture's
            // first reference.
            _textures.emplace(fullpath, texture);
        } else {
            KILN_SAFE_RELEASE_NULL(texture);
        }
    }
    image->release();
    return texture;
}

Texture2D* TextureCache::addImage(Image* image, const std::string& key) {
    // The key is used as given, with no path resolution.
    auto it = _textures.find(key);
    if (it != _textures.end()) {
        return it->second;
    }
    Texture2D* texture = new (std::nothrow) Texture2D();
    if (!texture) {
        return nullptr;
    }
    // Cached whatever the upload reported, as callers of this form expect.
    texture->initWithImage(image);
    {
        std::lock_guard<std::mutex> lock(_texturesMutex);
        _textures.emplace(key, texture);
    }
    // The retain is balanced by the autorelease, so in the end the map holds the reference the
    // texture got when it was created.
    texture->retain();
    texture->autorelease();
    return texture;
}

bool TextureCache::reloadTexture(const std::string& fileName) {
    const std::string fullpath = FileUtils::getInstance()->fullPathForFilename(fileName);
    if (fullpath.empty()) {
        return false;
    }
    auto it = _textures.find(fullpath);
    // A path that is not cached yet falls back to a first load.
    if (it == _textures.end()) {
        return addImage(fullpath) != nullptr;
    }
    Image* image = new (std::nothrow) Image();
    if (!image) {
        return false;
    }
    bool ok = image->initWithImageFile(fullpath);
    if (ok) {
        // The cached texture is re-initialised in place, so every holder of the pointer sees the
        // new pixels; it is left alone when decoding fails.
        ok = it->second->initWithImage(image);
    }
    image->release();
    return ok;
}

// --- asynchronous loading ---

void TextureCache::addImageAsync(const std::string& path,
                                 const std::function<void(Texture2D*)>& callback) {
    const std::string fullpath = FileUtils::getInstance()->fullPathForFilename(path);
    auto it = _textures.find(fullpath);
    // A cached path calls back at once, on the calling thread, with no request queued.
    if (it != _textures.end()) {
        if (callback) {
            callback(it->second);
        }
        return;
    }

    // The loader starts lazily, and _needQuit is reset so a thread started after waitForQuit keeps
    // running.
    if (!_loadingThread) {
        _needQuit = false;
        _loadingThread = new std::thread(&TextureCache::loadImage, this);
    }

    // The first outstanding request schedules the per-frame callback; later ones only add to the
    // count.
    if (_asyncRefCount == 0) {
        Scheduler* scheduler = RenderServices::get()->getScheduler();
        // Held while requests are pending so that the callback can always be
        // unscheduled, even from the destructor.
        KILN_SAFE_RETAIN(scheduler);
        KILN_SAFE_RELEASE(_scheduler);
        _scheduler = scheduler;
        if (_scheduler) {
            _scheduler->schedule(KILN_SCHEDULE_SELECTOR(TextureCache::addImageAsyncCallBack), this,
                                 0.0f, false);
        }
    }
    ++_asyncRefCount;

    // The request goes from this queue to the loader, then into an ImageInfo, and is deleted in
    // the callback.
    AsyncStruct* data = new AsyncStruct(fullpath, callback);
    {
        std::lock_guard<std::mutex> lock(_asyncStructQueueMutex);
        _asyncStructQueue.push(data);
    }
    // Taking the sleep mutex orders this wake-up after the loader's check.
    std::lock_guard<std::mutex> lock(_sleepMutex);
    _sleepCondition.notify_one();
}

void TextureCache::loadImage() {
    for (;;) {
        AsyncStruct* request = nullptr;
        {
            std::unique_lock<std::mutex> queueLock(_asyncStructQueueMutex);
            if (_asyncStructQueue.empty()) {
                // The quit flag is honoured only when the queue is empty, so requests already
                // queued are finished first.
                if (_needQuit) {
                    break;
                }
                // The queue lock is dropped before taking the sleep lock, and the predicate takes
                // it again briefly, so the two locks are never held together here.
                queueLock.unlock();
                std::unique_lock<std::mutex> sleepLock(_sleepMutex);
                _sleepCondition.wait(sleepLock, [this] {
                    std::lock_guard<std::mutex> lock(_asyncStructQueueMutex);
                    return _needQuit || !_asyncStructQueue.empty();
                });
                continue;
            }
            request = _asyncStructQueue.front();
            _asyncStructQueue.pop();
        }

        bool cached = false;
        {
            std::lock_guard<std::mutex> lock(_texturesMutex);
            cached = _textures.find(request->filename) != _textures.end();
        }
        bool waiting = false;
        // Example: two requests for one path. If the first is already decoded and waiting, the
        // second gets no image, and the callback finds the texture the first entry cached ahead of
        // it. If both are still decoding, both produce images, and the map keeps the first.
        if (!cached) {
            std::lock_guard<std::mutex> lock(_imageInfoMutex);
            for (ImageInfo* info : _imageInfoQueue) {
                if (info->asyncStruct->filename == request->filename) {
                    waiting = true;
                    break;
                }
            }
        }

        Image* image = nullptr;
        if (!cached && !waiting) {
            // No lock is held while the file is read and decoded.
            image = new (std::nothrow) Image();
            if (image && !image->initWithImageFileThreadSafe(request->filename)) {
                image->release();
                image = nullptr;
            }
        }

        // Each request yields exactly one entry, failed or not, so the callback lowers
        // _asyncRefCount once per request.
        ImageInfo* info = new ImageInfo();
        info->asyncStruct = request;
        info->image = image;
        std::lock_guard<std::mutex> lock(_imageInfoMutex);
        _imageInfoQueue.push_back(info);
    }
}

// Handles at most one decoded entry per call, so a burst of loads is spread over several frames.
void TextureCache::addImageAsyncCallBack(float /*dt*/) {
    ImageInfo* info = nullptr;
    {
        std::lock_guard<std::mutex> lock(_imageInfoMutex);
        if (_imageInfoQueue.empty()) {
            return;
        }
        info = _imageInfoQueue.front();
        _imageInfoQueue.pop_front();
    }

    AsyncStruct* request = info->asyncStruct;
    Image* image = info->image;
    Texture2D* texture = nullptr;
    if (image) {
        texture = new (std::nothrow) Texture2D();
        if (texture) {
            texture->initWithImage(image);
            bool inserted = false;
            {
                std::lock_guard<std::mutex> lock(_texturesMutex);
                inserted = _textures.emplace(request->filename, texture).second;
            }
            // The map keeps the texture already there; a second texture made
            // for the same path lives only until the end of this frame.
            if (inserted) {
                texture->retain();
            }
            texture->autorelease();
        }
    } else {
        // Without an image, the texture is whatever the map holds for the path; a failed decode of
        // an uncached path gives the callback null.
        auto it = _textures.find(request->filename);
        texture = it != _textures.end() ? it->second : nullptr;
    }

    if (request->callback) {
        request->callback(texture);
    }

    // The decoded image is released after the upload, and the request and entry are freed after
    // the callback.
    KILN_SAFE_RELEASE(image);
    delete request;
    delete info;

    --_asyncRefCount;
    // After the last outstanding request the callback is unscheduled and the scheduler let go; the
    // loader thread stays alive for later requests.
    if (_asyncRefCount == 0 && _scheduler) {
        _scheduler->unschedule(KILN_SCHEDULE_SELECTOR(TextureCache::addImageAsyncCallBack), this);
        KILN_SAFE_RELEASE_NULL(_scheduler);
    }
}

void TextureCache::unbindImageAsync(const std::string& filename) {
    // Only decoded entries are searched; a request still queued for the loader keeps its callback.
    std::lock_guard<std::mutex> lock(_imageInfoMutex);
    if (_imageInfoQueue.empty()) {
        return;
    }
    const std::string fullpath = FileUtils::getInstance()->fullPathForFilename(filename);
    for (ImageInfo* info : _imageInfoQueue) {
        // Only the first entry matching the path is cleared; the request still completes and
        // counts down.
        if (info->asyncStruct->filename == fullpath) {
            info->asyncStruct->callback = nullptr;
            break;
        }
    }
}

void TextureCache::unbindAllImageAsync() {
    std::lock_guard<std::mutex> lock(_imageInfoMutex);
    for (ImageInfo* info : _imageInfoQueue) {
        info->asyncStruct->callback = nullptr;
    }
}

void TextureCache::waitForQuit() {
    {
        // Setting the flag under the sleep mutex means a loader about to wait sees it or is woken
        // by the notify.
        std::lock_guard<std::mutex> lock(_sleepMutex);
        _needQuit = true;
        _sleepCondition.notify_one();
    }
    // The thread is joined and reset, so a second call, as from the destructor, does nothing more.
    if (_loadingThread) {
        _loadingThread->join();
        delete _loadingThread;
        _loadingThread = nullptr;
    }
}

// --- removal and look-up ---

void TextureCache::removeAllTextures() {
    std::lock_guard<std::mutex> lock(_texturesMutex);
    for (auto& entry : _textures) {
        entry.second->release();
    }
    _textures.clear();
}

void TextureCache::removeUnusedTextures() {
    // Inside a script call the nodes and frames it let go wait for the
    // frame's end and still hold their textures: what they keep is looked at
    // again once the drain has freed them, so that one purge is enough. Only
    // those textures: what is cached after this purge is left alone.
    const bool objectsWait = ScriptCallScope::active() && ScriptCallScope::pending() > 0;
    std::lock_guard<std::mutex> lock(_texturesMutex);
    for (auto it = _textures.begin(); it != _textures.end();) {
        // A count of 1 means the cache's own reference is the only one.
        if (it->second->getReferenceCount() == 1) {
            it->second->release();
            it = _textures.erase(it);
        } else {
            if (objectsWait) {
                // The _ID is recorded so that a different texture cached later under the same key
                // is not taken for this one.
                _keptForDrain[it->first] = it->second->_ID;
            }
            ++it;
        }
    }
    if (objectsWait && !_keptForDrain.empty()) {
        // The deferred purge runs after the caches at order 0 have let go of their textures.
        ScriptCallScope::runAfterDrain(this, &TextureCache::removeKeptUnusedTextures, kAfterDrainOrder);
    }
}

// A plain function taking the cache as void*, so it can be handed to runAfterDrain.
void TextureCache::removeKeptUnusedTextures(void* cache) {
    auto* self = static_cast<TextureCache*>(cache);
    std::lock_guard<std::mutex> lock(self->_texturesMutex);
    for (const auto& kept : self->_keptForDrain) {
        auto it = self->_textures.find(kept.first);
        // An entry is dropped only if its key still maps to the same texture and that texture is
        // held only by the cache.
        if (it != self->_textures.end() && it->second->_ID == kept.second &&
            it->second->getReferenceCount() == 1) {
            it->second->release();
            self->_textures.erase(it);
        }
    }
    // Cleared so the next purge records only its own survivors.
    self->_keptForDrain.clear();
}

void TextureCache::removeTexture(Texture2D* texture) {
    if (!texture) {
        return;
    }
    std::lock_guard<std::mutex> lock(_texturesMutex);
    // A linear search by pointer; only the first entry holding the texture is removed.
    for (auto it = _textures.begin(); it != _textures.end(); ++it) {
        if (it->second == texture) {
            texture->release();
            _textures.erase(it);
            return;
        }
    }
}

void TextureCache::removeTextureForKey(const std::string& key) {
    auto it = _textures.find(key);
    if (it == _textures.end()) {
        // Falls back to the resolved path when the key as given is not cached.
        it = _textures.find(FileUtils::getInstance()->fullPathForFilename(key));
    }
    if (it != _textures.end()) {
        std::lock_guard<std::mutex> lock(_texturesMutex);
        it->second->release();
        _textures.erase(it);
    }
}

Texture2D* TextureCache::getTextureForKey(const std::string& key) const {
    auto it = _textures.find(key);
    if (it == _textures.end()) {
        it = _textures.find(FileUtils::getInstance()->fullPathForFilename(key));
    }
    // No reference is added to the returned texture.
    return it != _textures.end() ? it->second : nullptr;
}

std::string TextureCache::getCachedTextureInfo() const {
    std::string buffer;
    char line[4096];
    uint32_t totalBytes = 0;
    long count = 0;
    for (const auto& entry : _textures) {
        const Texture2D* texture = entry.second;
        const unsigned long bpp = texture->getBitsPerPixelForFormat();
        // Example: 512 x 512 at 32 bits per pixel is 1,048,576 bytes, listed as 1024 KB.
        const unsigned long bytes = static_cast<unsigned long>(texture->getPixelsWide()) *
                                    static_cast<unsigned long>(texture->getPixelsHigh()) * bpp / 8;
        totalBytes += static_cast<uint32_t>(bytes);
        ++count;
        std::snprintf(line, sizeof(line) - 1,
                      "\"%s\" rc=%lu id=%lu %lu x %lu @ %ld bpp => %lu KB\n", entry.first.c_str(),
                      static_cast<unsigned long>(texture->getReferenceCount()),
                      static_cast<unsigned long>(texture->getName()),
                      static_cast<unsigned long>(texture->getPixelsWide()),
                      static_cast<unsigned long>(texture->getPixelsHigh()), static_cast<long>(bpp),
                      bytes / 1024);
        buffer += line;
    }
    // The summary gives the entry count and total bytes in KB and MB.
    std::snprintf(line, sizeof(line) - 1, "TextureCache dumpDebugInfo: %ld textures, for %lu KB (%.2f MB)\n",
                  count, static_cast<unsigned long>(totalBytes / 1024),
                  static_cast<double>(totalBytes) / (1024.0 * 1024.0));
    buffer += line;
    return buffer;
}

} // namespace kiln
