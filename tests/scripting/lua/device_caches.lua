-- cc.Device, cc.Application, cc.GLViewImpl, cc.AnimationCache and
-- cc.SpriteFrameCache rows.

cc.Device:setKeepScreenOn(true)
cc.Device:setAccelerometerEnabled(false)
cc.Device:setAccelerometerInterval(0.5)
T.eq(type(cc.Device:getDPI()), "number", "getDPI")
T.raises(function() cc.Device.setKeepScreenOn(true) end, T.countStatic("cc.Device:setKeepScreenOn", 0, 1), "dot call")

local app = cc.Application:getInstance()
T.eq(app, cc.Application:getInstance(), "one application object")
T.eq(tolua.type(app), "cc.Application", "plain typed application")
T.eq(type(app:getTargetPlatform()), "number", "target platform")
T.eq(type(app:getCurrentLanguage()), "number", "language")
T.eq(type(app:getCurrentLanguageCode()), "string", "language code")
app:setAnimationInterval(1 / 60)

local view = cc.GLViewImpl:createWithRect("kiln", { x = 0, y = 0, width = 64, height = 32 })
T.eq(view == nil or tolua.type(view) == "cc.GLViewImpl", true, "createWithRect with the default zoom")
T.raises(function() cc.GLViewImpl:createWithRect("a", {}, 1, 2) end, T.countStatic("cc.GLViewImpl:createWithRect", 4, 2),
    "createWithRect count")
T.raises(function() cc.GLViewImpl:createWithRect({}, {}) end, T.invalid("lua_kiln_GLViewImpl_createWithRect"),
    "createWithRect conversion")

-- Sprite frames from property-list text and a texture.
local texture = cc.RenderTexture:create(8, 8):getSprite():getTexture()
local content = [[<?xml version="1.0" encoding="UTF-8"?>
<plist version="1.0"><dict>
<key>frames</key><dict>
<key>a.png</key><dict>
<key>frame</key><string>{{0,0},{4,4}}</string>
<key>offset</key><string>{0,0}</string>
<key>rotated</key><false/>
<key>sourceColorRect</key><string>{{0,0},{4,4}}</string>
<key>sourceSize</key><string>{4,4}</string>
</dict></dict>
<key>metadata</key><dict><key>format</key><integer>2</integer></dict>
</dict></plist>]]
local frames = cc.SpriteFrameCache:getInstance()
T.eq(frames:getSpriteFrame("a.png"), nil, "unknown frame")
frames:addSpriteFramesWithFileContent(content, texture)
local frame = frames:getSpriteFrame("a.png")
T.eq(tolua.type(frame), "cc.SpriteFrame", "frame from file content")
frames:addSpriteFrame(frame, "alias")
T.eq(frames:getSpriteFrame("alias"), frame, "same frame object")
local sprite = cc.Sprite:createWithSpriteFrame(frame)
T.eq(sprite:getSpriteFrame() ~= nil, true, "sprite from a frame")
T.eq(sprite:isFrameDisplayed(frame), true, "isFrameDisplayed")
T.eq(tolua.type(cc.Sprite:createWithSpriteFrameName("a.png")), "cc.Sprite", "sprite from a frame name")
sprite:setSpriteFrame("alias")
frames:removeSpriteFrameByName("alias")
T.eq(frames:getSpriteFrame("alias"), nil, "removed by name")
frames:removeSpriteFramesFromFileContent(content)
T.eq(frames:getSpriteFrame("a.png"), nil, "removed with its file content")
frames:removeUnusedSpriteFrames()
frames:removeSpriteFramesFromTexture(texture)
frames:removeSpriteFrames()
T.eq(frames:init(), true, "init")
T.raises(function() frames:addSpriteFrames() end, T.countInstance("cc.SpriteFrameCache:addSpriteFramesWithFile", 0, 2),
    "addSpriteFrames count")
T.raises(function() frames:addSpriteFrames({}, texture) end,
    T.countInstance("cc.SpriteFrameCache:addSpriteFramesWithFile", 2, 2), "addSpriteFrames never reports a conversion")
T.raises(function() frames:getSpriteFrame() end, T.countInstance("cc.SpriteFrameCache:getSpriteFrameByName", 0, 1),
    "getSpriteFrame label")
T.raises(function() frames:getSpriteFrame({}) end, T.invalid("lua_kiln_SpriteFrameCache_getSpriteFrameByName"),
    "getSpriteFrame conversion")

-- Animation caches: the shared one and one of a script's own.
local shared = cc.AnimationCache:getInstance()
T.eq(shared, cc.AnimationCache:getInstance(), "shared cache")
local own = cc.AnimationCache:new()
T.truthy(own ~= shared, "new makes a separate cache")
T.eq(own:init(), true, "init")
T.eq(own:getAnimation("walk"), nil, "no animation yet")
own:addAnimationsWithDictionary({}, "none.plist")
own:removeAnimation("walk")
T.raises(function() own:addAnimations("a", "b") end, T.countInstance("cc.AnimationCache:addAnimationsWithFile", 2, 1),
    "addAnimations label")
T.raises(function() own:addAnimations({}) end, T.invalid("lua_kiln_AnimationCache_addAnimationsWithFile"),
    "addAnimations conversion")
T.raises(function() cc.AnimationCache:new(1) end, T.countInstance("cc.AnimationCache:AnimationCache", 1, 0), "new count")
