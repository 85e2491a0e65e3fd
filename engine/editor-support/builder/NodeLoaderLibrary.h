#pragma once

#include <string>

#include "core/Map.h"
#include "core/Ref.h"

namespace kilnbuilder {

class NodeLoader;

// The loaders a reader finds by the class names of a document's records.
class NodeLoaderLibrary : public kiln::Ref {
public:
    // The shared library, made with the default loaders on first use.
    static NodeLoaderLibrary* getInstance();
    static void destroyInstance();
    // A new autoreleased library with the default loaders registered.
    static NodeLoaderLibrary* newDefaultNodeLoaderLibrary();
    static NodeLoaderLibrary* create();
    ~NodeLoaderLibrary() override;

    void registerDefaultNodeLoaders();
    void registerNodeLoader(const char* className, NodeLoader* loader);
    void unregisterNodeLoader(const char* className);
    NodeLoader* getNodeLoader(const char* className);
    void purge(bool releaseNodeLoaders);

private:
    kiln::Map<std::string, NodeLoader*> _nodeLoaders;
};

} // namespace kilnbuilder
