#pragma once

#include "scene/Node.h"

namespace kilnbuilder {

// Stands in the tree for a nested document while its record is read.
class CCBFile : public kiln::Node {
public:
    static CCBFile* create();
    ~CCBFile() override;

    kiln::Node* getCCBFileNode() const { return _CCBFileNode; }
    void setCCBFileNode(kiln::Node* node);

private:
    kiln::Node* _CCBFileNode = nullptr;
};

} // namespace kilnbuilder
