#pragma once

#include "editor-support/builder/NodeLoader.h"

namespace kilnbuilder {

// Nested documents: a placeholder that keeps the nested root until the
// reader puts the root in its place.
class CCBFileLoader : public NodeLoader {
public:
    static CCBFileLoader* loader() { return newLoader<CCBFileLoader>(); }

protected:
    kiln::Node* createNode(kiln::Node* parent, CCBReader* reader) override;
    void onHandlePropTypeCCBFile(kiln::Node* node, kiln::Node* parent, const char* propertyName, kiln::Node* fileNode,
                                 CCBReader* reader) override;
};

} // namespace kilnbuilder
