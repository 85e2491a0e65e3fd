// The builder proxy's handler storage: which kinds a node takes a function
// under, and what a rebound kind leaves to the others.
#include <gtest/gtest.h>

extern "C" {
#include <lauxlib.h>
#include <lua.h>
}

#include "core/AutoreleasePool.h"
#include "extensions/ControlButton.h"
#include "menus/MenuItemImage.h"
#include "scene/Sprite.h"
#include "scripting/lua-bindings/manual/ccb/CCBProxy.h"
#include "scripting/lua-bindings/manual/host/LuaEngine.h"
#include "scripting/lua-bindings/manual/host/ScriptHandlerMgr.h"
#include "scripting/lua-bindings/manual/host/tolua_fix.h"
#include "support/DirectorTestEnv.h"

namespace kiln {
namespace {

using HandlerType = ScriptHandlerMgr::HandlerType;

// The fixture shares the engine's one Lua state and handler manager. Each test removes every
// handler it stored on its nodes before it ends.
class CCBProxyTest : public ::testing::Test {
protected:
    void SetUp() override {
        L = LuaEngine::getInstance()->getLuaStack()->getLuaState();
        mgr = ScriptHandlerMgr::getInstance();
    }
    // Compiles a chunk into a function and stores it with toluafix_ref_function, then pops it and
    // returns the id. The stored reference keeps the function reachable after the pop, which the
    // liveness check in the first test relies on.
    int newFunction() {
        luaL_loadstring(L, "return 1");
        int id = toluafix_ref_function(L, -1, 0);
        lua_pop(L, 1);
        return id;
    }
    // Maps index i to the kind i steps past CONTROL_EVENT_BIT0, so bit(5) is five kinds after it.
    // This assumes the control kinds are consecutive in the enum.
    HandlerType bit(int i) {
        return static_cast<HandlerType>(static_cast<int>(HandlerType::CONTROL_EVENT_BIT0) + i);
    }
    // The kinds 7 + bit holding a handler, as a mask of bits.
    int storedBits(Ref* control) {
        int mask = 0;
        // Probes bit(0) through bit(8) and sets bit i for a nonzero id. For example, handlers
        // under bit(0) and bit(5) give 1 | 32 = 33.
        for (int i = 0; i < 9; ++i) {
            mask |= mgr->getObjectHandler(control, bit(i)) != 0 ? 1 << i : 0;
        }
        return mask;
    }

    // Members are built in declaration order and destroyed in reverse, so the pool is drained
    // before the director environment is torn down.
    test::DirectorTestEnv env{false};
    AutoreleasePool pool{"proxy"};
    lua_State* L = nullptr;
    ScriptHandlerMgr* mgr = nullptr;
};

// A call without a mask stores under bit 0 only. A mask stores one id under each bit it names
// among the nine, and rebinding some bits leaves the other bits' ids and functions in place.
TEST_F(CCBProxyTest, ControlsTakeOneIdPerBitAndRebindingABitKeepsTheOthers) {
    auto* button = extension::ControlButton::create();
    ASSERT_NE(button, nullptr);
    int first = newFunction();
    EXPECT_TRUE(CCBProxy::setCallback(button, first));
    EXPECT_EQ(storedBits(button), 1) << "no mask: bit 0 only";
    int second = newFunction();
    // 33 is 1 + 32, so bits 0 and 5. Adding 1 << 9 (512) names a bit past the nine that storedBits
    // probes.
    EXPECT_TRUE(CCBProxy::setCallback(button, second, 33 | (1 << 9)));
    EXPECT_EQ(storedBits(button), 33) << "bits 0 and 5; bit 9 ignored";
    EXPECT_EQ(mgr->getObjectHandler(button, bit(0)), second);
    EXPECT_EQ(mgr->getObjectHandler(button, bit(5)), second);
    int third = newFunction();
    EXPECT_TRUE(CCBProxy::setCallback(button, third, 1));
    EXPECT_EQ(mgr->getObjectHandler(button, bit(0)), third);
    EXPECT_EQ(mgr->getObjectHandler(button, bit(5)), second) << "bit 5 keeps its function";
    // Resolves the id held by bit 5. Finding a function shows that rebinding bit 0 did not release
    // it.
    toluafix_get_function_by_refid(L, second);
    EXPECT_TRUE(lua_isfunction(L, -1)) << "the function bit 5 holds is alive";
    lua_pop(L, 1);
    mgr->removeObjectAllHandlers(button);
}

// A menu item takes the id under MENU_ITEM_TAP whatever the mask, and nothing under the control
// bits. A sprite is neither kind, so setCallback returns false and stores nothing. A null node
// also returns false.
TEST_F(CCBProxyTest, MenuItemsTakeTheTapKindAndOtherNodesNothing) {
    auto* item = MenuItemImage::create();
    int id = newFunction();
    EXPECT_TRUE(CCBProxy::setCallback(item, id, 33));
    EXPECT_EQ(mgr->getObjectHandler(item, HandlerType::MENU_ITEM_TAP), id);
    EXPECT_EQ(mgr->getObjectHandler(item, bit(0)), 0);
    mgr->removeObjectAllHandlers(item);

    auto* sprite = Sprite::create();
    EXPECT_FALSE(CCBProxy::setCallback(sprite, newFunction(), 1));
    EXPECT_EQ(mgr->getObjectHandler(sprite, HandlerType::MENU_ITEM_TAP), 0);
    EXPECT_FALSE(CCBProxy::setCallback(nullptr, 0, 1));
}

} // namespace
} // namespace kiln
