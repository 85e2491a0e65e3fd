-- What a script disposes or removes in the "db" module stays alive, or is
-- cut cleanly, while something else holds it: a disposed armature lets go
-- of its skeleton data, a slot lets go of the child armature a script
-- disposed, and skeleton data listed again after its removal outlives the
-- armatures that used it. A display that holds the slot's own armature is
-- refused.

local scene = T.runningScene()
local dir = kiln_test.tmp_dir

local write = T.writeTempFile

local skeletonPath = write("body.xml", [[
<dragonBones name="body" version="2.3" frameRate="24">
  <armature name="body">
    <bone name="root"><transform x="100" y="60"/></bone>
    <bone name="tip" parent="root" length="20"><transform x="120" y="60"/></bone>
    <skin name="">
      <slot name="s" parent="tip" z="1">
        <display name="red" type="image"><transform x="0" y="0" pX="8" pY="4"/></display>
      </slot>
      <slot name="t" parent="root" z="0">
        <display name="red" type="image"><transform x="0" y="0" pX="8" pY="4"/></display>
      </slot>
    </skin>
  </armature>
</dragonBones>
]])
local atlasPath = write("atlas.xml", [[
<TextureAtlas name="body" imagePath="tiles.png">
  <SubTexture name="red" x="0" y="0" width="16" height="8"/>
</TextureAtlas>
]])

-- The atlas image: a red 16 × 8 picture.
T.writeRedImage(dir .. "/tiles.png", 16, 8)

local factory = db.DBCCFactory:getInstance()
local function load()
    local data = factory:loadDragonBonesData(skeletonPath, "body")
    T.eq(tolua.type(factory:loadTextureAtlas(atlasPath, "body")), "db.ITextureAtlas", "atlas loaded")
    return data
end

-- A disposed armature answers no data: the factory's dispose frees it.
load()
local node = factory:buildArmatureNode("body")
scene:addChild(node)
local armature = node:getArmature()
T.eq(tolua.type(armature:getArmatureData()), "db.ArmatureData", "the armature's data")
armature:dispose()
factory:dispose()
T.eq(armature:getArmatureData(), nil, "a disposed armature has no data")
kiln_test.step()
node:removeFromParent()
kiln_test.step()

-- A child armature disposed while a slot shows it: the slot lets go of its
-- display, and takes another armature later.
load()
node = factory:buildArmatureNode("body")
scene:addChild(node)
local slot = node:getCCSlot("s")
local child = factory:buildArmature("body")
slot:setChildArmature(child, true)
T.eq(slot:getChildArmature(), child, "the child shown")
T.eq(slot:getDisplay(), child:getCCDisplay(), "its container is the slot's display")
child:dispose()
T.eq(slot:getDisplay(), nil, "a disposed child leaves no display")
T.eq(slot:getCCDisplay(), nil, "nor a node")
kiln_test.step()
local next = factory:buildArmature("body")
slot:setChildArmature(next, true)
T.eq(slot:getDisplay(), next:getCCDisplay(), "the next child shown")
T.eq(next:getCCDisplay():getParent(), node:getArmature():getCCDisplay(), "in the armature's container")
kiln_test.step()
T.raises(function() child:getAnimation() end, "invalid 'self' in function 'lua_dragonbones_Armature_getAnimation'",
    "the replaced child is gone")

-- Data removed while an armature uses it and listed again under another
-- name outlives the armature; the factory's dispose frees it.
local data = factory:getDragonBonesData("body")
factory:removeDragonBonesData("body")
factory:addDragonBonesData(data, "again")
node:removeFromParent()
node, slot, next = nil, nil, nil
collectgarbage("collect")
kiln_test.step()
T.eq(factory:getDragonBonesData("again"), data, "listed again")
T.eq(factory:hasDragonBones("again", "body"), true, "its armature data is still there")
local rebuilt = factory:buildArmatureNode("body", "again")
T.eq(tolua.type(rebuilt), "db.DBCCArmatureNode", "built from the data listed again")
scene:addChild(rebuilt)
kiln_test.step()
rebuilt:removeFromParent()
rebuilt = nil
kiln_test.step()
factory:dispose()
T.eq(factory:getDragonBonesData("again"), nil, "disposed with the factory")

-- Displays that hold the slot's own armature are refused with a log line.
load()
node = factory:buildArmatureNode("body")
scene:addChild(node)
slot = node:getCCSlot("s")
local shown = slot:getDisplay()
local function refusals()
    local count = 0
    for _, line in ipairs(kiln_test.log_lines()) do
        if line:find("refused", 1, true) then
            count = count + 1
        end
    end
    return count
end
local before = refusals()
local candidates = { node, node:getArmature():getCCDisplay(), scene }
for i, display in ipairs(candidates) do
    slot:setDisplayImage(display, true)
    T.eq(slot:getDisplay(), shown, "display " .. i .. " refused")
    T.eq(node:getParent(), scene, "the tree unchanged after display " .. i)
end
T.raises(function() slot:setChildArmature(node:getArmature()) end, T.invalid("lua_dragonbones_Slot_setChildArmature"),
    "the slot's own armature")
-- A free armature whose container holds the slot's armature node: refused
-- by the slot, and still the script's.
local free = factory:buildArmature("body")
node:retain()
node:removeFromParent()
free:getCCDisplay():addChild(node)
node:release()
slot:setChildArmature(free)
T.eq(slot:getChildArmature(), nil, "the armature holding the node refused")
T.eq(slot:getDisplay(), shown, "the display kept")
T.eq(refusals() - before, #candidates + 1, "one log line each")
node:retain()
node:removeFromParent()
scene:addChild(node)
node:release()
free = nil
collectgarbage("collect")
kiln_test.step()
node:removeFromParent()
kiln_test.step()

db.DBCCFactory:destroyInstance()
