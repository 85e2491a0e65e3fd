-- The libraries the start-up puts in package.preload, required in a fresh state.

-- cjson: the safe variant reports errors as nil and a message.
local cjson = require("cjson")
T.eq(type(cjson.encode), "function", "cjson.encode")
local decoded = cjson.decode('{"a":[1,2,3],"b":"x\\u00e9","c":true,"d":null}')
T.eq(#decoded.a, 3, "array length")
T.eq(decoded.b, "x\195\169", "unicode escape")
T.eq(decoded.c, true, "boolean")
T.eq(decoded.d, cjson.null, "null")
T.eq(cjson.decode(cjson.encode({ n = 1.5, s = "q\"" })).s, "q\"", "round trip")
local bad, message = cjson.decode("{broken")
T.eq(bad, nil, "safe decode of bad text")
T.truthy(type(message) == "string" and #message > 0, "safe decode message")
T.eq(package.loaded.cjson, cjson, "require caches the module")
-- encode and decode take exactly one argument: another count raises as the
-- library's own check does, naming the function at the caller's position
-- (each call sits on the line its function starts on).
local safe, instance = require("cjson.safe"), cjson.new()
T.cases("cjson argument counts", {
    { name = "decode()", fn = "decode", call = function() return cjson.decode() end },
    { name = "encode(1, 2)", fn = "encode", call = function() return cjson.encode(1, 2) end },
    { name = "cjson.safe decode('1', 2)", fn = "decode", call = function() return safe.decode("1", 2) end },
    { name = "cjson.safe encode()", fn = "encode", call = function() return safe.encode() end },
    { name = "new() decode()", fn = "decode", call = function() return instance.decode() end },
    { name = "new() encode(1, 2)", fn = "encode", call = function() return instance.encode(1, 2) end },
}, function(row)
    local at = debug.getinfo(row.call, "S")
    local ok, message = pcall(row.call)
    T.eq(ok, false, row.name .. " raises")
    T.eq(message, string.format("%s:%d: bad argument #1 to '%s' (expected 1 argument)", at.short_src, at.linedefined,
        row.fn), row.name)
end)

-- lfs: folders and attributes under the test's own folder.
local lfs = require("lfs")
local dir = kiln_test.tmp_dir .. "/lfs_case"
T.truthy(lfs.mkdir(dir), "mkdir")
local f = assert(io.open(dir .. "/one.txt", "wb"))
f:write("12345")
f:close()
T.eq(lfs.attributes(dir, "mode"), "directory", "folder mode")
T.eq(lfs.attributes(dir .. "/one.txt", "size"), 5, "file size")
local seen = {}
for name in lfs.dir(dir) do
    seen[name] = true
end
T.truthy(seen["one.txt"] and seen["."] and seen[".."], "dir walk")
T.eq(lfs.attributes(dir .. "/missing"), nil, "missing file")

-- lsqlite3: a real database file, reopened.
local sqlite3 = require("lsqlite3")
local path = kiln_test.tmp_dir .. "/game.db"
local db = sqlite3.open(path)
T.truthy(db and db:isopen(), "open file database")
T.eq(db:exec("CREATE TABLE scores (name TEXT, points INTEGER, ratio REAL, raw BLOB)"), sqlite3.OK, "create")
local insert = db:prepare("INSERT INTO scores VALUES (?, ?, ?, ?)")
for _, row in ipairs({ { "ann", 10, 0.5, "a\0b" }, { "bob", 7, 1.25, "" }, { "cy", 12, nil, "z" } }) do
    T.eq(insert:bind_values(row[1], row[2], row[3], row[4]), sqlite3.OK, "bind")
    T.eq(insert:step(), sqlite3.DONE, "insert step")
    insert:reset()
end
T.eq(insert:finalize(), sqlite3.OK, "finalize")
T.eq(db:last_insert_rowid(), 3, "last row id")
T.eq(db:close(), sqlite3.OK, "close")
T.eq(db:isopen(), false, "closed")
T.raises(function() db:exec("SELECT 1") end, "attempt to use closed sqlite database", "closed database")

db = sqlite3.open(path)
local names = {}
for row in db:nrows("SELECT name, points, ratio, raw FROM scores ORDER BY points DESC") do
    names[#names + 1] = row.name .. ":" .. row.points
    if row.name == "ann" then
        T.eq(row.raw, "a\0b", "blob with a zero byte")
        T.eq(row.ratio, 0.5, "real")
    elseif row.name == "cy" then
        T.eq(row.ratio, nil, "null reads as nil")
    end
end
T.eq(table.concat(names, ","), "cy:12,ann:10,bob:7", "rows back from the file")
local total = 0
for points in db:urows("SELECT points FROM scores") do
    total = total + points
end
T.eq(total, 29, "urows")
local query = db:prepare("SELECT name FROM scores WHERE points > :min ORDER BY name")
T.eq(query:bind_names({ min = 8 }), sqlite3.OK, "bind_names")
T.eq(query:step(), sqlite3.ROW, "row")
T.eq(query:get_value(0), "ann", "first column")
T.eq(query:get_name(0), "name", "column name")
T.raises(function() query:get_value(1) end, "bad argument #1 to 'get_value' (index out of range)",
    "column out of range")
query:finalize()
local rows = {}
T.eq(db:exec("SELECT name FROM scores ORDER BY name", function(udata, cols, values, colnames)
    rows[#rows + 1] = udata .. values[1] .. colnames[1]
    return 0
end, ">"), sqlite3.OK, "exec with callback")
T.eq(table.concat(rows, " "), ">annname >bobname >cyname", "exec rows")
T.raises(function()
    db:exec("SELECT 1", function() error("from callback", 0) end)
end, "from callback", "callback errors come back out")
local nothing, code, text = db:prepare("SELEKT")
T.eq(nothing, nil, "bad SQL")
T.eq(code, sqlite3.ERROR, "bad SQL code")
T.truthy(text:find("syntax error"), "bad SQL message")
T.eq(db:errcode(), sqlite3.ERROR, "errcode")
db:close()

-- zlib streams: deflate and inflate in pieces.
local zlib = require("zlib")
local input = string.rep("kiln extras ", 500)
local deflate = zlib.deflate()
local part1 = deflate(input:sub(1, 2000))
local part2 = deflate(input:sub(2001), "finish")
local compressed = part1 .. part2
T.truthy(#compressed < #input / 10, "compresses")
local inflate = zlib.inflate()
local out1, eof1 = inflate(compressed:sub(1, 10))
local out2, eof2 = inflate(compressed:sub(11))
T.eq(out1 .. out2, input, "inflate in two pieces")
T.eq(eof1, false, "not at the end after the first piece")
T.eq(eof2, true, "end of stream")
T.eq(zlib.crc32()("123456789"), 0xCBF43926, "crc32 check value")
T.truthy(not pcall(function() zlib.inflate()("not compressed data") end), "corrupt input raises")

-- pack: the formats and their errors.
T.eq(string.pack, nil, "not there before require")
require("pack")
T.eq(type(string.pack), "function", "string.pack")
local function bytes(s)
    local t = {}
    for i = 1, #s do
        t[i] = s:byte(i)
    end
    return table.concat(t, ",")
end
local packCases = {
    { ">I", 1, "0,0,0,1" }, { "<I", 1, "1,0,0,0" }, { "I", 1, "1,0,0,0" },
    { "b", 300, "44" }, { "b", -1, "255" }, { "I", -1, "0,0,0,0" },
    { "i", 3000000000, bytes(string.pack("i", 2147483647)) }, { "i", -1e12, "0,0,0,128" },
    { "h", 65537, "1,0" }, { ">H", 0x1234, "18,52" }, { "c", -2, "254" },
    { "L", 0 / 0, "0,0,0,0,0,0,0,0" }, { ">l", -2, "255,255,255,255,255,255,255,254" },
    { ">f", 1, "63,128,0,0" }, { ">d", -2, "192,0,0,0,0,0,0,0" }, { "n", 0.5, bytes(string.pack("d", 0.5)) },
    { "z", "ab", "97,98,0" }, { "p", "ab", "2,97,98" }, { ">P", "ab", "0,2,97,98" },
    { ">a", "x", "0,0,0,0,0,0,0,1,120" }, { "A", "xy", "120,121" }, { "i0", 5, "" },
}
for _, c in ipairs(packCases) do
    T.eq(bytes(string.pack(c[1], c[2])), c[3], "pack " .. c[1] .. " " .. tostring(c[2]))
end
T.eq(bytes(string.pack("i3", 1, 2, 3)), "1,0,0,0,2,0,0,0,3,0,0,0", "counts take several values")
T.eq(bytes(string.pack("< b, b", 1, 2)), "1,2", "spaces and commas")

local function results(...)
    return { n = select("#", ...), ... }
end
local r = results(string.unpack(string.pack("i", -5), "i"))
T.eq(r.n, 2, "position and value")
T.eq(r[1], 5, "position after the value")
T.eq(r[2], -5, "value")
T.eq(results(string.unpack("abc", "i")).n, 1, "too little data: position only")
T.eq(string.unpack("abc", "i"), 1, "position unchanged")
r = results(string.unpack("abcdef", "A0"))
T.eq(r[2], "", "A0 gives the empty string")
r = results(string.unpack("abcdef", "A3"))
T.eq(r[1], 4, "A3 position")
T.eq(r[2], "abc", "A3 string")
r = results(string.unpack(string.pack("z", "hello") .. "rest", "z"))
T.eq(r[2], "hello", "z back")
T.eq(r[1], 7, "one past the zero byte")
r = results(string.unpack("abc", "z"))
T.eq(r[2], "abc", "z without a zero byte ends at the end")
r = results(string.unpack(string.pack(">P>a", "one", "two"), ">P>a"))
T.eq(r[2] .. r[3], "onetwo", "length-prefixed strings")
r = results(string.unpack("\5ab", "p"))
T.eq(r.n, 1, "p longer than the data stops")
r = results(string.unpack("xx\1\0\2\0", "hh", 3))
T.eq(r[2] + r[3], 3, "init")
T.eq(r[1], 7, "position from init")
r = results(string.unpack("\1\2", "bb", 2.9))
T.eq(r[2], 2, "fractional init is cut")
r = results(string.unpack(string.pack("bbb", 1, 2, 3), "b2"))
T.eq(r.n, 3, "b2 gives two values")

T.raises(function() string.pack("i\t", 1) end, "bad argument #1 to 'pack' (bad code `\t')", "tab in the format")
T.raises(function() string.pack("q", 1) end, "bad argument #1 to 'pack' (bad code `q')", "unknown letter")
T.raises(function() string.unpack("ab", "x") end, "bad argument #2 to 'unpack' (bad code `x')", "unpack code")
T.raises(function() string.pack("i") end, "bad argument #2 to 'pack' (number expected, got no value)", "missing")
T.raises(function() string.pack("z", {}) end, "bad argument #2 to 'pack' (string expected, got table)", "wrong type")
T.raises(function() string.pack("p", string.rep("x", 256)) end,
    "bad argument #2 to 'pack' (string too long for `p')", "p length must fit")
T.raises(function() string.pack("P", string.rep("x", 65536)) end,
    "bad argument #2 to 'pack' (string too long for `P')", "P length must fit")
T.eq(#string.pack("p", string.rep("x", 255)), 256, "255 bytes fit p")
T.raises(function() string.unpack("abc", "b", 0) end,
    "bad argument #3 to 'unpack' (initial position out of string)", "init below 1")
T.raises(function() string.unpack("abc", "b", -7) end,
    "bad argument #3 to 'unpack' (initial position out of string)", "negative init")
T.eq(string.unpack("abc", "b", 10), 4, "init past the end reads nothing")

-- Truncated and damaged packed data never reads past the string.
local blob = string.pack(">P>a z>l d bI", "first", "second", "third", -5, 2.5, 7, 9)
local format = ">P>a z>l d bI"
for cut = 0, #blob do
    local ok = pcall(string.unpack, blob:sub(1, cut), format)
    T.truthy(ok, "truncated at " .. cut)
end
for i = 1, #blob do
    local flipped = blob:sub(1, i - 1) .. string.char((blob:byte(i) + 128) % 256) .. blob:sub(i + 1)
    local ok = pcall(string.unpack, flipped, format)
    T.truthy(ok, "byte " .. i .. " flipped")
end
