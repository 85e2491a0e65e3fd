-- Checks shared by the Lua test files. A failed check is recorded with the
-- line that made it; the runner reports every recorded failure.
T = { failures = {}, checks = 0 }

local function where(level)
    local info = debug.getinfo(level + 1, "Sl")
    if not info then
        return "?"
    end
    return (info.short_src or "?") .. ":" .. tostring(info.currentline)
end

local function show(v)
    if type(v) == "string" then
        return string.format("%q", v)
    end
    return tostring(v)
end

function T.fail(message, level)
    T.failures[#T.failures + 1] = where((level or 1) + 1) .. ": " .. message
end

function T.eq(actual, expected, what)
    T.checks = T.checks + 1
    if actual ~= expected then
        T.fail(string.format("%s: expected %s, got %s", what or "value", show(expected), show(actual)), 2)
    end
end

function T.near(actual, expected, what, eps)
    T.checks = T.checks + 1
    if type(actual) ~= "number" or math.abs(actual - expected) > (eps or 1e-4) then
        T.fail(string.format("%s: expected about %s, got %s", what or "value", show(expected), show(actual)), 2)
    end
end

function T.truthy(value, what)
    T.checks = T.checks + 1
    if not value then
        T.fail((what or "value") .. ": expected a true value, got " .. show(value), 2)
    end
end

-- The message of the error `fn` raises, without the position prefix.
function T.errorOf(fn, ...)
    local ok, message = pcall(fn, ...)
    if ok then
        return nil
    end
    message = tostring(message)
    return (message:gsub("^[^\n]-:%d+: ", "", 1))
end

-- `fn` must raise exactly `expected` (position prefix aside).
function T.raises(fn, expected, what)
    T.checks = T.checks + 1
    local message = T.errorOf(fn)
    if message == nil then
        T.fail((what or "call") .. ": no error raised, expected " .. show(expected), 2)
    elseif message ~= expected then
        T.fail(string.format("%s: expected error %s, got %s", what or "call", show(expected), show(message)), 2)
    end
end

-- The three count-error texts and the invalid-arguments text of generated bindings.
function T.countInstance(label, argc, expected)
    return string.format("%s has wrong number of arguments: %d, was expecting %d \n", label, argc, expected)
end

function T.countStatic(label, argc, expected)
    return string.format("%s has wrong number of arguments: %d, was expecting %d\n ", label, argc, expected)
end

function T.countOverloaded(label, argc, expected)
    return string.format("%s has wrong number of arguments: %d, was expecting %d", label, argc, expected)
end

function T.countManual(label, argc, expected)
    return string.format("%s has wrong number of arguments: %d, was expecting %d\n", label, argc, expected)
end

function T.invalid(functionName)
    return "invalid arguments in function '" .. functionName .. "'"
end

-- Runs fn(row) for each row of a table of cases; an error inside a row is a
-- failure naming the row.
function T.cases(name, rows, fn)
    for i, row in ipairs(rows) do
        local ok, err = pcall(fn, row)
        if not ok then
            T.fail(string.format("%s[%d] (%s): %s", name, i, tostring(row.name or row[1]), tostring(err)), 2)
        end
    end
end

-- A scene running on the director, for tests that need running nodes.
function T.runningScene()
    local director = cc.Director:getInstance()
    local scene = cc.Scene:create()
    if director:getRunningScene() then
        director:replaceScene(scene)
    else
        director:runWithScene(scene)
    end
    kiln_test.step()
    return scene
end

-- Writes a red picture of the given size, drawn and saved by the engine, to
-- `path` (a file of the test's temporary folder, which is made the writable
-- folder while it is saved).
function T.writeRedImage(path, width, height)
    local files = cc.FileUtils:getInstance()
    local savedWritable = files:getWritablePath()
    files:setWritablePath(kiln_test.tmp_dir .. "/")
    local rt = cc.RenderTexture:create(width, height)
    cc.Director:getInstance():getRunningScene():addChild(rt)
    rt:beginWithClear(1, 0, 0, 1)
    rt["end"](rt)
    kiln_test.step()
    local image = rt:newImage()
    T.eq(image:saveToFile(path), true, "red image written to " .. path)
    image:release()
    rt:removeFromParent()
    files:setWritablePath(savedWritable)
end

-- Writes `text` to the file `name` of the test's temporary folder and
-- returns the file's path.
function T.writeTempFile(name, text)
    local path = kiln_test.tmp_dir .. "/" .. name
    local handle = assert(io.open(path, "w"))
    handle:write(text)
    handle:close()
    return path
end

-- A 16-bit mono RIFF WAVE of `seconds` of square wave (8000 frames a second
-- unless `rate` says otherwise) in the test's folder; returns its path.
function T.writeWav(name, seconds, rate)
    rate = rate or 8000
    local function le(n, bytes)
        local out = {}
        for i = 1, bytes do
            out[i] = string.char(n % 256)
            n = math.floor(n / 256)
        end
        return table.concat(out)
    end
    local samples = {}
    for i = 0, math.floor(seconds * rate) - 1 do
        samples[#samples + 1] = le(math.floor(i / 20) % 2 == 0 and 8000 or 65536 - 8000, 2)
    end
    local data = table.concat(samples)
    return T.writeTempFile(name, "RIFF" .. le(36 + #data, 4) .. "WAVEfmt " .. le(16, 4) .. le(1, 2) .. le(1, 2)
        .. le(rate, 4) .. le(rate * 2, 4) .. le(2, 2) .. le(16, 2) .. "data" .. le(#data, 4) .. data)
end
