-- The comparison scene for bench/physics.sh: same view size as the client,
-- no vertical sync, only the modules the scene uses.
function love.conf(t)
    t.identity = "physicsbench"
    t.window.title = "physicsbench"
    t.window.width = 960
    t.window.height = 640
    t.window.vsync = 0
    t.window.resizable = false
    t.modules.audio = false
    t.modules.sound = false
    t.modules.joystick = false
    t.modules.video = false
end
