-- The "ccs" classes of the older editor's UI files: the GUI file reader and
-- the UI actions (key frames, action objects and their store). Their places
-- in the module, each class's entries with their results and error texts, a
-- UI file whose action plays to its callback, a walk of every entry, and
-- singletons that died under a script.

local dir = kiln_test.tmp_dir
local scene = T.runningScene()

local function write(path, text)
    local handle = assert(io.open(path, "wb"))
    handle:write(text)
    handle:close()
    return path
end

-- The module ------------------------------------------------------------------
local CLASSES = { "ActionFrame", "ActionRotationFrame", "ActionFadeFrame", "ActionObject", "GUIReader",
    "ActionManagerEx", "ActionTintFrame", "ActionMoveFrame", "ActionScaleFrame" }
local MINE = {}
for _, name in ipairs(CLASSES) do
    MINE["ccs." .. name] = true
end
local listed = {}
for _, item in ipairs(kiln_test.manifest("studio")) do
    if item[2] == "" and MINE[item[1]] then
        listed[#listed + 1] = item[1]:sub(5)
    end
end
T.eq(table.concat(listed, " "), table.concat(CLASSES, " "), "UI file classes in registration order")
for _, name in ipairs(CLASSES) do
    T.eq(type(ccs[name]), "table", "class table ccs." .. name)
end
T.eq(ccs.ActionMoveFrame.getFrameIndex, ccs.ActionFrame.getFrameIndex, "frame kinds have the frame's names")
T.eq(rawget(ccs.ActionManagerEx, "new"), nil, "the store has no new")
T.eq(rawget(ccs.GUIReader, "new"), nil, "the reader has no new")

-- Key frames --------------------------------------------------------------------
local frame = ccs.ActionFrame:new()
T.eq(tolua.type(frame), "ccs.ActionFrame", "new frame")
frame:setFrameIndex(4)
frame:setFrameTime(0.5)
frame:setEasingType(3)
frame:setFrameType(2)
frame:setEasingParameter({ 0.1, 0.2, 0.3, 0.4 })
T.eq(frame:getFrameIndex(), 4, "frame index")
T.near(frame:getFrameTime(), 0.5, "frame time")
T.eq(frame:getEasingType(), 3, "easing type")
T.eq(frame:getFrameType(), 2, "frame type")
T.eq(frame:getAction(1), nil, "the base frame builds no action")

local move = ccs.ActionMoveFrame:new()
T.eq(move:getFrameType(), 0, "a move frame's type")
move:setPosition({ x = 100, y = 50 })
T.eq(move:getPosition().x, 100, "move position x")
local moveAction = move:getAction(2)
T.eq(tolua.type(moveAction), "cc.MoveTo", "a linear move frame gives a plain move")
T.near(moveAction:getDuration(), 2, "its duration")
move:setEasingType(1)
T.eq(tolua.type(move:getAction(2)), "cc.EaseSineIn", "easing type 1 wraps in sine-in")

local scale = ccs.ActionScaleFrame:new()
T.eq(scale:getScaleX(), 1, "scale starts at 1")
scale:setScaleX(2)
scale:setScaleY(3)
T.eq(scale:getScaleY(), 3, "scale y")
local fade = ccs.ActionFadeFrame:new()
T.eq(fade:getOpacity(), 255, "fade starts opaque")
fade:setOpacity(300)
T.eq(fade:getOpacity(), 300, "opacity kept as given")
local tint = ccs.ActionTintFrame:new()
tint:setColor({ r = 10, g = 20, b = 30 })
T.eq(tint:getColor().g, 20, "tint colour")
local rotation = ccs.ActionRotationFrame:new()
rotation:setRotation(90)
T.eq(rotation:getRotation(), 90, "rotation")
local source = ccs.ActionRotationFrame:new()
source:setRotation(30)
T.eq(tolua.type(rotation:getAction(1, source)), "cc.RotateBy", "from a source a rotation turns by")
T.eq(tolua.type(rotation:getAction(1)), "cc.RotateTo", "alone it turns to")

T.cases("frame errors", {
    { function() frame:getAction({}) end, T.countInstance("ccs.ActionFrame:getAction", 1, 1) },
    { function() frame:getAction() end, T.countInstance("ccs.ActionFrame:getAction", 0, 1) },
    { function() move:getAction(1, frame) end, T.countInstance("ccs.ActionMoveFrame:getAction", 2, 1) },
    { function() scale:getAction(1, frame) end, T.countInstance("ccs.ActionScaleFrame:getAction", 2, 1) },
    { function() fade:getAction(1, frame) end, T.countInstance("ccs.ActionFadeFrame:getAction", 2, 1) },
    { function() tint:getAction(1, frame) end, T.countInstance("ccs.ActionTintFrame:getAction", 2, 1) },
    { function() rotation:getAction(1, 5) end, T.countInstance("ccs.ActionRotationFrame:getAction", 2, 1) },
    { function() ccs.ActionFrame:new(1) end, T.countInstance("ccs.ActionFrame:ActionFrame", 1, 0) },
    { function() frame:setFrameIndex("x") end, T.invalid("lua_kiln_studio_ActionFrame_setFrameIndex") },
}, function(row)
    T.raises(row[1], row[2])
end)

-- Action objects ----------------------------------------------------------------
local object = ccs.ActionObject:new()
object:setName("wave")
T.eq(object:getName(), "wave", "name")
object:setLoop(true)
T.eq(object:getLoop(), true, "loop")
object:setUnitTime(0.2)
T.near(object:getUnitTime(), 0.2, "unit time")
object:setCurrentTime(1.5)
T.near(object:getCurrentTime(), 1.5, "current time")
T.eq(object:getTotalTime(), 0, "no tracks, no time")
object:addActionNode(nil)
object:removeActionNode(nil)
object:play(nil)
T.eq(object:isPlaying(), true, "playing")
object:pause()
T.eq(object:isPlaying(), false, "paused")
object:stop()
T.cases("action object errors", {
    { function() object:play({}) end, T.countInstance("ccs.ActionObject:play", 1, 0) },
    { function() object:play(1, 2) end, T.countInstance("ccs.ActionObject:play", 2, 0) },
    { function() object:addActionNode(frame) end, T.invalid("lua_kiln_studio_ActionObject_addActionNode") },
    { function() object:removeActionNode({}) end, T.invalid("lua_kiln_studio_ActionObject_removeActionNode") },
    { function() object:setName() end, T.countInstance("ccs.ActionObject:setName", 0, 1) },
}, function(row)
    T.raises(row[1], row[2])
end)

-- A UI file and its action ------------------------------------------------------
local UI = write(dir .. "/shop.json", [[
{"designWidth": 480, "designHeight": 320,
 "widgetTree": {"classname": "Panel", "options": {"name": "root"}, "children": [
   {"classname": "Button", "options": {"name": "buy", "actiontag": 12, "x": 0, "y": 0}, "children": []}]},
 "animation": {"actionlist": [{"name": "slide", "loop": false, "unittime": 0.1, "actionnodelist": [
   {"ActionTag": 12, "actionframelist": [
     {"frameid": 0, "tweenType": 0, "tweenParameter": [], "positionx": 0, "positiony": 0},
     {"frameid": 5, "tweenType": 0, "tweenParameter": [], "positionx": 80, "positiony": 10}]}]}]}}
]])
local reader = ccs.GUIReader:getInstance()
T.eq(tolua.type(reader), "ccs.GUIReader", "the reader")
T.eq(ccs.GUIReader:getInstance(), reader, "one reader")
T.eq(reader:getVersionInteger("1.2.0.0"), 1200, "version integer")
T.eq(reader:getVersionInteger("1.0.0."), 0, "short versions give 0")
local root = reader:widgetFromJsonFile(UI)
T.eq(tolua.type(root), "ccui.Layout", "the root widget typed by its class")
T.eq(reader:getFilePath(), dir .. "/", "file path is the file's folder")
reader:setFilePath("x/")
T.eq(reader:getFilePath(), "x/", "file path set")
T.eq(reader:widgetFromJsonFile(dir .. "/none.json"), nil, "a missing file gives nil")
T.eq(reader:widgetFromBinaryFile(dir .. "/none.csb"), nil, "a missing binary file gives nil")
scene:addChild(root)
local buy = root:getChildByName("buy")

local manager = ccs.ActionManagerEx:getInstance()
T.eq(manager:getActionByName("shop.json", "missing"), nil, "unknown action")
local ends = 0
local slide = manager:playActionByName("ui/shop.json", "slide", cc.CallFunc:create(function() ends = ends + 1 end))
T.eq(tolua.type(slide), "ccs.ActionObject", "the played action")
T.eq(manager:getActionByName("shop.json", "slide"), slide, "found by file name without folders")
T.near(slide:getTotalTime(), 0.5, "total time")
for _ = 1, 40 do
    kiln_test.step(1 / 20)
end
T.near(buy:getPositionX(), 80, "the button moved with the action")
T.eq(ends, 1, "the callback ran at the end")
T.eq(slide:isPlaying(), false, "ended")
slide:updateToFrameByTime(0.25)
T.near(buy:getPositionX(), 40, "set to the middle of the track")
T.eq(tolua.type(manager:playActionByName("shop.json", "slide")), "ccs.ActionObject", "played without callback")
T.eq(manager:playActionByName("shop.json", "none"), nil, "nothing to play")

T.cases("store and reader errors", {
    { function() manager:playActionByName("shop.json", "slide", {}) end,
      T.countInstance("ccs.ActionManagerEx:playActionByName", 3, 2) },
    { function() manager:playActionByName("shop.json") end,
      T.countInstance("ccs.ActionManagerEx:playActionByName", 1, 2) },
    { function() ccs.ActionManagerEx:getInstance(1) end, T.countStatic("ccs.ActionManagerEx:getInstance", 1, 0) },
    { function() ccs.ActionManagerEx:destroyInstance(1) end,
      T.countStatic("ccs.ActionManagerEx:destroyInstance", 1, 0) },
    { function() manager:getActionByName("shop.json") end,
      T.countInstance("ccs.ActionManagerEx:getActionByName", 1, 2) },
    { function() reader:widgetFromJsonFile() end, T.countInstance("ccs.GUIReader:widgetFromJsonFile", 0, 1) },
    { function() reader:getVersionInteger({}) end, T.invalid("lua_kiln_studio_GUIReader_getVersionInteger") },
}, function(row)
    T.raises(row[1], row[2])
end)

-- A walk of every entry ---------------------------------------------------------
local ARGS = {
    ["ccs.ActionFrame:getAction"] = { 1 },
    ["ccs.ActionFrame:setFrameTime"] = { 1 },
    ["ccs.ActionFrame:setEasingType"] = { 0 },
    ["ccs.ActionFrame:setFrameType"] = { 0 },
    ["ccs.ActionFrame:setFrameIndex"] = { 1 },
    ["ccs.ActionFrame:setEasingParameter"] = { { 1, 2 } },
    ["ccs.ActionRotationFrame:setRotation"] = { 5 },
    ["ccs.ActionRotationFrame:getAction"] = { 1 },
    ["ccs.ActionFadeFrame:getAction"] = { 1 },
    ["ccs.ActionFadeFrame:setOpacity"] = { 9 },
    ["ccs.ActionTintFrame:getAction"] = { 1 },
    ["ccs.ActionTintFrame:setColor"] = { { r = 1, g = 2, b = 3 } },
    ["ccs.ActionMoveFrame:getAction"] = { 1 },
    ["ccs.ActionMoveFrame:setPosition"] = { { x = 1, y = 2 } },
    ["ccs.ActionScaleFrame:setScaleX"] = { 2 },
    ["ccs.ActionScaleFrame:setScaleY"] = { 2 },
    ["ccs.ActionScaleFrame:getAction"] = { 1 },
    ["ccs.ActionObject:setCurrentTime"] = { 1 },
    ["ccs.ActionObject:setName"] = { "n" },
    ["ccs.ActionObject:setUnitTime"] = { 0.1 },
    ["ccs.ActionObject:removeActionNode"] = { n = 1 },
    ["ccs.ActionObject:addActionNode"] = { n = 1 },
    ["ccs.ActionObject:updateToFrameByTime"] = { 0 },
    ["ccs.ActionObject:setLoop"] = { false },
    ["ccs.ActionObject:simulationActionUpdate"] = { 0 },
    ["ccs.GUIReader:setFilePath"] = { "" },
    ["ccs.GUIReader:widgetFromJsonFile"] = { UI },
    ["ccs.GUIReader:widgetFromBinaryFile"] = { dir .. "/none.csb" },
    ["ccs.GUIReader:getVersionInteger"] = { "1.0.0.0" },
    ["ccs.ActionManagerEx:playActionByName"] = { "shop.json", "slide" },
    ["ccs.ActionManagerEx:getActionByName"] = { "shop.json", "slide" },
}
local STATIC = { getInstance = true, destroyInstance = true }
local LAST = { ["ccs.ActionManagerEx:destroyInstance"] = true, ["ccs.GUIReader:destroyInstance"] = true }
local OBJECTS = { ["ccs.ActionManagerEx"] = manager, ["ccs.GUIReader"] = reader }
local walked, used, last = 0, {}, {}
for _, item in ipairs(kiln_test.manifest("studio")) do
    local luaType, name = item[1], item[2]
    local entry = luaType .. ":" .. name
    if name ~= "" and MINE[luaType] then
        local class = ccs[luaType:sub(5)]
        local args = ARGS[entry] or {}
        used[entry] = true
        local target = (name == "new" or STATIC[name]) and class or OBJECTS[luaType] or class:new()
        if LAST[entry] then
            last[#last + 1] = { class[name], target }
        else
            local ok, err = pcall(class[name], target, unpack(args, 1, args.n or table.maxn(args)))
            T.truthy(ok, entry .. " " .. tostring(err))
            walked = walked + 1
        end
    end
end
for entry in pairs(ARGS) do
    T.truthy(used[entry], "walk arguments for an entry the module has: " .. entry)
end
kiln_test.step()
for _, row in ipairs(last) do
    local ok, err = pcall(row[1], row[2])
    T.truthy(ok, tostring(err))
    walked = walked + 1
end
T.eq(walked, 63, "every entry walked")

-- Dead singletons ---------------------------------------------------------------
T.raises(function() manager:releaseActions() end,
    "invalid 'self' in function 'lua_kiln_studio_ActionManagerEx_releaseActions'", "destroyed store")
T.raises(function() reader:getFilePath() end,
    "invalid 'self' in function 'lua_kiln_studio_GUIReader_getFilePath'", "destroyed reader")
T.truthy(ccs.ActionManagerEx:getInstance() ~= nil, "a new store after destroyInstance")
T.truthy(ccs.GUIReader:getInstance() ~= nil, "a new reader after destroyInstance")
-- The widgets outlive the store that played on them.
kiln_test.step()
T.near(buy:getPositionX(), buy:getPositionX(), "the button is still alive")
root:removeFromParent()
kiln_test.step()
