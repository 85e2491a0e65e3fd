-- cc.Animation3D and cc.Animate3D from scripts: skeletal animations read
-- from model files, played on a skinned triangle whose pixels move with its
-- bone, and cross-faded from one to another.

local dir = kiln_test.tmp_dir .. "/"
local function writeText(name, body)
    local f = assert(io.open(dir .. name, "w"))
    f:write(body)
    f:close()
    return dir .. name
end

-- A triangle (-1,-1) (1,-1) (0,1) skinned to the one bone "b0"; "slide"
-- moves the bone to x = 2, "lift" to y = 2, each over one second.
local skin = "1,0,0,0,0,0,0,0"
local skinned = writeText("skinned.c3t", [[{"version":"0.3","meshes":[{"attributes":[
  {"size":3,"type":"GL_FLOAT","attribute":"VERTEX_ATTRIB_POSITION"},
  {"size":4,"type":"GL_FLOAT","attribute":"VERTEX_ATTRIB_BLEND_WEIGHT"},
  {"size":4,"type":"GL_FLOAT","attribute":"VERTEX_ATTRIB_BLEND_INDEX"}],
 "vertices":[-1,-1,0,]] .. skin .. [[,1,-1,0,]] .. skin .. [[,0,1,0,]] .. skin .. [[],
 "parts":[{"id":"tri","indices":[0,1,2]}]}],
 "materials":[{"id":"m"}],
 "nodes":[{"id":"b0","skeleton":true},
          {"id":"model","parts":[{"meshpartid":"tri","materialid":"m","bones":[{"node":"b0"}]}]}],
 "animations":[
  {"id":"slide","length":1,"bones":[{"boneId":"b0","keyframes":[
    {"keytime":0,"translation":[0,0,0]},{"keytime":1,"translation":[2,0,0]}]}]},
  {"id":"lift","length":1,"bones":[{"boneId":"b0","keyframes":[
    {"keytime":0,"translation":[0,0,0]},{"keytime":1,"translation":[0,2,0]}]}]}]}]])
local sample = kiln_test.write_c3b(dir .. "sample.c3b", 0, 3)

-- Animations by file and name.
T.cases("animations", {
    { skinned, "slide", 1 },
    { skinned, "lift", 1 },
    { sample, "walk", 2 },
    { sample, "idle", 1 },
}, function(row)
    local animation = cc.Animation3D:create(row[1], row[2])
    T.eq(tolua.type(animation), "cc.Animation3D", row[2])
    T.near(animation:getDuration(), row[3], row[2] .. " duration")
end)
T.eq(cc.Animation3D:create(skinned), cc.Animation3D:create(skinned, ""), "one argument: the empty name")
T.eq(cc.Animation3D:create(skinned, "slide"), cc.Animation3D:create(skinned, "slide"), "shared by the cache")
T.eq(cc.Animation3D:create(skinned, "fly"), nil, "an unknown name gives nil")
T.eq(cc.Animation3D:create(dir .. "none.c3b"), nil, "a missing file gives nil")

-- Actions: windows of the animation, speed and weight.
local slide = cc.Animation3D:create(skinned, "slide")
local lift = cc.Animation3D:create(skinned, "lift")
T.cases("windows", {
    { "whole", cc.Animate3D:create(slide), 1 },
    { "from 0.25 for 0.5", cc.Animate3D:create(slide, 0.25, 0.5), 0.5 },
    { "cut at the end", cc.Animate3D:create(slide, 0.5, 5), 0.5 },
    { "frames 0 to 15 at 30 a second", cc.Animate3D:createWithFrames(slide, 0, 15), 0.5 },
    { "frames 0 to 10 at 10 a second", cc.Animate3D:createWithFrames(slide, 0, 10, 10), 1 },
}, function(row)
    T.eq(tolua.type(row[2]), "cc.Animate3D", row[1])
    T.near(row[2]:getDuration(), row[3], row[1])
end)
T.eq(cc.Animate3D:create(nil), nil, "no animation, no action")
T.eq(cc.Animate3D:createWithFrames(nil, 0, 10), nil, "no animation, no frames")
local action = cc.Animate3D:create(slide)
action:retain() -- kept for the error rows at the end
T.eq(action:getSpeed(), 1, "speed 1")
T.eq(action:getWeight(), 1, "weight 1")
action:setSpeed(-2)
T.eq(action:getSpeed(), -2, "a negative speed plays backwards")
action:setWeight(-0.5)
T.eq(action:getWeight(), 0.5, "the weight is kept positive")
T.near(cc.Animate3D:getTransitionTime(), 0.1, "the cross-fade time")

-- Playing: the triangle sits at the centre, 100 pixels a unit; at y = 300
-- it covers x 420 to 540 before it moves.
local scene = T.runningScene()
cc.Director:getInstance():setProjection(1)
local sprite = cc.Sprite3D:create(skinned)
sprite:setPosition3D({ x = 480, y = 320, z = 0 })
sprite:setScale(100)
sprite:setColor({ r = 0, g = 255, b = 0 })
scene:addChild(sprite)
kiln_test.step()

local function greenAt(x, y)
    local r, g, b = kiln_test.pixel(x, y)
    return r < 4 and g > 251 and b < 4
end
local function blackAt(x, y)
    local r, g, b = kiln_test.pixel(x, y)
    return r < 4 and g < 4 and b < 4
end
T.truthy(greenAt(480, 300) and blackAt(680, 300), "the triangle before any animation")

T.cases("playing", {
    -- name, action, frames of 0.25 s, a pixel the triangle covers at the end, one it left
    { "forwards", function() return cc.Animate3D:create(slide) end, 5, 680, 480 },
    { "the second half", function() return cc.Animate3D:create(slide, 0.5, 0.5) end, 3, 680, 480 },
    { "frames 0 to 15", function() return cc.Animate3D:createWithFrames(slide, 0, 15) end, 3, 580, 450 },
    { "backwards at double speed", function()
        local a = cc.Animate3D:create(slide)
        a:setSpeed(-2)
        return a
    end, 3, 480, 680 },
}, function(row)
    sprite:stopAllActions()
    local a = row[2]()
    sprite:runAction(a)
    for _ = 1, row[3] do
        kiln_test.step(0.25)
    end
    T.truthy(greenAt(row[4], 300), row[1] .. ": the triangle reached x " .. row[4])
    T.truthy(blackAt(row[5], 300), row[1] .. ": and left x " .. row[5])
end)

-- A second action cross-fades with the running one over the transition time.
sprite:stopAllActions()
local first = cc.Animate3D:create(slide)
local second = cc.Animate3D:create(lift)
first:retain()
second:retain()
sprite:runAction(first)
kiln_test.step(0.25)
kiln_test.step(0.25)
sprite:runAction(second)
T.eq(second:getWeight(), 0, "the new action fades in from 0")
local blended = false
for _ = 1, 8 do
    kiln_test.step(0.025)
    local inW, outW = second:getWeight(), first:getWeight()
    T.near(inW + outW, 1, "the weights add up to 1")
    blended = blended or (inW > 0 and outW > 0)
end
T.truthy(blended, "both actions weigh in during the fade")
T.eq(second:getWeight(), 1, "the new action has it all")
T.eq(first:getWeight(), 0, "the old one nothing")
for _ = 1, 4 do
    kiln_test.step(0.25)
end
T.truthy(greenAt(480, 450) and blackAt(480, 250), "the lift moved the triangle up")

-- Stopping the fading action in the middle of a fade, then starting
-- another: nothing reaches the action that is gone.
sprite:stopAllActions()
local a = cc.Animate3D:create(slide)
sprite:runAction(a)
kiln_test.step(0.1)
sprite:runAction(cc.Animate3D:create(lift))
kiln_test.step(0.01)
sprite:stopAction(a)
kiln_test.step(0.01)
sprite:runAction(cc.Animate3D:create(slide))
for _ = 1, 10 do
    kiln_test.step(0.05)
end
T.raises(function() a:getWeight() end, "invalid 'self' in function 'lua_kiln_3d_Animate3D_getWeight'",
    "the stopped action is gone")
sprite:stopAllActions()
first:release()
second:release()

T.cases("animation errors", {
    { function() cc.Animate3D:create() end, T.countOverloaded("cc.Animate3D:create", 0, 1) },
    { function() cc.Animate3D:create(slide, 1) end, T.countOverloaded("cc.Animate3D:create", 2, 1) },
    { function() cc.Animate3D:create(sprite) end, T.countOverloaded("cc.Animate3D:create", 1, 1) },
    { function() cc.Animate3D:create(slide, "a", 1) end, T.countOverloaded("cc.Animate3D:create", 3, 1) },
    { function() cc.Animate3D:createWithFrames(slide, 0, 10, 30, 1) end,
      T.countStatic("cc.Animate3D:createWithFrames", 5, 3) },
    { function() cc.Animate3D:createWithFrames(slide, 0) end, T.countStatic("cc.Animate3D:createWithFrames", 2, 3) },
    { function() cc.Animate3D:createWithFrames(slide, "a", 10) end,
      T.invalid("lua_kiln_3d_Animate3D_createWithFrames") },
    { function() cc.Animate3D:createWithFrames(slide, 0, 10, {}) end,
      T.invalid("lua_kiln_3d_Animate3D_createWithFrames") },
    { function() cc.Animate3D:getTransitionTime(1) end, T.countStatic("cc.Animate3D:getTransitionTime", 1, 0) },
    { function() action:setSpeed() end, T.countInstance("cc.Animate3D:setSpeed", 0, 1) },
    { function() action:setWeight("heavy") end, T.invalid("lua_kiln_3d_Animate3D_setWeight") },
    { function() action:getWeight(1) end, T.countInstance("cc.Animate3D:getWeight", 1, 0) },
    { function() cc.Animation3D:create() end, T.countStatic("cc.Animation3D:create", 0, 1) },
    { function() cc.Animation3D:create(skinned, "slide", 1) end, T.countStatic("cc.Animation3D:create", 3, 1) },
    { function() cc.Animation3D:create({}) end, T.invalid("lua_kiln_3d_Animation3D_create") },
    { function() cc.Animation3D:create(skinned, {}) end, T.invalid("lua_kiln_3d_Animation3D_create") },
    { function() slide:getDuration(1) end, T.countInstance("cc.Animation3D:getDuration", 1, 0) },
    { function() cc.Animation3D.getDuration(action) end,
      "invalid 'self' in function 'lua_kiln_3d_Animation3D_getDuration'" },
    { function() cc.Animate3D.getSpeed(slide) end, "invalid 'self' in function 'lua_kiln_3d_Animate3D_getSpeed'" },
}, function(row)
    T.raises(row[1], row[2], row[2])
end)

action:release()

-- An action nothing runs goes with the frame's pool.
local loose = cc.Animate3D:create(slide)
kiln_test.step()
T.raises(function() loose:setSpeed(2) end, "invalid 'self' in function 'lua_kiln_3d_Animate3D_setSpeed'",
    "a destroyed action")
