-- A level unloaded in one script call, as games with sprite sheets write it:
-- the level's layer of sprites and its sprite frames go, then one purge. The
-- removed sprites and frames wait for the frame's end, so at the purge they
-- still hold the level's sheet; by the next frame the sheet must be gone all
-- the same, without a second purge, unless a sprite still uses it.

local dir = kiln_test.tmp_dir
T.runningScene()
T.writeRedImage(dir .. "/level_sheet.png", 16, 8)
local entries = {}
for i = 0, 3 do
    entries[#entries + 1] = string.format([[
<key>level_%d.png</key><dict>
<key>frame</key><string>{{%d,0},{4,4}}</string>
<key>offset</key><string>{0,0}</string>
<key>rotated</key><false/>
<key>sourceColorRect</key><string>{{0,0},{4,4}}</string>
<key>sourceSize</key><string>{4,4}</string>
</dict>]], i, i * 4)
end
local list = T.writeTempFile("level_sheet.plist", [[<?xml version="1.0" encoding="UTF-8"?>
<plist version="1.0"><dict>
<key>frames</key><dict>]] .. table.concat(entries) .. [[</dict>
<key>metadata</key><dict>
<key>format</key><integer>2</integer>
<key>textureFileName</key><string>level_sheet.png</string>
</dict></dict></plist>]])

local director = cc.Director:getInstance()
local frames, textures = cc.SpriteFrameCache:getInstance(), director:getTextureCache()
local sheetPath = dir .. "/level_sheet.png"
local function sheetCached()
    return textures:getTextureForKey(sheetPath) ~= nil
end

local WAYS = {
    { "frames removed by their list", function()
        frames:removeSpriteFramesFromFile(list)
        textures:removeUnusedTextures()
    end },
    { "unused frames removed", function()
        frames:removeUnusedSpriteFrames()
        textures:removeUnusedTextures()
    end },
    -- (The sprite-frame purge of purgeCachedData is the game's start-up's to
    -- install: here the frames go by their list.)
    { "frames removed by their list, cached data purged", function()
        frames:removeSpriteFramesFromFile(list)
        director:purgeCachedData()
    end },
}
-- Who else uses the sheet: nobody, a sprite left in the scene, or a sprite
-- the unloading call made and retains.
local USERS = { "nobody", "a sprite in the scene", "a sprite the call holds" }
local rows = {}
for _, way in ipairs(WAYS) do
    for _, user in ipairs(USERS) do
        rows[#rows + 1] = { name = way[1] .. ", " .. user, unload = way[2], user = user }
    end
end

T.cases("a level unloaded in one script call", rows, function(row)
    local scene = T.runningScene()
    frames:addSpriteFrames(list)
    local layer = cc.Layer:create()
    for i = 0, 3 do
        layer:addChild(cc.Sprite:createWithSpriteFrameName("level_" .. i .. ".png"))
    end
    scene:addChild(layer)
    local user
    if row.user == "a sprite in the scene" then
        user = cc.Sprite:createWithSpriteFrameName("level_0.png")
        scene:addChild(user)
    end
    kiln_test.step()
    T.eq(sheetCached(), true, row.name .. ": the sheet is loaded")

    local scheduler = director:getScheduler()
    local unloaded = false
    local entry = scheduler:scheduleScriptFunc(function()
        if unloaded then
            return
        end
        unloaded = true
        layer:removeFromParent()
        layer = nil
        if row.user == "a sprite the call holds" then
            user = cc.Sprite:createWithSpriteFrameName("level_1.png")
            user:retain()
        end
        row.unload()
    end, 0, false)
    -- A scheduled function first runs in the frame after the one it was
    -- scheduled in; the frame it runs in ends with the drain.
    for _ = 1, 3 do
        if unloaded then
            break
        end
        kiln_test.step()
    end
    scheduler:unscheduleScriptEntry(entry)
    T.eq(unloaded, true, row.name .. ": unloaded")
    T.eq(sheetCached(), row.user ~= "nobody", row.name .. ": sheet cached by the next frame")
    if row.user == "nobody" then
        T.eq(frames:getSpriteFrame("level_0.png"), nil, row.name .. ": the level's frames are gone")
    end
    kiln_test.step()
    T.eq(sheetCached(), row.user ~= "nobody", row.name .. ": the frame after changes nothing")

    if row.user == "a sprite in the scene" then
        user:removeFromParent()
    elseif row.user == "a sprite the call holds" then
        user:release()
    end
    frames:removeSpriteFrames()
    textures:removeUnusedTextures()
    T.eq(sheetCached(), false, row.name .. ": the sheet goes with its last user")
end)
