-- Labels from scripts: the generated cc.Label rows, the hand-written
-- createWithTTF forms, and the atlas font item's class table.

local scene = T.runningScene()
local ttf = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"

-- A bitmap font of two 16 x 32 cells and its page, written here.
local rt = cc.RenderTexture:create(64, 32)
local image = rt:newImage()
local page = kiln_test.tmp_dir .. "/cells.png"
T.eq(image:saveToFile(page), true, "page saved")
image:release()
local fnt = kiln_test.tmp_dir .. "/cells.fnt"
local file = io.open(fnt, "w")
file:write("common lineHeight=32 base=26 scaleW=64 scaleH=32 pages=1\n",
           "page id=0 file=\"cells.png\"\n",
           "char id=97 x=0 y=0 width=16 height=32 xoffset=0 yoffset=0 xadvance=16\n",
           "char id=98 x=16 y=0 width=16 height=32 xoffset=0 yoffset=0 xadvance=16\n")
file:close()

-- Creates.
local empty = cc.Label:create()
T.eq(tolua.type(empty), "cc.Label", "an empty label")
T.eq(empty:getFontAtlas(), nil, "no atlas without a font")

local system = cc.Label:createWithSystemFont("Hi", "Arial", 20)
T.eq(system:getDimensions().width, 0, "dimensions default to zero")
T.eq(system:getHorizontalAlignment(), 0, "left")
T.eq(system:getVerticalAlignment(), 0, "top")
T.eq(system:getSystemFontName(), "Arial", "system font name")
T.eq(system:getSystemFontSize(), 20, "system font size")
T.raises(function() cc.Label:createWithSystemFont("a", "b", 1, { width = 0, height = 0 }, 0, 0, 0) end,
         T.countStatic("cc.Label:createWithSystemFont", 7, 3))

local bitmap = cc.Label:createWithBMFont(fnt, "ab")
T.eq(tolua.type(bitmap), "cc.Label", "bitmap font label")
T.eq(bitmap:getContentSize().width, 32, "two cells wide")
T.eq(bitmap:getBMFontFilePath(), fnt, "its font file")
T.eq(tolua.type(bitmap:getFontAtlas()), "cc.FontAtlas", "the atlas reaches scripts as cc.FontAtlas")
T.eq(tolua.type(bitmap:getLetter(1)), "cc.Sprite", "a letter sprite")
T.eq(bitmap:getLetter(5), nil, "no letter past the text")
T.eq(cc.Label:createWithBMFont(kiln_test.tmp_dir .. "/none.fnt", "x"), nil, "a missing font gives nil")
T.raises(function() cc.Label:createWithBMFont(fnt) end, T.countStatic("cc.Label:createWithBMFont", 1, 2))

-- createWithTTF: the text form, then the configuration form.
local label = cc.Label:createWithTTF("Hello", ttf, 24)
T.eq(tolua.type(label), "cc.Label", "text form")
T.eq(label:getTTFConfig().fontSize, 24, "text form size")
local framed = cc.Label:createWithTTF("Hello", ttf, 24, { width = 200, height = 50 }, 2, 1)
T.eq(framed:getDimensions().width, 200, "text form dimensions")
T.eq(framed:getHorizontalAlignment(), 2, "text form alignment")
local configured = cc.Label:createWithTTF({ fontFilePath = ttf, fontSize = 18 }, "Hi")
T.eq(configured:getTTFConfig().fontSize, 18, "configuration form")
T.eq(configured:getHorizontalAlignment(), 1, "configuration form alignment defaults to 1")
T.eq(configured:getMaxLineWidth(), 0, "and no maximum width")
T.eq(cc.Label:createWithTTF("x", kiln_test.tmp_dir .. "/none.ttf", 12), nil, "a missing font gives nil")
T.raises(function() cc.Label:createWithTTF("Hello") end, T.countStatic("cc.Label:createWithTTF", 1, 2))

-- Character maps: the texture form is tried first.
local sheet = cc.Sprite:create(page):getTexture()
T.eq(tolua.type(cc.Label:createWithCharMap(sheet, 16, 16, 32)), "cc.Label", "texture form")
T.eq(tolua.type(cc.Label:createWithCharMap(page, 16, 16, 32)), "cc.Label", "file form")
T.raises(function() cc.Label:createWithCharMap(page, 16) end,
         T.countOverloaded("cc.Label:createWithCharMap", 2, 1))
T.eq(cc.Label:createWithCharMap(nil, 16, 16, 32), nil, "nil texture: no label")
T.eq(label:setCharMap(nil, 16, 16, 32), false, "nil texture: not set")
T.eq(label:setCharMap(page, 16, 16, 32), true, "set from a file")
T.raises(function() label:setCharMap(page, 1) end, T.countInstance("cc.Label:setCharMap", 2, 1))

-- Effects and their defaults.
local effects = cc.Label:createWithTTF("x", ttf, 20)
effects:enableShadow()
effects:enableShadow({ r = 255, g = 0, b = 0, a = 255 })
T.raises(function() effects:enableShadow({ r = 0, g = 0, b = 0, a = 255 }, { width = 1, height = 1 }, 0, 1) end,
         T.countInstance("cc.Label:enableShadow", 4, 0))
T.raises(function() effects:enableShadow(5) end, T.invalid("lua_kiln_Label_enableShadow"))
effects:enableOutline({ r = 0, g = 0, b = 255, a = 255 })
T.eq(effects:getTTFConfig().outlineSize, 0, "outline size -1 changes only the colour")
effects:enableOutline({ r = 0, g = 0, b = 255, a = 255 }, 2)
T.eq(effects:getTTFConfig().outlineSize, 2, "an outline")
effects:disableEffect()
T.eq(effects:getTTFConfig().outlineSize, 0, "outline gone")
effects:setTextColor({ r = 1, g = 2, b = 3, a = 4 })
T.eq(effects:getTextColor().b, 3, "text colour")
effects:enableGlow({ r = 0, g = 255, b = 0, a = 255 })
T.eq(effects:getTTFConfig().distanceFieldEnabled, true, "glow turns the distance field on")

-- Alignment, dimensions and layout rows.
local layout = cc.Label:createWithBMFont(fnt, "ab")
layout:setAlignment(2)
T.eq(layout:getHorizontalAlignment(), 2, "one argument: horizontal")
T.eq(layout:getVerticalAlignment(), 0, "the vertical one kept")
T.eq(layout:getTextAlignment(), layout:getHorizontalAlignment(), "text alignment is the horizontal one")
layout:setAlignment(0, 2)
T.eq(layout:getVerticalAlignment(), 2, "two arguments")
T.raises(function() layout:setAlignment() end, T.countInstance("cc.Label:setAlignment", 0, 1))
layout:setDimensions(0, 50)
layout:setWidth(200)
T.eq(layout:getDimensions().width, 200, "width set")
T.eq(layout:getDimensions().height, 50, "height kept")
layout:setHeight(80)
T.eq(layout:getHeight(), 80, "height set")
T.eq(layout:getWidth(), 200, "width kept")
layout:setMaxLineWidth(10)
T.eq(layout:getMaxLineWidth(), 200, "ignored while a width is set")
layout:setString("ab\nba")
T.eq(layout:getStringNumLines(), 2, "two lines")
T.eq(layout:getStringLength(), 5, "five units")
layout:setLineHeight(40)
T.eq(layout:getLineHeight(), 40, "line height")
layout:setAdditionalKerning(2)
T.eq(layout:getAdditionalKerning(), 2, "kerning")
layout:setClipMarginEnabled(true)
T.eq(layout:isClipMarginEnabled(), true, "clip margin flag")
layout:setLineBreakWithoutSpace(true)
layout:updateContent()
layout:setSystemFontName("Arial")
layout:setSystemFontSize(30)
layout:requestSystemFontRefresh()
T.eq(layout:getString(), "ab\nba", "text as set")

-- TTF configurations as tables.
local config = framed:getTTFConfig()
T.eq(config.fontFilePath, ttf, "path")
T.eq(config.customGlyphs, "", "no custom glyphs")
T.eq(config.glyphs, 0, "dynamic glyphs")
T.eq(label:getTTFConfig().fontFilePath, "", "a failed font setter reset the label")
T.eq(label:setTTFConfig({ fontFilePath = ttf, fontSize = 30 }), true, "a table sets the font")
T.eq(label:getTTFConfig().fontSize, 30, "the new size")
T.eq(label:setTTFConfig({ fontFilePath = kiln_test.tmp_dir .. "/none.ttf" }), false, "a missing font answers false")
T.raises(function() label:setTTFConfig("font.ttf") end, T.invalid("lua_kiln_Label_setTTFConfig"))

-- A distance-field label wraps at the width asked for, in its parent's
-- points, like the same label without distance field.
local sentence = "The quick brown fox jumps over the lazy dog again"
local plainText = cc.Label:createWithTTF({ fontFilePath = ttf, fontSize = 25 }, sentence, 0, 300)
local fieldText = cc.Label:createWithTTF({ fontFilePath = ttf, fontSize = 25, distanceFieldEnabled = true },
                                         sentence, 0, 300)
T.eq(plainText:getStringNumLines(), 3, "three lines of about 300 points")
T.eq(fieldText:getStringNumLines(), 3, "the same lines with a distance field")
T.near(fieldText:getBoundingBox().width, plainText:getBoundingBox().width, "as wide", 12)
T.eq(fieldText:getScaleX(), 1, "scripts see scale 1")
-- An outline leaves the distance field: the glyphs are drawn at their size
-- and the node keeps the scale scripts set.
fieldText:enableOutline({ r = 0, g = 0, b = 255, a = 255 }, 2)
T.eq(fieldText:getTTFConfig().distanceFieldEnabled, false, "no distance field with an outline")
T.eq(fieldText:getScaleX(), 1, "scale 1, not the font scale")
T.eq(fieldText:getScaleY(), 1, "both ways")
plainText:enableOutline({ r = 0, g = 0, b = 255, a = 255 }, 2)
T.eq(fieldText:getStringNumLines(), plainText:getStringNumLines(), "lines of an outlined plain label")
T.near(fieldText:getBoundingBox().width, plainText:getBoundingBox().width, "as wide", 0.01)
T.near(fieldText:getBoundingBox().height, plainText:getBoundingBox().height, "as high", 0.01)
-- Back to a distance field (glow): the node scale is the font scale times
-- the scale scripts set.
fieldText:setScale(2)
fieldText:enableGlow({ r = 255, g = 255, b = 0, a = 255 })
T.eq(fieldText:getScaleX(), 2, "the scale set before")
T.eq(fieldText:getScaleY(), 2, "both ways")

-- Bitmap-font kerning moves the second letter of a pair: in "aab" with
-- (a, b) at -6 the second a stays at 16 and b comes 6 back, to 26.
local kernedFnt = kiln_test.tmp_dir .. "/kerned.fnt"
file = io.open(kernedFnt, "w")
file:write("common lineHeight=32 base=26 scaleW=64 scaleH=32 pages=1\n",
           "page id=0 file=\"cells.png\"\n",
           "char id=97 x=0 y=0 width=16 height=32 xoffset=0 yoffset=0 xadvance=16\n",
           "char id=98 x=16 y=0 width=16 height=32 xoffset=0 yoffset=0 xadvance=16\n",
           "kerning first=97 second=98 amount=-6\n")
file:close()
local kerned = cc.Label:createWithBMFont(kernedFnt, "aab")
T.eq(kerned:getLetter(0):getPositionX(), 8, "first letter in place")
T.eq(kerned:getLetter(1):getPositionX(), 24, "the pair's first letter stays")
T.eq(kerned:getLetter(2):getPositionX(), 34, "its second letter moves")
T.eq(kerned:getContentSize().width, 42, "and the pen after it")

-- Labels draw in a running scene and die with it.
scene:addChild(bitmap)
scene:addChild(cc.Label:createWithTTF("drawn", ttf, 20))
kiln_test.step()
kiln_test.step()

-- The atlas font item has no names of its own: everything comes from its bases.
T.truthy(cc.MenuItemAtlasFont, "class table")
T.eq(getmetatable(cc.MenuItemAtlasFont), cc.MenuItemLabel, "its Lua base")
T.eq(rawget(cc.MenuItemAtlasFont, "create"), nil, "no names of its own")
