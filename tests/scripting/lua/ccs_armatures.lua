-- The "ccs" armature classes from scripts: JSON armature files written here
-- load into the registry and its records; armatures are built by name and
-- their bones, skins and displays read back; movements play with the start
-- and completion updates of the frame clock, and movement and frame events
-- reach Lua functions (stepped by hand and by the director); the
-- asynchronous load reports its progress on later frames; errors carry the
-- texts of the generated and hand-written entries; dead objects raise.

local here = debug.getinfo(1, "S").source:match("^@(.*)/[^/]*$")
local files = dofile(here .. "/harness/studio_files.lua")
local key = files.key
local dir = kiln_test.tmp_dir
local scene = T.runningScene()
local FRAME = 1 / 60

files.sheet(dir, "rig", { "body.png", "arm.png", "body_alt.png" })

-- "clock": a body bone with an arm child. The movements are those of the
-- frame-clock cases: "once" blends in over 6 updates and runs 20; "marks"
-- raises "mid" at frame 5; "A" and "B" are short and start at once.
local function movement(name, dr, to, drTW, lp, frames)
    return { name = name, dr = dr, to = to, drTW = drTW, lp = lp, tracks = { body = frames, arm = { key(0, 0) } } }
end
local CLOCK = files.writeArmature(dir, {
    name = "clock",
    bones = { { name = "body", z = 1, displays = { "body.png", "body_alt.png" } },
              { name = "arm", parent = "body", x = 30, z = 2, displays = { "arm.png" } } },
    movements = {
        movement("once", 10, 6, 20, false, { key(0, 0), key(9, 90) }),
        movement("loop", 10, 6, 20, true, { key(0, 0), key(9, 90) }),
        movement("marks", 10, 0, 10, false, { key(0, 0), key(5, 50, "mid"), key(9, 90) }),
        movement("A", 4, 0, 4, false, { key(0, 0) }),
        movement("B", 4, 0, 4, false, { key(0, 0) }),
        -- The arm has no key frames here.
        { name = "solo", dr = 4, to = 0, drTW = 4, lp = true, tracks = { body = { key(0, 0) } } },
    },
    textures = { { name = "body", contours = { { { 0, 0 }, { 16, 0 }, { 16, 16 } } } }, { name = "arm" },
                 { name = "body_alt" } },
    sheets = { "rig.plist" },
})

local manager = ccs.ArmatureDataManager:getInstance()
T.eq(tolua.type(manager), "ccs.ArmatureDataManager", "registry type")
T.eq(ccs.ArmatureDataManager:getInstance(), manager, "one registry")
manager:addArmatureFileInfo(CLOCK)

-- Records ------------------------------------------------------------------
local armatureData = manager:getArmatureData("clock")
T.eq(tolua.type(armatureData), "ccs.ArmatureData", "armature record")
T.eq(manager:getArmatureData("nobody"), nil, "unknown armature record")
T.eq(tolua.type(armatureData:getBoneData("arm")), "ccs.BoneData", "bone record")
T.eq(armatureData:getBoneData("leg"), nil, "unknown bone record")
local bodyData = armatureData:getBoneData("body")
T.eq(tolua.type(bodyData:getDisplayData(0)), "ccs.SpriteDisplayData", "display record keeps its kind")
T.eq(tolua.type(bodyData:getDisplayData(1)), "ccs.SpriteDisplayData", "second display record")
T.cases("indexes outside the lists answer nil", {
    { "display 2", function() return bodyData:getDisplayData(2) end },
    { "display -1", function() return bodyData:getDisplayData(-1) end },
    { "frame 3", function() return manager:getAnimationData("clock"):getMovement("marks"):getMovementBoneData("body"):getFrameData(3) end },
    { "contour 1", function() return manager:getTextureData("body"):getContourData(1) end },
    { "contour of a texture without any", function() return manager:getTextureData("arm"):getContourData(0) end },
}, function(row)
    T.eq(row[2](), nil, row[1])
end)

local animationData = manager:getAnimationData("clock")
T.eq(tolua.type(animationData), "ccs.AnimationData", "animation record")
T.eq(animationData:getMovementCount(), 6, "movements in the file")
local marks = animationData:getMovement("marks")
T.eq(tolua.type(marks), "ccs.MovementData", "movement record")
T.eq(animationData:getMovement("fly"), nil, "unknown movement")
local track = marks:getMovementBoneData("body")
T.eq(tolua.type(track), "ccs.MovementBoneData", "track record")
T.eq(marks:getMovementBoneData("leg"), nil, "bone without a track")
T.eq(tolua.type(track:getFrameData(1)), "ccs.FrameData", "key frame record")
T.eq(tolua.type(manager:getTextureData("body"):getContourData(0)), "ccs.ContourData", "contour record")

local function keys(t)
    local out = {}
    for k, v in pairs(t) do
        out[#out + 1] = k .. "=" .. tolua.type(v)
    end
    table.sort(out)
    return table.concat(out, " ")
end
T.eq(keys(manager:getArmatureDatas()), "clock=ccs.ArmatureData", "armature records by name")
T.eq(keys(manager:getAnimationDatas()), "clock=ccs.AnimationData", "animation records by name")
T.eq(keys(manager:getTextureDatas()), "arm=ccs.TextureData body=ccs.TextureData body_alt=ccs.TextureData",
    "texture records by name")
T.eq(manager:isAutoLoadSpriteFile(), true, "a file alone loads the sheets it lists")

-- The armature -------------------------------------------------------------
local armature = ccs.Armature:create("clock")
armature:retain()
T.eq(tolua.type(armature), "ccs.Armature", "armature by name")
T.eq(ccs.Armature:create("nobody"), nil, "no armature for an unknown name")
T.eq(keys(armature:getBoneDic()), "arm=ccs.Bone body=ccs.Bone", "bones by name")
local body, arm = armature:getBone("body"), armature:getBone("arm")
T.eq(arm:getParentBone(), body, "the arm hangs on the body")
T.eq(body:getParentBone(), nil, "the body is a root bone")
T.eq(arm:getArmature(), armature, "bone knows its armature")
T.eq(armature:getArmatureData(), armatureData, "the armature uses the registry's record")
T.eq(body:getBoneData(), bodyData, "the bone uses the registry's record")
T.eq(armature:getBone("leg"), nil, "unknown bone")
T.eq(body:getColliderDetector(), nil, "a collider detector has no script form")
T.eq(tolua.type(body:getTween()), "ccs.Tween", "each bone has a tween")
T.eq(body:getTween():getAnimation(), armature:getAnimation(), "the tween serves the armature's animation")

local skin = body:getDisplayRenderNode()
T.eq(tolua.type(skin), "ccs.Skin", "a sprite display is a skin")
T.eq(skin:getDisplayName(), "body.png", "skin shows the first display")
T.eq(skin:getBone(), body, "skin knows its bone")
T.eq(body:getDisplayRenderNodeType(), 0, "sprite display kind")
local size = skin:getContentSize()
T.eq(size.width .. "x" .. size.height, "16x16", "skin takes its frame's size")

local displays = body:getDisplayManager()
T.eq(tolua.type(displays), "ccs.DisplayManager", "display manager")
T.eq(#displays:getDecorativeDisplayList(), 0, "display entries have no script form: an empty list")
T.eq(displays:getCurrentDisplayIndex(), 0, "first display shown")
body:changeDisplayWithIndex(1, true)
T.eq(displays:getCurrentDisplayIndex(), 1, "second display shown")
T.eq(body:getDisplayRenderNode():getDisplayName(), "body_alt.png", "second skin")
-- Indexes past the list change nothing and read nothing.
body:changeDisplayWithIndex(7, true)
body:removeDisplay(7)
body:removeDisplay(-3)
displays:removeDisplay(99)
T.eq(displays:getCurrentDisplayIndex(), 1, "bad indexes leave the shown display")
body:changeDisplayWithName("body.png", true)
T.eq(displays:getCurrentDisplayIndex(), 0, "display chosen by name")

-- Movements and their events, one animation update at a time ---------------
local animation = armature:getAnimation()
T.eq(tolua.type(animation), "ccs.ArmatureAnimation", "armature's animation")
T.eq(animation:getMovementCount(), 6, "movements of the armature")
T.eq(animation:getAnimationData(), animationData, "animation record of the armature")
T.eq(animation.retain, nil, "the animation sees no cc.Ref names")
T.eq(type(animation.setMovementEventCallFunc), "function", "the callback setters are found")

local heard, updates = {}, 0
local function run(count)
    for _ = 1, count do
        updates = updates + 1
        animation:update(FRAME)
    end
end
local MOVEMENT = { [0] = "START", [1] = "COMPLETE", [2] = "LOOP_COMPLETE" }
animation:setMovementEventCallFunc(function(who, kind, id)
    T.eq(who, armature, "movement event names the armature")
    heard[#heard + 1] = updates .. ":" .. id .. " " .. MOVEMENT[kind]
end)
animation:setFrameEventCallFunc(function(bone, name, origin, current)
    T.eq(bone, body, "frame event names the bone")
    heard[#heard + 1] = updates .. ":" .. name .. " " .. origin .. "/" .. current
end)

T.cases("movements heard on the updates the frame clock gives", {
    { "once", function() animation:play("once") end, 40, "6:once START 26:once COMPLETE" },
    { "loop", function() animation:play("loop") end, 46,
      "6:loop START 26:loop LOOP_COMPLETE 46:loop LOOP_COMPLETE" },
    -- No blend-in: the start arrives during play.
    { "blend-in 0", function() animation:play("once", 0) end, 30, "0:once START 20:once COMPLETE" },
    { "looping once", function() animation:play("once", -1, 1) end, 26, "6:once START 26:once LOOP_COMPLETE" },
    { "frame event", function() animation:play("marks") end, 12, "0:marks START 6:mid 5/5 10:marks COMPLETE" },
    { "by index", function() animation:playWithIndex(3) end, 6, "0:A START 4:A COMPLETE" },
    { "list once", function() animation:playWithNames({ "A", "B" }, -1, false) end, 20,
      "0:A START 4:A COMPLETE 4:B START 8:B COMPLETE" },
    { "list looping by default", function() animation:playWithIndexes({ 3, 4 }) end, 12,
      "0:A START 4:A COMPLETE 4:B START 8:B COMPLETE 8:A START 12:A COMPLETE 12:B START" },
}, function(row)
    heard, updates = {}, 0
    row[2]()
    run(row[3])
    T.eq(table.concat(heard, " "), row[4], row[1])
end)
animation:play("loop")
T.eq(animation:getCurrentMovementID(), "loop", "current movement")
animation:setSpeedScale(2)
T.eq(animation:getSpeedScale(), 2, "speed scale")
animation:setSpeedScale(1)
animation:stop()
-- An unknown name plays nothing and says so in the log.
heard = {}
animation:play("fly")
run(5)
T.eq(#heard, 0, "unknown movement plays nothing")

-- Replacing the movement function lets the first one go.
local weak = setmetatable({}, { __mode = "k" })
do
    local first = function() heard[#heard + 1] = "first" end
    weak[first] = true
    animation:setMovementEventCallFunc(first)
end
animation:setMovementEventCallFunc(function(_, kind, id) heard[#heard + 1] = "second " .. id .. " " .. kind end)
kiln_test.step()
collectgarbage("collect")
T.eq(next(weak), nil, "the replaced function is released")
heard, updates = {}, 0
animation:play("A")
T.eq(table.concat(heard, " "), "second A 0", "only the new function hears")
-- A value that is not a function silences the events; the frame events too.
animation:setMovementEventCallFunc(nil)
animation:setFrameEventCallFunc("no function")
heard = {}
animation:play("marks")
run(12)
T.eq(#heard, 0, "no function, no events")
-- A failing function is reported by the host and the animation goes on.
animation:setMovementEventCallFunc(function() error("movement listener fails") end)
animation:play("A")
run(6)
T.eq(animation:getCurrentMovementID(), "", "the movement completed past a failing listener")

-- Through the director: the armature on the running scene updates itself.
local staged = ccs.Armature:create("clock")
scene:addChild(staged)
local staged_heard = {}
staged:getAnimation():setMovementEventCallFunc(function(who, kind, id)
    staged_heard[#staged_heard + 1] = id .. " " .. MOVEMENT[kind] .. (who == staged and "" or " (other armature)")
end)
staged:getAnimation():play("once")
for _ = 1, 40 do
    kiln_test.step(FRAME)
end
T.eq(table.concat(staged_heard, ", "), "once START, once COMPLETE", "events delivered by the frame loop")
-- The staged armature draws its two skins: its box spans body and arm.
local function boxOf(node)
    local box = node:getBoundingBox()
    return string.format("%g %g %g %g", box.x, box.y, box.width, box.height)
end
-- Its box spans both skins: the body (moved to 90 by "once") and the arm 30
-- to its right.
T.eq(boxOf(staged), "90 0 46 16", "box after the movement")
local resting = ccs.Armature:create("clock")
T.eq(boxOf(resting), "0 0 46 16", "box of the first movement's first frame")
-- A listener may drop the armature, its only owner being the scene, in the
-- middle of the armature's own update.
local doomed = ccs.Armature:create("clock")
scene:addChild(doomed)
kiln_test.step(FRAME)
local drops = 0
doomed:getAnimation():setMovementEventCallFunc(function(who, kind)
    if kind == 0 then
        drops = drops + 1
        who:removeFromParent()
    end
end)
doomed:getAnimation():play("once")
for _ = 1, 10 do
    kiln_test.step(FRAME)
end
T.eq(drops, 1, "the listener dropped its armature once")
T.raises(function() doomed:getBone("body") end, "invalid 'self' in function 'lua_kiln_studio_Armature_getBone'",
    "the dropped armature is gone")

-- A movement without key frames for the arm hides it, unless the arm
-- ignores movement data.
T.cases("the ignore flag keeps a display through a movement without its bone", {
    { false, "0 0 16 16" }, { true, "0 0 46 16" },
}, function(row)
    local still = ccs.Armature:create("clock")
    scene:addChild(still)
    still:getBone("arm"):setIgnoreMovementBoneData(row[1])
    still:getAnimation():play("solo")
    kiln_test.step(FRAME)
    T.eq(boxOf(still), row[2], "ignore " .. tostring(row[1]))
    still:removeFromParent()
end)

-- The bone's ignore flag -----------------------------------------------------
T.cases("ignore flag from Lua truth", {
    { nil, false }, { false, false }, { 0, true }, { true, true }, { "", true },
}, function(row)
    body:setIgnoreMovementBoneData(row[1])
    T.eq(body:getIgnoreMovementBoneData(), row[2], "getter for " .. tostring(row[1]))
    T.eq(body:isIgnoreMovementBoneData(), row[2], "generated getter for " .. tostring(row[1]))
end)
body:setIgnoreMovementBoneData(false)

-- Asynchronous loads ---------------------------------------------------------
local function asyncSpec(name)
    return { name = name, bones = { { name = "core", displays = { "body.png" } } },
             movements = { movement("spin", 4, 0, 4, true, { key(0, 0) }) },
             textures = { { name = name .. "_core" } }, sheets = { "rig.plist" } }
end
local progress = {}
local function listener(tag)
    return function(p)
        progress[#progress + 1] = tag .. "=" .. string.format("%.2f", p)
    end
end
manager:addArmatureFileInfoAsync(files.writeArmature(dir, asyncSpec("late1")), listener("two"))
manager:addArmatureFileInfoAsync(dir .. "/rig.png", dir .. "/rig.plist", files.writeArmature(dir, asyncSpec("late2")),
    listener("four"))
T.eq(#progress, 0, "no progress during the call")
-- The worker's pace is the machine's: frames are stepped until the loads
-- are in, for at most 30 seconds.
local function stepUntil(done)
    local frames, start = 0, os.time()
    while not done() and os.time() - start < 30 do
        kiln_test.step(FRAME)
        frames = frames + 1
    end
    return frames
end
local frames = stepUntil(function() return #progress >= 2 end)
T.eq(table.concat(progress, " "), "two=0.50 four=1.00", "each load reports its share once, on the main thread")
T.truthy(frames > 0, "progress came on a later frame")
T.eq(tolua.type(manager:getArmatureData("late1")), "ccs.ArmatureData", "two-argument load registered")
T.eq(tolua.type(manager:getArmatureData("late2")), "ccs.ArmatureData", "four-argument load registered")
T.eq(tolua.type(ccs.Armature:create("late2"):getBone("core")), "ccs.Bone", "asynchronously loaded armature builds")
-- Without a function the load still runs.
manager:addArmatureFileInfoAsync(files.writeArmature(dir, asyncSpec("late3")), 42)
stepUntil(function() return manager:getArmatureData("late3") ~= nil end)
T.eq(tolua.type(manager:getArmatureData("late3")), "ccs.ArmatureData", "load without a function")

-- Bad files from scripts: nothing registered, no crash.
for i, text in ipairs({ "", "{", '{"armature_data":[{"name":', "[1,2,3]", '{"armature_data":"x"}' }) do
    local path = files.write(dir .. "/bad" .. i .. ".json", text)
    manager:addArmatureFileInfo(path)
end
T.eq(keys(manager:getArmatureDatas()),
    "clock=ccs.ArmatureData late1=ccs.ArmatureData late2=ccs.ArmatureData late3=ccs.ArmatureData",
    "bad files add no armature")
manager:addArmatureFileInfo(dir .. "/missing.json")

-- Errors ------------------------------------------------------------------------
local L_PLAY = "ccs.ArmatureAnimation:play"
T.cases("errors of the armature entries", {
    { function() animation:play("A", -1, -1, 1) end, T.countInstance(L_PLAY, 4, 1) },
    { function() animation:play() end, T.countInstance(L_PLAY, 0, 1) },
    { function() animation:playWithIndex("first") end,
      T.invalid("lua_kiln_studio_ArmatureAnimation_playWithIndex") },
    { function() animation:playWithNames({ "A" }, -1, true, 1) end,
      T.countInstance("ccs.ArmatureAnimation:playWithNames", 4, 1) },
    { function() animation:playWithIndexes("x") end, T.invalid("lua_kiln_studio_ArmatureAnimation_playWithIndexes") },
    { function() manager:addArmatureFileInfo("a", "b") end,
      T.countInstance("ccs.ArmatureDataManager:addArmatureFileInfo", 2, 1) },
    { function() manager:addArmatureFileInfo("a", {}, "c") end,
      T.countInstance("ccs.ArmatureDataManager:addArmatureFileInfo", 3, 1) },
    { function() manager:addArmatureData("x") end, T.countInstance("ccs.ArmatureDataManager:addArmatureData", 1, 2) },
    { function() manager:addTextureData("x", {}) end, T.invalid("lua_kiln_studio_ArmatureDataManager_addTextureData") },
    { function() manager:addSpriteFrameFromFile("a", "b", "c", "d") end,
      T.countInstance("ccs.ArmatureDataManager:addSpriteFrameFromFile", 4, 2) },
    { function() armature:init("clock", 5) end, T.countInstance("ccs.Armature:init", 2, 2) },
    { function() ccs.Armature:create("clock", 5) end, T.countOverloaded("ccs.Armature:create", 2, 2) },
    { function() ccs.Armature:create(1, 2, 3) end, T.countOverloaded("ccs.Armature:create", 3, 2) },
    { function() ccs.ArmatureAnimation:create() end, T.countStatic("ccs.ArmatureAnimation:create", 0, 1) },
    { function() ccs.ArmatureDataManager:getInstance(1) end,
      T.countStatic("ccs.ArmatureDataManager:getInstance", 1, 0) },
    { function() armature:getBoneAtPoint(1) end, T.countInstance("ccs.Armature:getBoneAtPoint", 1, 2) },
    { function() animation:setMovementEventCallFunc() end,
      T.countManual("'setMovementEventCallFunc' function of ArmatureAnimation", 0, 1) },
    { function() animation:setFrameEventCallFunc(print, print) end,
      T.countManual("'setFrameEventCallFunc' function of ArmatureAnimation", 2, 1) },
    { function() manager:addArmatureFileInfoAsync("a", "b", print) end,
      T.countManual("'addArmatureFileInfoAsync' function of ArmatureDataManager", 3, 4) },
    { function() manager:addArmatureFileInfoAsync({}, print) end,
      "invalid arguments in function 'addArmatureFileInfoAsync'" },
    { function() body:setIgnoreMovementBoneData() end,
      T.countManual("'setIgnoreMovementBoneData' function of Bone ", 0, 1) },
    { function() body:getIgnoreMovementBoneData(true) end,
      T.countManual("'getIgnoreMovementBoneData' function of Bone ", 1, 0) },
    { function() ccs.ArmatureAnimation.setMovementEventCallFunc(armature, print) end,
      "invalid 'self' in function 'setMovementEventCallFunc'" },
    { function() ccs.Bone.getIgnoreMovementBoneData(nil) end,
      "invalid 'self' in function 'getIgnoreMovementBoneData'" },
    { function() ccs.ArmatureDataManager.addArmatureFileInfoAsync(animation, "a", print) end,
      "invalid 'self' in function 'addArmatureFileInfoAsync'" },
}, function(row)
    T.raises(row[1], row[2])
end)

-- Defaults and nil objects pass where the entries say.
local parentless = ccs.Armature:create("clock", nil)
T.eq(parentless:getParentBone(), nil, "create with a nil parent bone")
local handMade = ccs.ArmatureData:create()
manager:addArmatureData("hand", handMade)
T.eq(manager:getArmatureData("hand"), handMade, "record added with the default file path")
manager:removeArmatureData("hand")
T.eq(manager:getArmatureData("hand"), nil, "record removed")

-- Dead objects ------------------------------------------------------------------
local loose = ccs.Armature:create("clock")
local looseAnimation = loose:getAnimation()
do
    local listener = function() end
    weak[listener] = true
    looseAnimation:setMovementEventCallFunc(listener)
end
kiln_test.step()
collectgarbage("collect")
T.eq(next(weak), nil, "the function goes with its armature")
T.raises(function() loose:getBone("body") end, "invalid 'self' in function 'lua_kiln_studio_Armature_getBone'",
    "released armature")
T.raises(function() looseAnimation:play("A") end, "invalid 'self' in function 'lua_kiln_studio_ArmatureAnimation_play'",
    "its animation went with it")
T.raises(function() looseAnimation:setFrameEventCallFunc(print) end,
    "invalid 'self' in function 'setFrameEventCallFunc'", "hand-written entry on a dead animation")

armature:release()
staged:removeFromParent()
kiln_test.step()
ccs.ArmatureDataManager:destroyInstance()
T.raises(function() manager:getArmatureData("clock") end,
    "invalid 'self' in function 'lua_kiln_studio_ArmatureDataManager_getArmatureData'", "destroyed registry")
T.raises(function() manager:addArmatureFileInfoAsync("a", print) end,
    "invalid 'self' in function 'addArmatureFileInfoAsync'", "hand-written entry on the destroyed registry")
local fresh = ccs.ArmatureDataManager:getInstance()
T.truthy(fresh ~= nil and fresh:getArmatureData("clock") == nil, "a new registry starts empty")
T.eq(next(fresh:getTextureDatas()), nil, "no texture records: an empty table")
-- A registry dropped with a load in flight: the load's function is let go,
-- nothing is delivered to the dead registry.
local pending = {}
do
    local listener = function(p) pending[#pending + 1] = p end
    weak[listener] = true
    fresh:addArmatureFileInfoAsync(files.writeArmature(dir, asyncSpec("late4")), listener)
end
ccs.ArmatureDataManager:destroyInstance()
for _ = 1, 10 do
    kiln_test.step(FRAME)
end
collectgarbage("collect")
T.eq(ccs.ArmatureDataManager:getInstance():getArmatureData("late4"), nil, "the dropped load registered nothing")
T.eq(next(weak), nil, "the dropped load's function is released")
ccs.ArmatureDataManager:destroyInstance()
