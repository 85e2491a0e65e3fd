-- A writer of builder scene documents (.ccbi) for the "kilnbuilder" tests:
-- the body is written field by field while the strings it names are
-- collected; bytes() puts the header and the string cache in front.
-- Loaded with dofile by the tests.
local M = {}

-- The Elias gamma code of v >= 1, bits packed from each byte's least
-- significant bit, ending on a byte boundary.
local function gamma(out, v)
    local bits = {}
    local n = 0
    while 2 ^ (n + 1) <= v do
        n = n + 1
    end
    for _ = 1, n do
        bits[#bits + 1] = 0
    end
    for i = n, 0, -1 do
        bits[#bits + 1] = math.floor(v / 2 ^ i) % 2
    end
    for start = 1, #bits, 8 do
        local byte = 0
        for k = 0, 7 do
            if bits[start + k] == 1 then
                byte = byte + 2 ^ k
            end
        end
        out[#out + 1] = string.char(byte)
    end
end

-- An IEEE 754 single, little-endian (normal numbers).
local function float32(x)
    local sign = 0
    if x < 0 then
        sign = 1
        x = -x
    end
    local m, e = math.frexp(x)
    local exponent = e - 1 + 127
    local mantissa = math.floor((m * 2 - 1) * 2 ^ 23 + 0.5)
    if mantissa == 2 ^ 23 then
        mantissa = 0
        exponent = exponent + 1
    end
    local bits = sign * 2 ^ 31 + exponent * 2 ^ 23 + mantissa
    local out = {}
    for _ = 1, 4 do
        out[#out + 1] = string.char(bits % 256)
        bits = math.floor(bits / 256)
    end
    return table.concat(out)
end

local Writer = {}
Writer.__index = Writer

function M.writer(scriptControlled)
    return setmetatable({ body = {}, strings = {}, index = {}, scriptControlled = scriptControlled or false }, Writer)
end

function Writer:u(v)
    gamma(self.body, v + 1)
    return self
end

function Writer:s(v)
    if v > 0 then
        gamma(self.body, 2 * v + 1)
    elseif v == 0 then
        gamma(self.body, 1)
    else
        gamma(self.body, -2 * v)
    end
    return self
end

function Writer:byte(v)
    self.body[#self.body + 1] = string.char(v)
    return self
end

-- A float in its shortest form: 0, 1, -1 and 0.5 take one byte, other whole
-- numbers a type byte and a signed integer, the rest five bytes.
function Writer:f(v)
    if v == 0 then
        return self:byte(0)
    elseif v == 1 then
        return self:byte(1)
    elseif v == -1 then
        return self:byte(2)
    elseif v == 0.5 then
        return self:byte(3)
    elseif v == math.floor(v) then
        return self:byte(4):s(v)
    end
    self:byte(5)
    self.body[#self.body + 1] = float32(v)
    return self
end

function Writer:str(text)
    local i = self.index[text]
    if not i then
        self.strings[#self.strings + 1] = text
        i = #self.strings - 1
        self.index[text] = i
    end
    return self:u(i)
end

-- The sequences: each { name, duration, id, chained, callbacks = {{time,
-- name, target}}, sounds = {{time, file, pitch, pan, gain}} }; then the
-- autoplay id.
function Writer:sequences(list, autoplay)
    self:u(#list)
    for _, seq in ipairs(list) do
        self:f(seq.duration):str(seq.name):u(seq.id):s(seq.chained or -1)
        local callbacks = seq.callbacks or {}
        self:u(#callbacks)
        for _, key in ipairs(callbacks) do
            self:f(key[1]):str(key[2]):u(key[3])
        end
        local sounds = seq.sounds or {}
        self:u(#sounds)
        for _, key in ipairs(sounds) do
            self:f(key[1]):str(key[2]):f(key[3]):f(key[4]):f(key[5])
        end
    end
    return self:s(autoplay or -1)
end

-- The head of a node record; its animated properties follow (noAnimation()
-- for none).
function Writer:node(className, memberType, memberName, controller)
    self:str(className)
    if self.scriptControlled then
        self:str(controller or "")
    end
    self:u(memberType or 0)
    if (memberType or 0) ~= 0 then
        self:str(memberName)
    end
    return self
end

function Writer:noAnimation()
    return self:u(0)
end

function Writer:props(regular, extra)
    return self:u(regular):u(extra or 0)
end

function Writer:prop(propertyType, name, platform)
    return self:u(propertyType):str(name):byte(platform or 0)
end

function Writer:bytes(version)
    local out = { "ibcc" }
    gamma(out, (version or 5) + 1)
    out[#out + 1] = string.char(self.scriptControlled and 1 or 0)
    gamma(out, #self.strings + 1)
    for _, text in ipairs(self.strings) do
        out[#out + 1] = string.char(math.floor(#text / 256), #text % 256)
        out[#out + 1] = text
    end
    out[#out + 1] = table.concat(self.body)
    return table.concat(out)
end

function M.save(path, bytes)
    local handle = assert(io.open(path, "wb"))
    handle:write(bytes)
    handle:close()
    return path
end

-- Property types of the format.
M.POSITION, M.SIZE, M.DEGREES, M.INTEGER, M.CHECK, M.BYTE, M.COLOR3 = 0, 1, 5, 6, 9, 12, 13
M.BLOCK, M.BLOCK_CONTROL, M.STRING, M.SCALE_LOCK = 21, 25, 24, 4

return M
