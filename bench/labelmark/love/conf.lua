-- Window and modules of the comparison scene: same view size as the client,
-- no vertical sync so frames are not held back by the display.
function love.conf(t)
    t.identity = "labelmark"
    t.window.title = "labelmark"
    t.window.width = 960
    t.window.height = 640
    t.window.vsync = 0
    t.window.resizable = false
    t.modules.audio = false
    t.modules.sound = false
    t.modules.joystick = false
    t.modules.physics = false
    t.modules.video = false
end
