-- The filter classes and filtered sprites from scripts: forms selected by
-- count, nothing raised, pixels drawn through the filters.

local director = cc.Director:getInstance()
local scene = cc.Scene:create()
director:runWithScene(scene)
kiln_test.step()

local dir = kiln_test.tmp_dir
T.truthy(kiln_test.write_png(dir .. "/solid.png", 16, 16, function() return 200, 100, 50, 255 end), "solid image")
T.truthy(kiln_test.write_png(dir .. "/halfmask.png", 16, 16, function(x)
    return 0, 0, 0, x < 8 and 255 or 0
end), "mask image")
local solid = cc.Sprite:create(dir .. "/solid.png"):getTexture()
T.truthy(solid, "texture")

local function count(...)
    return select("#", ...)
end

local function near(x, y, r, g, b, what)
    local pr, pg, pb = kiln_test.pixel(x, y)
    T.truthy(math.abs(pr - r) <= 3 and math.abs(pg - g) <= 3 and math.abs(pb - b) <= 3,
        string.format("%s: pixel (%d, %d) is (%d, %d, %d), expected (%d, %d, %d)", what, x, y, pr, pg, pb, r, g, b))
end

local function show(filter, x)
    local sprite = cc.FilteredSpriteWithOne:createWithTexture(solid)
    sprite:setPosition({ x = x, y = 100 })
    sprite:setFilter(filter)
    scene:addChild(sprite)
    return sprite
end

-- Classes, bases and "new".
for _, name in ipairs({ "GrayFilter", "HueFilter", "CustomFilter", "MaskFilter", "SharpenFilter", "VBlurFilter" }) do
    local object = cc[name]:new()
    T.eq(tolua.type(object), "cc." .. name, name .. " new")
end
T.eq(cc.FilteredSprite.new, nil, "FilteredSprite has no new")
T.eq(cc.FilteredSpriteWithOne.new, nil, "FilteredSpriteWithOne has no new")
T.eq(cc.HBlurFilter:create(0.2).setParameter, cc.BlurBaseFilter.setParameter, "inherited setParameter")
T.truthy(cc.GrayFilter:create().getProgram ~= nil, "filters reach Filter's functions")

-- Forms by count; a count that selects no form returns nothing and raises nothing.
T.eq(count(cc.GrayFilter:create(0.3, 0.6)), 0, "two numbers: no form")
T.eq(count(cc.HazeFilter:create(0.1)), 0, "one number: no form")
T.eq(count(cc.GrayFilter.setParameter(nil, 1, 2, 3)), 0, "nil object")
T.eq(count(cc.GrayFilter.setParameter(cc.Node:create(), 1, 2, 3)), 0, "object of another class")
T.eq(tolua.type(cc.SharpenFilter:create(0.5, 2)), "cc.SharpenFilter", "number and integer")
T.eq(tolua.type(cc.SharpenFilter:create(0.5, 2, 3)), "cc.SharpenFilter", "three numbers")
T.eq(count(cc.SharpenFilter:create(0.5)), 0, "one number: no form")
T.eq(count(cc.FilteredSpriteWithOne:createWithTexture(nil)), 0, "nil texture selects no form")

-- Pixels: grey with script-given weights, a clamped saturation, sepia.
local gray = cc.GrayFilter:create(0.3, 0.6, 0.1)
show(gray, 40)
local saturation = cc.SaturationFilter:create(3)     -- stored as 2
show(saturation, 80)
local lowered = cc.SaturationFilter:create(1)
local loweredSprite = show(lowered, 120)
lowered:setParameter(-1)                              -- stored as 0, shown once attached again
loweredSprite:setFilter(lowered)
show(cc.GrayFilter:create({ r = 1, g = 0, b = 0, a = 0 }), 160)
kiln_test.step()
local R, G, B = 200 / 255, 100 / 255, 50 / 255
local function byte(v)
    return math.floor(math.max(0, math.min(1, v)) * 255 + 0.5)
end
local g = 0.3 * R + 0.6 * G + 0.1 * B
near(40, 100, byte(g), byte(g), byte(g), "grey weights from three numbers")
local lum = 0.2125 * R + 0.7154 * G + 0.0721 * B
near(80, 100, byte(2 * R - lum), byte(2 * G - lum), byte(2 * B - lum), "saturation clamped to 2")
near(120, 100, byte(lum), byte(lum), byte(lum), "saturation clamped to 0")
near(160, 100, 200, 200, 200, "grey from a colour table")

-- Filter lists.
local one = cc.FilteredSpriteWithOne:create()
one:setFilter(gray)
T.eq(one:getFilter(), gray, "getFilter without an index")
local multi = cc.FilteredSpriteWithMulti:create()
local hue = cc.HueFilter:create(90)
multi:setFilters({ gray, 42, hue })
local list = multi:getFilters()
T.eq(#list, 2, "non-filters are skipped")
T.eq(tolua.type(list[1]), "cc.GrayFilter", "typed as the most derived class")
T.eq(tolua.type(list[2]), "cc.HueFilter", "second type")
T.eq(multi:getFilter(1), hue, "index 1 is the second")
T.eq(multi:getFilter(2), nil, "index 2 is past the list")
multi:setFilter(gray)
T.eq(#multi:getFilters(), 2, "setFilter of the multi sprite changes nothing")
T.eq(count(multi:setFilters(42)), 0, "not a table")

-- Chains: a created sprite runs them, one made with "new" never does.
local chained = cc.FilteredSpriteWithMulti:create(dir .. "/solid.png")
chained:setPosition({ x = 300, y = 100 })
scene:addChild(chained)
chained:setFilters({ cc.GrayFilter:create(1, 0, 0, 0), cc.RGBFilter:create(1, 0.5, 0.5) })
local idle = cc.FilteredSpriteWithMulti:new()
idle:setTSTexture(solid)
idle:setTSRect({ x = 0, y = 0, width = 16, height = 16 })
idle:setFilters({ cc.GrayFilter:create() })
scene:addChild(idle)
for _ = 1, 3 do
    T.eq(chained:getContentSize().width, 0, "empty while the chain runs")
    kiln_test.step()
end
kiln_test.step()
T.eq(chained:getContentSize().width, 16, "the chain's result")
near(300, 100, 200, 100, 100, "grey then scaled")
T.eq(idle:getContentSize().width, 0, "a sprite made by new never runs its chain")
local rect = idle:getTSRect()
T.eq(rect.width, 16, "TS rect back")
T.eq(idle:getTSTexture(), solid, "TS texture back")
idle:setTSTexture(nil)
T.eq(idle:getTSTexture(), nil, "nil removes the source")
T.eq(idle:getTSFrame(), nil, "no frame")
chained:clearFilter()
T.eq(#chained:getFilters(), 0, "cleared")

-- A mask made for a sprite frame, switched to a file name, loads the file when attached.
local maskPath = dir .. "/halfmask.png"
local mask = cc.MaskFilter:createWithSpriteFrameName(maskPath)
mask:setIsSpriteFrame(false)
local masked = show(mask, 400)
kiln_test.step()
kiln_test.step()
near(396, 100, 200, 100, 50, "opaque half kept")
near(404, 100, 0, 0, 0, "clear half gone")
T.eq(masked:getFilter(), mask, "the mask stays the filter")

-- A custom filter from JSON given by the script.
local frag = io.open(dir .. "/halve.fsh", "w")
frag:write([[
varying vec2 v_texCoord;
uniform float u_factor;
uniform vec3 u_mask;
void main()
{
    vec4 c = texture2D(CC_Texture0, v_texCoord);
    gl_FragColor = vec4(c.rgb * u_mask * u_factor, c.a);
}
]])
frag:close()
local custom = cc.CustomFilter:create(string.format(
    '{"frag": "%s", "shaderName": "lua_halve", "u_factor": 0.5, "u_mask": [1, 0, 1], "ignored": [1, 2, 3, 4, 5]}',
    dir .. "/halve.fsh"))
T.truthy(custom:getProgram() ~= nil, "custom program")
T.truthy(custom:getGLProgramState() ~= nil, "custom program state")
show(custom, 440)
kiln_test.step()
near(440, 100, 100, 0, 25, "custom uniforms from JSON")
local broken = cc.CustomFilter:create("{not json")
T.eq(broken:getProgram(), nil, "bad JSON builds nothing")
