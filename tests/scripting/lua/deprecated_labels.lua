-- The old label classes of the older script interface: cc.LabelBMFont and
-- cc.LabelTTF over the engine's legacy labels, their count-only argument
-- checks, their type entries (pushes and casts) and a walk over every entry.

local scene = T.runningScene()

-- A bitmap font of two 16 x 32 cells and its page, written here.
local rt = cc.RenderTexture:create(64, 32)
local image = rt:newImage()
local page = kiln_test.tmp_dir .. "/old_cells.png"
T.eq(image:saveToFile(page), true, "page saved")
image:release()
local fnt = kiln_test.tmp_dir .. "/old_cells.fnt"
local file = io.open(fnt, "w")
file:write("common lineHeight=32 base=26 scaleW=64 scaleH=32 pages=1\n",
           "page id=0 file=\"old_cells.png\"\n",
           "char id=97 x=0 y=0 width=16 height=32 xoffset=0 yoffset=0 xadvance=16\n",
           "char id=98 x=16 y=0 width=16 height=32 xoffset=0 yoffset=0 xadvance=16\n")
file:close()

local function results(...)
    return select("#", ...)
end

-- cc.LabelBMFont ------------------------------------------------------------

local bm = cc.LabelBMFont:create("ab", fnt)
bm:retain()  -- kept across the frames stepped below
T.eq(tolua.type(bm), "cc.LabelBMFont", "create pushes the old type")
T.eq(bm:getString(), "ab", "text")
T.eq(bm:getFntFile(), fnt, "font file")
T.eq(bm:getContentSize().width, 32, "two cells wide")
T.eq(tolua.type(bm:getLetter(1)), "cc.Sprite", "a letter")
T.eq(bm:getLetter(5), nil, "no letter past the text")
T.eq(bm.retain ~= nil and bm.setPosition ~= nil, true, "a cc.Node underneath")
T.eq(cc.LabelBMFont:create("ab", kiln_test.tmp_dir .. "/none.fnt"), nil, "a missing font gives nil")

local blank = cc.LabelBMFont:create()
T.eq(tolua.type(blank), "cc.LabelBMFont", "create of nothing")
T.eq(blank:getFntFile(), "", "not initialised")
T.eq(blank:initWithString("b", fnt, 0, 0, { x = 0, y = 0 }), true, "initWithString with every argument")
T.eq(blank:getContentSize().width, 16, "one cell after init")
T.eq(blank:initWithString("b", kiln_test.tmp_dir .. "/none.fnt"), false, "init with a missing font")
local made = cc.LabelBMFont:new()
T.eq(tolua.type(made), "cc.LabelBMFont", "new")
T.eq(made:getString(), "", "new is not initialised")

bm:setString("aba")
T.eq(bm:getContentSize().width, 48, "setString resizes")
bm:setOpacityModifyRGB(false)
T.eq(bm:isOpacityModifyRGB(), false, "opacity modifies RGB off")
bm:setOpacityModifyRGB(true)
T.eq(bm:isOpacityModifyRGB(), true, "and on")
bm:setBlendFunc({ src = 770, dst = 771 })
T.eq(bm:getBlendFunc().src .. "/" .. bm:getBlendFunc().dst, "770/771", "blend as a src/dst table")
bm:setBlendFunc("anything")
T.eq(bm:getBlendFunc().src .. "/" .. bm:getBlendFunc().dst, "1/771", "other values give the premultiplied blend")
bm:setFntFile(fnt, { x = 0, y = 0 })
bm:setFntFile(fnt)
T.eq(bm:getFntFile(), fnt, "setFntFile")
bm:setWidth(16)
bm:setLineBreakWithoutSpace(true)
bm:setAlignment(2)
T.truthy(bm:getContentSize().height >= 64, "a 16-wide line breaks the text onto several lines")

-- An argument that does not convert makes the call do nothing.
bm:setString("ab")
T.eq(results(bm:setString({})), 0, "a table for the text returns nothing")
T.eq(bm:getString(), "ab", "and changes nothing")
T.eq(results(bm:getLetter("x")), 0, "a word for the index returns nothing")
T.eq(results(bm:initWithString({}, fnt)), 0, "init with a bad text returns nothing")

-- cc.LabelTTF ---------------------------------------------------------------

local ttf = cc.LabelTTF:create("Hi", "Arial", 20)
ttf:retain()
T.eq(tolua.type(ttf), "cc.LabelTTF", "create pushes the old type")
T.eq(ttf:getString(), "Hi", "text")
T.eq(ttf:getFontName(), "Arial", "font name")
T.eq(ttf:getFontSize(), 20, "font size")
T.eq(ttf:getHorizontalAlignment(), 1, "create centres")
T.eq(ttf:getVerticalAlignment(), 0, "top")
T.eq(ttf:getDimensions().width, 0, "no dimensions")
T.eq(ttf:initWithString("Hi", "Arial", 20), true, "initWithString")
T.eq(ttf:getHorizontalAlignment(), 0, "initWithString aligns left")
local boxed = cc.LabelTTF:create("Hi", "Arial", 20, { width = 120, height = 40 }, 2, 1)
T.eq(boxed:getDimensions().width .. "x" .. boxed:getDimensions().height, "120x40", "dimensions")
T.eq(boxed:getHorizontalAlignment() .. boxed:getVerticalAlignment(), "21", "both alignments")
T.eq(boxed:initWithString("Ho", "Arial", 12, { width = 60, height = 20 }, 2, 2), true, "init with every argument")
T.eq(boxed:getVerticalAlignment(), 2, "init's vertical alignment")
T.eq(tolua.type(cc.LabelTTF:create()), "cc.LabelTTF", "create of nothing")
T.eq(tolua.type(cc.LabelTTF:new()), "cc.LabelTTF", "new")

local defined = cc.LabelTTF:createWithFontDefinition("Def", { fontName = "Arial", fontSize = 18 })
T.eq(tolua.type(defined), "cc.LabelTTF", "createWithFontDefinition")
T.eq(defined:getTextDefinition().fontSize .. " " .. defined:getTextDefinition().fontName, "18 Arial",
     "the definition applies")
T.eq(defined:getFontSize(), 12, "the system font size is not the definition's")
T.eq(defined:initWithStringAndTextDefinition("Again", { fontName = "Arial", fontSize = 30 }), true,
     "initWithStringAndTextDefinition")
T.eq(defined:getString() .. " " .. defined:getTextDefinition().fontSize, "Again 30", "re-initialised")
defined:setTextDefinition({ fontName = "Arial", fontSize = 11 })
T.eq(defined:getTextDefinition().fontSize, 11, "setTextDefinition")

-- Setters and their getters, then values that do not convert (nothing changes).
T.cases("LabelTTF setters", {
    { "setString", "Yo", "getString", "Yo" },
    { "setFontName", "Courier", "getFontName", "Courier" },
    { "setFontSize", 33, "getFontSize", 33 },
    { "setHorizontalAlignment", 2, "getHorizontalAlignment", 2 },
    { "setVerticalAlignment", 1, "getVerticalAlignment", 1 },
}, function(row)
    local label = cc.LabelTTF:create("x", "Arial", 10)
    label[row[1]](label, row[2])
    T.eq(label[row[3]](label), row[4], row[1])
    local before = label[row[3]](label)
    T.eq(results(label[row[1]](label, {})), 0, row[1] .. " with a table returns nothing")
    T.eq(label[row[3]](label), before, row[1] .. " with a table changes nothing")
end)
ttf:setDimensions({ width = 50, height = 10 })
T.eq(ttf:getDimensions().width, 50, "setDimensions")
ttf:setDimensions(7)
T.eq(ttf:getDimensions().width, 50, "a number for a size changes nothing")
ttf:setBlendFunc({ src = 770, dst = 771 })
T.eq(ttf:getBlendFunc().src, 770, "blend as a src/dst table")

-- Every effect entry with its optional "update" flag and without.
ttf:enableShadow({ width = 2, height = -2 }, 0.5, 1)
ttf:enableShadow({ width = 2, height = -2 }, 0.5, 1, false)
ttf:disableShadow()
ttf:disableShadow(true)
ttf:enableStroke({ r = 255, g = 0, b = 0 }, 2)
ttf:enableStroke({ r = 255, g = 0, b = 0 }, 2, false)
ttf:disableStroke()
ttf:disableStroke(false)
ttf:setFontFillColor({ r = 0, g = 255, b = 0 })
ttf:setFontFillColor({ r = 0, g = 255, b = 0 }, true)
ttf:setFlippedX(true)
ttf:setFlippedY(true)
scene:addChild(ttf)
kiln_test.step()
T.truthy(ttf:getContentSize().width > 0, "the drawn label has a size")

-- Count errors: the instance text, except the creates.
local bad = {
    { function() bm:setString() end, T.countInstance("cc.LabelBMFont:setString", 0, 1) },
    { function() bm:getString(1) end, T.countInstance("cc.LabelBMFont:getString", 1, 0) },
    { function() bm:initWithString("a") end, T.countInstance("cc.LabelBMFont:initWithString", 1, 2) },
    { function() bm:setFntFile() end, T.countInstance("cc.LabelBMFont:setFntFile", 0, 1) },
    { function() bm:setFntFile(fnt, { x = 0, y = 0 }, 1) end, T.countInstance("cc.LabelBMFont:setFntFile", 3, 1) },
    { function() cc.LabelBMFont:create("a") end, T.countOverloaded("cc.LabelBMFont:create", 1, 2) },
    { function() cc.LabelBMFont:create({}, fnt) end, T.countOverloaded("cc.LabelBMFont:create", 2, 2) },
    { function() cc.LabelBMFont:create("a", fnt, 0, 0, { x = 0, y = 0 }, 1) end,
      T.countOverloaded("cc.LabelBMFont:create", 6, 2) },
    { function() cc.LabelBMFont:new(1) end, T.countInstance("cc.LabelBMFont:new", 1, 0) },
    { function() ttf:enableShadow({ width = 1, height = 1 }) end, T.countInstance("cc.LabelTTF:enableShadow", 1, 3) },
    { function() ttf:setFontFillColor() end, T.countInstance("cc.LabelTTF:setFontFillColor", 0, 1) },
    { function() ttf:enableStroke({ r = 0, g = 0, b = 0 }) end, T.countInstance("cc.LabelTTF:enableStroke", 1, 2) },
    { function() ttf:disableShadow(true, 1) end, T.countInstance("cc.LabelTTF:disableShadow", 2, 0) },
    { function() ttf:disableStroke(true, 1) end, T.countInstance("cc.LabelTTF:disableStroke", 2, 0) },
    { function() ttf:initWithString("a", "Arial") end, T.countInstance("cc.LabelTTF:initWithString", 2, 3) },
    { function() ttf:setDimensions() end, T.countInstance("cc.LabelTTF:setDimensions", 0, 1) },
    { function() cc.LabelTTF:create("a", "Arial") end, T.countOverloaded("cc.LabelTTF:create", 2, 3) },
    { function() cc.LabelTTF:create("a", "Arial", "big") end, T.countOverloaded("cc.LabelTTF:create", 3, 3) },
    { function() cc.LabelTTF:createWithFontDefinition("a") end,
      T.countStatic("cc.LabelTTF:createWithFontDefinition", 1, 2) },
    -- Objects that are not labels of the class, nil and destroyed ones.
    { function() cc.LabelBMFont.getString(cc.Node:create()) end,
      "invalid 'self' in function 'lua_kiln_LabelBMFont_getString'" },
    { function() cc.LabelTTF.getString(bm) end, "invalid 'self' in function 'lua_kiln_LabelTTF_getString'" },
    { function() cc.LabelTTF.setString(nil, "x") end, "invalid 'self' in function 'lua_kiln_LabelTTF_setString'" },
}
for _, case in ipairs(bad) do
    T.raises(case[1], case[2], case[2])
end
T.eq(results(cc.LabelTTF:createWithFontDefinition("a", 5)), 0, "a number for the definition returns nothing")

-- Every instance entry once: one argument more than it takes and (where it
-- needs any) one fewer raise the count error naming its least count, and an
-- object of another class the self error naming its function.
T.cases("old label entry frames", {
    { "LabelBMFont", "setLineBreakWithoutSpace", 1, 1 }, { "LabelBMFont", "getBlendFunc", 0, 0 },
    { "LabelBMFont", "isOpacityModifyRGB", 0, 0 }, { "LabelBMFont", "getLetter", 1, 1 },
    { "LabelBMFont", "getString", 0, 0 }, { "LabelBMFont", "setBlendFunc", 1, 1 },
    { "LabelBMFont", "setString", 1, 1 }, { "LabelBMFont", "initWithString", 2, 5 },
    { "LabelBMFont", "setOpacityModifyRGB", 1, 1 }, { "LabelBMFont", "getFntFile", 0, 0 },
    { "LabelBMFont", "setFntFile", 1, 2 }, { "LabelBMFont", "setAlignment", 1, 1 },
    { "LabelBMFont", "setWidth", 1, 1 },
    { "LabelTTF", "enableShadow", 3, 4 }, { "LabelTTF", "setDimensions", 1, 1 },
    { "LabelTTF", "getFontSize", 0, 0 }, { "LabelTTF", "getString", 0, 0 },
    { "LabelTTF", "setFlippedY", 1, 1 }, { "LabelTTF", "setFlippedX", 1, 1 },
    { "LabelTTF", "setTextDefinition", 1, 1 }, { "LabelTTF", "setFontName", 1, 1 },
    { "LabelTTF", "getHorizontalAlignment", 0, 0 }, { "LabelTTF", "initWithStringAndTextDefinition", 2, 2 },
    { "LabelTTF", "setString", 1, 1 }, { "LabelTTF", "initWithString", 3, 6 },
    { "LabelTTF", "setFontFillColor", 1, 2 }, { "LabelTTF", "getBlendFunc", 0, 0 },
    { "LabelTTF", "enableStroke", 2, 3 }, { "LabelTTF", "getDimensions", 0, 0 },
    { "LabelTTF", "setVerticalAlignment", 1, 1 }, { "LabelTTF", "setFontSize", 1, 1 },
    { "LabelTTF", "getVerticalAlignment", 0, 0 }, { "LabelTTF", "getTextDefinition", 0, 0 },
    { "LabelTTF", "setBlendFunc", 1, 1 }, { "LabelTTF", "getFontName", 0, 0 },
    { "LabelTTF", "setHorizontalAlignment", 1, 1 }, { "LabelTTF", "disableShadow", 0, 1 },
    { "LabelTTF", "disableStroke", 0, 1 },
}, function(row)
    local class, name, least, most = row[1], row[2], row[3], row[4]
    local label = class == "LabelTTF" and cc.LabelTTF:create("x", "Arial", 10) or cc.LabelBMFont:create("ab", fnt)
    local fn = cc[class][name]
    local label_name = "cc." .. class .. ":" .. name
    T.raises(function() fn(label, unpack({}, 1, most + 1)) end, T.countInstance(label_name, most + 1, least),
             label_name .. " with one argument too many")
    if least > 0 then
        T.raises(function() fn(label, unpack({}, 1, least - 1)) end, T.countInstance(label_name, least - 1, least),
                 label_name .. " with one argument too few")
    end
    T.raises(function() fn(cc.Node:create(), unpack({}, 1, least)) end,
             "invalid 'self' in function 'lua_kiln_" .. class .. "_" .. name .. "'", label_name .. " on a plain node")
end)

-- The effect entries reach the label they draw with (its definition is
-- rebuilt when the label is next drawn).
local effects = cc.LabelTTF:create("fx", "Arial", 10)
scene:addChild(effects)
effects:setFontFillColor({ r = 0, g = 200, b = 0 }, false)
effects:enableStroke({ r = 250, g = 0, b = 0 }, 3)
kiln_test.step()
local definition = effects:getTextDefinition()
T.eq(definition.fontFillColor.g, 200, "setFontFillColor")
T.eq(tostring(definition.strokeEnabled) .. " " .. definition.strokeSize .. " " .. definition.strokeColor.r,
     "true 3 250", "enableStroke")
effects:disableStroke()
kiln_test.step()
T.eq(effects:getTextDefinition().strokeEnabled, false, "disableStroke")
effects:setFlippedX(true)
effects:setFlippedY(true)
local drawn = effects:getChildren()[1]
T.eq(drawn:getScaleX() .. " " .. drawn:getScaleY(), "-1 -1", "setFlippedX and setFlippedY")
effects:setFlippedX(false)
T.eq(drawn:getScaleX(), 1, "and back")

local doomed = cc.LabelBMFont:create("a", fnt)
doomed:retain()
doomed:release()
kiln_test.step()
T.raises(function() doomed:getString() end, "invalid 'self' in function 'lua_kiln_LabelBMFont_getString'",
         "a destroyed label")

-- Type entries: objects of these classes reach scripts under the old types
-- from anywhere, and the cast maps the class names to them.
local holder = cc.Node:create()
holder:addChild(cc.LabelTTF:create("t", "Arial", 10))
holder:addChild(cc.LabelBMFont:create("a", fnt))
local children = holder:getChildren()
T.eq(tolua.type(children[1]), "cc.LabelTTF", "a child pushed as cc.LabelTTF")
T.eq(tolua.type(children[2]), "cc.LabelBMFont", "a child pushed as cc.LabelBMFont")
local asNode = tolua.cast(children[1], "cc.Node")
T.eq(tolua.type(tolua.cast(asNode, "LabelTTF")), "cc.LabelTTF", "LabelTTF casts to cc.LabelTTF")
T.eq(tolua.type(tolua.cast(asNode, "CCLabelTTF")), "cc.LabelTTF", "so does CCLabelTTF")
T.eq(tolua.type(tolua.cast(children[2], "LabelBMFont")), "cc.LabelBMFont", "LabelBMFont casts too")
T.eq(tolua.cast(cc.Node:create(), "LabelTTF"), nil, "a plain node is no LabelTTF")

-- Every entry is there, as its own function (15 and 28).
local entries = {
    LabelBMFont = { "new", "setLineBreakWithoutSpace", "getBlendFunc", "isOpacityModifyRGB", "getLetter",
                    "getString", "setBlendFunc", "setString", "initWithString", "setOpacityModifyRGB",
                    "getFntFile", "setFntFile", "setAlignment", "setWidth", "create" },
    LabelTTF = { "new", "enableShadow", "setDimensions", "getFontSize", "getString", "setFlippedY",
                 "setFlippedX", "setTextDefinition", "setFontName", "getHorizontalAlignment",
                 "initWithStringAndTextDefinition", "setString", "initWithString", "setFontFillColor",
                 "getBlendFunc", "enableStroke", "getDimensions", "setVerticalAlignment", "setFontSize",
                 "getVerticalAlignment", "getTextDefinition", "setBlendFunc", "getFontName",
                 "setHorizontalAlignment", "disableShadow", "disableStroke", "create",
                 "createWithFontDefinition" },
}
T.eq(#entries.LabelBMFont .. " " .. #entries.LabelTTF, "15 28", "the entry counts")
for class, names in pairs(entries) do
    for _, name in ipairs(names) do
        T.eq(type(rawget(cc[class], name)), "function", "cc." .. class .. "." .. name)
    end
end

bm:release()
ttf:release()
