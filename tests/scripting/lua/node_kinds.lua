-- Protected node, program state, atlas, draw and batch node rows.

local scene = T.runningScene()
local files = cc.FileUtils:getInstance()
local savedWritable = files:getWritablePath()
files:setWritablePath(kiln_test.tmp_dir .. "/")

-- A 64 x 32 image file for the atlas and batch nodes.
local rt = cc.RenderTexture:create(64, 32)
rt:beginWithClear(0, 1, 0, 1)
rt["end"](rt)
T.eq(rt:saveToFile("tiles.png"), true, "fixture saved")
kiln_test.step()
local image = kiln_test.tmp_dir .. "/tiles.png"

-- cc.ProtectedNode: children of a second list, by tag, with or without cleanup.
local protected = cc.ProtectedNode:create()
local child = cc.Node:create()
protected:addProtectedChild(child, 3, 7)
T.eq(protected:getProtectedChildByTag(7), child, "added with z and tag")
T.eq(child:getLocalZOrder(), 3, "local z order")
protected:reorderProtectedChild(child, 5)
T.eq(child:getLocalZOrder(), 5, "reordered")
protected:removeProtectedChildByTag(7)
T.eq(protected:getProtectedChildByTag(7), nil, "removed by tag")
local kept = cc.Node:create()
kept:runAction(cc.RepeatForever:create(cc.RotateBy:create(1, 10)))
protected:addProtectedChild(kept)
scene:addChild(protected)
protected:removeProtectedChild(kept, false)
T.eq(kept:getNumberOfRunningActions(), 1, "removed without cleanup keeps its actions")
protected:addProtectedChild(kept)
protected:removeProtectedChild(kept)
T.eq(kept:getNumberOfRunningActions(), 0, "removed with cleanup")
protected:addProtectedChild(cc.Node:create())
protected:sortAllProtectedChildren()
protected:removeAllProtectedChildrenWithCleanup(true)
protected:disableCascadeColor()
protected:disableCascadeOpacity()
protected:removeAllProtectedChildren()
T.raises(function() protected:addProtectedChild(child, "z") end,
    T.countInstance("cc.ProtectedNode:addProtectedChild", 2, 3))

-- cc.GLProgramState: location forms first, then names.
local program = cc.GLProgramCache:getInstance():getGLProgram("ShaderPositionTextureColor")
local state = cc.GLProgramState:create(program)
T.eq(tolua.type(state), "cc.GLProgramState", "create")
T.eq(state:getGLProgram(), program, "its program")
T.eq(state:getUniformCount(), 0, "no user uniforms in the built-in program")
T.truthy(state:getVertexAttribCount() > 0, "the program's attributes")
T.eq(type(state:getVertexAttribsFlags()), "number", "flags")
T.eq(cc.GLProgramState:getOrCreateWithGLProgram(program), cc.GLProgramState:getOrCreateWithGLProgram(program),
    "one shared state per program")
T.eq(tolua.type(cc.GLProgramState:getOrCreateWithGLProgramName("ShaderPositionTextureColor")), "cc.GLProgramState",
    "by program name")
local identity = { 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1 }
state:setUniformFloat("3", 1.5)      -- a string that reads as a number: location 3
state:setUniformFloat("u_missing", 1.5)
state:setUniformVec2(1, { x = 1, y = 2 })
state:setUniformVec3("u_missing", { x = 1, y = 2, z = 3 })
state:setUniformVec4(2, { x = 1, y = 2, z = 3, w = 4 })
state:setUniformInt(4, 2)
state:setUniformMat4("u_missing", identity)
state:setUniformTexture("u_missing", 0)
state:apply(identity)
state:applyGLProgram(identity)
state:applyAttributes()
state:applyUniforms()
state:setGLProgram(program)
T.cases("program state errors", {
    { function() state:setUniformFloat(1) end, T.countInstance("cc.GLProgramState:setUniformFloat", 1, 2) },
    { function() state:setUniformTexture("u", "x") end, T.countInstance("cc.GLProgramState:setUniformTexture", 2, 2) },
    { function() state:applyAttributes(true, 1) end, T.countInstance("cc.GLProgramState:applyAttributes", 2, 0) },
    { function() cc.GLProgramState:create() end, T.countStatic("cc.GLProgramState:create", 0, 1) },
}, function(row) T.raises(row[1], row[2]) end)

-- cc.AtlasNode: a node of equal tiles drawn from an atlas.
local atlasNode = cc.AtlasNode:create(image, 16, 16, 4)
T.eq(tolua.type(atlasNode), "cc.AtlasNode", "create")
local atlas = atlasNode:getTextureAtlas()
T.eq(tolua.type(atlas), "cc.TextureAtlas", "its atlas under the bare type")
atlasNode:setTextureAtlas(atlas)
T.eq(atlasNode:getTextureAtlas(), atlas, "set back: the same atlas")
atlasNode:setTextureAtlas(nil)
T.eq(atlasNode:getTextureAtlas(), atlas, "nil keeps the node's atlas")
atlasNode:setQuadsToDraw(2)
T.eq(atlasNode:getQuadsToDraw(), 2, "quads to draw")
T.eq(atlasNode:getTexture():getPixelsWide(), 64, "its texture")
atlasNode:setTexture(atlasNode:getTexture())
atlasNode:updateAtlasValues()
T.eq(cc.AtlasNode:create("missing.png", 16, 16, 4), nil, "a missing file")

-- cc.LabelAtlas: 16 x 16 characters from "0" on, from the file, a texture or
-- a property list; the static is reached as _create only.
local chars = cc.LabelAtlas:_create("0123", image, 16, 16, 48)
T.eq(tolua.type(chars), "cc.LabelAtlas", "text, character map, item size, first character")
T.eq(chars:getString(), "0123", "its text")
T.eq(chars:getContentSize().width, 64, "four characters wide")
chars:setString("01")
T.eq(chars:getContentSize().width, 32, "two characters wide")
chars:updateAtlasValues()
T.eq(rawget(cc.LabelAtlas, "create"), nil, "no create of its own")
local blank = cc.LabelAtlas:_create()
T.eq(blank:getString(), "", "an empty label")
T.eq(blank:initWithString("7", image, 16, 16, 48), true, "file form")
T.eq(blank:getContentSize().width, 16, "one character")
T.eq(blank:initWithString("77", atlasNode:getTexture(), 16, 16, 48), true, "texture form")
T.eq(blank:getString(), "77", "texture form text")
local list = io.open(kiln_test.tmp_dir .. "/chars.plist", "w")
list:write([[<?xml version="1.0" encoding="UTF-8"?>
<plist version="1.0"><dict>
<key>textureFilename</key><string>tiles.png</string>
<key>itemWidth</key><integer>16</integer>
<key>itemHeight</key><integer>16</integer>
<key>firstChar</key><integer>48</integer>
</dict></plist>
]])
list:close()
local listed = cc.LabelAtlas:_create("012", kiln_test.tmp_dir .. "/chars.plist")
T.eq(listed and listed:getContentSize().width, 48, "text and property list")
T.eq(blank:initWithString("0", kiln_test.tmp_dir .. "/chars.plist"), true, "property list form")
T.eq(cc.LabelAtlas:_create("0", "missing.plist"), nil, "a missing list")
T.eq(blank:initWithString("0", "missing.png", 16, 16, 48), false, "a missing character map")
T.cases("label atlas errors", {
    { function() cc.LabelAtlas:_create("0", image, 16) end, T.countOverloaded("cc.LabelAtlas:create", 3, 2) },
    { function() blank:initWithString("0") end, T.countInstance("cc.LabelAtlas:initWithString", 1, 5) },
    { function() blank:setString() end, T.countInstance("cc.LabelAtlas:setString", 0, 1) },
    { function() cc.LabelAtlas.getString(nil) end, "invalid 'self' in function 'lua_kiln_LabelAtlas_getString'" },
}, function(row) T.raises(row[1], row[2]) end)

-- cc.DrawNode: every generated drawing row, the colour last.
local red = { r = 1, g = 0, b = 0, a = 1 }
local draw = cc.DrawNode:create()
scene:addChild(draw)
draw:drawLine({ x = 0, y = 0 }, { x = 10, y = 10 }, red)
draw:drawRect({ x = 0, y = 0 }, { x = 10, y = 10 }, red)
draw:drawRect({ x = 0, y = 0 }, { x = 10, y = 0 }, { x = 10, y = 10 }, { x = 0, y = 10 }, red)
draw:drawSolidCircle({ x = 50, y = 50 }, 10, 0, 12, red)
draw:drawSolidCircle({ x = 50, y = 50 }, 10, 0, 12, 2, 1, red)
draw:drawCircle({ x = 50, y = 50 }, 10, 0, 12, true, red)
draw:drawCircle({ x = 50, y = 50 }, 10, 0, 12, false, 1, 2, red)
draw:drawDot({ x = 5, y = 5 }, 3, red)
draw:drawSegment({ x = 0, y = 0 }, { x = 20, y = 0 }, 2, red)
draw:drawQuadBezier({ x = 0, y = 0 }, { x = 5, y = 10 }, { x = 10, y = 0 }, 8, red)
draw:drawCubicBezier({ x = 0, y = 0 }, { x = 5, y = 10 }, { x = 8, y = -10 }, { x = 10, y = 0 }, 8, red)
draw:drawTriangle({ x = 0, y = 0 }, { x = 5, y = 10 }, { x = 10, y = 0 }, red)
draw:drawSolidRect({ x = 0, y = 0 }, { x = 4, y = 4 }, red)
draw:drawPoint({ x = 1, y = 1 }, 3, red)
kiln_test.step()
draw:onDraw(identity, 0)
draw:onDrawGLLine(identity, 0)
draw:onDrawGLPoint(identity, 0)
draw:clear()
T.cases("draw node errors", {
    { function() draw:drawSolidCircle({ x = 0, y = 0 }, 1, 0, 8, 1, red) end,
        T.countInstance("cc.DrawNode:drawSolidCircle", 6, 7) },
    { function() draw:drawRect({ x = 0, y = 0 }, { x = 1, y = 1 }) end, T.countInstance("cc.DrawNode:drawRect", 2, 3) },
    { function() draw:drawDot({ x = 0, y = 0 }, "r", red) end, T.invalid("lua_kiln_DrawNode_drawDot") },
}, function(row) T.raises(row[1], row[2]) end)

-- cc.SpriteBatchNode: capacities, children through the batch, atlas indexes.
-- (The atlas is a bare type to scripts: its capacity is the engine tests' business.)
for _, capacity in ipairs({ 100, 0 }) do
    T.eq(tolua.type(cc.SpriteBatchNode:create(image, capacity)), "cc.SpriteBatchNode", "capacity " .. capacity)
end
local batch = cc.SpriteBatchNode:create(image)
scene:addChild(batch)
local batchAtlas = batch:getTextureAtlas()
batch:setTextureAtlas(batchAtlas)
T.eq(batch:getTextureAtlas(), batchAtlas, "the same atlas changes nothing")
batch:setTextureAtlas(nil)
T.eq(batch:getTextureAtlas(), batchAtlas, "nil keeps the batch's atlas")
local s1 = cc.Sprite:createWithTexture(batch:getTexture())
local s2 = cc.Sprite:createWithTexture(batch:getTexture())
batch:addChild(s1)
T.eq(batch:addSpriteWithoutQuad(s2, 1, 5), batch, "answers the batch node itself")
T.eq(batch:lowestAtlasIndexInChild(s1), s1:getAtlasIndex(), "lowest index")
T.eq(batch:highestAtlasIndexInChild(s1), s1:getAtlasIndex(), "highest index")
T.eq(type(batch:atlasIndexForChild(s2, 1)), "number", "index for a child")
T.eq(type(batch:rebuildIndexInOrder(s1, 0)), "number", "rebuilt")
batch:reorderBatch(true)
batch:increaseAtlasCapacity()
kiln_test.step()
batch:removeSpriteFromAtlas(s2)
batch:removeChildAtIndex(0, true)
batch:removeAllChildrenWithCleanup(true)
-- The batch keeps raw pointers to what it draws: scripts may append only
-- sprites of its own subtree that it does not draw yet.
local s3 = cc.Sprite:createWithTexture(batch:getTexture())
batch:addChild(s3)
batch:appendChild(s3)
batch:appendChild(cc.Sprite:createWithTexture(batch:getTexture()))
batch:insertQuadFromSprite(cc.Sprite:createWithTexture(batch:getTexture()), 1)
batch:insertQuadFromSprite(s3, 0)
kiln_test.step()
s3:removeFromParent()
batch:setTexture(batch:getTexture())
kiln_test.step()
T.eq(tolua.type(cc.SpriteBatchNode:createWithTexture(batch:getTexture(), 10)), "cc.SpriteBatchNode", "createWithTexture")
T.eq(cc.SpriteBatchNode:createWithTexture(nil), nil, "no texture, no batch")
T.raises(function() cc.SpriteBatchNode:create() end, T.countStatic("cc.SpriteBatchNode:create", 0, 1))

-- nil object arguments reach these nodes without harm.
T.cases("nil arguments", {
    { "addProtectedChild", function() protected:addProtectedChild(nil) end },
    { "removeProtectedChild", function() protected:removeProtectedChild(nil) end },
    { "reorderProtectedChild", function() protected:reorderProtectedChild(nil, 1) end },
    { "state without a program", function()
        local empty = cc.GLProgramState:create(nil)
        if empty then empty:apply(identity); empty:setUniformFloat("u", 1); empty:setGLProgram(nil) end
    end },
    { "state setGLProgram", function() cc.GLProgramState:create(program):setGLProgram(nil) end },
    { "getOrCreateWithGLProgram", function() cc.GLProgramState:getOrCreateWithGLProgram(nil) end },
    { "unknown program name", function() cc.GLProgramState:getOrCreateWithGLProgramName("nothing") end },
    { "atlas setTexture", function() cc.AtlasNode:create(image, 16, 16, 2):setTexture(nil) end },
    { "batch children", function()
        local b = cc.SpriteBatchNode:create(image)
        b:appendChild(nil)
        b:addSpriteWithoutQuad(nil, 0, 0)
        b:lowestAtlasIndexInChild(nil)
        b:highestAtlasIndexInChild(nil)
        b:atlasIndexForChild(nil, 0)
        b:rebuildIndexInOrder(nil, 0)
        b:insertQuadFromSprite(nil, 0)
        b:removeSpriteFromAtlas(nil)
        b:removeChildAtIndex(40, true)
        b:setTexture(nil)
        scene:addChild(b)
    end },
    { "batch indexes outside", function()
        local b = cc.SpriteBatchNode:create(image)
        b:insertQuadFromSprite(cc.Sprite:createWithTexture(b:getTexture()), 500)
        b:rebuildIndexInOrder(cc.Sprite:create(), -4)
        scene:addChild(b)
    end },
}, function(row) row[2]() end)
kiln_test.step()

files:setWritablePath(savedWritable)
