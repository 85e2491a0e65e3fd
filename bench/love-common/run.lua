-- The comparison scenes' main loop (required by their main.lua): LÖVE's usual
-- loop of events, update, draw and present, without its 1 ms sleep per frame
-- (the client's fixed-step driver does not sleep either). With
-- BENCH_PRESENT=none it presents only once, after the scene asked to quit, so
-- the GL work still finishes inside the measured run.
local present = os.getenv("BENCH_PRESENT") ~= "none"
-- LÖVE runs LuaJIT; BENCH_LOVE_JIT=off makes it interpret, as the client's Lua 5.1 does.
if os.getenv("BENCH_LOVE_JIT") == "off" and jit then
    jit.off()
end

function love.run()
    if love.load then
        love.load(love.arg.parseGameArguments(arg), arg)
    end
    love.timer.step()
    return function()
        love.event.pump()
        for name, a, b, c, d, e, f in love.event.poll() do
            if name == "quit" then
                if not present then
                    love.graphics.present()
                end
                return a or 0
            end
            love.handlers[name](a, b, c, d, e, f)
        end
        local dt = love.timer.step()
        if love.update then
            love.update(dt)
        end
        if love.graphics.isActive() then
            love.graphics.origin()
            love.graphics.clear(love.graphics.getBackgroundColor())
            if love.draw then
                love.draw()
            end
            if present then
                love.graphics.present()
            end
        end
    end
end
