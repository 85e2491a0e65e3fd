-- The chunk loaders (load, loadstring, loadfile, dofile and require's file
-- loader) answering good and bad input: run by lua5.1 and by the engine, the
-- lines it prints must be the same. `dir` (set before it runs) is a scratch
-- folder; `write(line)` prints a line.
local function show(...)
    local parts = { tostring(select("#", ...)) }
    for i = 1, select("#", ...) do
        local v = select(i, ...)
        parts[#parts + 1] = type(v) == "function" and "function" or type(v) == "table" and "table" or tostring(v)
    end
    return table.concat(parts, " | ")
end

local function case(name, f, ...)
    write(name .. ": " .. show(pcall(f, ...)))
end

-- A reader answering `pieces` in turn, then nil.
local function piecesOf(pieces)
    local i = 0
    return function()
        i = i + 1
        return pieces[i]
    end
end

local function bytesOf(text)
    local pieces = {}
    for i = 1, #text do
        pieces[i] = text:sub(i, i)
    end
    return pieces
end

local function file(name, content)
    local path = dir .. "/" .. name
    local f = assert(io.open(path, "wb"))
    f:write(content)
    f:close()
    return path
end

local function run(loaded, ...)
    if type(loaded) ~= "function" then
        return loaded, ...
    end
    return pcall(loaded)
end

local dumped = string.dump(function() return "from a dump", 7 end)

-- load(reader)
case("reader raises", load, function() error("disk gone") end)
case("reader raises a table", load, function() error({}) end)
case("reader answers a table", load, function() return {} end)
case("reader answers true", load, function() return true end)
case("reader answers a number", function() return run(load(piecesOf({ "return ", 42 }))) end)
case("reader answers nil at once", function() return run(load(function() return nil end)) end)
case("reader answers an empty string at once", function() return run(load(piecesOf({ "", "return 1" }))) end)
case("reader ends with an empty string", function() return run(load(piecesOf({ "return 'a'", "", "..'b'" }))) end)
case("pieces", function() return run(load(piecesOf(bytesOf("local x = 2 return x * 21, 'end'")))) end)
case("pieces then an error", load, piecesOf({ "return 1", 5, {} }))
case("a syntax error before the reader fails", function()
    local calls = 0
    return load(function()
        calls = calls + 1
        if calls == 1 then
            return "x = = "
        end
        error("read too far")
    end)
end)
case("a reader that never ends", function()
    local calls = 0
    return load(function()
        calls = calls + 1
        if calls > 1000 then
            error("read too far")
        end
        return "return 1 "
    end)
end)
case("a syntax error", load, piecesOf({ "return +" }))
case("a runtime error", function() return run(load(piecesOf({ "error('at run', 0)" }))) end)
case("a chunk name", load, piecesOf({ "return +" }), "=named")
case("a string chunk name", load, piecesOf({ "return +" }), "source text")
case("a number chunk name", load, piecesOf({ "return +" }), 12)
case("a table chunk name", load, piecesOf({ "return 1" }), {})
case("no reader", load, nil)
case("a string reader", load, "return 1")
case("a reader that yields", function()
    return coroutine.wrap(function() return load(function() coroutine.yield(1) end) end)()
end)
case("a reader that resumes", function()
    local co = coroutine.create(function() coroutine.yield("return 'resumed'") end)
    return run(load(function()
        local _, piece = coroutine.resume(co)
        return piece
    end))
end)
case("a precompiled chunk in pieces", function() return run(load(piecesOf(bytesOf(dumped)))) end)
case("a precompiled chunk in one piece", function() return run(load(piecesOf({ dumped }))) end)
case("a precompiled chunk cut short", load, piecesOf({ dumped:sub(1, 10) }))
case("a precompiled chunk's header damaged", load, piecesOf({ "\27Lua\81\0\1\4\4\4\8\1", "rest" }))
case("a precompiled chunk then an error", load, piecesOf({ dumped:sub(1, 12), {} }))
case("a precompiled chunk whose reader raises", function()
    local first = true
    return load(function()
        if first then
            first = false
            return dumped:sub(1, 12)
        end
        error("disk gone")
    end)
end)

-- loadstring
case("loadstring", function() return run(loadstring("return 'text'")) end)
case("loadstring, a syntax error", loadstring, "return +")
case("loadstring, a long chunk's error", loadstring, "local a = 1\nlocal b = 2\nreturn + " .. ("x"):rep(80))
case("loadstring, a chunk name", loadstring, "return +", "=here")
case("loadstring, a precompiled chunk", function() return run(loadstring(dumped)) end)
case("loadstring, a damaged header", loadstring, "\27Lua\81\0\1\4\4\4\8\1rest")
case("loadstring, the signature alone", loadstring, "\27")
case("loadstring, no string", loadstring, nil)
case("loadstring, a number", function() return run(loadstring(5)) end)

-- Refused precompiled chunks, also under an error handler (an xpcall here;
-- the host runs its entry script under its traceback function): the VM's
-- refusal is a syntax error that reaches no handler, so the message comes
-- back bare, while a reader's own error passes through the handler.
local function handler(message)
    return "handled: " .. tostring(message)
end

local function caseUnderHandler(name, f, ...)
    local args = { n = select("#", ...), ... }
    write(name .. " under xpcall: " .. show(xpcall(function() return f(unpack(args, 1, args.n)) end, handler)))
end

for _, row in ipairs({
    { "shorter than a header", "\27return 1" },
    { "a damaged header", "\27Lua" .. ("x"):rep(20) },
    { "a body cut short", dumped:sub(1, 20) },
}) do
    case("load, " .. row[1], load, piecesOf({ row[2] }))
    caseUnderHandler("load, " .. row[1], load, piecesOf({ row[2] }))
    case("loadstring, " .. row[1], loadstring, row[2])
    caseUnderHandler("loadstring, " .. row[1], loadstring, row[2])
end
caseUnderHandler("load, a precompiled chunk then an error", load, piecesOf({ dumped:sub(1, 12), {} }))

-- loadfile and dofile
local good = file("good.lua", "return 'good', ...")
local broken = file("broken.lua", "local x = 1\nreturn +")
local failing = file("failing.lua", "local x = 1\nerror('failed at run')")
local shell = file("shell.lua", "#!/usr/bin/env lua\nlocal x = 1\nreturn +")
local shellGood = file("shell_good.lua", "# a header\nreturn 'after the header'")
local precompiled = file("dumped.luac", dumped)
local shellPrecompiled = file("shell_dumped.luac", "#!/usr/bin/env lua\n" .. dumped)
case("loadfile", function() return run(loadfile(good)) end)
case("loadfile, a missing file", loadfile, dir .. "/missing.lua")
case("loadfile, a folder", loadfile, dir)
case("loadfile, a syntax error", loadfile, broken)
case("loadfile, a header line then an error", loadfile, shell)
case("loadfile, a header line", function() return run(loadfile(shellGood)) end)
case("loadfile, a precompiled chunk", function() return run(loadfile(precompiled)) end)
case("loadfile, a header line then a precompiled chunk", function() return run(loadfile(shellPrecompiled)) end)
case("loadfile, a table", loadfile, {})
case("dofile", dofile, good)
case("dofile, a missing file", dofile, dir .. "/missing.lua")
case("dofile, a syntax error", dofile, broken)
case("dofile, an error at run", dofile, failing)
case("dofile, a precompiled chunk", dofile, precompiled)

-- require's file loader
file("broken_module.lua", "return +")
file("failing_module.lua", "error('module failed', 0)")
file("good_module.lua", "return { name = ... }")
package.path = dir .. "/?.lua"
case("require, a module with a syntax error", require, "broken_module")
case("require, a module that fails", require, "failing_module")
case("require, a module", function() return require("good_module").name end)
