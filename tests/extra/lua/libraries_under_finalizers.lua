-- The preloaded libraries while the collector runs finalizers that call them
-- in the middle of a call: an eager collector steps at every allocation, and
-- each round leaves a finalizer behind. Every outer call answers as it would
-- alone.

local ROUNDS = 20000

-- Runs round(i) ROUNDS times under an eager collector, each round with a
-- fresh object whose finalizer runs `fin`; answers the number of rounds whose
-- answer `right` refused, and the first such answer.
local function underFinalizers(fin, round, right)
    local wrong, first = 0, nil
    collectgarbage("collect")
    collectgarbage("setpause", 1)
    collectgarbage("setstepmul", 1000)
    local ok, err = pcall(function()
        for i = 1, ROUNDS do
            local p = newproxy(true)
            getmetatable(p).__gc = fin
            local answer = round(i)
            if not right(answer) then
                wrong = wrong + 1
                first = first or answer
            end
        end
    end)
    collectgarbage("setpause", 200)
    collectgarbage("setstepmul", 200)
    collectgarbage("collect")
    if not ok then
        error(err, 0)
    end
    return wrong, first
end

-- `round` with a little more allocated before it in some rounds than in
-- others: the collector's steps then fall on every point of the call in
-- turn, rather than on the same few in every round.
local function spreadOut(round)
    return function(i)
        local spread = {}
        for k = 1, i % 13 do
            spread[k] = {}
        end
        return round(i)
    end
end

local function show(v)
    if type(v) == "table" then
        local parts = {}
        for k, x in pairs(v) do
            parts[#parts + 1] = tostring(k) .. "=" .. string.format("%q", tostring(x))
        end
        table.sort(parts)
        return "{" .. table.concat(parts, ",") .. "}"
    end
    return string.format("%q", tostring(v))
end

-- cjson: an encode copies its result out with a push that may run a finalizer
-- that encodes too.
local cjson = require("cjson")
T.cases("cjson encode under finalizers that encode", {
    { name = "the module", json = cjson },
    { name = "an instance of new()", json = cjson.new() },
    { name = "an instance of an instance's new()", json = cjson.new().new() },
    { name = "the module by its name \"cjson.safe\"", json = require("cjson.safe") },
    { name = "an instance of that module's new()", json = require("cjson.safe").new() },
}, function(row)
    local json = row.json
    local want = json.encode({ 1, 2, { 3, "four" }, true })
    T.eq(want, "[1,2,[3,\"four\"],true]", row.name .. ": the answer")
    local wrong, first = underFinalizers(function() json.encode({ a = { 1, 2, 3 }, b = "inner" }) end,
        function() return json.encode({ 1, 2, { 3, "four" }, true }) end,
        function(got) return got == want end)
    T.eq(wrong, 0, row.name .. ": wrong answers (the first: " .. show(first) .. ")")
end)
-- An encode inside an encode answers with the instance's settings, and
-- leaves them as the script set them.
do
    local json = cjson.new()
    json.encode_number_precision(3)
    json.encode_sparse_array(true)
    json.encode_invalid_numbers("null")
    local inner = {}
    local wrong, first = underFinalizers(function() inner[#inner + 1] = json.encode({ [3] = 1 / 3, 0 / 0 }) end,
        function() return json.encode({ 2 / 3, [4] = true }) end,
        function(got) return got == "[0.667,null,null,true]" end)
    T.eq(wrong, 0, "the outer encodes with settings (the first wrong: " .. show(first) .. ")")
    local innerWrong = 0
    for _, got in ipairs(inner) do
        if got ~= "[null,null,0.333]" then
            innerWrong = innerWrong + 1
        end
    end
    T.truthy(#inner > 0, "finalizers encoded")
    T.eq(innerWrong, 0, "the inner encodes with settings (" .. tostring(inner[1]) .. " first)")
    T.eq(json.encode_number_precision(), 3, "the precision stays")
    T.eq(json.encode_keep_buffer(), true, "the instance keeps its buffer, as the library does")
    T.eq(json.encode({ 1 / 3 }), "[0.333]", "and encodes as set afterwards")
end
-- A finalizer that raises inside an encode: the safe encode answers nil and
-- the error, and the next encodes are whole.
do
    local json = cjson.new()
    local failed, other, raising = 0, 0, true
    for i = 1, 500 do
        local data = { i, { "x", i }, string.rep("y", i % 50) }
        -- (The pause is taken up at the end of a cycle: set before it.)
        collectgarbage("setpause", 0)
        collectgarbage("setstepmul", 100000)
        collectgarbage()
        getmetatable(newproxy(true)).__gc = function()
            if raising then
                error("finalizer " .. i, 0)
            end
        end
        local ok, answer, message = pcall(json.encode, data)
        collectgarbage("setpause", 200)
        collectgarbage("setstepmul", 200)
        if not ok or answer == nil then
            failed = failed + 1
            T.eq(ok and message or answer, "finalizer " .. i, "the error")
        elseif answer ~= string.format('[%d,["x",%d],"%s"]', i, i, string.rep("y", i % 50)) then
            other = other + 1
        end
    end
    raising = false
    collectgarbage("collect")
    T.truthy(failed > 0, "finalizers raised inside encodes")
    T.eq(other, 0, "every encode that answered answered right")
    T.eq(json.encode({ "whole" }), '["whole"]', "an encode after the errors")
end
-- Instances still encode and decode as the module does.
T.eq(cjson.new().decode(cjson.new().encode({ x = "y" })).x, "y", "an instance's round trip")
T.eq(cjson.new().decode("{bad"), nil, "instances are the safe variant")

-- lsqlite3: texts SQLite owns live until the statement moves on or the
-- database is closed; finalizers here reset, step, finalize and fail on the
-- same objects while the outer call copies a text out.
local sqlite3 = require("lsqlite3")
local db = sqlite3.open_memory()
T.eq(db:exec("CREATE TABLE t (name TEXT, note TEXT);" ..
    "INSERT INTO t VALUES ('first', 'a note of the first row');" ..
    "INSERT INTO t VALUES ('second', 'another note')"), sqlite3.OK, "the table")
-- Texts computed by the query: SQLite allocates them for the row, and frees
-- them when the statement is reset.
local row = db:prepare("SELECT upper(name) || '!', note || ' (read)' AS note FROM t ORDER BY rowid")
local RIGHT_NAME, RIGHT_NOTE = "FIRST!", "a note of the first row (read)"

local function freshRow()
    row:reset()
    return row:step() == sqlite3.ROW
end

T.cases("lsqlite3 under finalizers that use the same objects", {
    { name = "get_value while the statement is reset",
      fin = function() row:reset() end,
      round = function() return freshRow() and row:get_value(0) end,
      right = function(v) return v == RIGHT_NAME end },
    { name = "get_values while the statement is reset",
      fin = function() row:reset() end,
      round = function() return freshRow() and row:get_values() end,
      right = function(v) return type(v) == "table" and v[1] == RIGHT_NAME and v[2] == RIGHT_NOTE end },
    { name = "get_named_values while the statement is reset",
      fin = function() row:reset() end,
      round = function() return freshRow() and row:get_named_values() end,
      right = function(v) return type(v) == "table" and v.note == RIGHT_NOTE end },
    { name = "get_uvalues while the statement is reset",
      fin = function() row:reset() end,
      round = function()
          if not freshRow() then
              return nil
          end
          local name, note = row:get_uvalues()
          return { name, note }
      end,
      right = function(v) return type(v) == "table" and v[1] == RIGHT_NAME and v[2] == RIGHT_NOTE end },
    { name = "errmsg while another statement fails",
      fin = function() db:exec("SELECT * FROM a_table_the_finalizer_misses") end,
      round = function()
          db:exec("SELECT * FROM a_table_nobody_made")
          return db:errmsg()
      end,
      -- The finalizer's failure may come first: then its message is the answer.
      right = function(v)
          return v == "no such table: a_table_nobody_made" or v == "no such table: a_table_the_finalizer_misses"
      end },
}, function(case)
    local wrong, first = underFinalizers(case.fin, case.round, case.right)
    T.eq(wrong, 0, case.name .. ": wrong answers (the first: " .. show(first) .. ")")
end)

-- Column names live until the statement is finalized: each round's finalizers
-- finalize the statement the round reads.
do
    local current
    local wrong, first = underFinalizers(function()
        if current then
            current:finalize()
        end
    end, function()
        current = db:prepare("SELECT 1 AS the_first_column_name, 2 AS the_second_column_name")
        local ok, names = pcall(current.get_names, current)
        -- Finalized before the call: it raises; during it: the names.
        return ok and names or (names == "attempt to use closed sqlite statement" and "closed")
    end, function(v)
        return v == "closed" or (type(v) == "table" and v[1] == "the_first_column_name" and v[2] == "the_second_column_name")
    end)
    current = nil
    T.eq(wrong, 0, "get_names while the statement is finalized: wrong answers (the first: " .. show(first) .. ")")
end

-- SQL given as a number is turned into text by a push that may run
-- finalizers; here they close the database the round runs it on.
T.cases("lsqlite3 SQL given as a number while the database is closed", {
    { name = "exec", run = function(current, sql) return current:exec(sql) end,
      right = function(v) return v == sqlite3.ERROR end },
    { name = "prepare", run = function(current, sql) return (select(3, current:prepare(sql))) end,
      right = function(v) return type(v) == "string" and v:match('^near "%d+": syntax error$') ~= nil end },
}, function(case)
    local current
    local wrong, first = underFinalizers(function()
        if current then
            pcall(current.close, current)
        end
    end, spreadOut(function(i)
        current = sqlite3.open_memory()
        local ok, answer = pcall(case.run, current, 1000000 + i)
        if not ok and tostring(answer):match("attempt to use closed sqlite database$") then
            return "closed"
        end
        return ok and answer or "raised: " .. tostring(answer)
    end), function(v)
        return v == "closed" or case.right(v)
    end)
    current = nil
    T.eq(wrong, 0, case.name .. ": wrong answers (the first: " .. show(first) .. ")")
end)

-- bind_names reads the table's fields, which may run any Lua, before it binds.
do
    local stmt = db:prepare("SELECT :a, :b")
    local fields = setmetatable({}, { __index = function(_, key)
        if key == "b" then
            stmt:finalize()
        end
        return 1
    end })
    T.raises(function() stmt:bind_names(fields) end, "attempt to use closed sqlite statement",
        "a field that finalizes the statement")
end

row:finalize()
db:close()

-- lfs: the permissions text is printed into one buffer for every call, and a
-- failure reads errno for its code after pushing its message; finalizers here
-- ask for another file's permissions, or fail another way.
local lfs = require("lfs")
local folder = kiln_test.tmp_dir .. "/permissions"
T.truthy(lfs.mkdir(folder), "the folder of files with modes")
local function fileWithMode(name, mode)
    local path = folder .. "/" .. name
    local f = assert(io.open(path, "wb"))
    f:write(name)
    f:close()
    T.eq(os.execute(string.format("chmod %s '%s'", mode, path)), 0, "chmod " .. mode .. " " .. name)
    return path
end
local private = fileWithMode("private", "640")
local open = fileWithMode("open", "755")
local link = folder .. "/link"
T.truthy(lfs.link(private, link, true), "a symbolic link")
local missing = folder .. "/missing"
local notFolder = private .. "/below"

-- What lfs answers, quietly.
T.eq(lfs.attributes(private, "permissions"), "rw-r-----", "the one-field permissions")
T.eq(lfs.attributes(open).permissions, "rwxr-xr-x", "the table's permissions")
T.eq(lfs.attributes(link).permissions, "rw-r-----", "a link's file's permissions")
T.eq(lfs.symlinkattributes(link).permissions, "rwxrwxrwx", "a link's own permissions")
T.eq(lfs.symlinkattributes(link, "target"), private, "a link's target")
T.eq(lfs.attributes(private, "mode"), "file", "another field alone")
local function keys(t)
    local list = {}
    for k in pairs(t) do
        list[#list + 1] = k
    end
    table.sort(list)
    return table.concat(list, ",")
end
local FIELDS = "access,blksize,blocks,change,dev,gid,ino,mode,modification,nlink,permissions,rdev,size,uid"
T.eq(keys(lfs.attributes(private)), FIELDS, "the table's fields")
T.eq(keys(lfs.symlinkattributes(link)), "access,blksize,blocks,change,dev,gid,ino,mode,modification,nlink,permissions," ..
    "rdev,size,target,uid", "a link's fields")
local given = {}
T.eq(lfs.attributes(private, given), given, "a table given is filled")
T.eq(given.permissions, "rw-r-----", "a table given: permissions")
T.eq(given.size, 7, "a table given: size")
local none, message, code = lfs.attributes(missing)
T.eq(none, nil, "a missing file")
T.eq(message, "cannot obtain information from file '" .. missing .. "': No such file or directory", "its message")
T.eq(code, 2, "its code")
T.eq(select(3, lfs.attributes(notFolder)), 20, "the code of a path through a file")
T.raises(function() lfs.attributes(private, "nope") end, "invalid attribute name 'nope'", "an unknown field")
T.raises(function() lfs.attributes() end, "bad argument #1 to 'attributes' (string expected, got no value)",
    "no path")
T.raises(function() lfs.symlinkattributes({}) end,
    "bad argument #1 to 'symlinkattributes' (string expected, got table)", "a table for the path")

T.cases("lfs under finalizers that ask for another file's permissions", {
    { name = "attributes", round = function() return lfs.attributes(private).permissions end,
      want = "rw-r-----" },
    { name = "attributes into a table given", round = function() return lfs.attributes(private, {}).permissions end,
      want = "rw-r-----" },
    { name = "attributes' permissions alone", round = function() return lfs.attributes(private, "permissions") end,
      want = "rw-r-----" },
    { name = "symlinkattributes", round = function() return lfs.symlinkattributes(link).permissions end,
      want = "rwxrwxrwx" },
    { name = "symlinkattributes' permissions alone",
      round = function() return lfs.symlinkattributes(private, "permissions") end, want = "rw-r-----" },
}, function(case)
    local wrong, first = underFinalizers(function() lfs.attributes(open, "permissions") end, spreadOut(case.round),
        function(got) return got == case.want end)
    T.eq(wrong, 0, case.name .. ": wrong answers (the first: " .. show(first) .. ")")
end)

T.cases("lfs failures under finalizers that fail another way", {
    { name = "attributes", round = function() return { lfs.attributes(missing) } end,
      message = "cannot obtain information from file '" .. missing .. "': No such file or directory" },
    { name = "symlinkattributes", round = function() return { lfs.symlinkattributes(missing) } end,
      message = "cannot obtain information from file '" .. missing .. "': No such file or directory" },
    { name = "a link's target", round = function() return { lfs.symlinkattributes(missing, "target") } end,
      message = "could not obtain link target: No such file or directory" },
    { name = "mkdir", round = function() return { lfs.mkdir(missing .. "/inner") } end,
      message = "No such file or directory" },
    { name = "rmdir", round = function() return { lfs.rmdir(missing) } end, message = "No such file or directory" },
    { name = "touch", round = function() return { lfs.touch(missing) } end, message = "No such file or directory" },
    { name = "link", round = function() return { lfs.link(missing, missing .. "/inner") } end,
      message = "No such file or directory" },
}, function(case)
    -- ENOTDIR in the finalizer; ENOENT outside.
    local wrong, first = underFinalizers(function() lfs.attributes(notFolder) end, spreadOut(case.round),
        function(got) return got[1] == nil and got[2] == case.message and got[3] == 2 end)
    T.eq(wrong, 0, case.name .. ": wrong answers (the first: " .. show(first and first[3]) .. ")")
end)

-- socket.dns: the resolver's non-reentrant calls answer one static record,
-- and inet_ntoa one static text. Lookups stay on this machine: localhost,
-- 127.0.0.1, the names /etc/hosts gives, and a name no one resolves.
local socket = require("socket")
local dns = socket.dns
T.eq(require("socket.core").dns, dns, "one dns table")
local function same(a, b)
    if type(a) ~= "table" or type(b) ~= "table" then
        return a == b
    end
    for k, v in pairs(a) do
        if not same(v, b[k]) then
            return false
        end
    end
    for k in pairs(b) do
        if a[k] == nil then
            return false
        end
    end
    return true
end
-- The library's own answers. What a machine's hosts file lists beside
-- localhost (aliases, more addresses) and what its resolver says of a name no
-- one resolves differ between machines; the parts every machine shares are
-- checked.
local function localhostRecord(record)
    if type(record) ~= "table" or record.name ~= "localhost" or type(record.alias) ~= "table" then
        return false
    end
    for _, ip in ipairs(record.ip or {}) do
        if ip == "127.0.0.1" then
            return true
        end
    end
    return false
end
local function failure(record)
    return type(record) == "string" and record ~= ""
end
T.cases("socket.dns answers", {
    { call = "toip", arg = "localhost", first = "127.0.0.1", second = localhostRecord },
    { call = "tohostname", arg = "localhost", first = "localhost", second = localhostRecord },
    { call = "toip", arg = "LOCALHOST", first = "127.0.0.1", second = localhostRecord },
    { call = "toip", arg = "127.0.0.1", first = "127.0.0.1", second = localhostRecord },
    { call = "tohostname", arg = "127.0.0.1", first = "localhost", second = localhostRecord },
    { call = "toip", arg = "127.1", first = "127.0.0.1", second = localhostRecord },
    { call = "toip", arg = "no-such-host.invalid", first = nil, second = failure },
    { call = "tohostname", arg = "no-such-host.invalid", first = nil, second = failure },
    { call = "toip", arg = "", first = nil, second = failure },
    { call = "tohostname", arg = "", first = nil, second = failure },
}, function(row)
    local first, second = dns[row.call](row.arg)
    local what = row.call .. "(" .. string.format("%q", row.arg) .. ")"
    T.eq(first, row.first, what .. ": the first answer")
    T.truthy(row.second(second), what .. ": the second answer, " .. show(second))
end)
T.raises(function() dns.toip() end, "bad argument #1 to 'toip' (string expected, got no value)", "toip()")
T.raises(function() dns.tohostname({}) end, "bad argument #1 to 'tohostname' (string expected, got table)",
    "tohostname({})")

-- A finalizer's lookup answers another name: one of /etc/hosts whose own name
-- is not localhost's, when there is one.
local other = "127.0.0.1"
local hosts = io.open("/etc/hosts", "rb")
if hosts then
    for line in hosts:lines() do
        local address, name = line:match("^%s*(%d+%.%d+%.%d+%.%d+)%s+(%S+)")
        if name and name ~= "localhost" and name:sub(1, 1) ~= "#" and select(2, dns.toip(name)) then
            other = name
            break
        end
    end
    hosts:close()
end
local OTHER = select(2, dns.toip(other))
T.truthy(OTHER, "the finalizers' name " .. other)
-- Under finalizers each call must answer what it answers quietly.
local function quietly(call, arg)
    return { dns[call](arg) }
end
T.cases("socket.dns under finalizers that look up " .. other, {
    { name = "toip", round = function() return { dns.toip("localhost") } end, want = quietly("toip", "localhost") },
    { name = "tohostname", round = function() return { dns.tohostname("localhost") } end,
      want = quietly("tohostname", "localhost") },
    { name = "tohostname of an address", round = function() return { dns.tohostname("127.0.0.1") } end,
      want = quietly("tohostname", "127.0.0.1") },
    { name = "getaddrinfo", round = function() return dns.getaddrinfo("localhost") end,
      want = dns.getaddrinfo("localhost") },
}, function(case)
    local wrong, first = underFinalizers(function() dns.toip(other) end, spreadOut(case.round),
        function(got) return same(got, case.want) end)
    local shown = first and show(first[1]) .. ", " .. show(type(first[2]) == "table" and first[2].name or first[2])
    T.eq(wrong, 0, case.name .. ": wrong answers (the first: " .. tostring(shown) .. ")")
end)
