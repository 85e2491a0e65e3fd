-- Interval action rows: creates by form, the narrowing of colour and opacity
-- arguments, the composites' inner actions and the error texts.

local scene = T.runningScene()

-- Runs an action to its end on a fresh node (or the one given) and answers the node.
local function finish(action, node)
    node = node or cc.Node:create()
    action:startWithTarget(node)
    action:update(1)
    return node
end

-- Every create answers its own class.
T.cases("creates", {
    { "cc.RotateTo", cc.RotateTo:create(1, 90) },
    { "cc.RotateBy", cc.RotateBy:create(1, 90) },
    { "cc.MoveBy", cc.MoveBy:create(1, { x = 1, y = 2 }) },
    { "cc.MoveTo", cc.MoveTo:create(1, { x = 1, y = 2 }) },
    { "cc.SkewTo", cc.SkewTo:create(1, 10, 20) },
    { "cc.SkewBy", cc.SkewBy:create(1, 10, 20) },
    { "cc.JumpBy", cc.JumpBy:create(1, { x = 10, y = 0 }, 5, 2) },
    { "cc.JumpTo", cc.JumpTo:create(1, { x = 10, y = 0 }, 5, 2) },
    { "cc.ScaleTo", cc.ScaleTo:create(1, 2) },
    { "cc.ScaleBy", cc.ScaleBy:create(1, 2) },
    { "cc.Blink", cc.Blink:create(1, 3) },
    { "cc.FadeTo", cc.FadeTo:create(1, 10) },
    { "cc.FadeIn", cc.FadeIn:create(1) },
    { "cc.FadeOut", cc.FadeOut:create(1) },
    { "cc.TintTo", cc.TintTo:create(1, 1, 2, 3) },
    { "cc.TintBy", cc.TintBy:create(1, 1, 2, 3) },
    { "cc.DelayTime", cc.DelayTime:create(1) },
}, function(row)
    T.eq(tolua.type(row[2]), row[1], row[1] .. " create")
    T.eq(row[2]:getDuration(), 1, row[1] .. " duration")
end)

-- Rotation forms by argument shape.
T.eq(finish(cc.RotateTo:create(1, 90)):getRotation(), 90, "two floats")
local r3 = finish(cc.RotateTo:create(1, { x = 10, y = 20, z = 30 })):getRotation3D()
T.eq(r3.x, 10, "Vec3 form x")
T.eq(r3.z, 30, "Vec3 form z")
local skewed = finish(cc.RotateBy:create(1, 10, 20))
T.eq(skewed:getRotationSkewX(), 10, "three floats x")
T.eq(skewed:getRotationSkewY(), 20, "three floats y")

-- Scale forms by count.
local s2 = finish(cc.ScaleTo:create(1, 3))
T.eq(s2:getScaleX(), 3, "one scale")
local s3 = finish(cc.ScaleTo:create(1, 2, 4))
T.eq(s3:getScaleY(), 4, "x and y")
local s4 = finish(cc.ScaleTo:create(1, 2, 4, 6))
T.eq(s4:getScaleZ(), 6, "x, y and z")
T.eq(finish(cc.ScaleBy:create(1, 2), s2):getScaleX(), 6, "ScaleBy multiplies")

-- Opacity and colour narrowing.
local layer = cc.LayerColor:create({ r = 0, g = 0, b = 0, a = 255 })
T.eq(finish(cc.FadeTo:create(1, 256), layer):getOpacity(), 0, "opacity 256 is 0")
T.eq(finish(cc.FadeTo:create(1, 255), layer):getOpacity(), 255, "opacity 255")
T.eq(finish(cc.TintTo:create(1, 256 + 10, 20, 30), layer):getColor().r, 10, "TintTo low 8 bits")
layer:setColor({ r = 0, g = 0, b = 0 })
local tinted = finish(cc.TintBy:create(1, 65536 + 5, 0, 0), layer):getColor()
T.eq(tinted.r, 5, "TintBy low 16 bits")

-- Moves and jumps reach their end.
local moved = finish(cc.MoveTo:create(1, { x = 30, y = 40 }))
T.eq(moved:getPositionX(), 30, "MoveTo")
T.eq(finish(cc.JumpTo:create(1, { x = 12, y = 0 }, 5, 2)):getPositionX(), 12, "JumpTo")
T.eq(finish(cc.SkewTo:create(1, 15, 25)):getSkewY(), 25, "SkewTo")

-- Amplitude rows of the base answer 0 and change nothing.
local mover = cc.MoveTo:create(1, { x = 1, y = 1 })
mover:setAmplitudeRate(5)
T.eq(mover:getAmplitudeRate(), 0, "base amplitude")
local node = cc.Node:create()
scene:addChild(node)
node:runAction(mover)
kiln_test.step(0.25)
kiln_test.step(0.25)
T.near(mover:getElapsed(), 0.25, "elapsed after two frames", 1e-3)

-- Repeat and RepeatForever hold their inner action.
local delay = cc.DelayTime:create(1)
local rep = cc.Repeat:create(delay, 3)
T.eq(rep:getDuration(), 3, "three times")
T.eq(rep:getInnerAction(), delay, "inner action")
local before = delay:getReferenceCount()
rep:setInnerAction(delay)
T.eq(delay:getReferenceCount(), before, "the same inner action keeps its count")
local other = cc.DelayTime:create(2)
rep:setInnerAction(other)
T.eq(rep:getInnerAction(), other, "new inner action")
T.eq(delay:getReferenceCount(), before - 1, "the old one released")
local forever = cc.RepeatForever:create(other)
T.eq(forever:getInnerAction(), other, "RepeatForever inner")
forever:setInnerAction(delay)
T.eq(forever:getInnerAction(), delay, "RepeatForever setInnerAction")

-- FadeIn and FadeOut reverse actions.
local fadeIn = cc.FadeIn:create(1)
fadeIn:setReverseAction(cc.FadeTo:create(1, 20))
fadeIn:setReverseAction(nil)
cc.FadeOut:create(1):setReverseAction(fadeIn)

-- Animate and TargetedAction.
local rt = cc.RenderTexture:create(4, 4)
local frame = cc.SpriteFrame:createWithTexture(rt:getSprite():getTexture(), { x = 0, y = 0, width = 4, height = 4 })
local animation = cc.Animation:createWithSpriteFrames({ frame, frame }, 0.5)
local animate = cc.Animate:create(animation)
T.eq(animate:getDuration(), 1, "two frames of half a second")
T.eq(animate:getAnimation(), animation, "getAnimation")
local longer = cc.Animation:createWithSpriteFrames({ frame }, 2)
animate:setAnimation(longer)
T.eq(animate:getAnimation(), longer, "setAnimation")
local forced = cc.Node:create()
local targeted = cc.TargetedAction:create(forced, cc.MoveTo:create(1, { x = 9, y = 9 }))
T.eq(targeted:getForcedTarget(), forced, "forced target")
finish(targeted)
T.eq(forced:getPositionX(), 9, "the inner action ran on the forced target")
local elsewhere = cc.Node:create()
targeted:setForcedTarget(elsewhere)
T.eq(targeted:getForcedTarget(), elsewhere, "setForcedTarget")

T.cases("interval errors", {
    { function() cc.RotateTo:create(1) end, T.countOverloaded("cc.RotateTo:create", 1, 2) },
    { function() cc.RotateBy:create(1, "x") end, T.countOverloaded("cc.RotateBy:create", 2, 2) },
    { function() cc.ScaleTo:create(1, "x") end, T.countOverloaded("cc.ScaleTo:create", 2, 4) },
    { function() cc.ScaleBy:create(1) end, T.countOverloaded("cc.ScaleBy:create", 1, 4) },
    { function() cc.MoveBy:create(1) end, T.countStatic("cc.MoveBy:create", 1, 2) },
    { function() cc.MoveTo:create("x", {}) end, T.invalid("lua_kiln_MoveTo_create") },
    { function() cc.JumpBy:create(1, {}, 1) end, T.countStatic("cc.JumpBy:create", 3, 4) },
    { function() cc.DelayTime:create() end, T.countStatic("cc.DelayTime:create", 0, 1) },
    { function() cc.Repeat:create(delay) end, T.countStatic("cc.Repeat:create", 1, 2) },
    { function() cc.Repeat:create("x", 2) end, T.invalid("lua_kiln_Repeat_create") },
    { function() cc.Repeat:create(nil, 2) end, T.invalid("lua_kiln_Repeat_create") },
    { function() cc.RepeatForever:create(cc.Show:create()) end, T.invalid("lua_kiln_RepeatForever_create") },
    { function() cc.Animate:create(nil) end, T.invalid("lua_kiln_Animate_create") },
    { function() rep:setInnerAction() end, T.countInstance("cc.Repeat:setInnerAction", 0, 1) },
    { function() rep:setInnerAction(nil) end, T.invalid("lua_kiln_Repeat_setInnerAction") },
    { function() cc.TargetedAction:create(forced) end, T.countStatic("cc.TargetedAction:create", 1, 2) },
    { function() mover:getElapsed(1) end, T.countInstance("cc.ActionInterval:getElapsed", 1, 0) },
}, function(row) T.raises(row[1], row[2]) end)
