-- Easing action rows: every class's create, the rate and period bases, the
-- elastic overloads and the error forms.

local function inner() return cc.MoveBy:create(2, { x = 10, y = 0 }) end

-- The classes with a one-argument create: each wraps the very action given.
local simple = {
    "EaseExponentialIn", "EaseExponentialOut", "EaseExponentialInOut", "EaseSineIn", "EaseSineOut",
    "EaseSineInOut", "EaseBounceIn", "EaseBounceOut", "EaseBounceInOut", "EaseBackIn", "EaseBackOut",
    "EaseBackInOut", "EaseBezierAction", "EaseQuadraticActionIn", "EaseQuadraticActionOut",
    "EaseQuadraticActionInOut", "EaseQuarticActionIn", "EaseQuarticActionOut", "EaseQuarticActionInOut",
    "EaseQuinticActionIn", "EaseQuinticActionOut", "EaseQuinticActionInOut", "EaseCircleActionIn",
    "EaseCircleActionOut", "EaseCircleActionInOut", "EaseCubicActionIn", "EaseCubicActionOut",
    "EaseCubicActionInOut",
}
local rows = {}
for _, name in ipairs(simple) do rows[#rows + 1] = { name } end
T.cases("one-argument eases", rows, function(row)
    local name = row[1]
    local action = inner()
    local ease = cc[name]:create(action)
    T.eq(tolua.type(ease), "cc." .. name, name .. " create")
    T.eq(ease:getInnerAction(), action, name .. " inner action")
    T.eq(ease:getDuration(), 2, name .. " duration of the inner action")
    -- The eased action ends (about) where the inner one ends; the Bezier
    -- curve needs its parameters first (below).
    if name ~= "EaseBezierAction" then
        local node = cc.Node:create()
        ease:startWithTarget(node)
        ease:update(1)
        T.near(node:getPositionX(), 10, name .. " end position", 0.02)
    end
    T.raises(function() cc[name]:create() end, T.countStatic("cc." .. name .. ":create", 0, 1), name .. " count")
    T.raises(function() cc[name]:create(cc.CallFunc:create(function() end)) end,
        T.invalid("lua_kiln_" .. name .. "_create"), name .. " instant inner action")
    T.raises(function() cc[name]:create(nil) end, T.invalid("lua_kiln_" .. name .. "_create"), name .. " nil")
end)

-- Rate-based eases.
T.cases("rate eases", { { "EaseIn" }, { "EaseOut" }, { "EaseInOut" } }, function(row)
    local name = row[1]
    local ease = cc[name]:create(inner(), 3)
    T.eq(tolua.type(ease), "cc." .. name, name .. " create")
    T.eq(ease:getRate(), 3, name .. " rate")
    ease:setRate(1.5)
    T.eq(ease:getRate(), 1.5, name .. " setRate")
    T.eq(ease.getPeriod, nil, name .. " has no period")
    T.raises(function() cc[name]:create(inner()) end, T.countStatic("cc." .. name .. ":create", 1, 2), name .. " count")
    T.raises(function() cc[name]:create(inner(), "x") end, T.invalid("lua_kiln_" .. name .. "_create"), name .. " rate")
    T.raises(function() ease:setRate() end, T.countInstance("cc.EaseRateAction:setRate", 0, 1), name .. " setRate count")
end)

-- Elastic eases: one or two arguments, the count error otherwise.
local single = 0.3
T.cases("elastic eases", { { "EaseElasticIn" }, { "EaseElasticOut" }, { "EaseElasticInOut" } }, function(row)
    local name = row[1]
    T.near(cc[name]:create(inner()):getPeriod(), single, name .. " default period", 1e-6)
    local ease = cc[name]:create(inner(), 0.45)
    T.near(ease:getPeriod(), 0.45, name .. " period given", 1e-6)
    ease:setPeriod(0.6)
    T.near(ease:getPeriod(), 0.6, name .. " setPeriod", 1e-6)
    T.raises(function() cc[name]:create(inner(), 1, 2) end, T.countOverloaded("cc." .. name .. ":create", 3, 2), "three")
    T.raises(function() cc[name]:create(inner(), "x") end, T.countOverloaded("cc." .. name .. ":create", 2, 2), "bad")
    T.raises(function() cc[name]:create() end, T.countOverloaded("cc." .. name .. ":create", 0, 2), "none")
end)

-- Bases without a create of their own.
T.eq(cc.EaseBounce.create, nil, "EaseBounce has no create")
T.eq(cc.ActionEase.create, nil, "ActionEase has no create")

local bezier = cc.EaseBezierAction:create(inner())
bezier:setBezierParamer(0, 0.25, 0.75, 1)
local node = cc.Node:create()
bezier:startWithTarget(node)
bezier:update(1)
T.near(node:getPositionX(), 10, "bezier ease ends at the end", 1e-3)
T.raises(function() bezier:setBezierParamer(1, 2, 3) end,
    T.countInstance("cc.EaseBezierAction:setBezierParamer", 3, 4), "setBezierParamer count")
T.raises(function() bezier:getInnerAction(1) end, T.countInstance("cc.ActionEase:getInnerAction", 1, 0), "count")

-- Drain the autorelease pool while the script engine still lives, so the
-- call-function actions made here go with it.
kiln_test.step()
