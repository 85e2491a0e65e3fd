-- The start-up scene's window: the client's view size, the modules a game of
-- the bunnymark's kind loads.
function love.conf(t)
    t.identity = "startup"
    t.window.title = "startup"
    t.window.width = 960
    t.window.height = 640
    t.window.vsync = 0
    t.window.resizable = false
    t.modules.joystick = false
end
