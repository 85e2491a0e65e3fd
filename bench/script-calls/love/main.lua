-- LÖVE 11.4's side of the script-call benchmark, with the JIT off so that both
-- engines run interpreted Lua. Each case is the call closest to the engine's:
--   setPosition     ParticleSystem:setPosition(x, y)   two numbers in
--   getPositionX    ParticleSystem:getPosition()       numbers out
--   setRotation     ParticleSystem:setDirection(r)     one number in
--   getContentSize  Image:getDimensions()              a size out (two numbers here)
--   isVisible       ParticleSystem:isActive()          a boolean out
--   Node:create     love.math.newTransform()           a new object
--   Sprite:createWithTexture  love.graphics.newQuad(0, 0, 32, 32, image)
--   table{width,height}  the same table built in Lua on both sides (no call):
--                   what a new size table costs each VM
jit.off()

local source = love.filesystem.getSource()
package.path = source .. "/../?.lua;" .. package.path
local common = require("common")

function love.load()
    -- Processor time, as the other two sides measure.
    local now = os.clock
    local image = love.graphics.newImage(love.image.newImageData(32, 32))
    local particles = love.graphics.newParticleSystem(image, 16)

    local function case(name, run)
        common.case("love", name, now, run)
    end

    case("setPosition", function(n)
        for i = 1, n do
            particles:setPosition(i, 2)
        end
    end)
    case("getPositionX", function(n)
        for _ = 1, n do
            particles:getPosition()
        end
    end)
    case("setRotation", function(n)
        for i = 1, n do
            particles:setDirection(i)
        end
    end)
    case("getContentSize", function(n)
        for _ = 1, n do
            image:getDimensions()
        end
    end)
    case("isVisible", function(n)
        for _ = 1, n do
            particles:isActive()
        end
    end)
    case("Node:create", function(n)
        for _ = 1, n do
            love.math.newTransform()
        end
    end)
    case("Sprite:createWithTexture", function(n)
        for _ = 1, n do
            love.graphics.newQuad(0, 0, 32, 32, image)
        end
    end)
    case("table{width,height}", function(n)
        for i = 1, n do
            local _ = { width = i, height = 2 }
        end
    end)
    love.event.quit()
end

-- The shared comparison loop (bench/love-common/run.lua, copied beside this file).
require("bench_run")
