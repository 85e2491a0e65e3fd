-- cc.ParticleSystem, cc.ParticleSystemQuad, cc.ParticleBatchNode and the
-- ready-made effects: creation forms, property rows, results as fresh
-- values, the blend-function addition and the count errors.

local scene = T.runningScene()

-- The eleven effects: both creation forms, their class and their totals.
local effects = { "Fire", "Fireworks", "Sun", "Galaxy", "Flower", "Meteor", "Spiral", "Explosion", "Smoke", "Snow",
    "Rain" }
local slots = { Fire = 250, Fireworks = 1500, Sun = 350, Galaxy = 200, Flower = 250, Meteor = 150, Spiral = 500,
    Explosion = 700, Smoke = 200, Snow = 700, Rain = 1000 }
T.cases("effects", effects, function(name)
    local class = cc["Particle" .. name]
    local effect = class:create()
    T.eq(tolua.type(effect), "cc.Particle" .. name, name .. " create")
    T.eq(effect:getTotalParticles(), slots[name], name .. " slots")
    T.eq(class:createWithTotalParticles(12):getTotalParticles(), 12, name .. " createWithTotalParticles")
    T.raises(function() class:create(1) end, T.countStatic("cc.Particle" .. name .. ":create", 1, 0))
    T.raises(function() class:createWithTotalParticles() end,
        T.countStatic("cc.Particle" .. name .. ":createWithTotalParticles", 0, 1))
    T.raises(function() class:createWithTotalParticles({}) end,
        T.invalid("lua_kiln_Particle" .. name .. "_createWithTotalParticles"))
end)

-- Property rows: every pair stores and reads back.
local fire = cc.ParticleFire:create()
scene:addChild(fire)
local numbers = { "StartSize", "StartSizeVar", "EndSize", "EndSizeVar", "StartSpin", "StartSpinVar", "EndSpin",
    "EndSpinVar", "Angle", "AngleVar", "Life", "LifeVar", "Duration", "EmissionRate", "Speed", "SpeedVar",
    "TangentialAccel", "TangentialAccelVar", "RadialAccel", "RadialAccelVar", "StartRadius", "StartRadiusVar",
    "EndRadius", "EndRadiusVar", "RotatePerSecond", "RotatePerSecondVar" }
for i, property in ipairs(numbers) do
    fire["set" .. property](fire, i + 0.5)
    T.eq(fire["get" .. property](fire), i + 0.5, property)
end
fire:setPositionType(2)
T.eq(fire:getPositionType(), 2, "position type as an integer")
fire:setEmitterMode(1)
T.eq(fire:getEmitterMode(), 1, "emitter mode")
fire:setEmitterMode(0)
fire:setAtlasIndex(3)
T.eq(fire:getAtlasIndex(), 3, "atlas index")

local gravity = fire:getGravity()
gravity.x = 999
T.eq(fire:getGravity().x, 0, "getGravity answers a new table")
fire:setGravity({ x = 1, y = -2 })
T.eq(fire:getGravity().y, -2, "setGravity")
fire:setPosVar({ x = 3, y = 4 })
T.eq(fire:getPosVar().x, 3, "posVar")
fire:setSourcePosition({ x = 5, y = 6 })
T.eq(fire:getSourcePosition().y, 6, "source position")
local colour = fire:getStartColor()
T.near(colour.r, 0.76, "start colour red")
colour.r = 0
T.near(fire:getStartColor().r, 0.76, "colour getters answer new tables")
fire:setEndColorVar({ r = 0.1, g = 0.2, b = 0.3, a = 0.4 })
T.near(fire:getEndColorVar().a, 0.4, "end colour variance")

T.eq(fire:isBlendAdditive(), true, "the fire is additive")
fire:setBlendFunc(1, 771)
T.eq(fire:isBlendAdditive(), false, "setBlendFunc(1, 771)")
fire:setBlendAdditive(true)
T.eq(fire:isBlendAdditive(), true, "setBlendAdditive")
T.raises(function() fire:setBlendFunc(1) end, T.countManual("'setBlendFunc'", 1, 2))
fire:setBlendFunc("x", 1)
T.eq(fire:isBlendAdditive(), true, "a factor that does not convert changes nothing")

fire:setAutoRemoveOnFinish(true)
T.eq(fire:isAutoRemoveOnFinish(), true, "auto remove")
fire:setAutoRemoveOnFinish(false)
fire:setRotationIsDir(true)
T.eq(fire:getRotationIsDir(), true, "rotation is direction")
fire:setOpacityModifyRGB(false)
T.eq(fire:isOpacityModifyRGB(), false, "opacity modifies colour")
T.eq(tolua.type(fire:getTexture()), "cc.Texture2D", "the built-in texture")
fire:setRotation(10)
fire:setScale(2)
fire:setScaleX(3)
fire:setScaleY(4)
T.eq(fire:getScaleY(), 4, "the emitter's own scale setters")

-- Running: an endless emitter fills up, stops and resets.
fire:setDuration(-1)
fire:setLife(10)
fire:setEmissionRate(1000)
kiln_test.step(0.1)
T.truthy(fire:getParticleCount() > 0, "particles emitted while on stage")
T.eq(math.floor(fire:getParticleCount()), fire:getParticleCount(), "the count is a whole number")
T.eq(fire:isActive(), true, "active")
fire:stopSystem()
T.eq(fire:isActive(), false, "stopSystem")
fire:resetSystem()
T.eq(fire:isActive(), true, "resetSystem")
fire:updateWithNoTime()
T.eq(fire:getParticleCount(), 0, "reset particles die at the next update")
fire:setTotalParticles(2)
T.eq(fire:addParticle(), true, "addParticle")
T.eq(fire:addParticle(), true, "addParticle")
T.eq(fire:isFull(), true, "isFull")
T.eq(fire:addParticle(), false, "no room")
fire:postStep()

-- cc.ParticleSystemQuad creation forms.
local empty = cc.ParticleSystemQuad:create()
T.eq(empty:getTotalParticles(), 150, "create()")
T.eq(cc.ParticleSystemQuad:create("no-such.plist"), nil, "an unreadable list gives nil")
local fromTable = cc.ParticleSystemQuad:create({ maxParticles = 40, particleLifespan = 2, emitterType = 0,
    duration = -1, speed = 33 })
T.eq(tolua.type(fromTable), "cc.ParticleSystemQuad", "create(table)")
T.eq(fromTable:getTotalParticles(), 40, "the dictionary's total")
T.eq(fromTable:getEmissionRate(), 20, "total / life")
T.eq(fromTable:getSpeed(), 33, "the dictionary's speed")
T.eq(cc.ParticleSystemQuad:create({ maxParticles = 4, emitterType = 7 }), nil, "an unknown emitter type")
T.eq(cc.ParticleSystemQuad:createWithTotalParticles(9):getTotalParticles(), 9, "createWithTotalParticles")
T.cases("quad create errors", {
    { function() cc.ParticleSystemQuad:create(true) end, 1 },
    { function() cc.ParticleSystemQuad:create("a", "b") end, 2 },
}, function(row)
    T.raises(row[1], T.countOverloaded("cc.ParticleSystemQuad:create", row[2], 1))
end)

-- The list file form, written here.
local plist = kiln_test.tmp_dir .. "/lua_effect.plist"
local file = io.open(plist, "w")
file:write([[<?xml version="1.0" encoding="UTF-8"?>
<plist version="1.0"><dict>
<key>maxParticles</key><integer>25</integer>
<key>emitterType</key><integer>1</integer>
<key>maxRadius</key><real>40</real>
<key>minRadius</key><real>-1</real>
<key>particleLifespan</key><real>5</real>
</dict></plist>]])
file:close()
local fromFile = cc.ParticleSystem:create(plist)
T.eq(tolua.type(fromFile), "cc.ParticleSystem", "ParticleSystem create(file)")
T.eq(fromFile:getEmitterMode(), 1, "radius mode from the list")
T.eq(fromFile:getStartRadius(), 40, "maxRadius")
T.eq(cc.ParticleSystemQuad:create(plist):getTotalParticles(), 25, "ParticleSystemQuad create(file)")
T.eq(cc.ParticleSystem:createWithTotalParticles(-1), nil, "a negative total is refused")

-- Textures, frames and the batch node.
local texture = fire:getTexture()
empty:setTextureWithRect(texture, { x = 0, y = 0, width = 16, height = 16 })
T.eq(empty:getTexture(), texture, "setTextureWithRect")
empty:setDisplayFrame(cc.SpriteFrame:createWithTexture(texture, { x = 0, y = 0, width = 8, height = 8 }))
empty:setDisplayFrame(nil)
empty:listenRendererRecreated(nil)

local batch = cc.ParticleBatchNode:createWithTexture(texture)
T.eq(tolua.type(batch), "cc.ParticleBatchNode", "createWithTexture")
T.eq(batch:getTexture(), texture, "batch texture")
scene:addChild(batch)
local a = cc.ParticleSystemQuad:createWithTotalParticles(10)
local b = cc.ParticleSystemQuad:createWithTotalParticles(5)
a:setTexture(texture)
b:setTexture(texture)
batch:addChild(a, 0)
batch:addChild(b, -1)
T.eq(a:getBatchNode(), batch, "joined the batch")
T.eq(b:getAtlasIndex(), 0, "lower z first")
T.eq(a:getAtlasIndex(), 5, "after the other's total")
local atlas = batch:getTextureAtlas()
T.eq(tolua.type(atlas), "cc.TextureAtlas", "the atlas travels under its bare type")
batch:setTextureAtlas(atlas)
batch:disableParticle(3)
batch:disableParticle(-7)
batch:setBlendFunc(770, 1)
T.raises(function() batch:setBlendFunc() end, T.countManual("'setBlendFunc'", 0, 2))
batch:removeChildAtIndex(0, true)
T.eq(b:getBatchNode(), nil, "removed: self-rendering again")
T.eq(a:getAtlasIndex(), 0, "renumbered")
batch:insertChild(nil, 0)
batch:removeAllChildrenWithCleanup(true)
T.eq(a:getBatchNode(), nil, "all children left")
batch:setTexture(texture)
kiln_test.step()

local fromFileBatch = cc.ParticleBatchNode:create("no-such-image.png")
T.eq(fromFileBatch, nil, "a missing image gives nil")
T.raises(function() cc.ParticleBatchNode:create("a.png", 1, 2) end,
    T.countStatic("cc.ParticleBatchNode:create", 3, 1))
T.raises(function() fire:setGravity(1) end, T.invalid("lua_kiln_ParticleSystem_setGravity"))
