/*
 * Maps class names to loaders, either in a lazily made shared library or in separate autoreleased
 * ones. getInstance builds the shared library with the fourteen default loaders on its first call,
 * and destroyInstance releases it so a later call builds a fresh one. Registration skips null
 * input and keeps the first loader given for a name.
 */
#include "editor-support/builder/NodeLoaderLibrary.h"

#include <new>

#include "editor-support/builder/CCBFileLoader.h"
#include "editor-support/builder/ControlLoaders.h"
#include "editor-support/builder/EffectLoaders.h"
#include "editor-support/builder/LabelLoaders.h"
#include "editor-support/builder/LayerLoaders.h"
#include "editor-support/builder/MenuItemLoaders.h"
#include "editor-support/builder/NodeLoader.h"
#include "editor-support/builder/SpriteLoader.h"

namespace kilnbuilder {

namespace {
// Not autoreleased, unlike the result of create; the release in destroyInstance is what gives it
// up.
NodeLoaderLibrary* sharedLibrary = nullptr;
} // namespace

NodeLoaderLibrary* NodeLoaderLibrary::getInstance() {
    if (sharedLibrary == nullptr) {
        // If allocation fails the pointer stays null, getInstance returns null, and the next call
        // tries again.
        sharedLibrary = new (std::nothrow) NodeLoaderLibrary();
        if (sharedLibrary != nullptr) {
            sharedLibrary->registerDefaultNodeLoaders();
        }
    }
    return sharedLibrary;
}

void NodeLoaderLibrary::destroyInstance() {
    if (sharedLibrary != nullptr) {
        // Nulling after release lets getInstance make a new library; a caller that retained the
        // old one keeps it alive.
        sharedLibrary->release();
        sharedLibrary = nullptr;
    }
}

// The caller must retain the result to keep it beyond the current autorelease.
NodeLoaderLibrary* NodeLoaderLibrary::create() {
    auto* library = new (std::nothrow) NodeLoaderLibrary();
    if (library != nullptr) {
        library->autorelease();
    }
    return library;
}

NodeLoaderLibrary* NodeLoaderLibrary::newDefaultNodeLoaderLibrary() {
    auto* library = create();
    if (library != nullptr) {
        library->registerDefaultNodeLoaders();
    }
    return library;
}

NodeLoaderLibrary::~NodeLoaderLibrary() { purge(true); }

void NodeLoaderLibrary::registerDefaultNodeLoaders() {
    registerNodeLoader("CCNode", NodeLoader::loader());
    registerNodeLoader("CCLayer", LayerLoader::loader());
    registerNodeLoader("CCLayerColor", LayerColorLoader::loader());
    registerNodeLoader("CCLayerGradient", LayerGradientLoader::loader());
    registerNodeLoader("CCSprite", SpriteLoader::loader());
    registerNodeLoader("CCLabelBMFont", LabelBMFontLoader::loader());
    registerNodeLoader("CCLabelTTF", LabelTTFLoader::loader());
    registerNodeLoader("CCScale9Sprite", Scale9SpriteLoader::loader());
    registerNodeLoader("CCScrollView", ScrollViewLoader::loader());
    registerNodeLoader("CCBFile", CCBFileLoader::loader());
    registerNodeLoader("CCMenu", MenuLoader::loader());
    registerNodeLoader("CCMenuItemImage", MenuItemImageLoader::loader());
    registerNodeLoader("CCControlButton", ControlButtonLoader::loader());
    registerNodeLoader("CCParticleSystemQuad", ParticleSystemQuadLoader::loader());
}

void NodeLoaderLibrary::registerNodeLoader(const char* className, NodeLoader* loader) {
    // A name already mapped keeps its loader, so replacing one needs unregisterNodeLoader first.
    if (className == nullptr || loader == nullptr || _nodeLoaders.at(className) != nullptr) {
        return;
    }
    _nodeLoaders.insert(className, loader);
}

void NodeLoaderLibrary::unregisterNodeLoader(const char* className) {
    if (className != nullptr) {
        _nodeLoaders.erase(className);
    }
}

NodeLoader* NodeLoaderLibrary::getNodeLoader(const char* className) {
    // Null for a null name or for a name with no loader.
    return className != nullptr ? _nodeLoaders.at(className) : nullptr;
}

// The flag is ignored: the map is cleared either way, including when the destructor calls this.
void NodeLoaderLibrary::purge(bool /*releaseNodeLoaders*/) {
    // The map holds one reference per loader; emptying it gives them back.
    _nodeLoaders.clear();
}

} // namespace kilnbuilder
