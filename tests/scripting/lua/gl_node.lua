-- cc.GLNode and the "gl" module: a draw handler builds shaders and buffers,
-- draws, and reads the pixels back, all from the script.

local scene = T.runningScene()

local GL_VERTEX_SHADER, GL_FRAGMENT_SHADER = 0x8B31, 0x8B30
local GL_COMPILE_STATUS, GL_LINK_STATUS = 0x8B81, 0x8B82
local GL_ARRAY_BUFFER, GL_ELEMENT_ARRAY_BUFFER, GL_STATIC_DRAW = 0x8892, 0x8893, 0x88E4
local GL_FLOAT, GL_TRIANGLES, GL_RGBA, GL_UNSIGNED_BYTE, GL_UNSIGNED_SHORT = 0x1406, 4, 0x1908, 0x1401, 0x1403
local GL_BLEND, GL_DEPTH_TEST, GL_SCISSOR_TEST, GL_STENCIL_TEST, GL_CULL_FACE = 0x0BE2, 0x0B71, 0x0C11, 0x0B90, 0x0B44
local GL_TEXTURE_2D, GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_FRAMEBUFFER_COMPLETE = 0x0DE1, 0x8D40, 0x8CE0, 0x8CD5

-- The module's size.
local count, underscored = 0, 0
for name, fn in pairs(gl) do
    if type(fn) == "function" then
        count = count + 1
        if name:sub(1, 1) == "_" then underscored = underscored + 1 end
    end
end
T.eq(count, 128, "gl functions")
T.eq(underscored, 36, "named with an underscore")

T.cases("argument errors", {
    { function() gl.blendFunc(1) end, "error in function 'glBlendFunc'." },
    { function() gl.blendFunc(1, 2, 3) end, "error in function 'glBlendFunc'." },
    { function() gl.getError(1) end, "error in function 'glGetError'." },
    { function() gl.blendColor(1, 1, "x", 1) end, "error in function 'glBlendColor'." },
    { function() gl._createBuffer(1) end, "error in function 'glGenBuffers'." },
    { function() gl.uniformMatrix4fv(0, 0, 16, {}) end, "error in function 'glUniformMatrix4fv'." },
}, function(row)
    local message = T.errorOf(row[1])
    T.truthy(message and message:find(row[2], 1, true), "raises " .. row[2] .. ", got " .. tostring(message))
end)

local function compile(kind, source)
    local shader = gl._createShader(kind)
    gl._shaderSource(shader, source)
    gl._compileShader(shader)
    T.eq(gl._getShaderParameter(shader, GL_COMPILE_STATUS), 1, "compiled: " .. gl._getShaderInfoLog(shader))
    return shader
end

local program, colorLocation, mixLocation, modeLocation
local function buildProgram()
    local vs = compile(GL_VERTEX_SHADER, "attribute vec4 a_position; void main() { gl_Position = a_position; }")
    local fs = compile(GL_FRAGMENT_SHADER, [[
        precision mediump float;
        uniform vec4 u_color;
        uniform vec3 u_mix;
        uniform int u_mode;
        uniform sampler2D u_texture;
        uniform float u_zero;  // 0: keeps the other uniforms active without changing the colour
        void main() {
            gl_FragColor = u_color + (vec4(u_mix, float(u_mode)) + texture2D(u_texture, vec2(0.5))) * u_zero;
        }
    ]])
    program = gl._createProgram()
    gl._attachShader(program, vs)
    gl._attachShader(program, fs)
    gl._bindAttribLocation(program, 0, "a_position")
    gl._linkProgram(program)
    T.eq(gl._getProgramParameter(program, GL_LINK_STATUS), 1, "linked: " .. gl._getProgramInfoLog(program))
    T.eq(#gl._getAttachedShaders(program), 2, "two shaders attached")
    T.eq(gl._getShaderSource(vs):find("a_position") ~= nil, true, "source read back")
    colorLocation = gl._getUniformLocation(program, "u_color")
    mixLocation = gl._getUniformLocation(program, "u_mix")
    modeLocation = gl._getUniformLocation(program, "u_mode")
    local size, kind, name = gl._getActiveAttrib(program, 0)
    T.eq(name, "a_position", "active attribute")
    T.eq(kind, 0x8B52, "a vec4")
    local _, _, none = gl._getActiveUniform(program, 99)
    T.eq(none, "", "no uniform at that index")
end

-- The handler: a red triangle over the bottom-left quarter, drawn from a
-- buffer, then read back; each call receives the node's transform and flags.
local calls, seen = 0, {}
-- Attributes an earlier user of the GL context may have left enabled (the
-- engine's state cache does not know them after a restart): a draw is
-- refused while any enabled attribute reads client memory.
local function onlyAttributeZero()
    gl.glEnableVertexAttribs(1)
    for i = 1, 7 do gl.disableVertexAttribArray(i) end
end
local function drawTriangle(color)
    gl.disable(GL_BLEND)
    gl.disable(GL_DEPTH_TEST)
    gl.disable(GL_SCISSOR_TEST)
    gl.disable(GL_STENCIL_TEST)
    gl.disable(GL_CULL_FACE)
    gl._useProgram(program)
    gl.uniform4f(colorLocation, color[1], color[2], color[3], 1)
    local buffer = gl._createBuffer()
    gl._bindBuffer(GL_ARRAY_BUFFER, buffer)
    gl.bufferData(GL_ARRAY_BUFFER, 6, { -1, -1, 0, -1, -1, 0 }, GL_STATIC_DRAW)
    onlyAttributeZero()
    gl.vertexAttribPointer(0, 2, GL_FLOAT, false, 8, 0)
    gl.drawArrays(GL_TRIANGLES, 0, 3)
    gl.finish()
    gl._bindBuffer(GL_ARRAY_BUFFER, 0)
    gl._deleteBuffer(buffer)
end

local node = cc.GLNode:create()
T.eq(tolua.type(node), "cc.GLNode", "create")
node:setPosition(30, 40)
scene:addChild(node)
node:registerScriptDrawHandler(function(transform, flags)
    calls = calls + 1
    seen.transform, seen.flags = transform, flags
    if not program then buildProgram() end
    drawTriangle({ 1, 0, 0 })
    seen.pixel = gl.readPixels(20, 20, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, 4)
    seen.outside = gl.readPixels(900, 600, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, 4)
    seen.short = gl.readPixels(0, 0, 4, 4, GL_RGBA, GL_UNSIGNED_BYTE, 3)    -- shorter than the block
    seen.long = gl.readPixels(20, 20, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, 10)  -- longer than the block
end)
kiln_test.step()
T.eq(calls, 1, "the handler ran once in the frame")
T.eq(#seen.transform, 16, "a transform of 16 numbers")
T.eq(seen.transform[13], 30, "its x translation under key 13")
T.eq(seen.transform[14], 40, "and y under 14")
T.eq(seen.pixel[1], 255, "red inside the triangle")
T.eq(seen.pixel[2], 0, "no green")
T.truthy(seen.outside[1] ~= 255 or seen.outside[3] ~= 0, "the triangle stays in its quarter")
T.eq(#seen.short, 3, "a table of the asked length")
T.eq(#seen.long, 10, "a longer table, zero past the pixel")
T.eq(seen.long[1], 255, "the pixel first")
T.eq(seen.long[10], 0, "zero beyond it")
kiln_test.step()
T.eq(seen.flags, 0, "an unchanged node passes no flags")
node:setPosition(31, 40)
kiln_test.step()
T.eq(seen.flags % 2, 1, "a moved node passes the transform bit")

-- A second handler replaces the first; unregistering stops the calls.
local second = 0
node:registerScriptDrawHandler(function() second = second + 1 end)
local before = calls
kiln_test.step()
T.eq(calls, before, "the first handler is released")
T.eq(second, 1, "the second one runs")
node:unregisterScriptDrawHandler()
node:unregisterScriptDrawHandler()
kiln_test.step()
T.eq(second, 1, "no handler, no call")
node:setVisible(false)
node:registerScriptDrawHandler(function() second = second + 1 end)
kiln_test.step()
T.eq(second, 1, "an invisible node is not visited")
node:setVisible(true)

T.cases("node errors", {
    { function() node:registerScriptDrawHandler(nil) end, "error in function 'registerScriptDrawHandler'." },
    { function() node:registerScriptDrawHandler(5) end, "error in function 'registerScriptDrawHandler'." },
    { function() node:registerScriptDrawHandler(function() end, 1) end,
        "error in function 'registerScriptDrawHandler'." },
    { function() cc.GLNode.create(cc.Node) end, "error in function 'create'." },
    { function() node:setShaderProgram(5) end, "error in function 'setShaderProgram'." },
}, function(row)
    local message = T.errorOf(row[1])
    T.truthy(message and message:find(row[2], 1, true), "raises " .. row[2] .. ", got " .. tostring(message))
end)
node:setShaderProgram(cc.GLProgramCache:getInstance():getGLProgram("ShaderPositionTextureColor"))
T.truthy(node:getGLProgram() ~= nil, "the program is held as the node's")
-- A program that is gone is refused before the node lets its own go.
local goneProgram = cc.GLProgram:create("missing.vsh", "missing.fsh")
kiln_test.step()
local held = node:getGLProgram()
local ok, message = pcall(node.setShaderProgram, node, goneProgram)
T.eq(ok, false, "a gone program raises")
T.eq(message, "invalid argument #2 (cc.GLProgram) in function 'lua_kiln_GLNode_setShaderProgram': the object is gone",
    "the gone program's error")
T.eq(node:getGLProgram(), held, "the node keeps its program")

-- Uniforms, element draws, textures and framebuffers, each checked inside a frame.
local checks = {}
local function checkedHandler(body)
    return function(...)
        local ok, message = pcall(body, ...)
        if not ok then T.fail("handler: " .. tostring(message)) end
    end
end
node:registerScriptDrawHandler(checkedHandler(function()
    gl._useProgram(program)
    gl.uniform3fv(mixLocation, 1, 3, { 0.25, 0.5, 0.75 })
    local mix = gl._getUniform(program, mixLocation)
    checks.mix = mix
    gl.uniform1i(modeLocation, 7)
    checks.mode = gl._getUniform(program, modeLocation)
    checks.samplerError = T.errorOf(gl._getUniform, program, gl._getUniformLocation(program, "u_texture"))
    -- A count beyond the values given uploads nothing.
    gl.uniform3fv(mixLocation, 2, 3, { 9, 9, 9 })
    checks.mixAfter = gl._getUniform(program, mixLocation)

    -- Green through client indices, then blue through an element buffer.
    gl.uniform4f(colorLocation, 0, 1, 0, 1)
    local buffer = gl._createBuffer()
    gl._bindBuffer(GL_ARRAY_BUFFER, buffer)
    gl.bufferData(GL_ARRAY_BUFFER, 8, { 0, 0, 1, 0, 0, 1, 1, 1 }, GL_STATIC_DRAW)
    onlyAttributeZero()
    gl.vertexAttribPointer(0, 2, GL_FLOAT, false, 0, 0)
    gl.drawElements(GL_TRIANGLES, 3, GL_UNSIGNED_SHORT, 3, { 0, 1, 2 })
    gl.finish()
    checks.green = gl.readPixels(500, 340, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, 4)
    gl.drawElements(GL_TRIANGLES, 6, 0x1402, 0)  -- an unknown index type: nothing
    gl.drawElements(GL_TRIANGLES, 6, GL_UNSIGNED_SHORT, 0)  -- no element buffer bound: refused
    gl.drawElements(GL_TRIANGLES, 9, GL_UNSIGNED_SHORT, 3, { 0, 1, 2 })  -- more than given: refused
    gl.uniform4f(colorLocation, 0, 0, 1, 1)
    local elements = gl._createBuffer()
    gl._bindBuffer(GL_ELEMENT_ARRAY_BUFFER, elements)
    gl.bufferData(GL_ELEMENT_ARRAY_BUFFER, 0, {}, GL_STATIC_DRAW)
    gl._bindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0)
    gl._deleteBuffer(elements)
    -- A script number is never kept as a client pointer.
    gl._bindBuffer(GL_ARRAY_BUFFER, 0)
    gl.vertexAttribPointer(0, 2, GL_FLOAT, false, 0, 12)
    gl.enableVertexAttribArray(1)
    gl.drawArrays(GL_TRIANGLES, 0, 3)
    gl.disableVertexAttribArray(1)
    gl._deleteBuffer(buffer)

    -- A texture filled by _texSubImage2D's pixel table, read through a framebuffer.
    local texture = gl._createTexture()
    gl._bindTexture(GL_TEXTURE_2D, texture)
    gl._texImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 2, 2, 0, GL_RGBA, GL_UNSIGNED_BYTE, 0, {})
    checks.uploaded = gl._texSubImage2D(GL_TEXTURE_2D, 0, 0, 0, 2, 2, GL_RGBA, GL_UNSIGNED_BYTE, 16,
        { 10, 20, 30, 255, 40, 50, 60, 255, 70, 80, 90, 255, 100, 110, 120, 255 })
    gl._texImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 4, 4, 0, GL_RGBA, GL_UNSIGNED_BYTE, 3, { 1, 2, 3 })  -- too short: refused
    local framebuffer = gl._createFramebuffer(7)
    checks.framebufferName = framebuffer
    gl._bindFramebuffer(GL_FRAMEBUFFER, framebuffer)
    gl.framebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0)
    checks.complete = gl.checkFramebufferStatus(GL_FRAMEBUFFER)
    checks.isFramebuffer = gl.isFramebuffer(framebuffer)
    checks.texels = gl.readPixels(0, 0, 2, 2, GL_RGBA, GL_UNSIGNED_BYTE, 16)
    gl._bindFramebuffer(GL_FRAMEBUFFER, 0)
    gl._deleteFramebuffer(framebuffer)
    gl._deleteTexture(texture)
    checks.extensions = gl.getSupportedExtensions()
    checks.error = gl.getError()
end))
kiln_test.step()
T.near(checks.mix[1], 0.25, "a vec3 uniform read by its location", 1e-6)
T.eq(#checks.mix, 3, "three numbers")
T.eq(#checks.mode, 1, "an int uniform: one number")
T.eq(checks.mode[1], 7, "its value")
T.truthy(checks.samplerError and checks.samplerError:find("glGetUniformfv", 1, true), "a sampler raises")
T.near(checks.mixAfter[1], 0.25, "a short uniform array is refused", 1e-6)
T.eq(checks.green[2], 255, "drawn from client indices")
T.truthy(checks.framebufferName ~= 7, "a fresh framebuffer name, not the number given")
T.eq(checks.complete, GL_FRAMEBUFFER_COMPLETE, "complete")
T.eq(checks.isFramebuffer, true, "a framebuffer")
T.eq(#checks.uploaded, 16, "the uploaded bytes")
T.eq(checks.texels[1], 10, "the first texel uploaded from the table")
T.eq(checks.texels[15], 120, "the last texel")
T.truthy(#checks.extensions > 0, "extension names")
for _, name in ipairs(checks.extensions) do
    T.truthy(name ~= "" and not name:find("[ ,]"), "a clean extension name: " .. name)
end

-- cc.DrawPrimitives from a handler: a solid red rectangle and a green polygon.
local drawn = {}
node:registerScriptDrawHandler(checkedHandler(function()
    cc.DrawPrimitives.drawColor4B(255, 0, 0, 255)
    cc.DrawPrimitives.drawSolidRect({ x = 100, y = 100 }, { x = 200, y = 200 }, { r = 1, g = 0, b = 0, a = 1 })
    cc.DrawPrimitives.drawSolidPoly({ { x = 300, y = 100 }, { x = 400, y = 100 }, { x = 350, y = 200 } }, 3,
        { r = 0, g = 1, b = 0, a = 1 })
    cc.DrawPrimitives.drawPoly({ { x = 500, y = 100 }, { x = 600, y = 100 } }, 2, false)
    cc.DrawPrimitives.drawCircle({ x = 700, y = 150 }, 40, 0, 16, true)
    cc.DrawPrimitives.drawCircle({ x = 700, y = 150 }, 40, 0, 16, false, 2, 0.5)
    cc.DrawPrimitives.drawSolidCircle({ x = 800, y = 150 }, 30, 0, 16)
    cc.DrawPrimitives.drawPoint({})
    cc.DrawPrimitives.drawPoints({ { x = 5, y = 5 } }, 1)
    cc.DrawPrimitives.drawPoints({}, 0)
    cc.DrawPrimitives.drawLine({ x = 0, y = 0 }, { x = 10, y = 10 })
    cc.DrawPrimitives.drawRect({ x = 0, y = 0 }, { x = 10, y = 10 })
    cc.DrawPrimitives.drawQuadBezier({ x = 0, y = 0 }, { x = 5, y = 10 }, { x = 10, y = 0 }, 8)
    cc.DrawPrimitives.drawCubicBezier({ x = 0, y = 0 }, { x = 5, y = 10 }, { x = 8, y = -3 }, { x = 10, y = 0 }, 8)
    cc.DrawPrimitives.drawCatmullRom({ { x = 0, y = 0 }, { x = 50, y = 50 }, { x = 90, y = 0 } }, 10)
    cc.DrawPrimitives.drawCardinalSpline({ { x = 0, y = 0 }, { x = 50, y = 50 } }, 0.5, 10)
    cc.DrawPrimitives.drawCatmullRom({}, 10)                  -- empty: refused
    cc.DrawPrimitives.drawCardinalSpline({ 1, 2 }, 0.5, 10)   -- bad entries: nothing, no error
    cc.DrawPrimitives.setPointSize(3)
    cc.DrawPrimitives.drawColor4F(1, 1, 1, 1)
    gl.finish()
    drawn.red = gl.readPixels(150, 150, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, 4)
    drawn.green = gl.readPixels(350, 130, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, 4)
    drawn.tooMany = T.errorOf(cc.DrawPrimitives.drawPoints, { { x = 1, y = 1 } }, 2)
    drawn.badPoly = T.errorOf(cc.DrawPrimitives.drawPoly, { { x = 1, y = 1 } }, 1, 5)
    drawn.negative = T.errorOf(cc.DrawPrimitives.drawSolidPoly, { { x = 1, y = 1 } }, -4, { r = 1, g = 1, b = 1, a = 1 })
end))
kiln_test.step()
T.eq(drawn.red[1], 255, "solid rectangle")
T.eq(drawn.green[2], 255, "solid polygon")
T.truthy(drawn.tooMany and drawn.tooMany:find("error in function 'drawPoints'.", 1, true), "a count beyond the table")
T.truthy(drawn.badPoly and drawn.badPoly:find("error in function 'ccDrawPoly'.", 1, true), "closed is a boolean")
T.eq(drawn.negative, nil, "a negative count draws nothing")
node:unregisterScriptDrawHandler()
kiln_test.step()
