// The edit box's script handler entries, as the widget module's registration
// leaves them: typing and return reach the script as began, changed, ended,
// return; counts raise their texts.
#include <gtest/gtest.h>

#include <string>

extern "C" {
#include <lauxlib.h>
#include <lua.h>
}
#include <tolua++.h>

#include "core/ScriptEngineManager.h"
#include "platform/NativeTextField.h"
#include "scripting/lua-bindings/manual/host/LuaBindingFrame.h"
#include "scripting/lua-bindings/manual/host/LuaEngine.h"
#include "scripting/lua-bindings/manual/host/LuaModules.h"
#include "support/LuaTestState.h"
#include "support/UiTestSupport.h"
#include "ui/EditBox.h"
#include "ui/EditBoxImplIOS.h"
#include "ui/Scale9Sprite.h"
#include "ui/UIEditBoxImplIOS_objc.h"

namespace kiln::test {
namespace {

using ui::EditBox;

class LuaEditBoxManualTest : public UiFixture {
protected:
    LuaEditBoxManualTest() {
        ScriptEngineManager::getInstance()->removeScriptEngine();
        LuaEngine* engine = LuaEngine::getInstance();
        ScriptEngineManager::getInstance()->setScriptEngine(engine);
        L = engine->getLuaStack()->getLuaState();
        register_ui_moudle(L);
    }
    ~LuaEditBoxManualTest() override {
        scene->removeAllChildren();
        ScriptEngineManager::getInstance()->removeScriptEngine();
    }

    std::string lua(const std::string& expression) {
        runLua(L, "result = " + expression);
        lua_getglobal(L, "result");
        std::string text = lua_isstring(L, -1) ? lua_tostring(L, -1) : "";
        lua_pop(L, 1);
        return text;
    }
    static NativeTextField* field(EditBox* box) {
        return static_cast<ui::EditBoxImplIOS*>(box->getImplementation())->getController()->getTextField();
    }

    lua_State* L = nullptr;
};

TEST_F(LuaEditBoxManualTest, TypingAndReturnReachTheScriptInOrder) {
    EditBox* box = EditBox::create(Size(200, 40), ui::Scale9Sprite::create());
    ASSERT_NE(box, nullptr);
    box->setPosition(Vec2(480, 500));
    scene->addChild(box);
    bind::pushObject<EditBox>(L, "ccui.EditBox", box);
    lua_setglobal(L, "box");
    runLua(L, "heard = {} "
              "box:registerScriptEditBoxHandler(function(name, sender) "
              "  heard[#heard + 1] = name .. ':' .. tolua.type(sender) end)");

    tap(480, 500);
    field(box)->typeText("a");
    field(box)->typeText("b");
    field(box)->pressReturn();
    EXPECT_EQ("began:ccui.EditBox,changed:ccui.EditBox,changed:ccui.EditBox,ended:ccui.EditBox,return:ccui.EditBox",
              lua("table.concat(heard, ',')"));
    // The generated getter answers the id the hand-written entry stored.
    EXPECT_NE(0, box->getScriptEditBoxHandler());
    EXPECT_EQ(std::to_string(box->getScriptEditBoxHandler()), lua("tostring(box:getScriptEditBoxHandler())"));

    // A new function replaces the old one; unregistering silences the box.
    runLua(L, "heard = {} box:registerScriptEditBoxHandler(function(name) heard[#heard + 1] = 'new ' .. name end)");
    tap(480, 500);
    EXPECT_EQ("new began", lua("table.concat(heard, ',')"));
    runLua(L, "heard = {} box:unregisterScriptEditBoxHandler()");
    field(box)->typeText("c");
    EXPECT_EQ("", lua("table.concat(heard, ',')"));
    EXPECT_EQ(0, box->getScriptEditBoxHandler());
}

// What scripts see of the box's children: its two labels. A script that
// removes them (a plain node entry) leaves a box that still takes its text,
// and the labels it held stay usable.
TEST_F(LuaEditBoxManualTest, AScriptSeesTwoLabelsAndMayRemoveThem) {
    EditBox* box = EditBox::create(Size(200, 40), ui::Scale9Sprite::create());
    ASSERT_NE(box, nullptr);
    box->setPosition(Vec2(480, 500));
    scene->addChild(box);
    bind::pushObject<EditBox>(L, "ccui.EditBox", box);
    lua_setglobal(L, "box");
    frame();

    EXPECT_EQ("2 2 cc.Label cc.Label",
              lua("box:getChildrenCount() .. ' ' .. #box:getChildren() .. ' ' .. "
                  "tolua.type(box:getChildren()[1]) .. ' ' .. tolua.type(box:getChildren()[2])"));
    runLua(L, "kids = box:getChildren() box:removeAllChildren()");
    EXPECT_EQ("0", lua("tostring(box:getChildrenCount())"));
    // A freed label would raise here: the box must still hold both.
    ASSERT_EQ("true true", lua("tostring(pcall(kids[1].getString, kids[1])) .. ' ' .. "
                               "tostring(pcall(kids[2].getString, kids[2]))"));
    runLua(L, "box:setPlaceHolder('name') box:setText('hello')");
    frame();
    EXPECT_EQ("hello", lua("box:getText()"));
    EXPECT_EQ("hello name", lua("(kids[1]:getString() .. ' ' .. kids[2]:getString())"));
    // Its own parts, the background and the typing field, may go the same way.
    box->getBackground()->setTag(7);
    runLua(L, "background = box:getProtectedChildByTag(7) box:removeAllProtectedChildren() "
              "box:setContentSize({ width = 150, height = 30 })");
    frame();
    EXPECT_EQ("150", lua("tostring(background:getContentSize().width)")) << "the box still holds its background";
    tap(box->getPosition().x, box->getPosition().y);
    field(box)->typeText("!");
    frame();
    EXPECT_EQ("hello!", lua("box:getText()"));
    runLua(L, "box:removeFromParent()");  // the box and its field go; the frames after run on
    frame();
    frame();
    EXPECT_EQ("false", lua("tostring(pcall(kids[1].getString, kids[1]))")) << "the labels went with the box";
}

TEST_F(LuaEditBoxManualTest, CountsAndDeadBoxesRaise) {
    EditBox* box = EditBox::create(Size(200, 40), ui::Scale9Sprite::create());
    box->retain();
    bind::pushObject<EditBox>(L, "ccui.EditBox", box);
    lua_setglobal(L, "box");
    struct Case {
        const char* call;
        const char* message;
    };
    const Case cases[] = {
        {"box:registerScriptEditBoxHandler()",
         "ccui.EditBox:registerScriptEditBoxHandler function of EditBox  has wrong number of arguments: 0, was "
         "expecting 1\n"},
        {"box:registerScriptEditBoxHandler(print, 1)",
         "ccui.EditBox:registerScriptEditBoxHandler function of EditBox  has wrong number of arguments: 2, was "
         "expecting 1\n"},
        {"box:unregisterScriptEditBoxHandler(1)",
         "ccui.EditBox:unregisterScriptEditBoxHandler function of EditBox  has wrong number of arguments: 1, was "
         "expecting 0\n"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.message, lua(std::string("(select(2, pcall(function() ") + c.call +
                                 " end)):gsub('^[^\\n]-:%d+: ', '', 1))"))
            << c.call;
    }
    box->release();
    frame();  // the pool lets the box go
    EXPECT_NE("", lua("select(2, pcall(function() box:registerScriptEditBoxHandler(print) end))"))
        << "a destroyed box raises";
}

} // namespace
} // namespace kiln::test
