-- Writers of armature export files for the "ccs" tests: a sprite sheet
-- (an image drawn and saved by the engine, and its property list) and JSON
-- armature files built from small tables. Loaded with dofile by the tests.
local M = {}

local function write(path, text)
    local handle = assert(io.open(path, "wb"))
    handle:write(text)
    handle:close()
    return path
end
M.write = write

-- A sheet of 16 x 16 frames laid left to right on one solid red image.
function M.sheet(dir, stem, names)
    local width = 16 * #names
    local rt = cc.RenderTexture:create(width, 16)
    rt:retain()
    rt:beginWithClear(1, 0, 0, 1)
    rt["end"](rt)
    kiln_test.step()
    local image = rt:newImage()
    assert(image:saveToFile(dir .. "/" .. stem .. ".png"), "sheet image written")
    image:release()
    rt:release()
    local frames = {}
    for i, name in ipairs(names) do
        frames[#frames + 1] = string.format("<key>%s</key><dict><key>x</key><real>%d</real><key>y</key><real>0</real>" ..
            "<key>width</key><real>16</real><key>height</key><real>16</real><key>offsetX</key><real>0</real>" ..
            "<key>offsetY</key><real>0</real><key>originalWidth</key><integer>16</integer>" ..
            "<key>originalHeight</key><integer>16</integer></dict>", name, (i - 1) * 16)
    end
    return write(dir .. "/" .. stem .. ".plist", '<?xml version="1.0" encoding="UTF-8"?>\n' ..
        '<plist version="1.0"><dict><key>frames</key><dict>' .. table.concat(frames) ..
        "</dict><key>metadata</key><dict><key>format</key><integer>0</integer><key>textureFileName</key>" ..
        "<string>" .. stem .. ".png</string></dict></dict></plist>\n")
end

-- JSON text of a Lua value: tables with an array part become arrays, others
-- objects with their keys sorted (so files are stable).
local function json(v)
    local t = type(v)
    if t == "string" then
        return string.format("%q", v)
    elseif t == "number" then
        return string.format("%.9g", v)
    elseif t == "boolean" then
        return tostring(v)
    elseif t == "table" then
        if #v > 0 or next(v) == nil and getmetatable(v) == M.array then
            local parts = {}
            for _, x in ipairs(v) do
                parts[#parts + 1] = json(x)
            end
            return "[" .. table.concat(parts, ",") .. "]"
        end
        local keys = {}
        for k in pairs(v) do
            keys[#keys + 1] = k
        end
        table.sort(keys)
        local parts = {}
        for _, k in ipairs(keys) do
            parts[#parts + 1] = string.format("%q:%s", k, json(v[k]))
        end
        return "{" .. table.concat(parts, ",") .. "}"
    end
    error("no JSON form for " .. t)
end
M.array = {}
local function list(t)
    return setmetatable(t or {}, M.array)
end

-- One key frame: at frame `at`, bone x `x`, an optional event name.
function M.key(at, x, event)
    return { fi = at, x = x or 0, y = 0, kX = 0, kY = 0, cX = 1, cY = 1, z = 0, dI = 0, twE = 0,
             tweenFrame = true, evt = event }
end

-- spec: { name, bones = {{name, parent, x, displays = {names}}},
--         movements = {{name, dr, to, drTW, lp, tracks = {bone = {frames}}}},
--         textures = {{name, contours = {{{x, y}, ...}}}}, sheets = {names} }
function M.armatureJson(spec)
    local bones = {}
    for _, b in ipairs(spec.bones) do
        local displays = {}
        for _, d in ipairs(b.displays or {}) do
            displays[#displays + 1] = { name = d, displayType = 0,
                skin_data = { { x = 0, y = 0, cX = 1, cY = 1, kX = 0, kY = 0 } } }
        end
        bones[#bones + 1] = { name = b.name, parent = b.parent or "", z = b.z or 0, x = b.x or 0, y = 0,
            kX = 0, kY = 0, cX = 1, cY = 1, display_data = list(displays) }
    end
    local movements = {}
    for _, m in ipairs(spec.movements or {}) do
        local tracks = {}
        for bone, frames in pairs(m.tracks) do
            tracks[#tracks + 1] = { name = bone, dl = 0, frame_data = list(frames) }
        end
        table.sort(tracks, function(a, b) return a.name < b.name end)
        movements[#movements + 1] = { name = m.name, dr = m.dr, to = m.to or 0, drTW = m.drTW or m.dr,
            lp = m.lp or false, sc = 1, twE = 0, mov_bone_data = list(tracks) }
    end
    local textures = {}
    for _, t in ipairs(spec.textures or {}) do
        local contours = {}
        for _, c in ipairs(t.contours or {}) do
            local vertices = {}
            for _, v in ipairs(c) do
                vertices[#vertices + 1] = { x = v[1], y = v[2] }
            end
            contours[#contours + 1] = { vertex = list(vertices) }
        end
        textures[#textures + 1] = { name = t.name, width = 16, height = 16, pX = 0, pY = 0,
            contour_data = list(contours) }
    end
    return json({
        armature_data = { { __type = "ArmatureData", version = 0.3, name = spec.name, bone_data = list(bones) } },
        animation_data = { { name = spec.name, mov_data = list(movements) } },
        texture_data = list(textures),
        config_file_path = list(spec.sheets),
    })
end

function M.writeArmature(dir, spec)
    return write(dir .. "/" .. spec.name .. ".json", M.armatureJson(spec))
end

return M
