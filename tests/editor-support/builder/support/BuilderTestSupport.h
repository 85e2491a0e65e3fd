/*
 * Test plumbing for reading .ccbi bytes: dataOf wraps a byte vector in a Data, and ReaderHolder
 * owns a CCBReader over a fresh default loader library, reading into a 480 by 320 container unless
 * given another size.
 */
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "core/AutoreleasePool.h"
#include "core/Data.h"
#include "core/Geometry.h"
#include "editor-support/builder/CCBReader.h"
#include "editor-support/builder/NodeLoaderLibrary.h"

namespace kiln::test {

// An empty vector gives an empty Data with no copy made.
inline std::shared_ptr<Data> dataOf(const std::vector<uint8_t>& bytes) {
    auto data = std::make_shared<Data>();
    if (!bytes.empty()) {
        data->copy(bytes.data(), static_cast<ssize_t>(bytes.size()));
    }
    return data;
}

// A reader over the default loaders, released with the fixture.
struct ReaderHolder {
    explicit ReaderHolder(kilnbuilder::CCBMemberVariableAssigner* assigner = nullptr,
                          kilnbuilder::CCBSelectorResolver* resolver = nullptr,
                          kilnbuilder::NodeLoaderListener* listener = nullptr)
        : library(kilnbuilder::NodeLoaderLibrary::newDefaultNodeLoaderLibrary()),
          reader(new kilnbuilder::CCBReader(library, assigner, resolver, listener)) {}
    ~ReaderHolder() { reader->release(); }
    // Copies are deleted because each copy's destructor would release the same reader.
    ReaderHolder(const ReaderHolder&) = delete;
    ReaderHolder& operator=(const ReaderHolder&) = delete;

    Node* read(const std::vector<uint8_t>& bytes, Ref* owner = nullptr, const Size& size = Size(480, 320)) {
        return reader->readNodeGraphFromData(dataOf(bytes), owner, size);
    }

    kilnbuilder::NodeLoaderLibrary* library;
    kilnbuilder::CCBReader* reader;
};

} // namespace kiln::test
