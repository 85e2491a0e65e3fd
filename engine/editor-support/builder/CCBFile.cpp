/*
 * Builds the placeholder node for a nested document and keeps the nested root it carries retained
 * until it is replaced or the placeholder is destroyed.
 */
#include "editor-support/builder/CCBFile.h"

#include <new>

#include "core/CreateAutoreleased.h"

namespace kilnbuilder {

CCBFile* CCBFile::create() { return kiln::createAutoreleased(new (std::nothrow) CCBFile(), &CCBFile::init); }

CCBFile::~CCBFile() {
    if (_CCBFileNode != nullptr) {
        _CCBFileNode->release();
    }
}

// Retaining first keeps a node alive when it is set again.
void CCBFile::setCCBFileNode(kiln::Node* node) {
    if (node != nullptr) {
        node->retain();
    }
    if (_CCBFileNode != nullptr) {
        _CCBFileNode->release();
    }
    _CCBFileNode = node;
}

} // namespace kilnbuilder
