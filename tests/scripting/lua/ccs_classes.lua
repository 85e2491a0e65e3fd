-- The "ccs" armature classes one by one: the module's class tables and their
-- links, creation by "new" and "create" with their count errors, the record
-- classes' lists and copies, the overloads of bones, skins and display
-- managers (which form a value takes, and the errors when none does), a walk
-- that calls every described entry once with valid arguments, and objects
-- that died under a script.

local here = debug.getinfo(1, "S").source:match("^@(.*)/[^/]*$")
local files = dofile(here .. "/harness/studio_files.lua")
local dir = kiln_test.tmp_dir
local scene = T.runningScene()

files.sheet(dir, "rig", { "body.png", "arm.png" })
local WALK = files.writeArmature(dir, {
    name = "walk",
    bones = { { name = "body", displays = { "body.png" } },
              { name = "arm", parent = "body", x = 20, displays = { "arm.png" } } },
    movements = { { name = "spin", dr = 4, to = 0, drTW = 4, lp = true,
                    tracks = { body = { files.key(0, 0), files.key(3, 30, "turn") } } } },
    textures = { { name = "body", contours = { { { 0, 0 }, { 16, 0 }, { 16, 16 } } } }, { name = "arm" } },
    sheets = { "rig.plist" },
})
local manager = ccs.ArmatureDataManager:getInstance()
manager:addArmatureFileInfo(WALK)

-- The module --------------------------------------------------------------
local CLASSES = { "Tween", "ContourData", "DisplayData", "ArmatureDisplayData", "MovementData",
    "ArmatureDataManager", "BatchNode", "BaseData", "FrameData", "BoneData", "ParticleDisplayData", "ArmatureData",
    "Skin", "MovementBoneData", "DisplayManager", "ArmatureAnimation", "Armature", "SpriteDisplayData", "Bone",
    "TextureData", "AnimationData" }
-- The module holds the editor-file classes too (they have files of their own):
-- these are the armature classes, in their relative order.
local ARMATURE = {}
for _, name in ipairs(CLASSES) do
    ARMATURE["ccs." .. name] = true
end
local listed = {}
for _, item in ipairs(kiln_test.manifest("studio")) do
    if item[2] == "" and ARMATURE[item[1]] then
        listed[#listed + 1] = item[1]:sub(5)
    end
end
T.eq(table.concat(listed, " "), table.concat(CLASSES, " "), "armature classes in registration order")
for _, name in ipairs(CLASSES) do
    T.eq(type(ccs[name]), "table", "class table ccs." .. name)
end
T.eq(tolua.type(ccs.Bone:create()), "ccs.Bone", "bones are typed by their class")
T.eq(ccs.Bone.getPosition ~= nil, true, "a bone has the names of cc.Node")
T.eq(ccs.Skin.setSpriteFrame ~= nil, true, "a skin has the names of cc.Sprite")
T.eq(ccs.BoneData.getColor, ccs.BaseData.getColor, "a bone record has the names of its base record")
T.eq(ccs.SpriteDisplayData.changeDisplayToTexture, ccs.DisplayData.changeDisplayToTexture,
    "a sprite display record has the names of the display record")
T.eq(ccs.ArmatureDataManager.retain ~= nil, true, "the registry has the names of cc.Ref")
-- Their native base has no script form: the tween and the animation link to
-- no parent.
local tween = ccs.Tween:create(ccs.Bone:create("t"))
T.eq(tolua.type(tween), "ccs.Tween", "tween for a bone")
T.eq(tween.retain, nil, "retain is not found on a tween")
T.eq(ccs.Tween.release, nil, "release is not found on the tween class")
T.eq(ccs.ArmatureAnimation.getReferenceCount, nil, "nor on the animation class")
T.truthy(not pcall(function() tween:retain() end), "calling retain on a tween fails")
T.truthy(T.errorOf(cc.Ref.retain, tween):find("^invalid 'self'") ~= nil, "a tween is no cc.Ref to conversions")
T.truthy(T.errorOf(cc.Ref.retain, ccs.ArmatureAnimation:new()):find("^invalid 'self'") ~= nil,
    "nor is an animation")

-- new and create ---------------------------------------------------------------
T.cases("new and create of the record and node classes", {
    { "BaseData" }, { "DisplayData" }, { "SpriteDisplayData" }, { "ArmatureDisplayData" },
    { "ParticleDisplayData" }, { "BoneData" }, { "ArmatureData" }, { "FrameData" }, { "MovementBoneData" },
    { "MovementData" }, { "AnimationData" }, { "ContourData" }, { "TextureData" },
    { "Tween", noCreate = true }, { "DisplayManager", noCreate = true }, { "Bone", overloaded = true },
    { "Skin", overloaded = true }, { "ArmatureAnimation", noCreate = true }, { "Armature", overloaded = true },
}, function(row)
    local class, luaType = ccs[row[1]], "ccs." .. row[1]
    T.eq(tolua.type(class:new()), luaType, row[1] .. " new")
    T.raises(function() class:new(1) end, T.countInstance(luaType .. ":" .. row[1], 1, 0), row[1] .. " new(1)")
    if row.noCreate then
        return
    end
    T.eq(tolua.type(class:create()), luaType, row[1] .. " create")
    if row.overloaded then
        local expected = row[1] == "Armature" and 2 or 0
        T.raises(function() class:create({}) end, T.countOverloaded(luaType .. ":create", 1, expected),
            row[1] .. " create({})")
    else
        T.raises(function() class:create(1) end, T.countStatic(luaType .. ":create", 1, 0), row[1] .. " create(1)")
    end
end)
T.eq(tolua.type(ccs.BatchNode:create()), "ccs.BatchNode", "batch node")
T.eq(rawget(ccs.BatchNode, "new"), nil, "the batch node has no new of its own")
T.raises(function() ccs.Tween:create() end, T.countStatic("ccs.Tween:create", 0, 1), "tween needs its bone")
T.raises(function() ccs.DisplayManager:create(1, 2) end, T.countStatic("ccs.DisplayManager:create", 2, 1))
T.eq(ccs.Tween:create(nil), nil, "no tween without a bone")
T.raises(function() ccs.Skin:createWithSpriteFrameName() end,
    T.countStatic("ccs.Skin:createWithSpriteFrameName", 0, 1))

-- Records -----------------------------------------------------------------------
local base = ccs.BaseData:create()
base:setColor({ r = 10, g = 20, b = 30, a = 40 })
local c = base:getColor()
T.eq(string.format("%d %d %d %d", c.r, c.g, c.b, c.a), "10 20 30 40", "colour round trip")
T.cases("changeDisplayToTexture", {
    { "hero/arm.png", "hero/arm" }, { "a.b.png", "a.b" }, { "plain", "plain" }, { "", "" }, { ".png", "" },
}, function(row)
    T.eq(ccs.DisplayData:changeDisplayToTexture(row[1]), row[2], row[1])
end)
T.raises(function() ccs.DisplayData:changeDisplayToTexture() end,
    T.countStatic("ccs.DisplayData:changeDisplayToTexture", 0, 1))

local boneRecord = ccs.BoneData:create()
boneRecord:setColor({ r = 1, g = 2, b = 3, a = 4 })
local frame = ccs.FrameData:create()
frame:copy(boneRecord)
local fc = frame:getColor()
T.eq(string.format("%d %d %d %d", fc.r, fc.g, fc.b, fc.a), "1 2 3 4", "a frame copies a bone record")
frame:copy(base)
T.eq(frame:getColor().g, 20, "and any base record")
T.raises(function() frame:copy(ccs.DisplayData:create()) end, T.invalid("lua_kiln_studio_FrameData_copy"),
    "a display record is no base record")

local sprite = ccs.SpriteDisplayData:create()
boneRecord:addDisplayData(sprite)
boneRecord:addDisplayData(ccs.ArmatureDisplayData:create())
T.eq(boneRecord:getDisplayData(0), sprite, "display records in order")
T.eq(tolua.type(boneRecord:getDisplayData(1)), "ccs.ArmatureDisplayData", "second display record")
T.eq(boneRecord:getDisplayData(2), nil, "past the display list")
local armatureRecord = ccs.ArmatureData:create()
armatureRecord:addBoneData(boneRecord)
T.eq(armatureRecord:getBoneData(""), boneRecord, "bone record under its (empty) name")
T.eq(armatureRecord:getBoneData("x"), nil, "unknown bone record")
local track = ccs.MovementBoneData:create()
track:addFrameData(frame)
T.eq(track:getFrameData(0), frame, "frame in its track")
T.eq(track:getFrameData(1), nil, "past the frame list")
local movementRecord = ccs.MovementData:create()
movementRecord:addMovementBoneData(track)
T.eq(movementRecord:getMovementBoneData(""), track, "track by bone name")
local animationRecord = ccs.AnimationData:create()
animationRecord:addMovement(movementRecord)
T.eq(animationRecord:getMovementCount(), 1, "one movement")
T.eq(animationRecord:getMovement(""), movementRecord, "movement by name")
local contour = ccs.ContourData:create()
contour:addVertex({ x = 1, y = 2 })
local texture = ccs.TextureData:create()
texture:addContourData(contour)
T.eq(texture:getContourData(0), contour, "contour of a texture")
T.eq(texture:getContourData(-1), nil, "before the contour list")
T.raises(function() contour:addVertex(1) end, T.invalid("lua_kiln_studio_ContourData_addVertex"))

-- Bones, skins and display managers --------------------------------------------
local bone = ccs.Bone:create("hand")
bone:retain()
T.eq(bone:getName(), "hand", "bone by name")
T.eq(tolua.type(bone:getDisplayManager()), "ccs.DisplayManager", "bone's display manager")
local skinNode = ccs.Skin:createWithSpriteFrameName("arm.png")
T.eq(skinNode:getDisplayName(), "arm.png", "skin from a sprite frame")
T.eq(tolua.type(ccs.Skin:create(dir .. "/rig.png")), "ccs.Skin", "skin from an image file")
bone:addDisplay(skinNode, 0)
bone:changeDisplayWithIndex(0, true)
T.eq(bone:getDisplayRenderNode(), skinNode, "a skin is added as a node")
bone:addDisplay(sprite, 1)
bone:changeDisplayWithIndex(1, true)
T.eq(tolua.type(bone:getDisplayRenderNode()), "ccs.Skin", "a sprite record makes a skin")
T.truthy(bone:getDisplayRenderNode() ~= skinNode, "the record form made a new skin")
bone:addDisplay(ccs.ParticleDisplayData:create(), 2)
T.eq(#bone:getDisplayManager():getDecorativeDisplayList(), 0, "three displays, an empty list")
local dm = bone:getDisplayManager()
T.eq(type(dm:containPoint({ x = 1, y = 1 })), "boolean", "point form")
T.eq(type(dm:containPoint(1, 1)), "boolean", "coordinate form")
dm:removeDisplay(3)
dm:removeDisplay(-1)
dm:changeDisplayWithIndex(3, true)
T.eq(dm:getCurrentDisplayIndex(), 1, "bad display indexes change nothing")
T.cases("overload errors of bones, skins and display managers", {
    { function() bone:addDisplay(5, 0) end, T.countInstance("ccs.Bone:addDisplay", 2, 2) },
    { function() dm:addDisplay({}, 0) end, T.countInstance("ccs.DisplayManager:addDisplay", 2, 2) },
    { function() bone:addDisplay(skinNode) end, T.countInstance("ccs.Bone:addDisplay", 1, 2) },
    { function() dm:containPoint(1, 2, 3) end, T.countInstance("ccs.DisplayManager:containPoint", 3, 1) },
    { function() dm:containPoint("x") end, T.countInstance("ccs.DisplayManager:containPoint", 1, 1) },
    { function() bone:init({}) end, T.countInstance("ccs.Bone:init", 1, 0) },
    { function() bone:removeFromParent() end, T.countInstance("ccs.Bone:removeFromParent", 0, 1) },
    { function() ccs.Bone:create({}) end, T.countOverloaded("ccs.Bone:create", 1, 0) },
    { function() ccs.Skin:create("a", "b") end, T.countOverloaded("ccs.Skin:create", 2, 0) },
    { function() bone:changeDisplayWithIndex(0) end, T.countInstance("ccs.Bone:changeDisplayWithIndex", 1, 2) },
    { function() bone:removeChildBone(1, true) end, T.invalid("lua_kiln_studio_Bone_removeChildBone") },
    { function() tween:play(nil, 1, 2, 3) end, T.countInstance("ccs.Tween:play", 4, 5) },
    { function() tween:play({}, 1, 2, 3, 4) end, T.invalid("lua_kiln_studio_Tween_play") },
}, function(row)
    T.raises(row[1], row[2])
end)
-- Only the bone's own removeFromParent is found, and it takes its flag.
local parent = ccs.Bone:create("parent")
local child = ccs.Bone:create("child")
parent:addChildBone(child)
T.eq(child:getParentBone(), parent, "child bone")
child:removeFromParent(true)
T.eq(child:getParentBone(), nil, "removed from its parent bone")

-- A walk of every entry with valid arguments -------------------------------------
local walker = ccs.Armature:create("walk")
scene:addChild(walker)
local walkAnimation = ccs.ArmatureAnimation:create(walker)
local walkBone = ccs.Bone:create("walker")
local objects = {
    ["ccs.Tween"] = ccs.Tween:create(walkBone),
    ["ccs.DisplayManager"] = ccs.DisplayManager:create(walkBone),
    ["ccs.Bone"] = walkBone,
    ["ccs.BatchNode"] = ccs.BatchNode:create(),
    ["ccs.Skin"] = ccs.Skin:create(),
    ["ccs.ArmatureAnimation"] = walkAnimation,
    ["ccs.ArmatureDataManager"] = manager,
    ["ccs.Armature"] = walker,
}
local spin = manager:getAnimationData("walk"):getMovement("spin")
local ARGS = {
    ["ccs.BaseData:setColor"] = { { r = 1, g = 2, b = 3, a = 4 } },
    ["ccs.DisplayData:copy"] = { ccs.DisplayData:create() },
    ["ccs.DisplayData:changeDisplayToTexture"] = { "a.png" },
    ["ccs.SpriteDisplayData:copy"] = { ccs.SpriteDisplayData:create() },
    ["ccs.BoneData:getDisplayData"] = { 0 },
    ["ccs.BoneData:addDisplayData"] = { ccs.SpriteDisplayData:create() },
    ["ccs.ArmatureData:addBoneData"] = { ccs.BoneData:create() },
    ["ccs.ArmatureData:getBoneData"] = { "body" },
    ["ccs.FrameData:copy"] = { ccs.FrameData:create() },
    ["ccs.MovementBoneData:getFrameData"] = { 0 },
    ["ccs.MovementBoneData:addFrameData"] = { ccs.FrameData:create() },
    ["ccs.MovementData:getMovementBoneData"] = { "body" },
    ["ccs.MovementData:addMovementBoneData"] = { ccs.MovementBoneData:create() },
    ["ccs.AnimationData:getMovement"] = { "spin" },
    ["ccs.AnimationData:addMovement"] = { ccs.MovementData:create() },
    ["ccs.ContourData:addVertex"] = { { x = 1, y = 2 } },
    ["ccs.TextureData:getContourData"] = { 0 },
    ["ccs.TextureData:addContourData"] = { ccs.ContourData:create() },
    ["ccs.Tween:gotoAndPause"] = { 0 },
    ["ccs.Tween:play"] = { spin:getMovementBoneData("body"), -1, 4, 1, 0 },
    ["ccs.Tween:gotoAndPlay"] = { 1 },
    ["ccs.Tween:init"] = { walkBone },
    ["ccs.Tween:setAnimation"] = { walkAnimation },
    ["ccs.Tween:create"] = { walkBone },
    ["ccs.DisplayManager:removeDisplay"] = { 0 },
    ["ccs.DisplayManager:setForceChangeDisplay"] = { true },
    ["ccs.DisplayManager:init"] = { walkBone },
    ["ccs.DisplayManager:addDisplay"] = { ccs.SpriteDisplayData:create(), 0 },
    ["ccs.DisplayManager:containPoint"] = { { x = 0, y = 0 } },
    ["ccs.DisplayManager:changeDisplayWithIndex"] = { 0, true },
    ["ccs.DisplayManager:changeDisplayWithName"] = { "body.png", true },
    ["ccs.DisplayManager:setVisible"] = { true },
    ["ccs.DisplayManager:create"] = { walkBone },
    ["ccs.Bone:addChildBone"] = { ccs.Bone:create("walkChild") },
    ["ccs.Bone:setTransformDirty"] = { true },
    ["ccs.Bone:removeDisplay"] = { 0 },
    ["ccs.Bone:setBoneData"] = { ccs.BoneData:create() },
    ["ccs.Bone:setParentBone"] = { n = 1 },
    ["ccs.Bone:addDisplay"] = { ccs.Skin:createWithSpriteFrameName("body.png"), 0 },
    ["ccs.Bone:removeFromParent"] = { false },
    ["ccs.Bone:changeDisplayWithIndex"] = { 0, true },
    ["ccs.Bone:changeDisplayWithName"] = { "body.png", true },
    ["ccs.Bone:setArmature"] = { n = 1 },
    ["ccs.Bone:setBlendDirty"] = { true },
    ["ccs.Bone:removeChildBone"] = { ccs.Bone:create("stranger"), false },
    ["ccs.Bone:setChildArmature"] = { n = 1 },
    ["ccs.Bone:create"] = { "made" },
    ["ccs.Skin:initWithFile"] = { dir .. "/rig.png" },
    ["ccs.Skin:initWithSpriteFrameName"] = { "body.png" },
    ["ccs.Skin:setBone"] = { n = 1 },
    ["ccs.Skin:create"] = { dir .. "/rig.png" },
    ["ccs.Skin:createWithSpriteFrameName"] = { "arm.png" },
    ["ccs.ArmatureAnimation:setSpeedScale"] = { 1 },
    ["ccs.ArmatureAnimation:init"] = { walker },
    ["ccs.ArmatureAnimation:playWithIndexes"] = { { 0 } },
    ["ccs.ArmatureAnimation:play"] = { "spin" },
    ["ccs.ArmatureAnimation:gotoAndPause"] = { 1 },
    ["ccs.ArmatureAnimation:update"] = { 1 / 60 },
    ["ccs.ArmatureAnimation:playWithIndex"] = { 0 },
    ["ccs.ArmatureAnimation:setAnimationData"] = { manager:getAnimationData("walk") },
    ["ccs.ArmatureAnimation:gotoAndPlay"] = { 2 },
    ["ccs.ArmatureAnimation:playWithNames"] = { { "spin" } },
    ["ccs.ArmatureAnimation:create"] = { walker },
    ["ccs.ArmatureDataManager:removeAnimationData"] = { "none" },
    ["ccs.ArmatureDataManager:addArmatureData"] = { "walk_extra", ccs.ArmatureData:create() },
    ["ccs.ArmatureDataManager:addArmatureFileInfo"] = { WALK },
    ["ccs.ArmatureDataManager:removeArmatureFileInfo"] = { dir .. "/none.json" },
    ["ccs.ArmatureDataManager:getTextureData"] = { "body" },
    ["ccs.ArmatureDataManager:getArmatureData"] = { "walk" },
    ["ccs.ArmatureDataManager:getAnimationData"] = { "walk" },
    ["ccs.ArmatureDataManager:addAnimationData"] = { "walk_extra", ccs.AnimationData:create() },
    ["ccs.ArmatureDataManager:removeArmatureData"] = { "walk_extra" },
    ["ccs.ArmatureDataManager:removeTextureData"] = { "none" },
    ["ccs.ArmatureDataManager:addTextureData"] = { "walk_extra", ccs.TextureData:create() },
    ["ccs.ArmatureDataManager:addSpriteFrameFromFile"] = { dir .. "/rig.plist", dir .. "/rig.png" },
    ["ccs.Armature:getBone"] = { "body" },
    ["ccs.Armature:changeBoneParent"] = { walker:getBone("arm"), "body" },
    ["ccs.Armature:setAnimation"] = { walker:getAnimation() },
    ["ccs.Armature:getBoneAtPoint"] = { 1, 1 },
    ["ccs.Armature:setVersion"] = { 0.3 },
    ["ccs.Armature:removeBone"] = { walker:getBone("arm"), true },
    ["ccs.Armature:init"] = { "walk" },
    ["ccs.Armature:setParentBone"] = { n = 1 },
    ["ccs.Armature:setBatchNode"] = { n = 1 },
    ["ccs.Armature:setArmatureData"] = { manager:getArmatureData("walk") },
    ["ccs.Armature:addBone"] = { ccs.Bone:create("extra"), "" },
    ["ccs.Armature:create"] = { "walk" },
}
local STATIC = { create = true, createWithSpriteFrameName = true, changeDisplayToTexture = true,
                 getInstance = true, destroyInstance = true }
-- Calls every instance and static entry of the manifest on the objects given
-- (a class without one gets a fresh object from `make`); answers how many it
-- called and the registry's reset and end, which must come last.
local function walk(objectsFor, make, what)
    local walked, used, last = 0, {}, {}
    for _, item in ipairs(kiln_test.manifest("studio")) do
        local luaType, name = item[1], item[2]
        local class = ccs[luaType:sub(5)]
        local entry = luaType .. ":" .. name
        if name ~= "" and ARMATURE[luaType] then
            local args = ARGS[entry] or {}
            used[entry] = true
            local target
            if name == "new" or STATIC[name] then
                target = class
            else
                target = objectsFor[luaType] or make(class)
            end
            if entry == "ccs.ArmatureDataManager:destroyInstance" or entry == "ccs.ArmatureDataManager:init" then
                last[#last + 1] = { entry, target, args }
            else
                local ok, err = pcall(class[name], target, unpack(args, 1, args.n or table.maxn(args)))
                if not ok then
                    T.fail(what .. " " .. entry .. ": " .. tostring(err))
                end
                walked = walked + 1
            end
        end
    end
    for entry in pairs(ARGS) do
        if not used[entry] then
            T.fail("walk arguments for an entry the module lacks: " .. entry)
        end
    end
    return walked, last
end

-- Objects made by "new" have had no init: every entry still answers.
local bare = {}
for _, name in ipairs(CLASSES) do
    if rawget(ccs[name], "new") then
        bare["ccs." .. name] = ccs[name]:new()
    end
end
bare["ccs.ArmatureDataManager"] = manager
local bareWalked, bareLast = walk(bare, function(class) return class:create() end, "walk of new objects")
T.eq(bareWalked + #bareLast, 184, "every entry walked on new objects")

local walked, last = walk(objects, function(class) return class:create() end, "walk")
kiln_test.step()
-- The registry's reset and end come after everything that uses it.
for _, row in ipairs(last) do
    local ok, err = pcall(ccs.ArmatureDataManager[row[1]:match(":(.*)$")], row[2])
    T.truthy(ok, row[1] .. " " .. tostring(err))
    walked = walked + 1
end
T.eq(walked, 184, "every entry walked")
T.eq(manager.getArmatureData ~= nil, true, "class names outlive the registry")

-- Dead objects -------------------------------------------------------------------
T.raises(function() manager:getArmatureDatas() end,
    "invalid 'self' in function 'lua_kiln_studio_ArmatureDataManager_getArmatureDatas'", "destroyed registry")
local looseRecord = ccs.BoneData:create()
local looseBone = ccs.Bone:create("loose")
local looseTween = looseBone:getTween()
kiln_test.step()
T.cases("objects released by the pool", {
    { function() looseRecord:getDisplayData(0) end, "lua_kiln_studio_BoneData_getDisplayData" },
    { function() looseBone:getTween() end, "lua_kiln_studio_Bone_getTween" },
    { function() looseBone:setIgnoreMovementBoneData(true) end, "setIgnoreMovementBoneData" },
    { function() looseTween:gotoAndPlay(1) end, "lua_kiln_studio_Tween_gotoAndPlay" },
}, function(row)
    T.raises(row[1], "invalid 'self' in function '" .. row[2] .. "'")
end)
bone:release()
walker:removeFromParent()
kiln_test.step()
