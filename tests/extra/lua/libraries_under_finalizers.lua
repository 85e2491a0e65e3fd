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
}, function(row)
    local json = row.json
    local want = json.encode({ 1, 2, { 3, "four" }, true })
    T.eq(want, "[1,2,[3,\"four\"],true]", row.name .. ": the answer")
    local wrong, first = underFinalizers(function() json.encode({ a = { 1, 2, 3 }, b = "inner" }) end,
        function() return json.encode({ 1, 2, { 3, "four" }, true }) end,
        function(got) return got == want end)
    T.eq(wrong, 0, row.name .. ": wrong answers (the first: " .. show(first) .. ")")
end)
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
