-- The engine's side of the script-call benchmark, run by the bench host
-- (script_calls_bench). Objects made by `create` are autoreleased: every BATCH
-- calls the script drains them, ending a frame as the director does (the host
-- frees them outside any script call), and the drain is timed with the calls
-- (the comparison engine's collector runs inside its loops too).
package.path = arg[0]:gsub("[^/]*$", "") .. "?.lua;" .. package.path
local common = require("common")
local now = bench.now
local drain = bench.drain
local BATCH = 10000

local node = cc.Node:create()
node:retain()
local image = os.getenv("BENCH_IMAGE") or "samples/bunnymark/res/bunny.png"
local sprite = cc.Sprite:create(image)
assert(sprite, "no sprite from " .. image)
local texture = sprite:getTexture()
sprite:retain()
drain()

local function case(name, run)
    common.case("kiln", name, now, run)
end

local function makeTables(n)
    for i = 1, n do
        local _ = { width = i, height = 2 }
    end
end

-- Not a goal of its own: a size table in this state before any object churn
-- (the same loop runs again below, after a million nodes and sprites have
-- come and gone, for the price of the larger heap the collector then keeps).
case("table{width,height}-fresh", makeTables)

case("setPosition", function(n)
    for i = 1, n do
        node:setPosition(i, 2)
    end
end)
case("getPositionX", function(n)
    for _ = 1, n do
        node:getPositionX()
    end
end)
case("setRotation", function(n)
    for i = 1, n do
        node:setRotation(i)
    end
end)
case("getContentSize", function(n)
    for _ = 1, n do
        node:getContentSize()
    end
end)
case("isVisible", function(n)
    for _ = 1, n do
        node:isVisible()
    end
end)
case("Node:create", function(n)
    local done = 0
    while done < n do
        local batch = math.min(BATCH, n - done)
        for _ = 1, batch do
            cc.Node:create()
        end
        drain()
        done = done + batch
    end
end)
case("Sprite:createWithTexture", function(n)
    local done = 0
    while done < n do
        local batch = math.min(BATCH, n - done)
        for _ = 1, batch do
            cc.Sprite:createWithTexture(texture)
        end
        drain()
        done = done + batch
    end
end)
-- Not goals of their own: the protected calls scripts make.
common.protectedCallCases("kiln", now)
-- Not goals of their own: Node:create taken apart on its own path. Batches of
-- the three run in turn, so that all see the same object ids (the registry's
-- hashing slows as a process's ids grow): a create from Lua; the node's life
-- without scripts (made, autoreleased, freed); the same with each node handed
-- to Lua as the binding returns it, so that its death removes it from the
-- registry. bench/script_calls.sh prints the differences.
if common.wanted("split:") then
    local parts = { ["split:create"] = {}, ["split:pushed"] = {}, ["split:nodes"] = {} }
    for r = 1, common.ROUNDS do
        collectgarbage("collect")
        local spent = { ["split:create"] = 0, ["split:pushed"] = 0, ["split:nodes"] = 0 }
        local done = 0
        while done < common.CALLS do
            local batch = math.min(BATCH, common.CALLS - done)
            local start = now()
            for _ = 1, batch do
                cc.Node:create()
            end
            drain()
            spent["split:create"] = spent["split:create"] + now() - start
            start = now()
            bench.pushed(batch)
            drain()
            spent["split:pushed"] = spent["split:pushed"] + now() - start
            start = now()
            bench.nodes(batch)
            drain()
            spent["split:nodes"] = spent["split:nodes"] + now() - start
            done = done + batch
        end
        for name, seconds in pairs(spent) do
            parts[name][r] = seconds * 1e9 / common.CALLS
        end
    end
    for _, name in ipairs({ "split:create", "split:nodes", "split:pushed" }) do
        common.report("kiln", name, parts[name])
    end
end
-- Not a goal of its own: what a size table costs in this VM without any
-- engine call (the floor under getContentSize, whose result is a new table),
-- here after the churn of the cases above.
case("table{width,height}", makeTables)
-- Not a goal of its own: the call the bunnymark makes, on a sprite.
case("sprite:setPosition", function(n)
    for i = 1, n do
        sprite:setPosition(i, 2)
    end
end)

-- Not goals of their own: calls that take an object argument, for the price
-- of the binding frame's argument check (a live object, the same each time).
case("sprite:setTexture(texture)", function(n)
    for _ = 1, n do
        sprite:setTexture(texture)
    end
end)
local child = cc.Node:create()
child:retain()
case("addChild+removeChild", function(n)
    for _ = 1, n do
        node:addChild(child)
        node:removeChild(child, false)
    end
end)
child:release()

node:release()
sprite:release()
