-- The "db" module: skeleton and atlas files the script writes are loaded,
-- armature nodes built, played and drawn; event tables reach the handlers;
-- clocks advance their nodes; wrong calls raise the module's error texts.

local scene = T.runningScene()
local dir = kiln_test.tmp_dir

local write = T.writeTempFile

local skeletonPath = write("body.xml", [[
<dragonBones name="body" version="2.3" frameRate="10">
  <armature name="body">
    <bone name="root"><transform x="100" y="50"/></bone>
    <bone name="arm" parent="root"><transform x="130" y="50"/></bone>
    <skin name="">
      <slot name="armSlot" parent="arm" z="1">
        <display name="red" type="image"><transform x="10" y="0" pX="8" pY="4"/></display>
      </slot>
      <slot name="rootSlot" parent="root" z="0">
        <display name="red" type="image"><transform x="0" y="0" pX="8" pY="4"/></display>
      </slot>
      <slot name="holder" parent="root" z="2">
        <display name="little" type="armature"/>
      </slot>
    </skin>
    <animation name="walk" duration="10" loop="0">
      <frame duration="5" event="step"/><frame duration="5"/>
      <timeline name="root"><frame duration="10"><transform x="100" y="50"/></frame></timeline>
      <timeline name="arm">
        <frame duration="5" tweenEasing="0"><transform x="130" y="50"/></frame>
        <frame duration="5" event="armUp"><transform x="150" y="50"/></frame>
      </timeline>
    </animation>
    <animation name="idle" duration="4" loop="2">
      <timeline name="root"><frame duration="4"><transform x="100" y="50"/></frame></timeline>
      <timeline name="arm"><frame duration="4"><transform x="130" y="50"/></frame></timeline>
    </animation>
  </armature>
  <armature name="little">
    <bone name="lb"/>
    <animation name="walk" duration="2"><timeline name="lb"><frame duration="2"/></timeline></animation>
  </armature>
</dragonBones>
]])
local atlasPath = write("body_tex.xml", [[
<TextureAtlas name="body" imagePath="body.png">
  <SubTexture name="red" x="0" y="0" width="16" height="8"/>
</TextureAtlas>
]])

-- The atlas image: a red 16 × 8 picture.
T.writeRedImage(dir .. "/body.png", 16, 8)

-- Loading.
local factory = db.DBCCFactory:getInstance()
T.eq(tolua.type(factory), "db.DBCCFactory", "getInstance")
T.eq(db.DBCCFactory:getInstance(), factory, "one factory")
-- The data types come typed, so "if not factory:loadDragonBonesData(path)" tells a good file from a bad one.
local skeletonData = factory:loadDragonBonesData(skeletonPath)
T.eq(tolua.type(skeletonData), "db.DragonBonesData", "skeleton data")
T.eq(factory:getDragonBonesData("body"), skeletonData, "one userdata per skeleton")
local atlasData = factory:loadTextureAtlas(atlasPath)
T.eq(tolua.type(atlasData), "db.ITextureAtlas", "texture atlas")
T.eq(factory:hasDragonBones("body"), true, "skeleton registered under its name")
T.eq(factory:hasDragonBones("body", "body", "walk"), true, "armature and clip")
T.eq(factory:hasDragonBones("body", "body", "run"), false, "unknown clip")
T.eq(factory:hasDragonBones("nobody"), false, "unknown skeleton")
T.eq(factory:loadDragonBonesData(dir .. "/missing.xml", "missing"), nil, "missing file")
T.eq(factory:hasDragonBones("missing"), false, "nothing registered for a missing file")
T.eq(factory:buildArmatureNode("nobody"), nil, "unknown armature: nil")
-- Data handed back: listed again under another name in its own factory,
-- refused by a second factory (which would delete it too).
factory:addDragonBonesData(skeletonData, "alias")
T.eq(factory:hasDragonBones("alias", "body", "walk"), true, "the skeleton under a second name")
factory:addTextureAtlas(atlasData, "atlasAlias")
T.eq(factory:getTextureAtlas("atlasAlias"), atlasData, "the atlas under a second name")
local other = db.DBCCFactory:new()
T.raises(function() other:addDragonBonesData(skeletonData, "stolen") end,
    T.invalid("lua_dragonbones_BaseFactory_addDragonBonesData"), "another factory's skeleton")
T.raises(function() other:addTextureAtlas(atlasData) end,
    T.invalid("lua_dragonbones_BaseFactory_addTextureAtlas"), "another factory's atlas")
T.eq(other:hasDragonBones("stolen"), false, "nothing listed")
other = nil
collectgarbage("collect")
factory:removeDragonBonesData("alias")
factory:removeTextureAtlas("atlasAlias")
T.eq(factory:hasDragonBones("body"), true, "the first name stays")

-- An armature node, drawn.
local node = factory:buildArmatureNode("body")
T.eq(tolua.type(node), "db.DBCCArmatureNode", "buildArmatureNode(name)")
node:setPosition(300, 200)
scene:addChild(node)
local armature = node:getArmature()
T.eq(tolua.type(armature), "db.DBCCArmature", "getArmature")
T.eq(armature:getArmatureNode(), node, "the armature knows its node")
T.eq(tolua.type(armature:getArmatureData()), "db.ArmatureData", "armature data")
T.eq(tolua.type(armature:getEventDispatcher()), "db.IEventDispatcher", "event dispatcher")
-- A new armature takes the data; a dispatcher held by another armature is refused.
local built = db.DBCCArmature:new(armature:getArmatureData(), db.Animation:new(), nil, nil)
T.eq(tolua.type(built), "db.DBCCArmature", "new with the data")
T.raises(function() db.DBCCArmature:new(armature:getArmatureData(), db.Animation:new(), armature:getEventDispatcher(), nil) end,
    T.invalid("lua_dragonbones_DBCCArmature_constructor"), "another armature's dispatcher")
built = nil
local animation = node:getAnimation()
T.eq(tolua.type(animation), "db.Animation", "getAnimation")
T.eq(armature:getAnimation(), animation, "the same animation")
local list = animation:getAnimationList()
T.eq(#list, 2, "clip names")
T.eq(list[1], "walk", "first clip")
T.eq(animation:hasAnimation("idle"), true, "hasAnimation")

local slot = armature:getSlot("armSlot")
T.eq(tolua.type(slot), "db.DBCCSlot", "a slot arrives as its run-time class")
T.eq(armature:getCCSlot("armSlot"), slot, "one userdata per slot")
T.eq(tolua.type(slot:getDisplay()), "cc.Sprite", "the display is an engine node")
T.eq(slot:getCCDisplay(), slot:getDisplay(), "getCCDisplay")
local position = slot:getGlobalPosition()
T.near(position.x, 140, "global x")
T.near(position.y, 50, "global y")
T.eq(slot:getZOrder(), 1, "z order")
T.eq(slot:getDisplayIndex(), 0, "display index")
T.eq(slot:isShowDisplay(), true, "shown")
T.eq(tolua.type(slot:getSlotData()), "db.SlotData", "slot data")
local box = armature:getCCBoundingBox()
T.near(box.x, 92, "box x")
T.near(box.width, 56, "box width")
local bone = armature:getBone("arm")
T.eq(tolua.type(bone), "db.Bone", "getBone")
T.eq(bone:getSlot(), slot, "the bone's slot")
T.eq(armature:getBone("root"):contains(bone), true, "contains")
local holder = armature:getSlot("holder")
local little = holder:getChildArmature()
T.eq(tolua.type(little), "db.DBCCArmature", "a child armature declared as db.Armature arrives as its class")
T.eq(holder:getCCChildArmature(), little, "getCCChildArmature")
T.eq(slot:getChildArmature(), nil, "no child armature")
kiln_test.step()
kiln_test.step()

-- Events: one table per frame event and per completion.
local frameEvents, animationEvents = {}, {}
node:registerFrameEventHandler(function(event) frameEvents[#frameEvents + 1] = event end)
node:registerAnimationEventHandler(function(event) animationEvents[#animationEvents + 1] = event end)
local state = animation:gotoAndPlay("walk", 0, -1, -1, 0, "", 3, true, false)
T.eq(tolua.type(state), "db.AnimationState", "gotoAndPlay")
T.eq(animation:getLastAnimationState(), state, "the last state")
T.eq(animation:getState("walk"), state, "getState")
for i = 1, 6 do
    kiln_test.step(0.1)
end
T.eq(#frameEvents, 2, "a clip frame event and a bone frame event")
local first, second = frameEvents[1], frameEvents[2]
T.eq(first.type, 1, "animationFrameEvent")
T.eq(first.frameLabel, "step", "its label")
T.eq(first.animationName, "walk", "its clip")
T.eq(first.isLastAnimation, true, "of the last state")
T.eq(first.armature, armature, "its armature")
T.eq(first.armatureNode, node, "its node")
T.eq(first.boneName, nil, "no bone for a clip frame")
T.eq(second.type, 2, "boneFrameEvent")
T.eq(second.boneName, "arm", "its bone")
T.eq(second.frameLabel, "armUp", "its label")
T.near(state:getCurrentTime(), 0.6, "the playhead moved with the frames", 1e-3)
T.near(slot:getGlobalPosition().x, 156, "the arm moved (on its way back)", 1e-2)
for i = 1, 5 do
    kiln_test.step(0.1)
end
T.eq(#animationEvents, 1, "one loop completed")
T.eq(animationEvents[1].type, 8, "loopComplete")
T.eq(animationEvents[1].animationName, "walk", "of walk")
T.eq(state:getCurrentPlayTimes(), 2, "second play")

-- A clip of two plays completes; unregistered handlers hear nothing more.
local idle = animation:gotoAndPlay("idle", 0, -1, -1, 0, "", 3, true, false)
for i = 1, 12 do
    kiln_test.step(0.1)
end
T.eq(animationEvents[#animationEvents].type, 7, "complete")
T.eq(animationEvents[#animationEvents].animationName, "idle", "of idle")
T.eq(idle:getIsComplete(), true, "state complete")
T.eq(animation:getIsComplete(), true, "animation complete")
node:unregisterFrameEventHandler()
node:unregisterAnimationEventHandler()
node:unregisterAnimationEventHandler()
local heard = #animationEvents + #frameEvents
animation:gotoAndPlay("walk", 0)
for i = 1, 12 do
    kiln_test.step(0.1)
end
T.eq(#animationEvents + #frameEvents, heard, "nothing after unregistering")

-- State setters answer the state.
local s = animation:gotoAndStop("walk", 0.5)
T.eq(s:getIsPlaying(), false, "gotoAndStop stops")
T.near(s:getCurrentTime(), 0.5, "at 0.5 s")
T.eq(s:setTimeScale(2), s, "setters answer the state")
T.eq(s:getTimeScale(), 2, "time scale")
T.eq(s:setWeight(0.5):getCurrentWeight() <= 0.5, true, "weight")
T.eq(s:addMixingTransform("arm", false):getMixingTransform("arm"), true, "mixing")
T.eq(s:removeAllMixingTransform():getMixingTransform("arm"), false, "mixing cleared")
T.eq(s:getLayer(), 0, "layer")
T.eq(s:getGroup(), "", "group")
T.near(s:getTotalTime(), 1, "total time")
T.eq(tolua.type(s:getClip()), "db.AnimationData", "the clip")

-- A world clock made by the script advances its nodes by its time scale.
local clock = db.WorldClock:new(5, 2)
T.eq(clock:getTimeScale(), 2, "time scale")
local clocked = db.DBCCArmatureNode:createWithWorldClock(factory:buildArmature("body"), clock)
T.eq(tolua.type(clocked), "db.DBCCArmatureNode", "createWithWorldClock")
clocked:retain()
local clockState = clocked:getAnimation():gotoAndPlay("walk", 0, -1, -1, 0, "", 3, true, false)
kiln_test.step(0.5)
T.eq(clockState:getCurrentTime(), 0, "the director does not advance a clock's node")
clock:advanceTime(0.125)
T.near(clockState:getCurrentTime(), 0.25, "advanced twice as fast")
T.near(clock:getTime(), 0.25, "clock time")
clock:setTimeScale(-1)
T.eq(clock:getTimeScale(), 1, "negative scales become 1")
T.eq(tolua.type(db.WorldClock:getInstance()), "db.WorldClock", "the shared clock")

-- Counts and conversions raise the module's texts.
T.raises(function() factory:buildArmatureNode("a", "b", "c") end,
    T.countInstance("db.DBCCFactory:buildArmatureNode", 3, 5), "three names")
T.raises(function() factory:buildArmatureNode("a", "b", "c", "d") end,
    T.countInstance("db.DBCCFactory:buildArmatureNode", 4, 5), "four names")
T.eq(tolua.type(factory:buildArmatureNode("body", "body")), "db.DBCCArmatureNode", "two names")
T.eq(tolua.type(factory:buildArmatureNode("body", "", "body", "body", "body")), "db.DBCCArmatureNode", "five names")
T.raises(function() animation:gotoAndPlay() end, T.countInstance("db.Animation:gotoAndPlay", 0, 1), "no name")
T.raises(function() animation:gotoAndPlay("walk", 1, 1, 1, 1, "", 1, true, true, 1) end,
    T.countInstance("db.Animation:gotoAndPlay", 10, 1), "ten arguments")
T.raises(function() animation:gotoAndStop("walk") end, T.countInstance("db.Animation:gotoAndStop", 1, 2), "no time")
T.raises(function() animation:gotoAndPlay({}) end, T.invalid("lua_dragonbones_Animation_gotoAndPlay"), "a table name")
T.raises(function() s:setCurrentTime("soon") end, T.invalid("lua_dragonbones_AnimationState_setCurrentTime"), "text time")
T.raises(function() s:setCurrentTime() end, T.countInstance("db.AnimationState:setCurrentTime", 0, 1), "no time")
T.raises(function() slot:setDisplay(1) end, T.invalid("lua_dragonbones_Slot_setDisplay"), "setDisplay")
T.raises(function() armature:getSlotByDisplay(1) end, T.invalid("lua_dragonbones_Armature_getSlotByDisplay"), "by display")
T.raises(function() armature:getBoneByDisplay(1) end, T.invalid("lua_dragonbones_Armature_getBoneByDisplay"), "by display")
T.raises(function() armature:invalidUpdate({}) end, T.countInstance("db.Armature:invalidUpdate", 1, 0), "invalidUpdate")
T.raises(function() armature:addBone(1) end, T.countInstance("db.Armature:addBone", 1, 1), "addBone")
T.raises(function() node:registerFrameEventHandler(5) end,
    T.invalid("lua_dragonbones_DBCCArmatureNode_registerFrameEventHandler"), "not a function")
T.raises(function() armature:registerAnimationEventHandler() end,
    T.countInstance("db.DBCCArmature:registerAnimationEventHandler", 0, 1), "no function")
T.raises(function() db.DBCCArmatureNode:create() end, T.countStatic("db.DBCCArmatureNode:create", 0, 1), "create()")
T.raises(function() db.WorldClock:new(1, 2, 3) end, T.countInstance("db.WorldClock:WorldClock", 3, 0), "new clock")
T.raises(function() db.DBCCFactory:getInstance(1) end, T.countStatic("db.DBCCFactory:getInstance", 1, 0), "getInstance")
T.raises(function() db.Slot.getZOrder(nil) end, "invalid 'self' in function 'lua_dragonbones_Slot_getZOrder'", "nil self")
T.raises(function() db.Slot.getZOrder(node) end, "invalid 'self' in function 'lua_dragonbones_Slot_getZOrder'",
    "a node as a slot")

-- Removing by name answers the slot, by object answers nothing.
local rootSlot = armature:removeSlot("rootSlot")
T.eq(tolua.type(rootSlot), "db.DBCCSlot", "removeSlot(name)")
T.eq(armature:getSlot("rootSlot"), nil, "gone from the armature")
T.eq(select("#", armature:removeSlot(rootSlot)), 0, "removeSlot(slot) answers nothing")
armature:addSlot(rootSlot, "root")
T.eq(armature:getSlot("rootSlot"), rootSlot, "added back")

-- Objects made by scripts: a bone the script owns until an armature takes it.
local extra = db.Bone:new()
armature:addBone(extra, "root")
extra = nil
collectgarbage("collect")
T.eq(#animation:getAnimationList(), 2, "the armature still works after a collection")
local loose = db.Bone:new()
local kept = db.DBCCSlot:new(nil)
loose:addChild(kept)
loose:addChild(db.DBCCSlot:new(nil))
collectgarbage("collect")
T.eq(loose:getSlot(), kept, "a collected slot leaves its bone; a held one stays")
loose = nil
collectgarbage("collect")

-- Handing over what belongs to someone else is refused.
T.raises(function() db.DBCCArmatureNode:create(armature) end, T.invalid("lua_dragonbones_DBCCArmatureNode_create"),
    "an armature shown by a node")
T.raises(function() holder:setChildArmature(armature) end, T.invalid("lua_dragonbones_Slot_setChildArmature"),
    "an armature owned by a node")
local free = factory:buildArmature("body")
T.eq(tolua.type(free), "db.DBCCArmature", "buildArmature")
T.raises(function() free:getSlot("holder"):setChildArmature(free) end, T.invalid("lua_dragonbones_Slot_setChildArmature"),
    "an armature showing itself")
holder:setChildArmature(free)
T.eq(holder:getChildArmature(), free, "the slot took it")
T.raises(function() little:getAnimation() end, "invalid 'self' in function 'lua_dragonbones_Armature_getAnimation'",
    "the replaced child armature is gone")
T.raises(function() armature:setArmatureNode(clocked) end, T.invalid("lua_dragonbones_DBCCArmature_setArmatureNode"),
    "another node")

-- Stale objects raise instead of reaching freed or reused memory.
animation:clear()
T.raises(function() s:getLayer() end, "invalid 'self' in function 'lua_dragonbones_AnimationState_getLayer'",
    "a state back in the pool")
local reused = animation:gotoAndPlay("idle")
T.eq(reused:getLayer(), 0, "a new state works")
T.eq(reused ~= s, true, "and is a new script object")

local doomedSlot = armature:getSlot("armSlot")
armature:dispose()
T.raises(function() doomedSlot:getZOrder() end, "invalid 'self' in function 'lua_dragonbones_Slot_getZOrder'",
    "a slot of a disposed armature")
T.raises(function() animation:play() end, "invalid 'self' in function 'lua_dragonbones_Animation_play'",
    "the animation of a disposed armature")
T.eq(armature:getBone("arm"), nil, "a disposed armature has no bones")
kiln_test.step(0.1)

node:removeFromParent()
node = nil
kiln_test.step()
T.raises(function() armature:getBone("arm") end, "invalid 'self' in function 'lua_dragonbones_Armature_getBone'",
    "the armature of a released node")

-- A script's clock dropped while a node holds it lives until the node goes.
clock = nil
collectgarbage("collect")
clocked:advanceTime(0.1)
clocked:release()
kiln_test.step()

-- Finalisers a script calls on objects the engine holds free nothing: the
-- node keeps its armature, animation, bones and slots (the sanitizer build
-- reports a use after free at the next frames otherwise).
local held = factory:buildArmatureNode("body")
scene:addChild(held)
held:getAnimation():gotoAndPlay("walk", 0)
local heldArmature = held:getArmature()
for _, object in ipairs({ heldArmature:getBone("arm"), heldArmature:getSlot("armSlot"), heldArmature:getAnimation(),
    heldArmature, db.WorldClock:getInstance() }) do
    pcall(object[".collector"], object)
end
for i = 1, 3 do
    kiln_test.step(0.1)
end
T.truthy(held:getInnerBoundingBox().width > 0, "the node still has its armature")
held:advanceTime(0.1)
held:removeFromParent()
held = nil
kiln_test.step()

-- Data removed while armatures use it stays until they go.
local user = factory:buildArmatureNode("body")
scene:addChild(user)
user:getAnimation():gotoAndPlay("walk", 0)
factory:removeDragonBonesData("body")
T.eq(factory:hasDragonBones("body"), false, "removed")
for i = 1, 5 do
    kiln_test.step(0.1)
end
user:removeFromParent()
kiln_test.step()

-- The factory itself can go.
db.DBCCFactory:destroyInstance()
T.raises(function() factory:hasDragonBones("body") end,
    "invalid 'self' in function 'lua_dragonbones_DBCCFactory_hasDragonBones'", "a destroyed factory")
T.eq(db.DBCCFactory:getInstance():hasDragonBones("body"), false, "a fresh factory")
db.DBCCFactory:destroyInstance()
