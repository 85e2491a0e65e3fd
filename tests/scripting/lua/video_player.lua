-- The video module in "ccexp": the player beside the fast tile map classes,
-- its entries, events through the hand-written addEventListener, error texts
-- and dead players.

T.eq(type(ccexp.VideoPlayer), "table", "the player's class table")
T.eq(type(ccexp.TMXTiledMap), "table", "the tile map classes stay beside it")
T.eq(rawget(ccexp.VideoPlayer, "new"), nil, "no constructor")

local player = ccexp.VideoPlayer:create()
T.eq(tolua.type(player), "ccexp.VideoPlayer", "create")
T.raises(function() ccexp.VideoPlayer:create(1) end, T.countStatic("ccexp.VideoPlayer:create", 1, 0), "create count")
-- Its base is the widget module's widget, registered just before it.
T.eq(rawget(ccexp.VideoPlayer, "addTouchEventListener"), nil, "not copied into the player's table")
player:setTouchEnabled(false)
T.eq(player:isTouchEnabled(), false, "the widget's entries reach the player through its base")

player:setFileName("movie.mp4")
T.eq(player:getFileName() ~= nil, true, "file name read back")
player:setURL("http://127.0.0.1/clip.mp4")
T.eq(player:getURL(), "http://127.0.0.1/clip.mp4", "URL")
player:setFullScreenEnabled(true)
T.eq(player:isFullScreenEnabled(), true, "full screen")
player:setKeepAspectRatioEnabled(true)
T.eq(player:isKeepAspectRatioEnabled(), true, "aspect ratio kept")

-- Events: the player and the event number, in the order the movie view reports.
local heard = {}
player:addEventListener(function(sender, event)
    heard[#heard + 1] = tolua.type(sender) .. ":" .. event
end)
T.cases("events", {
    { 0, true, "ccexp.VideoPlayer:0" }, -- playing
    { 1, false, "ccexp.VideoPlayer:1" }, -- paused
    { 3, false, "ccexp.VideoPlayer:3" }, -- completed
}, function(row)
    player:onPlayEvent(row[1])
    T.eq(player:isPlaying(), row[2], "playing after event " .. row[1])
    T.eq(heard[#heard], row[3], "handler after event " .. row[1])
end)
T.raises(function() player:onPlayEvent({}) end, T.invalid("lua_kiln_experimental_video_VideoPlayer_onPlayEvent"),
    "a table for the event")
T.raises(function() player:seekTo() end, T.countInstance("ccexp.VideoPlayer:seekTo", 0, 1), "seekTo count")
T.raises(function() player:addEventListener() end,
    T.countStatic("ccexp.VideoPlayer:addEventListener", 0, 1), "addEventListener count")

-- Walk: every entry once with valid arguments.
local walk = {
    getFileName = {}, getURL = {}, play = {}, pause = {}, setKeepAspectRatioEnabled = { false }, resume = {},
    stop = {}, setFullScreenEnabled = { false }, setFileName = { "other.mp4" }, setURL = { "http://127.0.0.1/" },
    isKeepAspectRatioEnabled = {}, onPlayEvent = { 2 }, isFullScreenEnabled = {}, isPlaying = {}, seekTo = { 1.5 },
}
local count = 0
for name, args in pairs(walk) do
    local ok, err = pcall(player[name], player, unpack(args))
    T.truthy(ok, name .. " runs: " .. tostring(err))
    count = count + 1
end
T.eq(count + 1, 16, "every entry but create walked")

-- Nothing holds the players: the frame's pool frees them.
local dead = player
kiln_test.step()
T.truthy(T.errorOf(function() dead:play() end) ~= nil, "a freed player raises")
T.truthy(T.errorOf(function() dead:addEventListener(function() end) end) ~= nil, "a freed player's addition raises")
