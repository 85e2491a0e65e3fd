-- Actions built from scripts: sequences and spawns from lists or tables,
-- Bezier and spline actions from tables of points, and script timers.

local scene = T.runningScene()

local function finish(action, node)
    node = node or cc.Node:create()
    action:startWithTarget(node)
    action:update(1)
    return node
end

-- Sequences and spawns: arguments or one table; nil and non-actions skipped.
local a, b = cc.MoveBy:create(1, { x = 10, y = 0 }), cc.MoveBy:create(2, { x = 0, y = 5 })
T.cases("composites", {
    { "sequence of arguments", cc.Sequence, "cc.Sequence", { a, b }, 3 },
    { "sequence of a table", cc.Sequence, "cc.Sequence", { { a, b } }, 3 },
    { "sequence skipping nil", cc.Sequence, "cc.Sequence", { a, nil, b }, 3, 3 },
    { "sequence skipping a number", cc.Sequence, "cc.Sequence", { 7, a, "s", b }, 3 },
    { "sequence of one", cc.Sequence, "cc.Sequence", { a }, 1 },
    { "spawn of arguments", cc.Spawn, "cc.Spawn", { a, b }, 2 },
    { "spawn of a table", cc.Spawn, "cc.Spawn", { { a, b } }, 2 },
    { "spawn skipping nil", cc.Spawn, "cc.Spawn", { a, nil, b }, 2, 3 },
}, function(row)
    local made = row[2]:create(unpack(row[4], 1, row[6] or #row[4]))
    T.eq(tolua.type(made), row[3], row[1] .. ": class")
    T.eq(made:getDuration(), row[5], row[1] .. ": duration")
end)
local moved = finish(cc.Sequence:create({ a, b }))
T.eq(moved:getPositionX(), 10, "sequence ran the first action")
T.eq(moved:getPositionY(), 5, "and the second")
T.eq(cc.Sequence:create({}), nil, "an empty table gives nil")
T.eq(cc.Spawn:create(nil), nil, "no action gives nil")
T.raises(function() cc.Sequence:create() end, T.countManual("cc.Sequence:create", 0, 1), "sequence count")
T.raises(function() cc.Spawn:create() end, T.countManual("cc.Spawn:create", 0, 1), "spawn count")

-- A sequence run by a node, with a call-function action at its end.
local done = 0
local runner = cc.Node:create()
scene:addChild(runner)
runner:runAction(cc.Sequence:create(cc.MoveTo:create(0.1, { x = 50, y = 0 }), cc.CallFunc:create(function(target)
    done = done + 1
    T.eq(target, runner, "call-function target in a sequence")
end)))
for _ = 1, 10 do kiln_test.step(0.05) end
T.eq(done, 1, "the call-function action ran once")
T.eq(runner:getPositionX(), 50, "the move finished first")

-- Bezier actions: control 1, control 2, end; a fourth point is ignored.
local points = { { x = 0, y = 10 }, { x = 10, y = 10 }, { x = 20, y = 0 } }
local bezier = cc.BezierBy:create(1, points)
T.eq(tolua.type(bezier), "cc.BezierBy", "BezierBy")
local ended = finish(bezier)
T.eq(ended:getPositionX(), 20, "ends at the third point")
local four = { points[1], points[2], points[3], { x = 99, y = 99 } }
T.eq(finish(cc.BezierTo:create(1, four)):getPositionX(), 20, "BezierTo ignores the fourth point")
T.eq(select("#", cc.BezierBy:create(1, { points[1], points[2] })), 0, "two points: nothing returned")
T.eq(select("#", cc.BezierTo:create("x", points)), 0, "a bad duration: nothing returned")
T.eq(select("#", cc.BezierTo:create(1, { 1, 2, 3 })), 0, "points that are not tables: nothing returned")
T.raises(function() cc.BezierBy:create(1) end, T.countManual("cc.BezierBy:create", 1, 2), "bezier count")

-- Splines from tables of points.
local path = { { x = 0, y = 0 }, { x = 10, y = 0 }, { x = 10, y = 10 } }
local cardinal = cc.CardinalSplineBy:create(2, path, 0.5)
T.eq(tolua.type(cardinal), "cc.CardinalSplineBy", "CardinalSplineBy")
T.eq(cardinal:getDuration(), 2, "spline duration")
T.eq(tolua.type(cc.CatmullRomBy:create(1, path)), "cc.CatmullRomBy", "CatmullRomBy")
local catmull = cc.CatmullRomTo:create(1, path)
T.eq(tolua.type(catmull), "cc.CatmullRomTo", "CatmullRomTo")
local walker = finish(catmull)
T.eq(walker:getPositionY(), 10, "CatmullRomTo ends at the last point")
T.cases("spline errors", {
    { function() cc.CatmullRomTo:create(1, {}) end, T.countManual("cc.CatmullRomTo:create", 2, 2) },
    { function() cc.CatmullRomBy:create(1, {}) end, T.countManual("cc.CatmullRomBy:create", 2, 2) },
    { function() cc.CardinalSplineBy:create(1, {}, 1) end, T.countManual("cc.CardinalSplineBy:create", 3, 3) },
    { function() cc.CardinalSplineBy:create(1, path) end, T.countManual("cc.CardinalSplineBy:create", 2, 3) },
    { function() cc.CatmullRomTo:create(1) end, T.countManual("cc.CatmullRomTo:create", 1, 2) },
}, function(row) T.raises(row[1], row[2]) end)
T.eq(select("#", cc.CardinalSplineBy:create(1, path, "x")), 0, "a bad tension: nothing returned")
T.eq(select("#", cc.CatmullRomBy:create(1, 5)), 0, "points that are no table: nothing returned")

-- The generated spline rows: "new", the point array handed out, initialisers.
local blank = cc.CardinalSplineTo:new()
T.eq(tolua.type(blank), "cc.CardinalSplineTo", "new spline")
T.eq(blank:getPoints(), nil, "a fresh spline has no points")
T.eq(tolua.type(cc.CardinalSplineBy:new()), "cc.CardinalSplineBy", "new relative spline")
local points = catmull:getPoints()
T.eq(tolua.type(points), "cc.PointArray", "the point array handed out")
T.eq(blank:initWithDuration(3, points, 0.2), true, "initialised from a handed-out array")
T.eq(blank:getDuration(), 3, "its duration")
T.eq(blank:initWithDuration(1, nil, 0.2), true, "nil passes as no point array")
T.cases("generated spline errors", {
    { function() blank:initWithDuration(1, path, 0.5) end, T.invalid("lua_kiln_CardinalSplineTo_initWithDuration") },
    { function() catmull:initWithDuration(1, path) end, T.invalid("lua_kiln_CatmullRomTo_initWithDuration") },
    { function() blank:initWithDuration(1, points) end, T.countInstance("cc.CardinalSplineTo:initWithDuration", 2, 3) },
    { function() cc.CatmullRomBy:create(1, path):initWithDuration(1, points, 0.5) end,
      T.countInstance("cc.CatmullRomBy:initWithDuration", 3, 2) },
    { function() blank:updatePosition() end, T.countInstance("cc.CardinalSplineTo:updatePosition", 0, 1) },
    { function() blank:getPoints(1) end, T.countInstance("cc.CardinalSplineTo:getPoints", 1, 0) },
}, function(row) T.raises(row[1], row[2]) end)
local mover = cc.Node:create()
scene:addChild(mover)
catmull:startWithTarget(mover)
catmull:updatePosition({ x = 7, y = 9 })
T.eq(mover:getPositionX(), 7, "updatePosition moves the target at once")

-- Script timers: ids count up, each entry stops alone.
local scheduler = cc.Director:getInstance():getScheduler()
local ticks = { 0, 0 }
local elapsed = nil
local first = scheduler:scheduleScriptFunc(function(dt) ticks[1] = ticks[1] + 1; elapsed = dt end, 0, false)
local second = scheduler:scheduleScriptFunc(function() ticks[2] = ticks[2] + 1 end, 0, false)
T.eq(type(first), "number", "an entry id")
T.truthy(second > first, "a new id for each entry")
-- A timer's first update only starts its clock.
kiln_test.step(0.1)
kiln_test.step(0.1)
T.truthy(ticks[1] >= 1, "the first entry fired")
T.near(elapsed, 0.1, "with the elapsed time", 1e-4)
scheduler:unscheduleScriptEntry(first)
local firstCount, secondCount = ticks[1], ticks[2]
kiln_test.step(0.1)
T.eq(ticks[1], firstCount, "the first entry stopped")
T.eq(ticks[2], secondCount + 1, "the second goes on")
scheduler:unscheduleScriptEntry(second)
scheduler:unscheduleScriptEntry(123456)
scheduler:unscheduleScriptEntry(-1)
kiln_test.step(0.1)
T.eq(ticks[2], secondCount + 1, "both stopped")
local pausedTicks = 0
local paused = scheduler:scheduleScriptFunc(function() pausedTicks = pausedTicks + 1 end, 0, true)
kiln_test.step(0.1)
kiln_test.step(0.1)
T.eq(pausedTicks, 0, "a paused entry does not fire")
scheduler:unscheduleScriptEntry(paused)
T.cases("timer errors", {
    { function() scheduler:scheduleScriptFunc(function() end, 0) end,
        T.countManual("cc.Scheduler:scheduleScriptFunc", 2, 3) },
    { function() scheduler:unscheduleScriptEntry() end, T.countManual("cc.Scheduler:unscheduleScriptEntry", 0, 1) },
    { function() cc.Scheduler.scheduleScriptFunc(cc.Node:create(), function() end, 0, false) end,
        "invalid 'self' in function 'tolua_kiln_Scheduler_scheduleScriptFunc'" },
}, function(row) T.raises(row[1], row[2]) end)

-- A call-function action that stops its own sequence, by stopping its node's
-- actions or that sequence: what follows it in the sequence does nothing,
-- neither a later call nor a later move (not even for the rest of that step).
T.cases("a sequence stopped by its own call", { { "stop" }, { "action" } }, function(row)
    local way = row[1]
    local function stopper(holder)
        return cc.CallFunc:create(function(node)
            if way == "stop" then node:stopAllActions() else node:stopAction(holder[1]) end
        end)
    end
    local ran = false
    local caller, callerSequence = cc.Node:create(), {}
    scene:addChild(caller)
    callerSequence[1] = cc.Sequence:create(cc.DelayTime:create(0.1), stopper(callerSequence),
        cc.CallFunc:create(function() ran = true end))
    caller:runAction(callerSequence[1])
    local walker, walkerSequence = cc.Node:create(), {}
    scene:addChild(walker)
    walkerSequence[1] = cc.Sequence:create(cc.MoveBy:create(0.5, { x = 100, y = 0 }), stopper(walkerSequence),
        cc.MoveBy:create(0.5, { x = 100, y = 0 }))
    walker:runAction(walkerSequence[1])
    for _ = 1, 70 do kiln_test.step(0.016666) end
    T.eq(ran, false, way .. ": the call after the stop did not run")
    T.near(walker:getPositionX(), 100, way .. ": the move after the stop did not move", 1e-3)
    T.eq(walker:getNumberOfRunningActions(), 0, way .. ": the sequence is gone")
    caller:removeFromParent()
    walker:removeFromParent()
end)

-- Drain the autorelease pool while the script engine still lives, so the
-- call-function actions made here go with it.
kiln_test.step()
