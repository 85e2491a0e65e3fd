-- The scene editor's components and the scene file reader from scripts:
-- creates and their defaults, overloads and the error texts of the generated
-- entries; a JSON scene written here loads with its components and hands its
-- triggers to "__onParseConfig"; a walk of every entry; dead objects raise.

local here = debug.getinfo(1, "S").source:match("^@(.*)/[^/]*$")
local files = dofile(here .. "/harness/studio_files.lua")
local dir = kiln_test.tmp_dir
local scene = T.runningScene()

files.sheet(dir, "hero", { "hero_frame.png" })
files.write(dir .. "/stats.json", '{"hp": 12, "title": "knight"}')

-- Classes ----------------------------------------------------------------------
for _, row in ipairs({ { "ComAttribute", "cc.Component" }, { "ComAudio", "cc.Component" },
                       { "ComController", "cc.Component" }, { "ComRender", "cc.Component" } }) do
    T.eq(type(ccs[row[1]]), "table", "class table ccs." .. row[1])
    T.eq(tolua.type(ccs[row[1]]:create()), "ccs." .. row[1], row[1] .. " create")
    -- The factory creator names cc.Ref; the push finds the object's own class.
    T.eq(tolua.type(ccs[row[1]]:createInstance()), "ccs." .. row[1], row[1] .. " createInstance")
    T.eq(ccs[row[1]].setEnabled ~= nil, true, row[1] .. " has the names of " .. row[2])
end
T.eq(ccs.ComController.new ~= nil, true, "controllers have a constructor")
T.eq(ccs.ComAudio.new, nil, "audio components do not")
T.eq(tolua.type(ccs.ComController:new()), "ccs.ComController", "constructed controller")

-- Attribute --------------------------------------------------------------------
local attribute = ccs.ComAttribute:create()
T.eq(attribute:getName(), "CCComAttribute", "attribute default name")
T.eq(attribute:getInt("hp"), 0, "getInt defaults to 0")
T.eq(attribute:getString("name"), "", "getString defaults to the empty text")
T.eq(attribute:getBool("alive"), false, "getBool defaults to false")
T.eq(attribute:getInt("hp", 5), 5, "an explicit default")
T.eq(attribute:parse(dir .. "/stats.json"), true, "parse")
T.eq(attribute:getInt("hp"), 12, "file value")
attribute:setInt("hp", 30)
attribute:setFloat("speed", 1.5)
attribute:setBool("alive", true)
attribute:setString("title", "queen")
T.eq(attribute:getInt("hp"), 30, "set value over the file")
T.near(attribute:getFloat("speed"), 1.5, "float value")
T.eq(attribute:getBool("alive"), true, "bool value")
T.eq(attribute:getString("title"), "queen", "string value")
T.eq(attribute:parse(dir .. "/missing.json"), false, "a missing file")
T.raises(function() attribute:getFloat("k", 1, 2) end, T.countInstance("ccs.ComAttribute:getFloat", 3, 1),
    "getFloat with three arguments")
T.raises(function() attribute:getString() end, T.countInstance("ccs.ComAttribute:getString", 0, 1),
    "getString without a key")

-- Audio ------------------------------------------------------------------------
local audio = ccs.ComAudio:create()
T.eq(audio:getName(), "CCComAudio", "audio default name")
T.eq(audio:getFile(), "", "no file at first")
T.eq(audio:isLoop(), false, "no loop at first")
audio:setFile("music.ogg")
audio:setLoop(true)
T.eq(audio:getFile(), "music.ogg", "file")
T.eq(audio:isLoop(), true, "loop")
audio:preloadEffect(dir .. "/none.wav")
T.eq(audio:isLoop(), false, "preloading resets the loop flag")
T.eq(type(audio:playEffect()), "number", "playEffect answers an id")
T.raises(function() audio:stopBackgroundMusic(true, true) end,
    T.countInstance("ccs.ComAudio:stopBackgroundMusic", 2, 1), "stopBackgroundMusic with two arguments")
T.raises(function() audio:playBackgroundMusic("a", true, 1) end,
    T.countInstance("ccs.ComAudio:playBackgroundMusic", 3, 0), "playBackgroundMusic with three arguments")
T.raises(function() audio:playEffect({}) end, T.countInstance("ccs.ComAudio:playEffect", 1, 0),
    "a failed conversion is a count error")
T.eq(type(audio["end"]), "function", "end is reached by indexing")

-- Render -----------------------------------------------------------------------
local empty = ccs.ComRender:create()
T.eq(empty:getNode(), nil, "a render component without a node")
local sprite = cc.Sprite:create(dir .. "/hero.png")
local look = ccs.ComRender:create(sprite, "look")
T.eq(look:getName(), "look", "named render component")
T.eq(look:getNode(), sprite, "its node")
T.raises(function() ccs.ComRender:create(sprite) end, T.countOverloaded("ccs.ComRender:create", 1, 0),
    "create with one argument")
T.raises(function() ccs.ComRender:create(sprite, {}) end, T.countOverloaded("ccs.ComRender:create", 2, 0),
    "create with a bad name")
local holder = cc.Node:create()
scene:addChild(holder)
holder:addComponent(look)
T.eq(sprite:getParent(), holder, "attaching puts the node under the owner")
look:setNode(nil)
T.eq(look:getNode(), nil, "setNode(nil) clears")

-- Scene reader -----------------------------------------------------------------
local reader = ccs.SceneReader:getInstance()
T.eq(tolua.type(reader), "ccs.SceneReader", "reader type")
T.eq(ccs.SceneReader:getInstance(), reader, "one reader")
T.eq(ccs.SceneReader.retain, nil, "the reader is no cc.Ref")
T.eq(ccs.SceneReader:sceneReaderVersion(), "1.0.0.0", "version")
T.eq(reader:getAttachComponentType(), 0, "attach type")
reader:setTarget(nil)
reader:setTarget(function() end)
T.raises(function() reader:setTarget() end, T.countInstance("ccs.SceneReader:setTarget", 0, 1),
    "setTarget without its argument")
T.raises(function() reader:createNodeWithSceneFile() end,
    T.countInstance("ccs.SceneReader:createNodeWithSceneFile", 0, 1), "createNodeWithSceneFile without a file")

local TRIGGERS = '[{"id":1,"events":[{"id":10},{"id":11}],"conditions":[],' ..
    '"actions":[{"classname":"Say","dataitems":[{"key":"text","value":"hi"},{"key":"n","value":3}]}]}]'
files.write(dir .. "/level.json", '{"classname":"CCNode","name":"level","objecttag":1,"gameobjects":[' ..
    '{"classname":"CCNode","name":"hero","objecttag":2,"x":40,"components":[' ..
    '{"classname":"CCSprite","name":"look","fileData":{"path":"' .. dir .. '/hero.png","resourceType":0}},' ..
    '{"classname":"CCComAttribute","name":"stats","fileData":{"path":"' .. dir .. '/stats.json","resourceType":0}}' ..
    '],"gameobjects":[{"classname":"CCNode","objecttag":3}]},' ..
    '{"classname":"CCNode","objecttag":3,"name":"late"}],"Triggers":' .. TRIGGERS .. '}')

local configs = {}
function __onParseConfig(kind, text)
    configs[#configs + 1] = { kind, text }
end
local level = reader:createNodeWithSceneFile(dir .. "/level.json")
T.eq(tolua.type(level), "cc.Node", "scene root")
T.eq(level:getName(), "level", "root name")
T.eq(#configs, 1, "one call of __onParseConfig per scene")
T.eq(configs[1] and configs[1][1], 1, "config type")
T.eq(configs[1] and configs[1][2], TRIGGERS, "the triggers as compact JSON")
scene:addChild(level)
local hero = reader:getNodeByTag(2)
T.eq(hero and hero:getName(), "hero", "found by tag")
T.near(hero:getPositionX(), 40, "position")
T.eq(reader:getNodeByTag(3):getParent(), hero, "depth first")
T.eq(reader:getNodeByTag(99), nil, "no such tag")
local stats = hero:getComponent("stats")
T.eq(tolua.type(stats), "ccs.ComAttribute", "components reach scripts typed")
T.eq(stats:getInt("hp"), 12, "attribute component read its file")
T.eq(tolua.type(hero:getComponent("look")), "ccs.ComRender", "render component")
T.eq(tolua.type(hero:getComponent("look"):getNode()), "cc.Sprite", "its sprite")

local byRender = reader:createNodeWithSceneFile(dir .. "/level.json", 1)
T.eq(tolua.type(byRender:getChildren()[1]), "cc.Sprite", "attach type 1 makes the sprite the object")
T.eq(#configs, 2, "the second load calls again")
T.eq(reader:createNodeWithSceneFile(dir .. "/level.txt"), nil, "unknown extension")
T.eq(reader:createNodeWithSceneFile(dir .. "/missing.json"), nil, "missing file")
T.eq(reader:getNodeByTag(2), nil, "a failed load leaves no scene")

-- A walk of every entry with valid arguments -----------------------------------
local ARGS = {
    ["ccs.ComAttribute:getFloat"] = { "k" }, ["ccs.ComAttribute:getString"] = { "k" },
    ["ccs.ComAttribute:setFloat"] = { "k", 1 }, ["ccs.ComAttribute:setString"] = { "k", "v" },
    ["ccs.ComAttribute:getBool"] = { "k" }, ["ccs.ComAttribute:setInt"] = { "k", 1 },
    ["ccs.ComAttribute:parse"] = { dir .. "/stats.json" }, ["ccs.ComAttribute:getInt"] = { "k" },
    ["ccs.ComAttribute:setBool"] = { "k", true },
    ["ccs.ComAudio:stopEffect"] = { 1 }, ["ccs.ComAudio:setBackgroundMusicVolume"] = { 0.5 },
    ["ccs.ComAudio:preloadBackgroundMusic"] = { dir .. "/none.ogg" }, ["ccs.ComAudio:preloadEffect"] = { dir .. "/none.wav" },
    ["ccs.ComAudio:setLoop"] = { false }, ["ccs.ComAudio:unloadEffect"] = { dir .. "/none.wav" },
    ["ccs.ComAudio:pauseEffect"] = { 1 }, ["ccs.ComAudio:setFile"] = { "x.wav" },
    ["ccs.ComAudio:setEffectsVolume"] = { 0.5 }, ["ccs.ComAudio:resumeEffect"] = { 1 },
    ["ccs.ComRender:setNode"] = { cc.Node:create() },
    ["ccs.SceneReader:createNodeWithSceneFile"] = { dir .. "/level.json" },
    ["ccs.SceneReader:getNodeByTag"] = { 1 }, ["ccs.SceneReader:setTarget"] = { n = 1 },
}
local STATIC = { create = true, createInstance = true, getInstance = true, destroyInstance = true,
                 sceneReaderVersion = true, new = true }
local SCENE = { ["ccs.ComAttribute"] = true, ["ccs.ComAudio"] = true, ["ccs.ComController"] = true,
                ["ccs.ComRender"] = true, ["ccs.SceneReader"] = true }
local walked, last = 0, nil
for _, item in ipairs(kiln_test.manifest("studio")) do
    local luaType, name = item[1], item[2]
    if SCENE[luaType] and name ~= "" then
        local class = ccs[luaType:sub(5)]
        local entry = luaType .. ":" .. name
        local args = ARGS[entry] or {}
        local target = STATIC[name] and class or (luaType == "ccs.SceneReader" and reader or class:create())
        if entry == "ccs.SceneReader:destroyInstance" then
            last = { class[name], target }
        else
            local ok, err = pcall(class[name], target, unpack(args, 1, args.n or table.maxn(args)))
            T.truthy(ok, entry .. ": " .. tostring(err))
            walked = walked + 1
        end
    end
end
T.eq(walked, 11 + 28 + 3 + 4 + 7 - 1, "every scene entry walked")
last[1](last[2])

-- Dead objects -----------------------------------------------------------------
local loose = ccs.ComAttribute:create()
kiln_test.step()
T.raises(function() loose:getInt("hp") end, "invalid 'self' in function 'lua_kiln_studio_ComAttribute_getInt'",
    "a released component")
-- The reader destroyed: the script's old handle is the next reader, empty.
T.eq(reader:getNodeByTag(1), nil, "the destroyed reader forgot its scene")
T.eq(ccs.SceneReader:getInstance(), reader, "the next reader")
__onParseConfig = nil
