-- cc.Action, cc.FiniteTimeAction, cc.Speed, cc.Follow, cc.SpriteFrame,
-- cc.AnimationFrame and cc.Animation rows.

local scene = T.runningScene()
local node = cc.Node:create()
scene:addChild(node)

-- Action rows reach the concrete action's overrides.
local move = cc.MoveBy:create(1, { x = 10, y = 0 })
move:setTag(7)
T.eq(move:getTag(), 7, "tag")
move:setDuration(2)
T.eq(move:getDuration(), 2, "duration through cc.FiniteTimeAction")
T.eq(move:getTarget(), nil, "no target yet")
move:startWithTarget(node)
T.eq(move:getTarget(), node, "startWithTarget sets the target")
T.eq(move:getOriginalTarget(), node, "and the original target")
move:step(0)
move:step(1)
T.near(node:getPositionX(), 5, "step advances the override", 1e-3)
T.eq(move:isDone(), false, "half way")
move:update(1)
T.near(node:getPositionX(), 10, "update(1) is the end", 1e-3)
move:stop()
T.eq(move:getTarget(), nil, "stop clears the target")
local copy = move:clone()
T.eq(tolua.type(copy), "cc.MoveBy", "clone keeps its class")
T.eq(tolua.type(move:reverse()), "cc.MoveBy", "reverse keeps its class")
T.eq(cc.RotateTo:create(1, 90):reverse(), nil, "an action without reverse gives nil")
move:setTarget(node)
move:setOriginalTarget(nil)
T.eq(move:getOriginalTarget(), nil, "setOriginalTarget(nil)")

T.cases("action errors", {
    { function() move:setTag() end, T.countInstance("cc.Action:setTag", 0, 1) },
    { function() move:setTag("x") end, T.invalid("lua_kiln_Action_setTag") },
    { function() move:startWithTarget(move) end, T.invalid("lua_kiln_Action_startWithTarget") },
    { function() move:getDuration(1) end, T.countInstance("cc.FiniteTimeAction:getDuration", 1, 0) },
    { function() cc.Action.getTag(node) end, "invalid 'self' in function 'lua_kiln_Action_getTag'" },
}, function(row) T.raises(row[1], row[2]) end)

-- Speed wraps an interval action.
local inner = cc.DelayTime:create(1)
local speed = cc.Speed:create(inner, 2)
T.eq(tolua.type(speed), "cc.Speed", "Speed create")
T.eq(speed:getSpeed(), 2, "speed")
T.eq(speed:getInnerAction(), inner, "inner action")
speed:setSpeed(0.5)
T.eq(speed:getSpeed(), 0.5, "setSpeed")
local other = cc.DelayTime:create(3)
speed:setInnerAction(other)
T.eq(speed:getInnerAction(), other, "setInnerAction")
T.cases("speed errors", {
    { function() cc.Speed:create(inner) end, T.countStatic("cc.Speed:create", 1, 2) },
    { function() cc.Speed:create(cc.Show:create(), 1) end, T.invalid("lua_kiln_Speed_create") },
    { function() speed:setInnerAction(nil) end, T.invalid("lua_kiln_Speed_setInnerAction") },
    { function() cc.Follow:create(nil) end, T.invalid("lua_kiln_Follow_create") },
}, function(row) T.raises(row[1], row[2]) end)
T.eq(cc.Speed:create(nil, 1), nil, "no inner action: the engine refuses, nil")

-- Follow: a boundary only when a non-zero rectangle is given.
T.eq(cc.Follow:create(node):isBoundarySet(), false, "no boundary")
local bounded = cc.Follow:create(node, { x = 0, y = 0, width = 2000, height = 2000 })
T.eq(bounded:isBoundarySet(), true, "boundary")
bounded:setBoundarySet(false)
T.eq(bounded:isBoundarySet(), false, "setBoundarySet")
T.raises(function() cc.Follow:create() end, T.countStatic("cc.Follow:create", 0, 1), "follow without node")
T.raises(function() cc.Follow:create(node, {}, 1) end, T.countStatic("cc.Follow:create", 3, 1), "follow count")

-- Sprite frames from a file made here and from a texture.
local rt = cc.RenderTexture:create(16, 8)
local image = rt:newImage()
local path = kiln_test.tmp_dir .. "/kiln_action_frames.png"
T.eq(image:saveToFile(path), true, "frame image saved")
image:release()
local texture = rt:getSprite():getTexture()

local frame = cc.SpriteFrame:create(path, { x = 0, y = 0, width = 8, height = 8 })
T.eq(tolua.type(frame), "cc.SpriteFrame", "SpriteFrame create(file, rect)")
T.eq(frame:isRotated(), false, "not rotated")
T.eq(frame:getOffset().x, 0, "zero offset")
T.eq(frame:getRect().width, 8, "rect")
T.eq(frame:getOriginalSize().width, 8, "original size")
local full = cc.SpriteFrame:create(path, { x = 8, y = 0, width = 8, height = 8 }, true, { x = 1, y = 2 },
    { width = 10, height = 12 })
T.eq(full:isRotated(), true, "five-argument form")
T.eq(full:getOffset().y, 2, "offset")
T.eq(full:getOriginalSize().height, 12, "original size given")
local fromTexture = cc.SpriteFrame:createWithTexture(texture, { x = 0, y = 0, width = 4, height = 4 })
T.eq(fromTexture:getTexture(), texture, "createWithTexture")
fromTexture:setRect({ x = 1, y = 1, width = 2, height = 3 })
T.eq(fromTexture:getRect().height, 3, "setRect")
fromTexture:setRotated(true)
T.eq(fromTexture:isRotated(), true, "setRotated")
fromTexture:setOffset({ x = 3, y = 4 })
T.eq(fromTexture:getOffset().x, 3, "setOffset")
fromTexture:setOriginalSize({ width = 5, height = 6 })
T.eq(fromTexture:getOriginalSize().height, 6, "setOriginalSize")
fromTexture:setOriginalSizeInPixels({ width = 7, height = 8 })
T.eq(fromTexture:getOriginalSizeInPixels().width, 7, "setOriginalSizeInPixels")
fromTexture:setRectInPixels({ x = 0, y = 0, width = 9, height = 9 })
T.eq(fromTexture:getRectInPixels().width, 9, "setRectInPixels")
fromTexture:setOffsetInPixels({ x = 2, y = 2 })
T.eq(fromTexture:getOffsetInPixels().x, 2, "setOffsetInPixels")
T.eq(tolua.type(fromTexture:clone()), "cc.SpriteFrame", "clone")
fromTexture:setTexture(nil)
T.eq(fromTexture:getTexture(), nil, "setTexture(nil)")
T.cases("sprite frame errors", {
    { function() cc.SpriteFrame:create(path, {}, true) end, T.countOverloaded("cc.SpriteFrame:create", 3, 2) },
    { function() cc.SpriteFrame:create(path, 5) end, T.countOverloaded("cc.SpriteFrame:create", 2, 2) },
    { function() cc.SpriteFrame:createWithTexture(frame, {}) end,
        T.countOverloaded("cc.SpriteFrame:createWithTexture", 2, 2) },
    { function() frame:setRect() end, T.countInstance("cc.SpriteFrame:setRect", 0, 1) },
    { function() frame:setRect(1) end, T.invalid("lua_kiln_SpriteFrame_setRect") },
}, function(row) T.raises(row[1], row[2]) end)

-- Animation frames carry a copy of their user data.
local info = { name = "first", count = 3 }
local aframe = cc.AnimationFrame:create(frame, 2, info)
T.eq(aframe:getDelayUnits(), 2, "delay units")
T.eq(aframe:getSpriteFrame(), frame, "sprite frame")
info.name = "changed"
T.eq(aframe:getUserInfo().name, "first", "user data copied at create")
aframe:setUserInfo(info)
info.count = 99
local got = aframe:getUserInfo()
T.eq(got.name, "changed", "setUserInfo")
T.eq(got.count, 3, "later changes of the table stay out")
aframe:setDelayUnits(4)
T.eq(aframe:getDelayUnits(), 4, "setDelayUnits")
aframe:setSpriteFrame(full)
T.eq(aframe:getSpriteFrame(), full, "setSpriteFrame")
T.eq(tolua.type(aframe:clone()), "cc.AnimationFrame", "clone")
T.raises(function() cc.AnimationFrame:create(frame, 1) end, T.countStatic("cc.AnimationFrame:create", 2, 3), "count")
T.raises(function() cc.AnimationFrame:create(frame, 1, 5) end, T.invalid("lua_kiln_AnimationFrame_create"), "map")

-- Animations.
local empty = cc.Animation:create()
T.eq(#empty:getFrames(), 0, "empty animation")
local fromFrames = cc.Animation:create({ aframe, cc.AnimationFrame:create(frame, 1, {}) }, 0.1)
T.eq(fromFrames:getLoops(), 1, "default loop count")
T.eq(#fromFrames:getFrames(), 2, "two frames")
T.eq(cc.Animation:create({ aframe }, 0.1, 3):getLoops(), 3, "loops given")
local sprites = cc.Animation:createWithSpriteFrames({ frame, full })
T.eq(sprites:getDelayPerUnit(), 0, "default delay")
T.eq(sprites:getLoops(), 1, "default loops")
local frames = sprites:getFrames()
T.eq(#frames, 2, "frames of two sprite frames")
T.eq(tolua.type(frames[1]), "cc.AnimationFrame", "as animation frames")
T.eq(sprites:getTotalDelayUnits(), 2, "one unit each")
sprites:setDelayPerUnit(0.25)
T.eq(sprites:getDuration(), 0.5, "duration")
sprites:addSpriteFrame(frame)
sprites:addSpriteFrameWithTexture(texture, { x = 0, y = 0, width = 2, height = 2 })
sprites:addSpriteFrameWithFile(path)
T.eq(#sprites:getFrames(), 5, "three frames added")
sprites:setLoops(4)
T.eq(sprites:getLoops(), 4, "setLoops")
sprites:setRestoreOriginalFrame(true)
T.eq(sprites:getRestoreOriginalFrame(), true, "restore original frame")
sprites:setFrames({ aframe })
T.eq(#sprites:getFrames(), 1, "setFrames replaces")
T.eq(tolua.type(sprites:clone()), "cc.Animation", "clone")
T.cases("animation errors", {
    { function() cc.Animation:create({}) end, T.countOverloaded("cc.Animation:create", 1, 0) },
    { function() cc.Animation:create(1, 2) end, T.countOverloaded("cc.Animation:create", 2, 0) },
    { function() cc.Animation:createWithSpriteFrames({}, 1, 1, 1) end,
        T.countStatic("cc.Animation:createWithSpriteFrames", 4, 1) },
    { function() cc.Animation:createWithSpriteFrames(1) end, T.invalid("lua_kiln_Animation_createWithSpriteFrames") },
}, function(row) T.raises(row[1], row[2]) end)
