-- Scene transition rows: every create form, the overloaded creates, the
-- inherited action rows and a transition run by the director.

T.runningScene()

local function incoming() return cc.Scene:create() end

-- Each create answers its own class.
local twoArgument = {
    "TransitionScene", "TransitionRotoZoom", "TransitionJumpZoom", "TransitionMoveInL", "TransitionMoveInR",
    "TransitionMoveInT", "TransitionMoveInB", "TransitionSlideInL", "TransitionSlideInR", "TransitionSlideInB",
    "TransitionSlideInT", "TransitionShrinkGrow", "TransitionFlipX", "TransitionFlipY", "TransitionFlipAngular",
    "TransitionZoomFlipX", "TransitionZoomFlipY", "TransitionZoomFlipAngular", "TransitionFade",
    "TransitionCrossFade", "TransitionTurnOffTiles", "TransitionSplitCols", "TransitionSplitRows", "TransitionFadeTR",
    "TransitionFadeBL", "TransitionFadeUp", "TransitionFadeDown", "TransitionProgress", "TransitionProgressRadialCCW",
    "TransitionProgressRadialCW", "TransitionProgressHorizontal", "TransitionProgressVertical",
    "TransitionProgressInOut", "TransitionProgressOutIn",
}
local rows = {}
for _, name in ipairs(twoArgument) do rows[#rows + 1] = { name } end
T.cases("two-argument creates", rows, function(row)
    local name = row[1]
    local transition = cc[name]:create(0.5, incoming())
    T.eq(tolua.type(transition), "cc." .. name, name)
    T.eq(cc[name]:create(0.5, nil), nil, name .. " without a scene")
end)

-- Creates with a third argument.
T.cases("three-argument creates", {
    { "TransitionSceneOriented", 1 }, { "TransitionFlipX", 0 }, { "TransitionFlipY", 1 },
    { "TransitionFlipAngular", 0 }, { "TransitionZoomFlipX", 1 }, { "TransitionZoomFlipY", 0 },
    { "TransitionZoomFlipAngular", 1 }, { "TransitionFade", { r = 255, g = 255, b = 255 } },
    { "TransitionPageTurn", true },
}, function(row)
    T.eq(tolua.type(cc[row[1]]:create(0.5, incoming(), row[2])), "cc." .. row[1], row[1])
end)

T.cases("create errors", {
    { function() cc.TransitionFade:create(1, incoming(), {}, 1) end, T.countOverloaded("cc.TransitionFade:create", 4, 3) },
    { function() cc.TransitionFade:create(1, incoming(), 5) end, T.countOverloaded("cc.TransitionFade:create", 3, 3) },
    { function() cc.TransitionFlipX:create(1) end, T.countOverloaded("cc.TransitionFlipX:create", 1, 3) },
    { function() cc.TransitionFlipY:create("x", incoming()) end, T.countOverloaded("cc.TransitionFlipY:create", 2, 3) },
    { function() cc.TransitionSceneOriented:create(1, incoming()) end,
        T.countStatic("cc.TransitionSceneOriented:create", 2, 3) },
    { function() cc.TransitionRotoZoom:create(1) end, T.countStatic("cc.TransitionRotoZoom:create", 1, 2) },
    { function() cc.TransitionScene:create(1, cc.Node:create()) end, T.invalid("lua_kiln_TransitionScene_create") },
    { function() cc.TransitionMoveInL:create("x", incoming()) end, T.invalid("lua_kiln_TransitionMoveInL_create") },
}, function(row) T.raises(row[1], row[2]) end)

-- action and easeActionWithAction are found in the base table and run the
-- object's own version.
local moveIn = cc.TransitionMoveInR:create(0.5, incoming())
local moveAction = moveIn:action()
T.truthy(moveAction ~= nil, "action of a MoveInR")
T.near(moveAction:getDuration(), 0.5, "lasts the transition", 1e-6)
local eased = moveIn:easeActionWithAction(moveAction)
T.truthy(eased ~= nil, "eased action")
T.eq(eased:getInnerAction(), moveAction, "wraps the given action")
T.eq(cc.TransitionSlideInB:create(0.5, incoming()):action():getDuration(), 0.5, "SlideInB action")
T.truthy(cc.TransitionShrinkGrow:create(0.5, incoming()):easeActionWithAction(cc.DelayTime:create(1)) ~= nil,
    "ShrinkGrow ease")
T.cases("row errors", {
    { function() moveIn:action(1) end, T.countInstance("cc.TransitionMoveInL:action", 1, 0) },
    { function() moveIn:easeActionWithAction() end, T.countInstance("cc.TransitionMoveInL:easeActionWithAction", 0, 1) },
    { function() moveIn:easeActionWithAction(5) end, T.invalid("lua_kiln_TransitionMoveInL_easeActionWithAction") },
    { function() moveIn:finish(1) end, T.countInstance("cc.TransitionScene:finish", 1, 0) },
    -- No object is ever typed as the ease interface: the row refuses the transition.
    { function() cc.TransitionEaseScene.easeActionWithAction(moveIn, moveAction) end,
        "invalid 'self' in function 'lua_kiln_TransitionEaseScene_easeActionWithAction'" },
}, function(row) T.raises(row[1], row[2]) end)

-- A transition handed to the director runs, then hands over to its scene.
local director = cc.Director:getInstance()
local target = incoming()
local transition = cc.TransitionFade:create(0.5, target)
director:replaceScene(transition)
kiln_test.step(0.1)
T.eq(director:getRunningScene(), transition, "the transition runs")
for _ = 1, 12 do kiln_test.step(0.1) end
T.eq(director:getRunningScene(), target, "the incoming scene runs at the end")

-- finish ends a transition at once.
local quick = incoming()
local crossing = cc.TransitionSlideInL:create(10, quick)
director:replaceScene(crossing)
kiln_test.step(0.1)
crossing:finish()
kiln_test.step(0.1)
kiln_test.step(0.1)
T.eq(director:getRunningScene(), quick, "finish hands over")

-- The grid transitions' rows run the object's own class.
local splitRows = cc.TransitionSplitRows:create(2, incoming())
T.eq(tolua.type(splitRows:action()), "cc.SplitRows", "action found in SplitCols runs SplitRows'")
T.near(splitRows:action():getDuration(), 1, "half the duration", 1e-6)
T.eq(tolua.type(splitRows:easeActionWithAction(splitRows:action())), "cc.EaseInOut", "eased in and out")
local fadeUp = cc.TransitionFadeUp:create(1, incoming())
T.eq(tolua.type(fadeUp:actionWithSize({ width = 3, height = 2 })), "cc.FadeOutUpTiles", "FadeUp's own tiles")
local turnOff = cc.TransitionTurnOffTiles:create(1, incoming())
local tiles = cc.TurnOffTiles:create(1, { width = 2, height = 2 })
T.eq(turnOff:easeActionWithAction(tiles), tiles, "not eased")
local page = cc.TransitionPageTurn:create(1, incoming(), false)
T.eq(tolua.type(page:actionWithSize({ width = 4, height = 4 })), "cc.PageTurn3D", "forwards")
T.eq(page:initWithDuration(1, incoming(), true), true, "re-initialised backwards")
T.eq(tolua.type(page:actionWithSize({ width = 4, height = 4 })), "cc.ActionInterval", "backwards: a reversed turn")
T.eq(cc.TransitionPageTurn:create(1, nil, true), nil, "a page turn without a scene")
T.cases("grid transition errors", {
    { function() cc.TransitionCrossFade:create(1) end, T.countStatic("cc.TransitionCrossFade:create", 1, 2) },
    { function() cc.TransitionPageTurn:create(1, incoming()) end, T.countStatic("cc.TransitionPageTurn:create", 2, 3) },
    { function() page:initWithDuration(1) end, T.countInstance("cc.TransitionPageTurn:initWithDuration", 1, 3) },
    { function() fadeUp:actionWithSize() end, T.countInstance("cc.TransitionFadeTR:actionWithSize", 0, 1) },
}, function(row) T.raises(row[1], row[2]) end)

-- A progress wipe run from a script hands over with the dispatcher back on.
local wiped = incoming()
director:replaceScene(cc.TransitionProgressRadialCW:create(0.3, wiped))
kiln_test.step(0.1)
T.eq(director:getEventDispatcher():isEnabled(), false, "no events while it runs")
for _ = 1, 6 do kiln_test.step(0.1) end
T.eq(director:getRunningScene(), wiped, "the wipe hands over")
T.eq(director:getEventDispatcher():isEnabled(), true, "events again")
