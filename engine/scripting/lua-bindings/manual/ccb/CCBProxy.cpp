/*
 * Implements the proxy that scripts use as the owner of builder documents. It creates readers over
 * the shared loader library, reads a document's node graph with itself as owner, and names a
 * node's script class by testing a fixed list with dynamic_cast. It also stores script handlers
 * for menu items and controls in the shared script handler manager, keyed by the node. Readers are
 * autoreleased on creation, so a caller must retain one to keep it past the current frame.
 */
#include "scripting/lua-bindings/manual/ccb/CCBProxy.h"

#include <new>

#include "core/CreateAutoreleased.h"
#include "editor-support/builder/CCBReader.h"
#include "editor-support/builder/NodeLoaderLibrary.h"
#include "extensions/Control.h"
#include "extensions/ControlButton.h"
#include "menus/Menu.h"
#include "menus/MenuItem.h"
#include "menus/MenuItemAtlasFont.h"
#include "menus/MenuItemFont.h"
#include "menus/MenuItemImage.h"
#include "menus/MenuItemLabel.h"
#include "menus/MenuItemSprite.h"
#include "menus/MenuItemToggle.h"
#include "particles/ParticleSystemQuad.h"
#include "scene/LayerColor.h"
#include "scene/LayerGradient.h"
#include "scene/Sprite.h"
#include "scripting/lua-bindings/manual/host/ScriptHandlerMgr.h"
#include "text/Label.h"
#include "ui/Scale9Sprite.h"

namespace kiln {

CCBProxy* CCBProxy::create() { return createAutoreleased(new (std::nothrow) CCBProxy(), &CCBProxy::init); }

kilnbuilder::CCBReader* CCBProxy::createCCBReader() {
    auto* reader = new (std::nothrow) kilnbuilder::CCBReader(kilnbuilder::NodeLoaderLibrary::getInstance());
    if (reader != nullptr) {
        reader->autorelease();
    }
    return reader;
}

Node* CCBProxy::readCCBFromFile(const char* fileName, kilnbuilder::CCBReader* reader, bool setOwner) {
    // An empty name is refused just like a null one, before the reader is used.
    if (fileName == nullptr || fileName[0] == '\0' || reader == nullptr) {
        return nullptr;
    }
    return reader->readNodeGraphFromFile(fileName, setOwner ? this : nullptr);
}

namespace {
// True when the node's dynamic type is T or derives from T; a null node gives false.
template <class T>
bool is(Node* node) {
    return dynamic_cast<T*>(node) != nullptr;
}
} // namespace

const char* CCBProxy::getNodeTypeName(Node* node) {
    if (node == nullptr) {
        return nullptr;
    }
    // The most specific classes first: a menu-item image is a menu-item
    // sprite and a menu item too.
    static const struct {
        bool (*test)(Node*);
        const char* name;
    } kNames[] = {
        {is<Label>, "cc.Label"},
        {is<Sprite>, "cc.Sprite"},
        {is<extension::ControlButton>, "cc.ControlButton"},
        {is<LayerGradient>, "cc.LayerGradient"},
        {is<LayerColor>, "cc.LayerColor"},
        {is<ui::Scale9Sprite>, "ccui.Scale9Sprite"},
        {is<Menu>, "cc.Menu"},
        {is<MenuItemAtlasFont>, "cc.MenuItemAtlasFont"},
        {is<MenuItemFont>, "cc.MenuItemFont"},
        {is<MenuItemLabel>, "cc.MenuItemLabel"},
        {is<MenuItemImage>, "cc.MenuItemImage"},
        {is<MenuItemToggle>, "cc.MenuItemToggle"},
        {is<MenuItemSprite>, "cc.MenuItemSprite"},
        {is<MenuItem>, "cc.MenuItem"},
        {is<Layer>, "cc.Layer"},
        {is<ParticleSystemQuad>, "cc.ParticleSystemQuad"},
    };
    // Node classes that derive from Layer but are not listed, such as this proxy, fall through to
    // the cc.Layer entry.
    for (const auto& entry : kNames) {
        if (entry.test(node)) {
            return entry.name;
        }
    }
    // Returned for any node that passes no test in the list, for example a plain Node.
    return "No Support";
}

bool CCBProxy::setCallback(Node* node, int handler, int controlEvents) {
    if (node == nullptr) {
        return false;
    }
    ScriptHandlerMgr* handlers = ScriptHandlerMgr::getInstance();
    Ref* key = node;
    // Menu items are checked first: a menu item stores one tap handler whatever controlEvents
    // holds, and the call reports success.
    if (dynamic_cast<MenuItem*>(node) != nullptr) {
        handlers->addObjectHandler(key, handler, ScriptHandlerMgr::HandlerType::MENU_ITEM_TAP);
        return true;
    }
    // A node that is neither a menu item nor a control stores nothing, and false tells the caller
    // to release the handler.
    if (dynamic_cast<extension::Control*>(node) == nullptr) {
        return false;
    }
    // Each bit takes the handler under its own kind; a kind stored again
    // lets go of only its own earlier handler, the other bits keep theirs.
    bool stored = false;
    // Bits 0 to 8 map onto the nine handler kinds starting at CONTROL_EVENT_BIT0. For example,
    // controlEvents 5 (bits 0 and 2) stores the handler under BIT0 and BIT0+2, and bits above 8
    // are ignored.
    for (int bit = 0; bit <= 8; ++bit) {
        if (controlEvents & (1 << bit)) {
            handlers->addObjectHandler(
                key, handler,
                static_cast<ScriptHandlerMgr::HandlerType>(
                    static_cast<int>(ScriptHandlerMgr::HandlerType::CONTROL_EVENT_BIT0) + bit));
            stored = true;
        }
    }
    // False when no bit from 0 to 8 was set, for example with a mask of 0 or 512.
    return stored;
}

} // namespace kiln
