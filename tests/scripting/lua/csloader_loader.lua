-- cc.CSLoader from Lua: JSON node files written here load through the
-- singleton and through loaders made by `new`, settings stay per loader,
-- createTimeline hands out copies, count and conversion errors, a walk of
-- every entry, and the singleton's userdata after destroyInstance.

local dir = kiln_test.tmp_dir .. "/"

local function write(name, text)
    local handle = assert(io.open(dir .. name, "wb"))
    handle:write(text)
    handle:close()
    return dir .. name
end

local function nodeJson(className, options, children)
    return string.format('{"classname": "%s", "options": {%s}, "children": [%s]}', className, options or "",
        table.concat(children or {}, ", "))
end

local action = '{"duration": 12, "speed": 0.5, "timelines": [{"frameType": "PositionFrame", "actionTag": 3, ' ..
    '"frames": [{"frameIndex": 0, "x": 0, "y": 0, "tween": true}, {"frameIndex": 12, "x": 24, "y": 0}]}]}'
local tree = nodeJson("Node", '"tag": 1, "visible": true', {
    nodeJson("Node", '"tag": 2, "actionTag": 3, "x": 5, "visible": true'),
    nodeJson("Sprite", '"tag": 4'),
})
local scenePath = write("scene.json", '{"kilnVersion": "3.x", "textures": [], "texturesPng": [], ' ..
    '"action": ' .. action .. ', "nodeTree": ' .. tree .. '}')
write("broken.json", '{"nodeTree": ')

local loader = cc.CSLoader:getInstance()
T.eq(tolua.type(loader), "cc.CSLoader", "getInstance's type")
T.truthy(rawequal(loader, cc.CSLoader:getInstance()), "the singleton is one userdata")

-- The scene comes first: starting it steps the director, which drains the
-- autorelease pool that the loaded nodes and actions sit in until they are used.
local scene = T.runningScene()

-- createNode by suffix: a node for "json", nil for others and broken files.
local root = cc.CSLoader:createNode(scenePath)
T.truthy(root, "createNode of a JSON file")
T.eq(tolua.type(root), "cc.Node", "the root's type")
T.eq(root:getTag(), 1, "the root's tag")
T.eq(root:getChildrenCount(), 2, "both children")
T.eq(tolua.type(root:getChildByTag(4)), "cc.Sprite", "the sprite child")
T.eq(root:getChildByTag(2):getPositionX(), 5, "the child's position")
T.eq(loader:getJsonPath(), dir, "the file's folder is recorded")
T.cases("createNode gives nil", {
    { name = "upper-case suffix", path = dir .. "scene.JSON" },
    { name = "no suffix", path = dir .. "scene" },
    { name = "missing binary file", path = dir .. "none.csb" },
    { name = "broken JSON", path = dir .. "broken.json" },
}, function(row)
    T.eq(cc.CSLoader:createNode(row.path), nil, row.name)
end)

-- createTimeline: a new copy each time, of the cached action.
local first = cc.CSLoader:createTimeline(scenePath)
local second = cc.CSLoader:createTimeline(scenePath)
T.eq(tolua.type(first), "ccs.ActionTimeline", "createTimeline's type")
T.truthy(first ~= second, "two copies")
T.eq(first:getDuration(), 12, "the duration")
T.near(first:getTimeSpeed(), 0.5, "the speed")
T.eq(cc.CSLoader:createTimeline(dir .. "scene.txt"), nil, "an unknown suffix gives nil")
T.eq(cc.CSLoader:createTimeline({}), nil, "a name that does not convert gives nothing")
T.raises(function() cc.CSLoader:createTimeline() end, T.countStatic("cc.CSLoader:createTimeline", 0, 1),
    "createTimeline without a name")

-- The timeline drives the loaded nodes.
scene:addChild(root)
root:runAction(first)
first:gotoFrameAndPlay(0, false)
for _ = 1, 12 do
    kiln_test.step()
end
T.truthy(root:getChildByTag(2):getPositionX() > 5, "the action moved the tagged child")

-- A loader made by `new` is its own: settings stay apart from the singleton's.
local own = cc.CSLoader:new()
T.eq(tolua.type(own), "cc.CSLoader", "new's type")
T.truthy(not rawequal(own, loader), "new gives another loader")
own:setJsonPath("x")
T.eq(own:getJsonPath(), "x", "its own path")
T.eq(loader:getJsonPath(), dir, "the singleton's path is unchanged")
own:setRecordJsonPath(true)
T.eq(own:isRecordJsonPath(), true, "record flag")
own:setRecordJsonPath(false)
T.eq(own:isRecordJsonPath(), false, "record flag cleared")
-- Nothing registered until init runs.
T.eq(own:loadNodeWithContent('{"nodeTree": ' .. tree .. '}'), nil, "no creators before init")
own:init()
local fromText = own:loadNodeWithContent('{"nodeTree": ' .. tree .. '}')
T.truthy(fromText and fromText:getTag() == 1, "loadNodeWithContent after init")
T.eq(own:createNodeFromJson(scenePath):getTag(), 1, "createNodeFromJson on the own loader")
T.eq(own:getJsonPath(), "", "no path recorded while recording is off")
T.eq(own:loadNodeWithFile(scenePath):getChildrenCount(), 2, "loadNodeWithFile")
T.eq(own:createNodeWithFlatBuffersFile(dir .. "none.csb"), nil, "a missing binary file")
T.eq(own:createNodeWithFlatBuffersForSimulator(dir .. "none.csd"), nil, "a missing editor file")

-- bindCallback: false without a handler that hands out callbacks.
local button = ccui.Button:create()
T.eq(own:bindCallback("onTap", "Click", button, cc.Node:create()), false, "a plain node binds nothing")
T.raises(function() own:bindCallback("onTap", "Click", button) end,
    T.countInstance("cc.CSLoader:bindCallback", 3, 4), "bindCallback with three arguments")
T.raises(function() own:bindCallback("onTap", "Click", cc.Node:create(), cc.Node:create()) end,
    T.invalid("lua_kiln_csloader_CSLoader_bindCallback"), "bindCallback with a node as widget")

-- Count and conversion errors.
T.raises(function() cc.CSLoader:createNode() end, T.countStatic("cc.CSLoader:createNode", 0, 1),
    "createNode without a name")
T.raises(function() cc.CSLoader:new(1) end, T.countInstance("cc.CSLoader:CSLoader", 1, 0), "new with an argument")
T.raises(function() own:createNodeWithFlatBuffersFile({}) end,
    T.invalid("lua_kiln_csloader_CSLoader_createNodeWithFlatBuffersFile"), "a table as the file name")
T.raises(function() own:getJsonPath(1) end, T.countInstance("cc.CSLoader:getJsonPath", 1, 0), "getJsonPath with one")
T.raises(function() cc.CSLoader.setJsonPath(cc.Node:create(), "x") end,
    "invalid 'self' in function 'lua_kiln_csloader_CSLoader_setJsonPath'", "a node as self")

-- Every entry once with valid arguments.
local args = {
    new = {}, setJsonPath = { dir }, createNodeFromJson = { scenePath }, createNodeWithFlatBuffersFile = { "none.csb" },
    loadNodeWithFile = { scenePath }, bindCallback = { "a", "Touch", ccui.Button:create(), cc.Node:create() },
    purge = {}, init = {}, loadNodeWithContent = { "{}" }, isRecordJsonPath = {}, getJsonPath = {},
    setRecordJsonPath = { true }, createNodeWithFlatBuffersForSimulator = { "none.csd" }, destroyInstance = {},
    createNode = { scenePath }, getInstance = {},
}
local statics = { new = true, destroyInstance = true, createNode = true, getInstance = true }
local walked = 0
for _, item in ipairs(kiln_test.manifest("csloader")) do
    local name = item[2]
    if name ~= "" then
        local receiver = statics[name] and cc.CSLoader or cc.CSLoader:new()
        local ok, err = pcall(cc.CSLoader[name], receiver, unpack(args[name]))
        T.truthy(ok, "walk " .. name .. ": " .. tostring(err))
        walked = walked + 1
    end
end
T.eq(walked, 16, "every entry walked")

-- After destroyInstance the old userdata is dead; getInstance makes a new one.
local before = cc.CSLoader:getInstance()
cc.CSLoader:destroyInstance()
T.truthy(T.errorOf(function() return before:getJsonPath() end), "the destroyed singleton raises")
local after = cc.CSLoader:getInstance()
T.eq(after:getJsonPath(), "", "a fresh singleton")
T.eq(after:isRecordJsonPath(), true, "records by default")
