-- cc.WebSocket against the test WebSocket server: handler kinds 16 to 18,
-- text and binary messages, close, nil selves and the tolua checks.

local url = kiln_test.ws_server()

local function events()
    local log = {}
    return log, function(name)
        return function(...)
            log[#log + 1] = { name, select("#", ...), ... }
        end
    end
end

local ws = cc.WebSocket:create(url)
local log, record = events()
local kind19 = false
ws:registerScriptHandler(record("open"), 0)
ws:registerScriptHandler(function() T.fail("the first message function was replaced") end, 1)
ws:registerScriptHandler(record("message"), 1)
ws:registerScriptHandler(record("close"), 2)
ws:registerScriptHandler(function() kind19 = true end, 3)
ws:unregisterScriptHandler(7)
ws:sendString("before open")
T.eq(ws:getReadyState(), 0, "connecting")
T.truthy(kiln_test.wait_until(function() return #log > 0 end, 10), "opened")
T.eq(ws:getReadyState(), 1, "open")
T.eq(log[1][1], "open", "the open function ran")
T.eq(log[1][2], 1, "the open function's argument count")
T.eq(log[1][3], "", "the open function's argument")

local function roundTrip(send, count)
    local before = #log
    ws:sendString(send)
    T.truthy(kiln_test.wait_until(function() return #log >= before + (count or 1) end, 10), "answer to " .. tostring(send))
    return log[before + 1][3]
end

T.eq(roundTrip("hello"), "hello", "text echo")
T.eq(roundTrip(""), "", "empty text echo")
T.eq(roundTrip(42), "42", "a number goes as its text")
local echoed = roundTrip("a\0b")
T.eq(type(echoed), "table", "a string with a zero byte goes as binary")
T.eq(table.concat(echoed, ","), "97,0,98", "binary bytes")
local binary = roundTrip("binary")
T.eq(table.concat(binary, ","), "0,1,255", "a binary message is a table of byte values")
local zero = roundTrip("zero")
T.eq(zero, "a\0b", "a text message with a zero byte keeps its length")
ws:sendString(nil)

local frames = kiln_test.ws_frames()
T.eq(frames[1].payload, "hello", "nothing was sent before the open")
T.eq(frames[3].opcode, 1, "a number goes as text")
T.eq(frames[4].opcode, 2, "a string with a zero byte goes as a binary frame")
T.eq(#frames, 6, "sendString(nil) sends nothing")

-- close runs the close function inside the call.
local before = #log
ws:close()
T.eq(#log, before + 1, "close called the close function")
T.eq(log[#log][1], "close", "the close function")
T.eq(log[#log][3], "", "the close function's argument")
T.eq(ws:getReadyState(), 3, "closed")
ws:close()
T.eq(#log, before + 1, "a second close reports nothing")
T.eq(kind19, false, "kind 19 is never called")

-- A number whose kind (16 + n) would leave the fixed kinds, or the int range,
-- is refused with an error and stores nothing; the ends of the range pass.
for _, n in ipairs({ 2147483647, 2147483632, 9984, -17, 1e300, -1e300, 1 / 0, -1 / 0, 0 / 0 }) do
    T.raises(function() ws:registerScriptHandler(function() end, n) end,
        "bad argument #2 to 'registerScriptHandler' (handler kind out of range)", "register number " .. tostring(n))
    T.raises(function() ws:unregisterScriptHandler(n) end,
        "bad argument #1 to 'unregisterScriptHandler' (handler kind out of range)", "unregister number " .. tostring(n))
end
for _, n in ipairs({ 9983, -16 }) do
    T.eq(pcall(ws.registerScriptHandler, ws, function() end, n), true, "register number " .. n)
    T.eq(pcall(ws.unregisterScriptHandler, ws, n), true, "unregister number " .. n)
end

-- Nil selves.
T.eq(cc.WebSocket.getReadyState(nil), -1, "getReadyState of nil")
cc.WebSocket.close(nil)
cc.WebSocket.registerScriptHandler(nil, function() end, 0)
cc.WebSocket.unregisterScriptHandler(nil, 0)

-- The tolua checks.
local function errorStart(fn)
    local message = T.errorOf(fn) or ""
    return message:match("^[^\n]*")
end
T.eq(errorStart(function() cc.WebSocket.create(url) end), "error in function 'create'.", "create with a dot")
T.eq(errorStart(function() cc.WebSocket:create({}) end), "error in function 'create'.", "create with a table")
T.eq(errorStart(function() ws:registerScriptHandler("not a function", 0) end),
    "error in function 'registerScriptHandler'.", "registerScriptHandler needs a function")
T.eq(errorStart(function() ws:sendString({}) end), "error in function 'sendString'.", "sendString needs a string")
T.eq(errorStart(function() ws:getReadyState(1) end), "error in function 'getReadyState'.", "no extra arguments")

-- Sub-protocols reach the handshake.
local chat = cc.WebSocket:createByAProtocol(url, "chat")
local listed = cc.WebSocket:createByProtocolArray(url, { "one", "two" })
T.truthy(kiln_test.wait_until(function()
    return chat:getReadyState() == 1 and listed:getReadyState() == 1
end, 10), "both opened")
local heads = table.concat(kiln_test.ws_handshakes(), "\n")
T.truthy(heads:find("Sec-WebSocket-Protocol: chat\r\n", 1, true), "one protocol offered")
T.truthy(heads:find("Sec-WebSocket-Protocol: one, two\r\n", 1, true), "a list of protocols offered")

-- A socket the script drops is closed when collected, without its close function.
local closedByCollection = false
chat:registerScriptHandler(function() closedByCollection = true end, 2)
local sessions = kiln_test.ws_sessions()
chat = nil
collectgarbage("collect")
T.truthy(kiln_test.wait_until(function() return kiln_test.ws_sessions() < sessions end, 10), "the session ended")
T.eq(closedByCollection, false, "no close function for a collected socket")
listed:close()

-- A failed connection.
local failed = cc.WebSocket:create("ws://127.0.0.1:1/")
local failedLog, failedRecord = events()
failed:registerScriptHandler(failedRecord("close"), 2)
T.truthy(kiln_test.wait_until(function() return #failedLog > 0 end, 10), "a failed connection closes")
kiln_test.wait_until(function() return false end, 1)
T.eq(#failedLog, 1, "closed once")
T.truthy(failed:getReadyState() >= 2, "not open")
