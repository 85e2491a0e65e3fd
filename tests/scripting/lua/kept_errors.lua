-- Errors a binding keeps for its frame to raise (a gone argument's note) end
-- with the call that made them, however it ends. Here a Lua error jumps past
-- the binding after the note: the next argument is a "strict" table whose
-- __index raises, or a finalizer raises while the binding pushes its result.
-- The error lands at a pcall, an xpcall, a resume or a wrapped coroutine, in
-- the main chunk, a coroutine or a scheduler callback; a coroutine may die of
-- it. Then nothing stays kept, a sound call answers normally, and a gone
-- argument is raised with its own position and type, at the very depth
-- where the failed call's note was made.

local scene = T.runningScene()
local path = kiln_test.tmp_dir .. "/kept_errors.png"
T.writeRedImage(path, 4, 4)
local textures = cc.Director:getInstance():getTextureCache()
local goneTexture = textures:addImage(path)
textures:removeTexture(goneTexture)
local goneNode = cc.Node:create()
local goneAction = cc.MoveBy:create(1, { x = 1, y = 1 })
local goneItem = cc.MenuItemFont:create("gone")
-- The autoreleased node, action and item go at the frame's end.
kiln_test.step()

local anim = cc.Animation:create()
anim:retain()
local delay = cc.DelayTime:create(1)
delay:retain()
local strict = setmetatable({}, { __index = function(_, k) error("no field " .. k, 0) end })

local function strip(message)
    return (tostring(message):gsub("^[^\n]-:%d+: ", "", 1))
end

-- The texture is noted gone, then reading the rectangle raises.
local function readPast()
    anim:addSpriteFrameWithTexture(goneTexture, strict)
end

-- The action is noted gone, then a finalizer raises while the sequence is
-- pushed (the collector is made to finish a cycle at its first chance).
local function failing()
    error("a finalizer fails", 0)
end
local function leaveFailingFinalizer()
    local p = newproxy(true)
    getmetatable(p).__gc = failing
end
local function pushPast()
    collectgarbage()
    leaveFailingFinalizer()
    local made = cc.Sequence:create(delay, goneAction)
    return made
end

local function sound()
    return cc.Node:create()
end

local function ownGone()
    scene:addChild(goneNode)
end
local ownMessage = "invalid argument #2 (cc.Node) in function 'lua_kiln_Node_addChild': the object is gone"

-- Runs the failing call through `protect` (which answers as pcall does),
-- then a sound call and a gone argument the same way.
local function check(where, protect, failing)
    protect(failing or readPast)
    T.eq(kiln_test.errors_kept(), false, where .. ": kept after the failed call ended")
    local ok, made = protect(sound)
    T.eq(ok and tolua.type(made), "cc.Node", where .. ": a sound call after it")
    protect(failing or readPast)
    local _, message = protect(ownGone)
    T.eq(strip(message), ownMessage, where .. ": a gone argument after it")
end

check("main chunk", pcall)
check("xpcall", function(f) return xpcall(f, function(m) return m end) end)
check("a loop of failing calls", function(f)
    local ok, answer
    for _ = 1, 50 do
        ok, answer = pcall(f)
    end
    return ok, answer
end)
check("a coroutine that dies of it", function(f) return coroutine.resume(coroutine.create(f)) end)
check("a wrapped coroutine that dies of it", function(f) return pcall(coroutine.wrap(f)) end)
local ran, err = coroutine.resume(coroutine.create(function() check("in a coroutine", pcall) end))
T.eq(ran, true, "the coroutine's checks ran: " .. tostring(err))
coroutine.wrap(function() check("in a wrapped coroutine", pcall) end)()

collectgarbage("setpause", 0)
collectgarbage("setstepmul", 1000000)
check("a finalizer raising during a push", pcall, pushPast)
collectgarbage("setpause", 200)
collectgarbage("setstepmul", 200)

local scheduler = cc.Director:getInstance():getScheduler()
local called = false
local entry
entry = scheduler:scheduleScriptFunc(function()
    scheduler:unscheduleScriptEntry(entry)
    called = true
    check("a scheduler callback", pcall)
end, 0, false)
kiln_test.step()
kiln_test.step()
T.eq(called, true, "the scheduler callback ran")

-- Coroutines that die with a note leave nothing behind (their memory goes
-- to fresh ones); fresh coroutines answer sound calls normally.
for _ = 1, 200 do
    coroutine.resume(coroutine.create(readPast))
end
collectgarbage()
T.eq(kiln_test.errors_kept(), false, "kept after 200 coroutines died with a note")
local raised, first = 0, nil
for _ = 1, 200 do
    local ok, answer = coroutine.resume(coroutine.create(sound))
    if not ok then
        raised = raised + 1
        first = first or answer
    end
end
T.eq(raised, 0, "sound calls that raised in fresh coroutines (" .. tostring(first) .. ")")

-- A binding in a coroutine keeps its note through a resume Lua refuses: a
-- later argument's lookup resumes the running coroutine (a "wake the waiting
-- coroutine" helper), which runs nothing, so the binding still raises.
do
    local wake = setmetatable({}, { __index = function() coroutine.resume(coroutine.running()) return 4 end })
    local function inCoroutine(f)
        return select(2, coroutine.resume(coroutine.create(function() return pcall(f) end)))
    end
    local rows = {
        { "a menu with a gone item", function() return cc.Menu:create(cc.MenuItemFont:create("live"), goneItem, wake) end },
        { "a frame with a gone texture", function() return anim:addSpriteFrameWithTexture(goneTexture, wake) end },
    }
    for _, row in ipairs(rows) do
        local ok, message = inCoroutine(row[2])
        T.eq(ok, false, row[1] .. " after a refused resume")
        T.truthy(strip(message):match("^invalid argument #%d %(cc%.%w+%) in function '.-': the object is gone$"),
            row[1] .. " after a refused resume: " .. strip(message))
    end
end

-- A gone element of a list argument is raised even where a failed call left
-- its note at the depth the list is read at (one below the creator).
do
    pcall(function() readPast() end)
    local ok, message = pcall(function()
        local made = cc.Sequence:create({ delay, goneAction })
        return made
    end)
    T.eq(ok, false, "a sequence with a gone element after a failed call")
    T.truthy(strip(message):match("^invalid argument #2 %(element 2, cc.MoveBy%) in function '.-': the object is gone$"),
        "the gone element's own error: " .. strip(message))
end

-- A binding's printed message is its own call's: finalizers that make the
-- same failing call with other values, run by the collector in the middle of
-- the first call, leave its message as it was. The collector finishes a
-- cycle at every chance, and each finalizer leaves another behind, so one
-- runs wherever the call lets the collector in (its error's text included).
do
    local sprite = cc.Sprite:create(path)
    local state = sprite:getGLProgramState()
    state:retain()
    local setter = state.setVertexAttribPointer
    local three, one = { 1, 2, 3 }, { 1 }
    local again = true
    local function other()
        pcall(setter, state, "a_position", 2, 0x1406, false, 0, one, 9)
        if again then
            local p = newproxy(true)
            getmetatable(p).__gc = other
        end
    end
    other()
    collectgarbage("setpause", 0)
    collectgarbage("setstepmul", 1000000)
    collectgarbage()
    local wrong, first = 0, nil
    for _ = 1, 300 do
        local ok, message = pcall(setter, state, "a_position", 2, 0x1406, false, 0, three, 7)
        if ok or message ~= "table size is  3,but input size is 7 \n" then
            wrong = wrong + 1
            first = first or tostring(message)
        end
    end
    again = false
    collectgarbage()
    collectgarbage("setpause", 200)
    collectgarbage("setstepmul", 200)
    T.eq(wrong, 0, "messages naming another call's values (" .. tostring(first) .. ")")
    state:release()
end

anim:release()
delay:release()
