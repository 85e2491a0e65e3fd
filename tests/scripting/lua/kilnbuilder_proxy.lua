-- The builder reader from scripts: documents written here load through
-- cc.CCBProxy and "load"; a script-controlled document hands its outlets and
-- callbacks to the reader's and manager's lists, and the script binds them
-- (menu taps, control events by bit, with a rebound bit keeping the others);
-- node type names; the proxy's error texts; bad documents give nil and their
-- log lines.

local here = debug.getinfo(1, "S").source:match("^@(.*)/[^/]*$")
local ccbi = dofile(here .. "/harness/ccbi_files.lua")
local dir = kiln_test.tmp_dir
local scene = T.runningScene()

local function logged(text)
    local n = 0
    for _, line in ipairs(kiln_test.log_lines()) do
        if line:gsub("%s+$", "") == text then
            n = n + 1
        end
    end
    return n
end

-- A script-controlled scene: a menu with an item the owner taps, a button
-- the document root handles, and a sprite the owner names.
local function sceneDocument()
    local w = ccbi.writer(true)
    w:sequences({}, -1)
    w:node("CCNode", 0, "", "MainScene"):noAnimation():props(0):u(3)
    w:node("CCMenu"):noAnimation():props(0):u(1)
    w:node("CCMenuItemImage", 2, "playItem"):noAnimation():props(2)
    w:prop(ccbi.INTEGER, "tag"):s(7)
    w:prop(ccbi.BLOCK, "block"):str("onPlay"):u(2)
    w:u(0)
    w:node("CCControlButton", 1, "docButton"):noAnimation():props(1)
    w:prop(ccbi.BLOCK_CONTROL, "ccControl"):str("onPress"):u(1):u(33)
    w:u(0)
    w:node("CCSprite", 2, "hero"):noAnimation():props(0):u(0)
    return ccbi.save(dir .. "/scene.ccbi", w:bytes())
end

local path = sceneDocument()
local proxy = cc.CCBProxy:create()
T.eq(tolua.type(proxy), "cc.CCBProxy", "proxy type")
T.eq(proxy:getNodeTypeName(proxy), "cc.Layer", "the proxy is a layer")
local reader = proxy:createCCBReader()
T.eq(tolua.type(reader), "cc.CCBReader", "reader type")
local root = proxy:readCCBFromFile(path, reader)
T.eq(tolua.type(root), "cc.Node", "root under its own type")
scene:addChild(root)

-- The lists the script binds from.
local function names(list)
    local out = {}
    for i, v in ipairs(list) do
        out[i] = type(v) == "userdata" and tolua.type(v) or tostring(v)
    end
    return table.concat(out, ",")
end
local manager = reader:getActionManager()
T.eq(tolua.type(manager), "cc.CCBAnimationManager", "the document's manager")
T.eq(names(reader:getOwnerCallbackNames()), "onPlay", "owner callbacks")
T.eq(names(reader:getOwnerCallbackNodes()), "cc.MenuItemImage", "owner callback nodes")
T.eq(names(reader:getOwnerCallbackControlEvents()), "1", "owner callback events")
T.eq(names(reader:getOwnerOutletNames()), "playItem,hero", "owner outlets")
T.eq(names(reader:getOwnerOutletNodes()), "cc.MenuItemImage,cc.Sprite", "owner outlet nodes")
T.eq(names(manager:getDocumentCallbackNames()), "onPress", "document callbacks")
T.eq(names(manager:getDocumentCallbackNodes()), "cc.ControlButton", "document callback nodes")
T.eq(names(manager:getDocumentCallbackControlEvents()), "33", "document callback events")
T.eq(names(manager:getDocumentOutletNames()), "docButton", "document outlets")
T.eq(manager:getDocumentControllerName(), "MainScene", "controller name")
T.eq(#reader:getNodesWithAnimationManagers(), 1, "one document root")
T.eq(reader:getNodesWithAnimationManagers()[1], root, "the root")
T.eq(reader:getAnimationManagersForNodes()[1], manager, "its manager")

-- Binding: a menu item's tap gets (tag, item).
local item = reader:getOwnerOutletNodes()[1]
local hero = reader:getOwnerOutletNodes()[2]
local button = manager:getDocumentCallbackNodes()[1]
local taps = {}
proxy:setCallback(item, function(tag, who) taps[#taps + 1] = { tag, who } end)
item:activate()
T.eq(#taps, 1, "tap reached the script")
T.eq(taps[1][1], 7, "tag")
T.eq(taps[1][2], item, "the item")

-- A control: one function under every bit of the mask; rebinding one bit
-- keeps what the other bits hold.
local events = {}
local function recorder(name)
    return function(sender, mask) events[#events + 1] = name .. ":" .. mask end
end
proxy:setCallback(button, recorder("a"), 1 + 32)
button:sendActionsForControlEvents(1)
button:sendActionsForControlEvents(32)
button:sendActionsForControlEvents(2)
button:sendActionsForControlEvents(33)
T.eq(table.concat(events, ","), "a:1,a:32,a:33", "bits 0 and 5 call the function, once for both")
events = {}
proxy:setCallback(button, recorder("b"))
button:sendActionsForControlEvents(1)
button:sendActionsForControlEvents(32)
T.eq(table.concat(events, ","), "b:1,a:32", "bit 0 rebound, bit 5 kept")
events = {}
proxy:setCallback(button, recorder("c"), 2 ^ 9 + 4)
button:sendActionsForControlEvents(4)
button:sendActionsForControlEvents(2 ^ 9)
T.eq(table.concat(events, ","), "c:4", "bits above 8 are ignored")
events = {}
button:sendActionsForControlEvents(33)
T.eq(table.concat(events, ","), "b:33,a:33", "two functions for the two bits")
-- Other nodes and nil take nothing, quietly.
T.eq(select("#", proxy:setCallback(hero, function() end)), 0, "a sprite takes no handler")
T.eq(select("#", proxy:setCallback(nil, function() end)), 0, "nil takes no handler")

-- Node type names: the first class of the list the node is.
T.cases("type names", {
    { "cc.LayerGradient", function() return cc.LayerGradient:create() end },
    { "cc.LayerColor", function() return cc.LayerColor:create() end },
    { "ccui.Scale9Sprite", function() return ccui.Scale9Sprite:create() end },
    { "cc.Menu", function() return cc.Menu:create() end },
    { "cc.MenuItemImage", function() return cc.MenuItemImage:create() end },
    { "cc.MenuItemFont", function() return cc.MenuItemFont:create("Play") end },
    { "cc.MenuItemToggle", function() return cc.MenuItemToggle:create(cc.MenuItemFont:create("a")) end },
    { "cc.Sprite", function() return cc.Sprite:create() end },
    { "cc.ControlButton", function() return cc.ControlButton:create() end },
    { "cc.ParticleSystemQuad", function() return cc.ParticleSystemQuad:create() end },
    { "cc.Layer", function() return cc.Layer:create() end },
    { "No Support", function() return cc.Node:create() end },
}, function(row)
    T.eq(proxy:getNodeTypeName(row[2]()), row[1], row[1])
end)
T.eq(proxy:getNodeTypeName(nil), nil, "no node, no name")

-- Reading: an owner or not, and what gives nil.
local ownerless = proxy:createCCBReader()
local plain = proxy:readCCBFromFile(path, ownerless, false)
T.truthy(plain ~= nil, "read without owner")
T.eq(proxy:readCCBFromFile("", ownerless), nil, "empty name")
T.eq(proxy:readCCBFromFile(path, nil), nil, "no reader")
T.eq(proxy:readCCBFromFile(dir .. "/missing", proxy:createCCBReader()), nil, "missing file")

-- "load": one, two or three arguments; the suffix is added when missing.
local function plainDocument(version)
    local w = ccbi.writer(false)
    w:sequences({}, -1)
    w:node("CCLayerColor"):noAnimation():props(1):prop(ccbi.SIZE, "contentSize"):f(50):f(100):u(1):u(0)
    return ccbi.save(dir .. "/plain" .. (version or 5) .. ".ccbi", w:bytes(version))
end
plainDocument()
local loaded = proxy:createCCBReader():load(dir .. "/plain5")
T.eq(tolua.type(loaded), "cc.LayerColor", "loaded under its own type")
local sized = proxy:createCCBReader():load(dir .. "/plain5.ccbi", proxy, { width = 200, height = 400 })
T.near(sized:getContentSize().width, 100, "width in percent of the parent size")
T.near(sized:getContentSize().height, 400, "height in percent of the parent size")
T.eq(proxy:createCCBReader():load(dir .. "/plain5", proxy) ~= nil, true, "with an owner")
T.eq(select("#", proxy:createCCBReader():load(dir .. "/plain5", proxy, 3)), 0, "a size that is no table returns nothing")
T.eq(select("#", proxy:createCCBReader():load(42)), 0, "a name that is no string returns nothing")

-- Bad documents: nil and the log line.
plainDocument(4)
T.eq(proxy:createCCBReader():load(dir .. "/plain4"), nil, "old version")
T.eq(logged("WARNING! Incompatible ccbi file version (file: 4 reader: 5)"), 1, "version warning")
local w = ccbi.writer(false)
w:sequences({}, -1)
w:node("CCWidgetOfNobody"):noAnimation():props(0):u(0)
T.eq(proxy:createCCBReader():load(ccbi.save(dir .. "/nobody.ccbi", w:bytes())), nil, "unknown class")
T.eq(logged("no corresponding node loader for CCWidgetOfNobody"), 1, "unknown class logged")
local bytes = io.open(path, "rb"):read("*a")
for cut = 0, #bytes - 1, 3 do
    local ok, node = pcall(function()
        return proxy:createCCBReader():load(ccbi.save(dir .. "/cut.ccbi", bytes:sub(1, cut)))
    end)
    T.truthy(ok and node == nil, "truncated at " .. cut)
end

-- Error texts of the hand-written functions.
T.raises(function() cc.CCBProxy:create(1) end,
    "cc.CCBProxy:create function of CCBProxy has wrong number of arguments: 1, was expecting 0\n", "create")
T.raises(function() proxy:createCCBReader(1) end,
    "cc.CCBProxy:createCCBReader function of CCBProxy  has wrong number of arguments: 1, was expecting 0\n",
    "createCCBReader")
T.raises(function() proxy:readCCBFromFile(path) end,
    "cc.CCBReader:readCCBFromFile function of CCBProxy  has wrong number of arguments: 1, was expecting 2\n",
    "readCCBFromFile")
T.raises(function() proxy:getNodeTypeName() end,
    " cc.CCBProxy:getNodeTypeName has wrong number of arguments: 0, was expecting 1\n", "getNodeTypeName")
T.raises(function() proxy:setCallback(button) end,
    " cc.CCBProxy:setCallback has wrong number of arguments: 1, was expecting 2\n", "setCallback")
T.raises(function() reader:load() end, T.countManual("cc.CCBReader:load", 0, 1), "load")
T.raises(function() reader:load("a", nil, nil, nil) end, T.countManual("cc.CCBReader:load", 4, 1), "load with four")
T.raises(function() manager:setCallFuncForLuaCallbackNamed(cc.CallFunc:create(function() end)) end,
    T.countManual("cc.CCBAnimationManager:setCallFuncForLuaCallbackNamed", 1, 2), "setCallFuncForLuaCallbackNamed")

-- Dead objects raise.
local gone = proxy:createCCBReader()
local goneOwner = cc.Node:create()
local fresh = proxy:createCCBReader()
fresh:retain()
kiln_test.step()
T.truthy(T.errorOf(function() gone:load(path) end) ~= nil, "a freed reader's load raises")
T.truthy(T.errorOf(function() gone:getCCBRootPath() end) ~= nil, "a freed reader's entry raises")
-- An owner that is gone is refused before the document is read.
local loadOk, loadMessage = pcall(fresh.load, fresh, path, goneOwner)
T.eq(loadOk, false, "a load with a gone owner raises")
T.eq(loadMessage, "invalid argument #3 (cc.Node) in function 'lua_kiln_CCBReader_load': the object is gone",
    "the gone owner's error")
T.eq(#fresh:getNodesWithAnimationManagers(), 0, "the refused load read no document")
fresh:release()
root:removeFromParent()
