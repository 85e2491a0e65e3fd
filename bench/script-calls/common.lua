-- Shared by the three timing scripts of bench/script_calls.sh: runs a case
-- ROUNDS times over CALLS calls and prints one line per case:
--   calls: <engine> <case> ns=<median ns per call> rounds=<r1,r2,...>
-- `clock` is the process's processor time in seconds (os.clock or the bench
-- host's equivalent): a busy shared machine disturbs it less than wall time.
local M = {}

M.CALLS = tonumber(os.getenv("CALLS") or "") or 1000000
M.ROUNDS = tonumber(os.getenv("ROUNDS") or "") or 5
-- CASES: Lua patterns separated by commas; only the cases whose name one of
-- them finds run (default all).
M.CASES = os.getenv("CASES")
-- The engine's print is silent in release builds; release_print writes.
local write = release_print or print

local function median(values)
    local sorted = {}
    for i = 1, #values do
        sorted[i] = values[i]
    end
    table.sort(sorted)
    local n = #sorted
    if n % 2 == 1 then
        return sorted[(n + 1) / 2]
    end
    return (sorted[n / 2] + sorted[n / 2 + 1]) / 2
end

-- Prints the line of a case whose rounds took `rounds` (ns per call each).
function M.report(engine, name, rounds)
    local text = {}
    for i = 1, #rounds do
        text[i] = string.format("%.1f", rounds[i])
    end
    write(string.format("calls: %s %s ns=%.1f rounds=%s", engine, name, median(rounds),
        table.concat(text, ",")))
end

-- Whether the case `name` runs (see CASES).
function M.wanted(name)
    if not M.CASES then
        return true
    end
    for pattern in M.CASES:gmatch("[^,]+") do
        if name:find(pattern) then
            return true
        end
    end
    return false
end

-- run(calls) makes `calls` calls; its time over ROUNDS rounds is reported.
function M.case(engine, name, clock, run)
    if not M.wanted(name) then
        return
    end
    local rounds = {}
    run(math.min(M.CALLS, 10000)) -- warm caches and the allocator
    for r = 1, M.ROUNDS do
        collectgarbage("collect")
        local start = clock()
        run(M.CALLS)
        rounds[r] = (clock() - start) * 1e9 / M.CALLS
    end
    M.report(engine, name, rounds)
end

-- The protected calls scripts make, the same on every side: an empty
-- function called through pcall and xpcall, a coroutine resumed to its next
-- yield, and a value taken from a coroutine.wrap generator.
function M.protectedCallCases(engine, clock)
    local function empty() end
    local function handler(m)
        return m
    end
    M.case(engine, "pcall(empty)", clock, function(n)
        for _ = 1, n do
            pcall(empty)
        end
    end)
    M.case(engine, "xpcall(empty)", clock, function(n)
        for _ = 1, n do
            xpcall(empty, handler)
        end
    end)
    M.case(engine, "coroutine.resume+yield", clock, function(n)
        local co = coroutine.create(function()
            while true do
                coroutine.yield()
            end
        end)
        for _ = 1, n do
            coroutine.resume(co)
        end
    end)
    M.case(engine, "coroutine.wrap-generator", clock, function(n)
        local values = coroutine.wrap(function()
            local i = 0
            while true do
                i = i + 1
                coroutine.yield(i)
            end
        end)
        for _ = 1, n do
            values()
        end
    end)
end

return M
