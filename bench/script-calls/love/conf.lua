-- The comparison side of the script-call benchmark: a hidden-work window (the
-- image and particle system need a GL context), nothing else.
function love.conf(t)
    t.identity = "script-calls"
    t.window.width = 320
    t.window.height = 240
    t.window.vsync = 0
    t.modules.audio = false
    t.modules.sound = false
    t.modules.joystick = false
    t.modules.physics = false
    t.modules.video = false
end
