-- cc.HTTPRequest against the servers the test starts on 127.0.0.1.

local function waitFor(done, seconds)
    local limit = kiln_test.now() + (seconds or 10)
    while not done() and kiln_test.now() < limit do
        kiln_test.step()
        kiln_test.sleep(2)
    end
    return done()
end

-- Collects the events a request sends.
local function recorder()
    local r = { names = {}, events = {} }
    r.listener = function(event)
        r.names[#r.names + 1] = event.name
        r.events[#r.events + 1] = event
    end
    r.outcome = function()
        local last = r.names[#r.names]
        return last ~= nil and last ~= "progress"
    end
    return r
end

T.eq(cc.kCCHTTPRequestMethodGET, 0, "GET")
T.eq(cc.kCCHTTPRequestMethodPOST, 1, "POST")
T.eq(cc.kCCHTTPRequestStateFailed, 5, "failed state")
T.eq(cc.kCCHTTPRequestAcceptEncodingDeflate, 2, "deflate")
T.eq(cc.kCCNetworkStatusReachableViaWWAN, 2, "WWAN")

-- GET: progress events every frame, then one "completed".
local get = recorder()
local request = cc.HTTPRequest:createWithUrl(get.listener, kiln_test.http_url("/slow"), cc.kCCHTTPRequestMethodGET)
-- Requests are autoreleased and let go by the engine after their outcome:
-- a script that reads them later keeps them.
request:retain()
T.eq(request:getState(), cc.kCCHTTPRequestStateIdle, "idle before start")
T.eq(request:getRequestUrl(), "", "creation URL not stored")
T.eq(request:start(), true, "start")
T.eq(request:start(), false, "a second start is refused")
T.truthy(waitFor(get.outcome), "GET finished")
for _ = 1, 3 do
    kiln_test.step()
end
T.eq(get.names[1], "progress", "progress first")
T.eq(get.names[#get.names], "completed", "completed last")
local completedCount, sawTotal = 0, false
for _, e in ipairs(get.events) do
    if e.name == "completed" then
        completedCount = completedCount + 1
        T.eq(e.request, request, "the event carries the request")
    elseif e.total == 4000 and e.dltotal > 0 then
        sawTotal = true
    end
end
T.eq(completedCount, 1, "one outcome")
T.truthy(sawTotal, "progress reports the totals")
T.eq(request:getResponseStatusCode(), 200, "status")
T.eq(request:getResponseDataLength(), 4000, "length")
T.truthy(request:getResponseString() == string.rep("s", 4000), "body")
T.truthy(request:getResponseHeadersString():find("Content-Length: 4000\r\n", 1, true), "headers")

-- Zero bytes, saving, cookies.
local zero = recorder()
local z = cc.Network:createHTTPRequest(zero.listener, kiln_test.http_url("/zero"), cc.kCCHTTPRequestMethodGET)
z:retain()
T.eq(z:getState(), cc.kCCHTTPRequestStateInProgress, "createHTTPRequest starts it")
T.truthy(waitFor(zero.outcome), "zero finished")
T.eq(z:getResponseString(), "ab", "text stops at the zero byte")
T.eq(z:getResponseData(), "ab\0cd", "data keeps every byte")
T.eq(z:saveResponseData("zero.bin"), 5, "saved in the writable folder")
local saved = io.open(kiln_test.tmp_dir .. "/zero.bin", "rb")
T.eq(saved:read("*a"), "ab\0cd", "saved bytes")
saved:close()
T.eq(z:saveResponseData("../outside.bin"), -1, "no way out of the writable folder")
T.eq(z:saveResponseData(nil), -1, "nil path")

-- POST: values are URL-encoded with a trailing ampersand; data keeps zero bytes.
local post = recorder()
local p = cc.HTTPRequest:createWithUrl(post.listener, kiln_test.http_url("/echo"), cc.kCCHTTPRequestMethodPOST)
p:retain()
p:addPOSTValue("a", "1")
p:addPOSTValue("b", "x y")
p:start()
T.truthy(waitFor(post.outcome), "POST values finished")
T.eq(p:getResponseString(), "POST|application/x-www-form-urlencoded|||a=1&b=x%20y&", "encoded values")
local raw = recorder()
local d = cc.HTTPRequest:createWithUrl(raw.listener, kiln_test.http_url("/echo"), cc.kCCHTTPRequestMethodPOST)
d:retain()
d:addRequestHeader("X-Kiln: 1")
d:setPOSTData("one\0two")
d:start()
T.truthy(waitFor(raw.outcome), "POST data finished")
T.eq(d:getResponseData(), "POST|application/x-www-form-urlencoded|1||one\0two", "all bytes of the data")

-- TLS through the test authority; a redirect down to http fails.
local secure = recorder()
local s = cc.HTTPRequest:createWithUrl(secure.listener, kiln_test.https_url("/hello"), 0)
s:retain()
s:start()
T.truthy(waitFor(secure.outcome), "https finished")
T.eq(secure.names[#secure.names], "completed", "https completed")
T.eq(s:getResponseString(), "hello", "https body")
T.truthy(s:getCookieString():find("session"), "cookie jar")
local down = recorder()
local r = cc.HTTPRequest:createWithUrl(down.listener,
    kiln_test.https_url("/redirect?to=" .. kiln_test.http_url("/echo")), cc.kCCHTTPRequestMethodPOST)
r:setPOSTData("secret")
r:start()
T.truthy(waitFor(down.outcome), "downgrade finished")
T.eq(down.names[#down.names], "failed", "downgrade refused")
for _, seen in ipairs(kiln_test.server_requests()) do
    T.truthy(not (seen.target == "/echo" and seen.body == "secret"), "the body never went over http")
end

-- Failures: time-out, nobody listening.
local slow = recorder()
local t = cc.HTTPRequest:createWithUrl(slow.listener, kiln_test.http_url("/hang"), 0)
t:retain()
t:setTimeout(1)
t:start()
T.truthy(waitFor(slow.outcome, 5), "time-out finished")
T.eq(slow.names[#slow.names], "failed", "time-out fails")
T.eq(t:getErrorCode(), 28, "time-out code")
T.truthy(#t:getErrorMessage() > 0, "time-out message")
local refused = recorder()
local n = cc.HTTPRequest:createWithUrl(refused.listener, "http://127.0.0.1:1/", 0)
n:start()
T.truthy(waitFor(refused.outcome), "refused finished")
T.eq(refused.names[#refused.names], "failed", "connection refused fails")

-- Cancel: "cancelled" at once, nothing after it.
local cancelled = recorder()
local c = cc.HTTPRequest:createWithUrl(cancelled.listener, kiln_test.http_url("/slow"), 0)
c:start()
kiln_test.step()
kiln_test.sleep(100)
kiln_test.step()
c:cancel()
T.eq(c:getState(), cc.kCCHTTPRequestStateCancelled, "cancelled state")
kiln_test.step()
T.eq(cancelled.names[#cancelled.names], "cancelled", "cancelled event")
local count = #cancelled.names
for _ = 1, 20 do
    kiln_test.step()
    kiln_test.sleep(5)
end
T.eq(#cancelled.names, count, "no event after the outcome")

-- A listener that is not a function: no events, the request still runs.
local quiet = cc.HTTPRequest:createWithUrl(nil, kiln_test.http_url("/hello"), 0)
quiet:retain()
quiet:start()
T.truthy(waitFor(function() return quiet:getState() == cc.kCCHTTPRequestStateCompleted end), "quiet request")
quiet:release()

for _, kept in ipairs({ request, z, p, d, s, t }) do
    kept:release()
end
T.eq(request:getState(), nil, "a released request is gone: the call does nothing")

-- Reachability answers from the in-house layer.
kiln_test.set_reachability({ wifi = 1, internet = 2, hosts = { ["example.test"] = 1 } })
T.eq(cc.Network:isLocalWiFiAvailable(), true, "Wi-Fi")
T.eq(cc.Network:isInternetConnectionAvailable(), true, "internet")
T.eq(cc.Network:getInternetConnectionStatus(), cc.kCCNetworkStatusReachableViaWWAN, "cellular only")
T.eq(cc.Network:isHostNameReachable("example.test"), true, "known host")
T.eq(cc.Network:isHostNameReachable("other.test"), false, "unknown host")
T.eq(cc.Network:isHostNameReachable(nil), false, "nil host")
kiln_test.set_reachability({ wifi = 0, internet = 0 })
T.eq(cc.Network:isLocalWiFiAvailable(), false, "no Wi-Fi")
T.eq(cc.Network:getInternetConnectionStatus(), cc.kCCNetworkStatusNotReachable, "offline")
kiln_test.set_reachability({ wifi = 1, internet = 1 })
T.eq(cc.Network:getInternetConnectionStatus(), cc.kCCNetworkStatusReachableViaWiFi, "Wi-Fi status")
