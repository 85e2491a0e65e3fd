/*
 * Loads the placeholder node for a nested document: it creates an empty CCBFile and hands it the
 * node of the ccbFile property, leaving every other property to the base loader.
 */
#include "editor-support/builder/CCBFileLoader.h"

#include <string>

#include "editor-support/builder/CCBFile.h"

namespace kilnbuilder {

kiln::Node* CCBFileLoader::createNode(kiln::Node*, CCBReader*) { return CCBFile::create(); }

void CCBFileLoader::onHandlePropTypeCCBFile(kiln::Node* node, kiln::Node* parent, const char* propertyName,
                                            kiln::Node* fileNode, CCBReader* reader) {
    if (std::string(propertyName) == "ccbFile") {
        static_cast<CCBFile*>(node)->setCCBFileNode(fileNode);
    } else {
        NodeLoader::onHandlePropTypeCCBFile(node, parent, propertyName, fileNode, reader);
    }
}

} // namespace kilnbuilder
