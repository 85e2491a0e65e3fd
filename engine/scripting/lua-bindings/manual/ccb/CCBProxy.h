#pragma once

#include "scene/Layer.h"

namespace kilnbuilder {
class CCBReader;
}

namespace kiln {

// The owner scripts give the builder reader: loads documents and binds their
// menu items and controls to script functions.
class CCBProxy : public Layer {
public:
    static CCBProxy* create();

    // A new autoreleased reader over the shared loader library, with no
    // assigner, resolver or listener.
    kilnbuilder::CCBReader* createCCBReader();
    // The document's root, read with this proxy as owner when `setOwner`;
    // null for no file name or no reader.
    Node* readCCBFromFile(const char* fileName, kilnbuilder::CCBReader* reader, bool setOwner = true);
    // The script class name of the first class in a fixed list that the node
    // is; "No Support" for the others, null for no node.
    static const char* getNodeTypeName(Node* node);
    // Stores `handler` as the tap handler of a menu item, or under each event
    // bit (0 to 8) of `controlEvents` of a control; other nodes take nothing.
    // Answers whether anything keeps the handler.
    static bool setCallback(Node* node, int handler, int controlEvents = 1);
};

} // namespace kiln
