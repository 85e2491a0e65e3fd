-- Shader program, program cache and texture cache rows.

T.runningScene()

local vertexSource = [[
attribute vec4 a_position;
uniform float u_scale;
void main() { gl_Position = CC_PMatrix * a_position * u_scale; }
]]
local fragmentSource = [[
uniform int u_mode;
void main() { gl_FragColor = vec4(float(u_mode), 0.0, 0.0, 1.0); }
]]

-- cc.GLProgram from sources: compiled by init, linked by the script.
local program = cc.GLProgram:new()
T.eq(tolua.type(program), "cc.GLProgram", "new")
T.eq(program:initWithByteArrays(vertexSource, fragmentSource), true, "compiled")
program:bindAttribLocation("a_position", 0)
T.eq(program:link(), true, "linked")
program:updateUniforms()
T.eq(program:getAttribLocation("a_position"), 0, "bound attribute")
T.eq(program:getAttribLocation("a_missing"), -1, "missing attribute")
program:use()
program:setUniformsForBuiltins()
program:setUniformsForBuiltins({ 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1 })
local mode = program:getUniform("u_mode")
program:setUniformLocationI32(mode.location, 1)
T.eq(gl._getUniform(program:getProgram(), mode.location)[1], 1, "setUniformLocationWith1i reached")
T.eq(rawget(cc.GLProgram, "setUniformLocationWith1i"), nil, "only under its Lua name")
T.eq(program:getVertexShaderLog(), "", "no vertex warnings")
T.eq(type(program:getFragmentShaderLog()), "string", "fragment log")
program:reset()

local broken = cc.GLProgram:createWithByteArrays("void main() { nonsense }", fragmentSource)
T.eq(broken, nil, "a source that does not compile")
T.eq(tolua.type(cc.GLProgram:createWithByteArrays(vertexSource, fragmentSource)), "cc.GLProgram", "createWithByteArrays")
T.eq(cc.GLProgram:createWithFilenames("missing.vsh", "missing.fsh"), nil, "missing files")

T.cases("program errors", {
    { function() program:setUniformLocationI32(3, 1, 2) end,
        T.countInstance("cc.GLProgram:setUniformLocationWith1i", 3, 2) },
    { function() program:setUniformLocationI32("x", 1) end, T.invalid("lua_kiln_GLProgram_setUniformLocationWith1i") },
    { function() program:setUniformsForBuiltins(1, 2) end, T.countInstance("cc.GLProgram:setUniformsForBuiltins", 2, 0) },
    { function() program:setUniformsForBuiltins(5) end, T.countInstance("cc.GLProgram:setUniformsForBuiltins", 1, 0) },
}, function(row) T.raises(row[1], row[2]) end)

-- cc.GLProgramCache: the shared cache, and caches of a script's own.
local cache = cc.GLProgramCache:getInstance()
T.eq(cc.GLProgramCache:getInstance(), cache, "one shared cache")
local own = cc.GLProgramCache:new()
T.truthy(own ~= cache and own ~= cc.GLProgramCache:new(), "new caches are separate")
T.eq(own:getGLProgram("ShaderPositionTextureColor"), nil, "a new cache holds no programs")
own:loadDefaultGLPrograms()
T.eq(tolua.type(own:getGLProgram("ShaderPositionTextureColor")), "cc.GLProgram", "defaults loaded")
T.eq(cache:getGLProgram("mine"), nil, "nothing under an unknown key")
cache:addGLProgram(program, "mine")
T.eq(cache:getGLProgram("mine"), program, "the same program back")
cache:addGLProgram(nil, "nothing")
T.eq(cache:getGLProgram("nothing"), nil, "a nil program caches nothing")

-- cc.TextureCache: a cache of a script's own, images added under keys.
local rt = cc.RenderTexture:create(4, 4)
rt:retain()
rt:beginWithClear(0, 0, 1, 1)
rt["end"](rt)
kiln_test.step()
local image = rt:newImage()
rt:release()
local textures = cc.TextureCache:new()
T.truthy(textures ~= cc.Director:getInstance():getTextureCache(), "separate from the director's")
local texture = textures:addImage(image, "blue")
image:release()
T.eq(tolua.type(texture), "cc.Texture2D", "addImage(image, key)")
T.eq(textures:getTextureForKey("blue"), texture, "the same texture by key")
T.eq(textures:getTextureForKey("never"), nil, "a key never loaded")
T.eq(textures:addImage("missing.png"), nil, "a missing file")
T.eq(type(textures:getDescription()), "string", "description")
T.truthy(textures:getCachedTextureInfo():find("blue") ~= nil, "the cached texture's info")
T.eq(textures:reloadTexture("blue"), false, "a texture from an image has no file to reload")
textures:removeTexture(texture)
T.eq(textures:getTextureForKey("blue"), nil, "removed")
textures:removeTextureForKey("never")
textures:removeUnusedTextures()
textures:removeAllTextures()
textures:unbindImageAsync("x")
textures:unbindAllImageAsync()
textures:removeTexture(nil)
textures:addImage(nil, "k")  -- cached as an empty texture, as callers of this form expect
textures:waitForQuit()
T.cases("texture cache errors", {
    { function() textures:addImage(cc.Sprite:create(), "k") end, T.countInstance("cc.TextureCache:addImage", 2, 1) },
    { function() textures:addImage({}) end, T.countInstance("cc.TextureCache:addImage", 1, 1) },
    { function() textures:addImage() end, T.countInstance("cc.TextureCache:addImage", 0, 1) },
}, function(row) T.raises(row[1], row[2]) end)
