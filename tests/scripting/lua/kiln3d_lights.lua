-- cc.BaseLight and its four kinds from scripts: creation, the rows of each
-- kind, and what lights made by scripts do to the pixels of a lit model.

local function near3(v, x, y, z, what)
    T.near(v.x, x, what .. " x", 1e-4)
    T.near(v.y, y, what .. " y", 1e-4)
    T.near(v.z, z, what .. " z", 1e-4)
end

local white = { r = 255, g = 255, b = 255 }
local direction = cc.DirectionLight:create({ x = 0, y = 0, z = -1 }, white)
local point = cc.PointLight:create({ x = 1, y = 2, z = 3 }, { r = 10, g = 20, b = 30 }, 50)
local spot = cc.SpotLight:create({ x = 0, y = 0, z = -1 }, { x = 4, y = 5, z = 6 }, white, 0.2, 0.4, 70)
local ambient = cc.AmbientLight:create({ r = 9, g = 8, b = 7 })

T.cases("light kinds", {
    { direction, "cc.DirectionLight", 0 },
    { point, "cc.PointLight", 1 },
    { spot, "cc.SpotLight", 2 },
    { ambient, "cc.AmbientLight", 3 },
}, function(row)
    local light = row[1]
    T.eq(tolua.type(light), row[2], row[2])
    T.eq(light:getLightType(), row[3], row[2] .. " type")
    -- The base rows reach every kind.
    T.eq(light:isEnabled(), true, row[2] .. " enabled")
    T.eq(light:getIntensity(), 1, row[2] .. " intensity")
    T.eq(light:getLightFlag(), 1, row[2] .. " flag LIGHT0")
    light:setEnabled(false)
    T.eq(light:isEnabled(), false, row[2] .. " setEnabled")
    light:setEnabled(true)
    light:setIntensity(0.25)
    T.eq(light:getIntensity(), 0.25, row[2] .. " setIntensity")
    light:setIntensity(1)
    light:setLightFlag(6)
    T.eq(light:getLightFlag(), 6, row[2] .. " setLightFlag")
    light:setLightFlag(1)
end)

-- Colours and positions are the node's.
T.eq(point:getColor().g, 20, "point colour")
near3(point:getPosition3D(), 1, 2, 3, "point position")
near3(spot:getPosition3D(), 4, 5, 6, "spot position")
T.eq(ambient:getColor().r, 9, "ambient colour")

-- Directions: the node's -z axis, in its parent and in the world.
near3(direction:getDirection(), 0, 0, -1, "direction")
direction:setDirection({ x = 1, y = 0, z = 0 })
near3(direction:getDirection(), 1, 0, 0, "setDirection")
local parent = cc.Node:create()
parent:setScale(2)
parent:addChild(direction)
near3(direction:getDirectionInWorld(), 2, 0, 0, "in the world, through a parent scaled by 2")
near3(direction:getDirection(), 1, 0, 0, "in the parent, unscaled")
direction:removeFromParent()
near3(spot:getDirection(), 0, 0, -1, "spot direction")
spot:setDirection({ x = 0, y = 3, z = -3 })
local d = spot:getDirection()
T.near(d.y / math.sqrt(d.y * d.y + d.z * d.z), math.sqrt(0.5), "spot turned 45 degrees")
near3(spot:getDirectionInWorld(), d.x, d.y, d.z, "without a parent the world agrees")

-- Ranges and angles (radians, as the engine keeps them).
T.eq(point:getRange(), 50, "point range")
point:setRange(0)
T.eq(point:getRange(), 0, "a range of 0")
T.near(spot:getRange(), 70, "spot range")
spot:setRange(80)
T.near(spot:getRange(), 80, "setRange")
T.near(spot:getInnerAngle(), 0.2, "inner angle")
T.near(spot:getCosInnerAngle(), math.cos(0.2), "its cosine")
T.near(spot:getOuterAngle(), 0.4, "outer angle")
T.near(spot:getCosOuterAngle(), math.cos(0.4), "its cosine")
spot:setInnerAngle(0)
spot:setOuterAngle(math.pi / 2)
T.near(spot:getCosInnerAngle(), 1, "setInnerAngle")
T.near(spot:getCosOuterAngle(), 0, "setOuterAngle")

T.cases("light errors", {
    { function() cc.DirectionLight:create({ x = 0, y = 0, z = -1 }) end,
      T.countStatic("cc.DirectionLight:create", 1, 2) },
    { function() cc.DirectionLight:create(1, 2) end, T.invalid("lua_kiln_DirectionLight_create") },
    { function() cc.PointLight:create({}, white) end, T.countStatic("cc.PointLight:create", 2, 3) },
    { function() cc.PointLight:create({}, white, "far") end, T.invalid("lua_kiln_PointLight_create") },
    { function() cc.SpotLight:create({}, {}, white, 0.1, 0.2) end, T.countStatic("cc.SpotLight:create", 5, 6) },
    { function() cc.AmbientLight:create() end, T.countStatic("cc.AmbientLight:create", 0, 1) },
    { function() cc.AmbientLight:create(5) end, T.invalid("lua_kiln_AmbientLight_create") },
    { function() spot:setRange() end, T.countInstance("cc.SpotLight:setRange", 0, 1) },
    { function() spot:setDirection(1) end, T.invalid("lua_kiln_SpotLight_setDirection") },
    { function() point:setRange("far") end, T.invalid("lua_kiln_PointLight_setRange") },
    { function() ambient:setEnabled(true, false) end, T.countInstance("cc.BaseLight:setEnabled", 2, 1) },
    { function() ambient:getLightType(1) end, T.countInstance("cc.BaseLight:getLightType", 1, 0) },
    { function() ambient:setLightFlag({}) end, T.invalid("lua_kiln_BaseLight_setLightFlag") },
    { function() cc.BaseLight.isEnabled(parent) end, "invalid 'self' in function 'lua_kiln_BaseLight_isEnabled'" },
    { function() cc.PointLight.getRange(spot) end, "invalid 'self' in function 'lua_kiln_PointLight_getRange'" },
    { function() cc.SpotLight.getRange(point) end, "invalid 'self' in function 'lua_kiln_SpotLight_getRange'" },
    { function() cc.DirectionLight.getDirection(spot) end,
      "invalid 'self' in function 'lua_kiln_DirectionLight_getDirection'" },
}, function(row)
    T.raises(row[1], row[2], row[2])
end)

-- Lights made here and never added go with the frame's pool.
kiln_test.step()
T.raises(function() ambient:getIntensity() end, "invalid 'self' in function 'lua_kiln_BaseLight_getIntensity'",
    "a destroyed light")
T.raises(function() spot:getInnerAngle() end, "invalid 'self' in function 'lua_kiln_SpotLight_getInnerAngle'",
    "a destroyed spot light")

-- Lighting: a white textured quad with normals (0, 0, 1) at the centre,
-- 100 pixels a unit; each case adds one light made here.
local dir = kiln_test.tmp_dir .. "/"
local f = assert(io.open(dir .. "quad.obj", "w"))
f:write("v -1 -1 0\nv 1 -1 0\nv 1 1 0\nv -1 1 0\nvt 0 0\nvt 1 0\nvt 1 1\nvt 0 1\nvn 0 0 1\n" ..
    "f 1/1/1 2/2/1 3/3/1 4/4/1\n")
f:close()
local whitePng = kiln_test.write_png(dir .. "white.png", 2, 2, 255, 255, 255)
cc.Director:getInstance():setProjection(1)

local function grey(x, y, level, tolerance, what)
    local r, g, b = kiln_test.pixel(x, y)
    T.truthy(math.abs(r - level) <= tolerance and math.abs(g - level) <= tolerance and math.abs(b - level) <= tolerance,
        string.format("%s: pixel (%d,%d) is %d %d %d, expected about %d", what, x, y, r, g, b, level))
end

T.cases("lighting", {
    -- name, light, brightness at the centre, 80 pixels right of it
    { "no light", function() return nil end, 255, 255 },
    { "ambient", function() return cc.AmbientLight:create({ r = 100, g = 100, b = 100 }) end, 100, 100 },
    { "direction head on", function() return cc.DirectionLight:create({ x = 0, y = 0, z = -1 }, white) end, 255, 255 },
    { "direction at 60 degrees", function()
        return cc.DirectionLight:create({ x = 0, y = -math.sqrt(3), z = -1 }, white)
    end, 128, 128 },
    { "direction turned to 60 degrees", function()
        local light = cc.DirectionLight:create({ x = 0, y = 0, z = -1 }, white)
        light:setDirection({ x = 0, y = -math.sqrt(3), z = -1 })
        return light
    end, 128, 128 },
    { "half intensity", function()
        local light = cc.DirectionLight:create({ x = 0, y = 0, z = -1 }, white)
        light:setIntensity(0.5)
        return light
    end, 128, 128 },
    { "disabled", function()
        local light = cc.DirectionLight:create({ x = 0, y = 0, z = -1 }, white)
        light:setEnabled(false)
        return light
    end, 0, 0 },
    { "a flag inside the sprite's mask", function()
        local light = cc.DirectionLight:create({ x = 0, y = -math.sqrt(3), z = -1 }, white)
        light:setLightFlag(2)
        return light, 3
    end, 128, 128 },
    -- The sprite stays unlit; an unlit mesh among lights takes only the
    -- ambient ones that match its mask: none here, so it is dark.
    { "a flag outside the sprite's mask", function()
        local light = cc.DirectionLight:create({ x = 0, y = -math.sqrt(3), z = -1 }, white)
        light:setLightFlag(2)
        return light, 1
    end, 0, 0 },
    { "an ambient light whose flag is in the mask", function()
        local light = cc.AmbientLight:create({ r = 60, g = 60, b = 60 })
        light:setLightFlag(2)
        return light, 2
    end, 60, 60 },
    { "point in front", function()
        return cc.PointLight:create({ x = 480, y = 320, z = 100 }, white, 1000)
    end, 252, 196 },
    { "point of range 0 reaches nothing", function()
        return cc.PointLight:create({ x = 480, y = 320, z = 100 }, white, 0)
    end, 0, 0 },
    { "spot on the centre", function()
        return cc.SpotLight:create({ x = 0, y = 0, z = -1 }, { x = 480, y = 320, z = 100 }, white, 0.2, 0.4, 1000)
    end, 252, 0 },
}, function(row)
    local scene = T.runningScene()
    local quad = cc.Sprite3D:create(dir .. "quad.obj", whitePng)
    quad:setPosition3D({ x = 480, y = 320, z = 0 })
    quad:setScale(100)
    scene:addChild(quad)
    local light, mask = row[2]()
    if light then
        scene:addChild(light)
    end
    if mask then
        quad:setLightMask(mask)
    end
    kiln_test.step()
    grey(480, 320, row[3], 6, row[1] .. " (centre)")
    grey(560, 320, row[4], 12, row[1] .. " (off centre)")
end)
