-- The socket library's modules come from the preload, whatever the search
-- paths, and talk to the test HTTP server.

package.path = ""
package.cpath = ""

local socket = require "socket"
T.eq(type(socket), "table", "socket")
T.truthy(tostring(socket._VERSION):find("LuaSocket", 1, true), "socket._VERSION")
local http = require "socket.http"
local url = require "socket.url"
local ltn12 = require "ltn12"
local mime = require "mime"
T.eq(type(socket.tcp), "function", "socket.core is loaded")
T.eq(type(mime.b64), "function", "mime.core is loaded")
T.eq((mime.b64("kiln")), "a2lsbg==", "mime encodes")
T.eq(url.parse("http://h:8/p?q").port, "8", "socket.url parses")
for _, name in ipairs({ "socket.ftp", "socket.headers", "socket.mbox", "socket.smtp", "socket.tp" }) do
    T.eq(type(require(name)), "table", name)
end

local base = kiln_test.http_server()
local body, code, headers = http.request(base .. "/echo")
T.eq(code, 200, "socket.http status")
T.eq(body, "GET:", "socket.http body")
T.eq(headers["x-reply"], "yes", "socket.http headers")

local sink = {}
local ok, postCode = http.request({
    url = base .. "/echo",
    method = "POST",
    source = ltn12.source.string("from lua"),
    headers = { ["content-length"] = "8" },
    sink = ltn12.sink.table(sink),
})
T.eq(ok, 1, "socket.http request with a table")
T.eq(postCode, 200, "POST status")
T.eq(table.concat(sink), "POST:from lua", "POST body")

-- A raw TCP exchange.
local host, port = base:match("^http://([^:]+):(%d+)")
local tcp = assert(socket.tcp())
tcp:settimeout(5)
T.truthy(tcp:connect(host, tonumber(port)), "tcp connect")
tcp:send("GET /missing HTTP/1.0\r\n\r\n")
local line = tcp:receive("*l")
T.eq(line, "HTTP/1.1 404 Not Found", "tcp status line")
tcp:close()
