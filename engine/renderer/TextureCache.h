#pragma once

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <queue>
#include <string>
#include <thread>
#include <unordered_map>

#include "core/Ref.h"

namespace kiln {

class Image;
class Scheduler;
class Texture2D;

// One texture per file (keyed by full path, or by a caller's key for images
// made in memory). Loads synchronously, or asynchronously: a loader thread
// decodes files into images and a per-frame callback on the main thread
// turns one decoded image per frame into a texture.
class TextureCache : public Ref {
public:
    struct AsyncStruct {
        AsyncStruct(const std::string& fn, const std::function<void(Texture2D*)>& f)
            : filename(fn), callback(f) {}
        std::string filename;
        std::function<void(Texture2D*)> callback;
    };

    TextureCache();
    ~TextureCache() override;

    virtual std::string getDescription() const;

    // Null when the name does not resolve, the file cannot be decoded or the
    // texture cannot be made. The caller gets no reference of its own.
    Texture2D* addImage(const std::string& filepath);
    // The callback runs on the main thread: at once for a cached file,
    // otherwise from the per-frame callback (with null when loading failed).
    virtual void addImageAsync(const std::string& filepath,
                               const std::function<void(Texture2D*)>& callback);
    // Drop the callbacks of requests whose images are already decoded.
    virtual void unbindImageAsync(const std::string& filename);
    virtual void unbindAllImageAsync();

    Texture2D* addImage(Image* image, const std::string& key);
    bool reloadTexture(const std::string& fileName);

    Texture2D* getTextureForKey(const std::string& key) const;
    void removeAllTextures();
    void removeUnusedTextures();
    void removeTexture(Texture2D* texture);
    void removeTextureForKey(const std::string& key);

    std::string getCachedTextureInfo() const;

    // Stops the loader thread (after it has finished the queued requests)
    // and joins it.
    void waitForQuit();

    // The per-frame completion of asynchronous requests.
    void addImageAsyncCallBack(float dt);

    // Introspection for the debug console and tests.
    int getPendingAsyncCount() const { return _asyncRefCount; }
    size_t getTextureCount() const;
    bool hasLoaderThread() const { return _loadingThread != nullptr; }
    // Requests decoded by the loader and not yet completed.
    size_t getDecodedCount() const;

private:
    struct ImageInfo {
        AsyncStruct* asyncStruct = nullptr;
        Image* image = nullptr;
    };

    void loadImage();
    void clearDecodedQueue();
    // The purge repeated after the frame-end drain: removes the kept textures
    // that nothing but the cache holds now.
    static void removeKeptUnusedTextures(void* cache);

    std::thread* _loadingThread;
    // Both queues live as long as the cache: entries decoded before the
    // loader stops are still completed by the per-frame callback.
    std::queue<AsyncStruct*> _asyncStructQueue;
    std::deque<ImageInfo*> _imageInfoQueue;
    std::mutex _asyncStructQueueMutex;
    mutable std::mutex _imageInfoMutex;
    std::mutex _sleepMutex;
    std::condition_variable _sleepCondition;
    std::atomic<bool> _needQuit;
    int _asyncRefCount;
    std::unordered_map<std::string, Texture2D*> _textures;
    mutable std::mutex _texturesMutex;
    // Key and object id of each texture a purge inside a script call kept
    // (the id tells a texture cached again under the key since apart).
    std::unordered_map<std::string, unsigned int> _keptForDrain;
    // The scheduler running the per-frame callback, retained while requests
    // are pending.
    Scheduler* _scheduler;
};

} // namespace kiln
