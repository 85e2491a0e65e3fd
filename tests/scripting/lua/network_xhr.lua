-- cc.XMLHttpRequest against the test HTTP server: methods and bodies,
-- statuses, headers, response types, abort, failures, time-outs and the
-- errors of wrong argument counts.

local base = kiln_test.http_server()

-- Sends one exchange; `setup(xhr)` runs after open. The handler copies what
-- the script can read, since the object may go once it has run.
local function exchange(method, path, body, setup)
    local xhr = cc.XMLHttpRequest:new()
    local seen = { calls = 0 }
    xhr:registerScriptHandler(function(...)
        seen.calls = seen.calls + 1
        seen.args = { ... }
        seen.status = xhr.status
        seen.readyState = xhr.readyState
        seen.statusText = xhr.statusText
        seen.text = xhr.responseText
        seen.response = xhr.response
        seen.all = xhr:getAllResponseHeaders()
        seen.reply = xhr:getResponseHeader("x-reply")
        seen.replyExact = xhr:getResponseHeader("X-Reply")
    end)
    xhr:open(method, base .. path)
    if setup then
        setup(xhr)
    end
    if body ~= nil then
        xhr:send(body)
    else
        xhr:send()
    end
    T.truthy(kiln_test.wait_until(function() return seen.calls > 0 end, 10), method .. " " .. path .. " answered")
    return seen, xhr
end

T.cases("methods and bodies", {
    { "GET", "/echo", nil, "GET:" },
    { "POST", "/echo", "a=1&b=2", "POST:a=1&b=2" },
    { "post", "/echo", "lower", "POST:lower" },
    { "PUT", "/echo", "put body", "PUT:put body" },
    { "put", "/echo", 42, "PUT:42" },
    { "GET", "/echo", "not sent", "GET:" },
    { "delete", "/echo", "not sent", "DELETE:" },
    { "GET", "/redirect", nil, "GET:" },
}, function(row)
    local seen = exchange(row[1], row[2], row[3])
    T.eq(seen.calls, 1, row[1] .. " handler calls")
    T.eq(#seen.args, 1, "the handler's arguments")
    T.eq(seen.args[1], "", "the handler's argument")
    T.eq(seen.status, 200, row[1] .. " status")
    T.eq(seen.readyState, 4, row[1] .. " readyState")
    T.eq(seen.statusText, "200 OK", row[1] .. " statusText")
    T.eq(seen.text, row[4], row[1] .. " " .. row[2] .. " body")
end)

-- Response headers: trimmed values, names in any letter case.
local echo = exchange("GET", "/echo")
T.eq(echo.reply, "yes", "a header asked for in lower case")
T.eq(echo.replyExact, "yes", "a header asked for as sent")
T.truthy(echo.all:find("X-Reply: yes\n", 1, true), "getAllResponseHeaders lists the header")
T.truthy(not echo.all:find("\r", 1, true), "no carriage return in the headers")

-- Statuses: any 2xx is a success with its code; other codes change nothing.
T.cases("statuses", {
    { "/created", 201, 4, "201 Created", "made" },
    { "/nocontent", 204, 4, "204 No Content", "" },
    { "/missing", 0, 1, "", "" },
}, function(row)
    local seen = exchange("GET", row[1])
    T.eq(seen.status, row[2], row[1] .. " status")
    T.eq(seen.readyState, row[3], row[1] .. " readyState")
    T.eq(seen.statusText, row[4], row[1] .. " statusText")
    T.eq(seen.text, row[5], row[1] .. " text")
end)

-- A method in another letter case sends nothing; the handler still runs.
local before = #kiln_test.http_requests("/echo")
local mixed = exchange("Get", "/echo")
T.eq(mixed.status, 0, "unknown method status")
T.eq(mixed.readyState, 1, "unknown method readyState")
T.eq(#kiln_test.http_requests("/echo"), before, "nothing sent for an unknown method")

-- Request headers: a repeated name joins its values; line breaks are refused.
local headers = exchange("GET", "/headers", nil, function(xhr)
    xhr:setRequestHeader("X-Multi", "a")
    xhr:setRequestHeader("X-Multi", "b")
    xhr:setRequestHeader("X-Evil", "1\r\nX-Injected: 2")
    xhr:setRequestHeader("X-Plain", "p")
end)
T.eq(headers.text, "X-Multi: a,b\nX-Plain: p\n", "request header lines")

-- Response types.
local bytes = exchange("GET", "/bytes", nil, function(xhr) xhr.responseType = 1 end)
T.eq(type(bytes.response), "table", "type 1 gives a table")
T.eq(#bytes.response, 2, "one number per byte")
T.eq(bytes.response[1], 0, "byte 1")
T.eq(bytes.response[2], 255, "byte 2")
local text = exchange("GET", "/bytes")
T.eq(text.response, "\0\255", "type 0 gives the bytes as a string")
local json = exchange("GET", "/data.json")
T.eq(json.response, '{"a":1}', "a .json URL answers as JSON text")

T.cases(".json URLs", {
    { "http://h/data.json", 4 },
    { ".json", 0 },
    { "http://h/DATA.JSON", 0 },
}, function(row)
    local xhr = cc.XMLHttpRequest:new()
    xhr:open("GET", row[1])
    T.eq(xhr.responseType, row[2], row[1])
end)

-- A failure without any HTTP status.
local closedPort = "http://127.0.0.1:1/x"
for _, kind in ipairs({ 1, 4 }) do
    local xhr = cc.XMLHttpRequest:new()
    local seen = { calls = 0 }
    xhr.responseType = kind
    xhr:registerScriptHandler(function()
        seen.calls = seen.calls + 1
        seen.status, seen.statusText, seen.response = xhr.status, xhr.statusText, xhr.response
    end)
    xhr:open("GET", closedPort)
    xhr:send()
    T.truthy(kiln_test.wait_until(function() return seen.calls > 0 end, 10), "refused connection answered")
    kiln_test.step()
    T.eq(seen.calls, 1, "one handler call")
    T.eq(seen.status, 0, "status without a response")
    T.eq(seen.statusText, "", "statusText without a response")
    T.eq(seen.response, nil, "response of type " .. kind)
end

-- abort: no handler call; the ready state goes back to 0.
do
    local xhr = cc.XMLHttpRequest:new()
    xhr:retain()
    local calls = 0
    xhr:registerScriptHandler(function() calls = calls + 1 end)
    xhr:open("GET", base .. "/echo")
    xhr:send()
    xhr:abort()
    T.eq(xhr.readyState, 0, "readyState after abort")
    kiln_test.wait_until(function() return false end, 1)
    T.eq(calls, 0, "no handler after abort")
    xhr:release()
end

-- timeout (milliseconds) ends a slow exchange; a second send while one is in
-- flight is refused.
do
    local xhr = cc.XMLHttpRequest:new()
    xhr:retain()
    local calls = 0
    xhr:registerScriptHandler(function() calls = calls + 1 end)
    xhr.timeout = 300
    T.eq(xhr.timeout, 300, "timeout kept")
    xhr:open("GET", base .. "/slow")
    xhr:send()
    xhr:send()
    local started = os.time()
    T.truthy(kiln_test.wait_until(function() return calls > 0 end, 10), "timed-out exchange answered")
    T.truthy(os.time() - started <= 2, "the time-out was applied")
    T.eq(xhr.status, 0, "status after a time-out")
    T.eq(#kiln_test.http_requests("/slow"), 1, "the second send was refused")
    xhr:release()
end

-- Before any response.
local fresh = cc.XMLHttpRequest:new()
T.eq(fresh:getAllResponseHeaders(), "", "no headers yet")
T.eq(fresh:getResponseHeader("X-Reply"), nil, "no header yet")
T.eq(fresh.readyState, 0, "readyState of a new object")
T.eq(fresh.withCredentials, true, "withCredentials starts true")
fresh.withCredentials = false
T.eq(fresh.withCredentials, false, "withCredentials kept")

-- Wrong argument counts.
local function manual(name, argc, expected)
    return string.format("'%s' function of XMLHttpRequest wrong number of arguments: %d, was expecting %d\n",
        name, argc, expected)
end
T.raises(function() fresh:open("GET") end, manual("open", 1, 2), "open with one argument")
T.raises(function() fresh:setRequestHeader("A") end, manual("setRequestHeader", 1, 2), "setRequestHeader")
T.raises(function() fresh:getAllResponseHeaders(1) end, manual("getAllResponseHeaders", 1, 0), "getAllResponseHeaders")
T.raises(function() fresh:getResponseHeader() end, manual("getResponseHeader", 0, 1), "getResponseHeader")
T.raises(function() fresh:registerScriptHandler() end, manual("registerScriptHandler", 0, 1), "registerScriptHandler")
T.raises(function() fresh:unregisterScriptHandler(1) end, manual("unregisterScriptHandler", 1, 0),
    "unregisterScriptHandler")
T.raises(function() cc.XMLHttpRequest:new(1) end, T.countInstance("XMLHttpRequest", 1, 0), "new with an argument")
fresh:abort(1)
T.eq(fresh.readyState, 0, "abort with an argument does nothing")
