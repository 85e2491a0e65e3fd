-- ccs.CustomGUIReader: widget classes a script defines. A UI file naming such
-- a class gets its widget from the script's create function and hands the
-- widget's custom properties to the script's properties function; the error
-- texts; bad create functions; and a widget that died under the script.

local dir = kiln_test.tmp_dir
local scene = T.runningScene()

local function write(path, text)
    local handle = assert(io.open(path, "wb"))
    handle:write(text)
    handle:close()
    return path
end

-- A UI file whose root panel holds one widget of each class named, each with
-- the custom property text given.
local function uiFile(name, children)
    local items = {}
    for i, child in ipairs(children) do
        items[i] = string.format('{"classname": "%s", "options": {"name": "%s", "x": 5, "y": 7, "customProperty": %q}, "children": []}',
            child.class, child.name, child.custom or "")
    end
    return write(dir .. "/" .. name, string.format([[
{"version": "1.6.0.0", "designWidth": 480, "designHeight": 320,
 "widgetTree": {"classname": "Panel", "options": {"name": "root"}, "children": [%s]}}
]], table.concat(items, ",")))
end

local function load(path)
    local root = ccs.GUIReader:getInstance():widgetFromJsonFile(path)
    T.eq(tolua.type(root), "ccui.Layout", "the file's root for " .. path)
    return root
end

-- The class --------------------------------------------------------------------
T.eq(type(ccs.CustomGUIReader), "table", "class table")
T.eq(rawget(ccs.CustomGUIReader, "new"), nil, "no new")
T.eq(type(rawget(ccs.CustomGUIReader, "create")), "function", "create")

-- A widget class built and configured by the script ---------------------------
local made, calls = {}, {}
local reader = ccs.CustomGUIReader:create("ScriptBadge", function()
    local widget = ccui.Text:create("badge", "", 12)
    made[#made + 1] = widget
    return widget
end, function(...)
    calls[#calls + 1] = { n = select("#", ...), ... }
end)
T.eq(tolua.type(reader), "ccs.CustomGUIReader", "the reader's type")
T.eq(reader:getReferenceCount(), 1, "the reader is kept, not autoreleased")

local root = load(uiFile("badge.json", {
    { class = "ScriptBadge", name = "gold", custom = '{ "level": 3, "tags": ["a", "b"], "shiny": true }' },
    { class = "ScriptBadge", name = "plain" },
}))
scene:addChild(root)
T.eq(#made, 2, "one widget made per entry of the class")
local gold = root:getChildByName("gold")
T.eq(gold, made[1], "the first entry's widget is the script's")
T.eq(tolua.type(gold), "ccui.Text", "under the widget's own class")
T.eq(root:getChildByName("plain"), made[2], "the second entry's widget")
T.near(gold:getPositionX(), 5, "the widget reader applied the common options")
T.eq(#calls, 2, "the properties function ran for each widget")
T.eq(calls[1].n, 3, "three arguments")
T.eq(calls[1][1], "ScriptBadge", "the class name")
T.eq(calls[1][2], gold, "the widget")
T.eq(calls[1][3], '{"level":3,"tags":["a","b"],"shiny":true}', "the custom properties as compact JSON")
T.eq(calls[2][2], made[2], "the second widget")
T.eq(calls[2][3], "{}", "no custom properties give an empty object")

-- A second reader of the same class: the factory keeps the first create
-- function, the widget reader takes the second properties function.
local secondMade, secondCalls = 0, {}
local second = ccs.CustomGUIReader:create("ScriptBadge", function()
    secondMade = secondMade + 1
    return ccui.Widget:create()
end, function(name, widget, json)
    secondCalls[#secondCalls + 1] = { name, widget, json }
end)
T.truthy(second ~= reader, "a reader of its own")
made, calls = {}, {}
local again = load(uiFile("badge2.json", { { class = "ScriptBadge", name = "one", custom = '{"k":"v"}' } }))
T.eq(#made, 1, "widgets still come from the first create function")
T.eq(secondMade, 0, "the second create function is not called")
T.eq(#calls, 0, "the first properties function is replaced")
T.eq(#secondCalls, 1, "the second properties function configures")
T.eq(secondCalls[1][2], again:getChildByName("one"), "with the first reader's widget")
T.eq(secondCalls[1][3], '{"k":"v"}', "and its properties")

-- Create functions that give no widget -----------------------------------------
local BAD = {
    { name = "ScriptNoFunction", create = "not a function" },
    { name = "ScriptFails", create = function() error("no widget today") end },
    { name = "ScriptTable", create = function() return {} end },
    { name = "ScriptNumber", create = function() return 42 end },
    { name = "ScriptFile", create = function() return io.stdout end },
    { name = "ScriptNil", create = function() return nil end },
    { name = "ScriptNode", create = function() return cc.Node:create() end },
}
T.cases("create functions without a widget", BAD, function(row)
    local configured = 0
    ccs.CustomGUIReader:create(row.name, row.create, function() configured = configured + 1 end)
    local tree = load(uiFile(row.name .. ".json", { { class = row.name, name = "x", custom = "{}" } }))
    T.eq(tree:getChildByName("x"), nil, row.name .. " makes no widget")
    T.eq(configured, 0, row.name .. " configures nothing")
    T.eq(#tree:getChildren(), 0, row.name .. " adds no child")
end)

-- A reader without a properties function ignores custom properties.
local quiet = 0
ccs.CustomGUIReader:create("ScriptQuiet", function()
    quiet = quiet + 1
    return ccui.Widget:create()
end, nil)
local quietRoot = load(uiFile("quiet.json", { { class = "ScriptQuiet", name = "q", custom = '{"a":1}' } }))
T.eq(quiet, 1, "made without a properties function")
T.truthy(quietRoot:getChildByName("q") ~= nil, "and added")

-- Errors -------------------------------------------------------------------------
local f = function() end
T.cases("create errors", {
    { function() ccs.CustomGUIReader:create() end, 0 },
    { function() ccs.CustomGUIReader:create("ScriptE", f) end, 2 },
    { function() ccs.CustomGUIReader:create("ScriptE", f, f, f) end, 4 },
    { function() ccs.CustomGUIReader:create(5, f, f) end, 3 },
    { function() ccs.CustomGUIReader:create({}, f, f) end, 3 },
    { function() ccs.CustomGUIReader:create(nil, f, f) end, 3 },
}, function(row)
    T.raises(row[1], T.countOverloaded("ccs.CustomGUIReader:create", row[2], 3))
end)
T.eq(tostring(ccs.CustomGUIReader.create(reader, "ScriptOnInstance", f, f) ~= nil), "true",
    "create takes no note of what it is called on")

-- A widget that died under the script -------------------------------------------
local kept = calls[1] and calls[1][2] or made[1]
local badgeRoot = load(uiFile("dying.json", { { class = "ScriptBadge", name = "d", custom = "{}" } }))
local dying = badgeRoot:getChildByName("d")
T.eq(secondCalls[#secondCalls][2], dying, "the properties function saw the widget")
T.truthy(kept ~= nil, "a widget kept")
badgeRoot = nil
kiln_test.step()
collectgarbage()
T.raises(function() dying:getName() end, "invalid 'self' in function 'lua_kiln_Node_getName'", "a dead widget")
root:removeFromParent()
kiln_test.step()
