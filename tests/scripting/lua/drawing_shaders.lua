-- Draw nodes from point tables, blend functions, shader programs built from
-- script sources and files with uniforms set from scripts, vertex attribute
-- data and texture parameters; drawing is checked in the pixels.

local scene = T.runningScene()
local GL_RGBA, GL_UNSIGNED_BYTE = 0x1908, 0x1401

-- The pixel at (x, y) of the last frame.
local function pixel(x, y)
    return gl.readPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, 4)
end
local function frame()
    kiln_test.step()
end

local black = cc.LayerColor:create({ r = 0, g = 0, b = 0, a = 255 })
scene:addChild(black, -10)

-- cc.DrawNode from point tables.
local red = { r = 1, g = 0, b = 0, a = 1 }
local square = { { x = 100, y = 100 }, { x = 200, y = 100 }, { x = 200, y = 200 }, { x = 100, y = 200 } }
local draw = cc.DrawNode:create()
scene:addChild(draw)
draw:drawSolidPoly(square, 3, red)  -- the first three points: the lower-right triangle
frame()
T.eq(pixel(180, 120)[1], 255, "inside the triangle")
T.eq(pixel(120, 180)[1], 0, "the fourth point is not used")
draw:clear()
draw:drawSolidPoly({ { x = 100, y = 100 }, { x = 200, y = 100 } }, 3, red)  -- two points for three
draw:drawPoly(square, 4, true, 5)  -- a colour that is not a table
draw:drawPoints(square, 9, red)    -- more than the table holds
frame()
T.eq(pixel(180, 120)[1], 0, "nothing drawn from short or bad tables")
draw:drawPoly(square, 4, true, { r = 0, g = 1, b = 0, a = 1 })
draw:drawPolygon(square, 4, { r = 0, g = 0, b = 1, a = 1 }, 1, red)
draw:drawPoints(square, 4, red)
draw:drawCardinalSpline(square, 0.5, 20, red)
draw:drawCatmullRom(square, 20, red)
draw:drawCardinalSpline(square, "x", 20, red)  -- a tension that is not a number: nothing
draw:drawCardinalSpline({}, 0.5, 20, red)      -- no point: nothing
draw:drawCatmullRom({}, 20, red)
frame()
T.eq(pixel(150, 150)[3], 255, "the polygon's fill")
T.cases("draw node errors", {
    { function() draw:drawPolygon(square, 0, red, 1, red) end, T.countManual("cc.DrawNode:drawPolygon", 5, 5) },
    { function() draw:drawPolygon(square, -3, red, 1, red) end, T.countManual("cc.DrawNode:drawPolygon", 5, 5) },
    { function() draw:drawPolygon(square, 4, red) end, T.countManual("cc.DrawNode:drawPolygon", 3, 5) },
    { function() draw:drawSolidPoly(square, 0, red) end, T.countInstance("cc.DrawNode:drawSolidPoly", 3, 3) },
    { function() draw:drawSolidPoly(square, "x", red) end, T.countInstance("cc.DrawNode:drawSolidPoly", 3, 3) },
    { function() draw:drawPoly(square, 0, true, red) end, T.countInstance("cc.DrawNode:drawPoly", 4, 4) },
    { function() draw:drawPoints(square, 0, red) end, T.countInstance("cc.DrawNode:drawPoints", 3, 3) },
    { function() draw:drawCatmullRom(square, 3) end, T.countInstance("cc.DrawNode:drawCatmullRom", 2, 3) },
    { function() cc.DrawNode.drawSolidPoly(nil, square, 3, red) end,
        "invalid 'self' in function 'tolua_kiln_DrawNode_drawSolidPoly'" },
}, function(row) T.raises(row[1], row[2]) end)
draw:removeFromParent()

-- setBlendFunc: additive blending (ONE, ONE) adds green to the red below.
local function blendsOver(node)
    local base = cc.LayerColor:create({ r = 255, g = 0, b = 0, a = 255 }, 100, 100)
    base:setPosition(400, 300)
    scene:addChild(base)
    node:setPosition(400, 300)
    scene:addChild(node)
    node:setBlendFunc(1, 1)
    frame()
    local p = pixel(450, 350)
    base:removeFromParent()
    node:removeFromParent()
    return p
end
local layer = cc.LayerColor:create({ r = 0, g = 255, b = 0, a = 255 }, 100, 100)
local added = blendsOver(layer)
T.eq(added[1], 255, "LayerColor: red kept")
T.eq(added[2], 255, "LayerColor: green added")
local greenDraw = cc.DrawNode:create()
greenDraw:drawSolidRect({ x = 0, y = 0 }, { x = 100, y = 100 }, { r = 0, g = 1, b = 0, a = 1 })
local drawAdded = blendsOver(greenDraw)
T.eq(drawAdded[1] + drawAdded[2], 510, "DrawNode: added")
local rt = cc.RenderTexture:create(100, 100)
rt:retain()
rt:beginWithClear(0, 1, 0, 1)
rt["end"](rt)
frame()
local greenSprite = cc.Sprite:createWithTexture(rt:getSprite():getTexture())
greenSprite:setAnchorPoint({ x = 0, y = 0 })
local spriteAdded = blendsOver(greenSprite)
T.eq(spriteAdded[1] + spriteAdded[2], 510, "Sprite: added")
local batch = cc.SpriteBatchNode:createWithTexture(rt:getSprite():getTexture())
batch:setBlendFunc(1, 771)
cc.MotionStreak:create(0.5, 1, 8, { r = 255, g = 255, b = 255 }, nil):setBlendFunc(770, 771)
cc.AtlasNode:create("missing.png", 4, 4, 1)  -- nil: a missing file
T.cases("setBlendFunc errors", {
    { function() batch:setBlendFunc(1) end, "'setBlendFunc' has wrong number of arguments: 1, was expecting 2\n" },
    { function() cc.LayerColor:create():setBlendFunc(1, 2, 3) end,
        "'setBlendFunc' has wrong number of arguments: 3, was expecting 2\n" },
    { function() cc.Sprite.setBlendFunc(nil, 1, 1) end, "invalid 'self' in function 'tolua_kiln_Sprite_setBlendFunc'" },
}, function(row) T.raises(row[1], row[2]) end)
batch:setBlendFunc("x", 771)  -- a value that does not convert: nothing

-- A program from two script files, linked by the script; its uniform set
-- from the script colours a sprite.
local function write(name, text)
    local path = kiln_test.tmp_dir .. "/" .. name
    local file = io.open(path, "w")
    file:write(text)
    file:close()
    return path
end
local vsh = write("tint.vsh", [[
attribute vec4 a_position;
attribute vec2 a_texCoord;
uniform mat4 u_matrix;
uniform ivec2 u_pair[2];
uniform float u_zero;  // 0 when drawn: keeps the other uniforms active
void main() {
    gl_Position = CC_PMatrix * a_position + (u_matrix[0] + vec4(vec2(u_pair[1]), 0.0, 0.0)) * u_zero;
}
]])
local fsh = write("tint.fsh", [[
#ifdef GL_ES
precision mediump float;
#endif
uniform vec4 u_color;
void main() { gl_FragColor = u_color; }
]])
local program = cc.GLProgram:create(vsh, fsh)
T.eq(tolua.type(program), "cc.GLProgram", "create from files")
program:bindAttribLocation("a_position", 0)
program:bindAttribLocation("a_texCoord", 2)
T.eq(program:link(), true, "linked by the script")
program:updateUniforms()
T.truthy(program:getProgram() > 0, "a GL program name")
local colour = program:getUniform("u_color")
T.eq(colour.name, "u_color", "uniform table")
T.eq(colour.type, 0x8B52, "a vec4")
T.eq(program:getUniform("u_missing"), nil, "no such uniform")
T.eq(program:getVertexAttrib("a_position").index, 0, "attribute table")
T.eq(program:getVertexAttrib("a_missing"), nil, "no such attribute")

-- A node draws through its program state, whose values it applies on every
-- draw: the script sets the colour there. (Sprites hand over vertices already
-- in eye space: the shader applies the projection only.)
local tinted = cc.Sprite:createWithTexture(rt:getSprite():getTexture())
tinted:setAnchorPoint({ x = 0, y = 0 })
tinted:setPosition(600, 300)
tinted:setGLProgram(program)
scene:addChild(tinted)
tinted:getGLProgramState():setUniformVec4("u_color", { x = 1, y = 0, z = 1, w = 1 })
frame()
local magenta = pixel(650, 350)
T.eq(magenta[1], 255, "the uniform's red")
T.eq(magenta[2], 0, "not the texture's green")
T.eq(magenta[3], 255, "the uniform's blue")
tinted:getGLProgramState():setUniformVec4("u_color", { x = 1, y = 1, z = 0, w = 1 })
frame()
T.eq(pixel(650, 350)[2], 255, "the new uniform shows in the next frame")
tinted:removeFromParent()

-- setUniformLocationF32 sets the program's own uniform by location.
program:use()
program:setUniformLocationF32(colour.location, 0.5, 0.25, 1, 1)
local direct = gl._getUniform(program:getProgram(), colour.location)
T.near(direct[2], 0.25, "four floats", 1e-6)
program:setUniformLocationF32(colour.location, 0.75)
T.near(gl._getUniform(program:getProgram(), colour.location)[1], 0.5, "a float into a vec4 is GL's error", 1e-6)

-- Uniform arrays from tables, read back through the gl module.
local pair = program:getUniform("u_pair[0]") or program:getUniform("u_pair")
program:use()
program:setUniformLocationWith2iv(pair.location, { 1, 2, 3, 4 }, 2)
local first = gl._getUniform(program:getProgram(), pair.location)
T.eq(first[1], 1, "the first vector")
local matrix = program:getUniform("u_matrix")
local values = {}
for i = 1, 16 do values[i] = i end
program:setUniformLocationWithMatrix4fv(matrix.location, values, 1)
local readBack = gl._getUniform(program:getProgram(), matrix.location)
T.eq(#readBack, 16, "sixteen floats")
T.eq(readBack[16], 16, "read back")
program:setUniformLocationWithMatrix2fv(matrix.location, values, 1)
program:setUniformLocationWithMatrix3fv(matrix.location, values, 1)
program:setUniformLocationWith3iv(pair.location, {}, 1)
program:setUniformLocationWith4iv(pair.location, { 1 }, 1)
T.cases("program errors", {
    { function() program:setUniformLocationF32(1) end,
        " cc.GLProgram:setUniformLocationF32 has wrong number of arguments: 1, was expecting 2\n" },
    { function() cc.GLProgram:create(vsh) end, "cc.GLProgram:create wrong number of arguments: 1, was expecting 2\n" },
    { function() program:setUniformLocationWith2iv(1, {}) end,
        T.countInstance("cc.GLProgram:setUniformLocationWith2iv", 2, 3) },
    { function() program:setUniformLocationWithMatrix4fv("x", {}, 1) end,
        "Parse params error in the lua_kiln_GLProgram_setUniformLocationWithMatrix4fv" },
    { function() program:setUniformLocationWith4iv(1, {}, 2 ^ 30) end,
        "Allocate intArray in the lua_kiln_GLProgram_setUniformLocationWith4iv failed!" },
    { function() program:getProgram(1) end, T.countManual("cc.GLProgram:getProgram", 1, 0) },
}, function(row) T.raises(row[1], row[2]) end)
T.eq(tolua.type(cc.GLProgram:create("missing.vsh", "missing.fsh")), "cc.GLProgram", "a program whatever compiled")

-- Vertex attribute data the program state keeps a copy of.
local state = cc.GLProgramState:create(program)
T.raises(function() state:setVertexAttribPointer("a_position", 2, 5126, false, 0, { 1, 2, 3 }, 4) end,
    "table size is  3,but input size is 4 \n")
T.raises(function() state:setVertexAttribPointer("a_position", 2) end,
    T.countInstance("cc.GLProgramState:setVertexAttribPointer", 2, 6))
state:setVertexAttribPointer("a_position", 2, 5126, false, 0, { 0, 0, 1, 0, 0, 1 }, 6)
collectgarbage()
state:apply({ 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1 })
state:setVertexAttribPointer("a_position", 2, 5126, false, 0, 8)  -- no buffer bound: refused
local buffer = gl._createBuffer()
gl._bindBuffer(0x8892, buffer)
state:setVertexAttribPointer("a_position", 2, 5126, false, 0, 8)
gl._bindBuffer(0x8892, 0)
state:apply({ 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1 })
gl._bindBuffer(0x8892, 0)
gl._deleteBuffer(buffer)
gl.glEnableVertexAttribs(0)

-- Texture parameters.
local texture = rt:getSprite():getTexture()
texture:setTexParameters(0x2600, 0x2600, 0x812F, 0x812F)
gl._bindTexture(0x0DE1, texture:getName())
T.eq(gl.getTexParameter(0x0DE1, 0x2801), 0x2600, "nearest minification")
T.eq(gl.getTexParameter(0x0DE1, 0x2802), 0x812F, "clamped wrap S")
T.raises(function() texture:setTexParameters(1, 2) end,
    "'setTexParameters' function of Texture2D wrong number of arguments: 2, was expecting 4\n")
rt:release()
frame()
