-- Every entry of the lsqlite3 module's objects: what each answers on an open
-- database or statement, and the error each raises on a closed one, on an
-- object of the other kind and on a bad argument.
local sqlite3 = require("lsqlite3")

local function packed(...)
    return { n = select("#", ...), ... }
end

-- Each case: a name, a call and the values it must answer.
local function expectResults(cases)
    for _, c in ipairs(cases) do
        local ok, got = pcall(function() return packed(c[2]()) end)
        if not ok then
            T.eq(got, nil, c[1] .. ": raised")
        else
            local want = packed(unpack(c, 3))
            T.eq(got.n, want.n, c[1] .. ": result count")
            for i = 1, want.n do
                T.eq(got[i], want[i], c[1] .. ": result " .. i)
            end
        end
    end
end

-- Each case: a name, a call and the error text it must raise.
local function expectErrors(cases)
    for _, c in ipairs(cases) do
        T.raises(c[2], c[3], c[1])
    end
end

local db = sqlite3.open_memory()
T.eq(db:exec("CREATE TABLE t (a INTEGER, b TEXT); INSERT INTO t VALUES (1, 'x'); INSERT INTO t VALUES (2, 'y');"),
    sqlite3.OK, "set up")
T.eq(db:exec("UPDATE t SET b = 'z'"), sqlite3.OK, "update")

-- The database's getters after two inserts and an update of both rows.
expectResults({
    { "errcode", function() return db:errcode() end, sqlite3.OK },
    { "error_code", function() return db:error_code() end, sqlite3.OK },
    { "errmsg", function() return db:errmsg() end, "not an error" },
    { "error_message", function() return db:error_message() end, "not an error" },
    { "changes", function() return db:changes() end, 2 },
    { "total_changes", function() return db:total_changes() end, 4 },
    { "last_insert_rowid", function() return db:last_insert_rowid() end, 2 },
    { "busy_timeout", function() return db:busy_timeout(10) end, sqlite3.OK },
    { "isopen", function() return db:isopen() end, true },
    { "version", function() return type(sqlite3.version()) end, "string" },
    { "complete", function() return sqlite3.complete("SELECT 1;") end, true },
    { "incomplete", function() return sqlite3.complete("SELECT 1") end, false },
})

-- Row ids past 32 bits come back whole.
T.eq(db:exec("INSERT INTO t (rowid, a, b) VALUES (1099511627776, 3, 'w')"), sqlite3.OK, "big row id")
T.eq(db:last_insert_rowid(), 1099511627776, "last_insert_rowid past 32 bits")
T.eq(db:exec("DELETE FROM t WHERE a = 3"), sqlite3.OK, "delete")

-- After a failed statement the error getters tell of it.
T.eq(db:exec("SELEKT"), sqlite3.ERROR, "bad SQL")
expectResults({
    { "errcode after an error", function() return db:errcode() end, sqlite3.ERROR },
    { "error_code after an error", function() return db:error_code() end, sqlite3.ERROR },
    { "errmsg after an error", function() return db:errmsg() end, 'near "SELEKT": syntax error' },
    { "error_message after an error", function() return db:error_message() end, 'near "SELEKT": syntax error' },
})

-- A statement through its life.
local stmt, tail = db:prepare("SELECT a, b FROM t WHERE a > ? ORDER BY a; SELECT 2")
T.eq(tail, " SELECT 2", "prepare answers the rest of the text")
expectResults({
    { "bind_parameter_count", function() return stmt:bind_parameter_count() end, 1 },
    { "columns", function() return stmt:columns() end, 2 },
    { "bind", function() return stmt:bind(1, 0) end, sqlite3.OK },
    { "step to the first row", function() return stmt:step() end, sqlite3.ROW },
    { "get_value", function() return stmt:get_value(0) end, 1 },
    { "get_name", function() return stmt:get_name(1) end, "b" },
    { "get_names", function() return unpack(stmt:get_names()) end, "a", "b" },
    { "get_values", function() return unpack(stmt:get_values()) end, 1, "z" },
    { "get_named_values", function() local row = stmt:get_named_values() return row.a, row.b end, 1, "z" },
    { "get_uvalues", function() return stmt:get_uvalues() end, 1, "z" },
    { "step to the second row", function() return stmt:step() end, sqlite3.ROW },
    { "step past the end", function() return stmt:step() end, sqlite3.DONE },
    { "reset", function() return stmt:reset() end, sqlite3.OK },
    { "bind_values", function() return stmt:bind_values(1) end, sqlite3.OK },
    { "step after rebinding", function() return stmt:step(), stmt:get_value(0) end, sqlite3.ROW, 2 },
    { "bind_names by position", function() return stmt:reset(), stmt:bind_names({ 5 }) end, sqlite3.OK, sqlite3.OK },
    { "nothing above 5", function() return stmt:step() end, sqlite3.DONE },
    { "isopen", function() return stmt:isopen() end, true },
    { "tostring", function() return tostring(stmt):match("^sqlite statement %(.+%)$") ~= nil end, true },
    { "tostring open", function() return tostring(stmt) ~= "sqlite statement (closed)" end, true },
    { "finalize", function() return stmt:finalize() end, sqlite3.OK },
    { "finalize again", function() return stmt:finalize() end, sqlite3.OK },
    { "isopen after finalize", function() return stmt:isopen() end, false },
    { "tostring after finalize", function() return tostring(stmt) end, "sqlite statement (closed)" },
})

-- A finalized statement refuses every entry that needs it open.
local closedStatement = "attempt to use closed sqlite statement"
expectErrors({
    { "step", function() stmt:step() end, closedStatement },
    { "reset", function() stmt:reset() end, closedStatement },
    { "bind", function() stmt:bind(1, 1) end, closedStatement },
    { "bind_values", function() stmt:bind_values(1) end, closedStatement },
    { "bind_names", function() stmt:bind_names({}) end, closedStatement },
    { "bind_parameter_count", function() stmt:bind_parameter_count() end, closedStatement },
    { "columns", function() stmt:columns() end, closedStatement },
    { "get_value", function() stmt:get_value(0) end, closedStatement },
    { "get_name", function() stmt:get_name(0) end, closedStatement },
    { "get_names", function() stmt:get_names() end, closedStatement },
    { "get_values", function() stmt:get_values() end, closedStatement },
    { "get_named_values", function() stmt:get_named_values() end, closedStatement },
    { "get_uvalues", function() stmt:get_uvalues() end, closedStatement },
    { "rows", function() stmt:rows() end, closedStatement },
    { "nrows", function() stmt:nrows() end, closedStatement },
    { "urows", function() stmt:urows() end, closedStatement },
})

-- Bad arguments, and objects of the other kind.
local open = db:prepare("SELECT a FROM t WHERE a = :a")
expectErrors({
    { "bind out of range", function() open:bind(2, 1) end, "bad argument #1 to 'bind' (parameter out of range)" },
    { "bind by an unknown name", function() open:bind("b", 1) end,
        "bad argument #1 to 'bind' (parameter out of range)" },
    { "bind_values count", function() open:bind_values(1, 2) end, "incorrect number of parameters to bind" },
    { "bind_names without a table", function() open:bind_names(1) end,
        "bad argument #1 to 'bind_names' (table expected)" },
    { "get_value before 0", function() open:get_value(-1) end, "bad argument #1 to 'get_value' (index out of range)" },
    { "get_name past the end", function() open:get_name(1) end, "bad argument #1 to 'get_name' (index out of range)" },
    { "get_name without an index", function() open:get_name("x") end,
        "bad argument #1 to 'get_name' (index out of range)" },
    { "exec without text", function() db:exec({}) end, "bad argument #1 to 'exec' (string expected)" },
    { "prepare without text", function() db:prepare({}) end, "bad argument #1 to 'prepare' (string expected)" },
    { "rows without text", function() db:rows({}) end, "bad argument #1 to 'rows' (string expected)" },
    { "rows of bad SQL", function() db:rows("SELEKT") end, "sqlite could not prepare the statement" },
    { "open without a name", function() sqlite3.open({}) end, "bad argument #1 to 'open' (string expected)" },
    { "complete without text", function() sqlite3.complete(nil) end, "bad argument #1 to 'complete' (string expected)" },
    { "a statement as database", function() db.errcode(open) end,
        "bad argument #1 to 'errcode' (sqlite database expected)" },
    { "close of a statement", function() db.close(open) end, "bad argument #1 to 'close' (sqlite database expected)" },
    { "isopen of a statement", function() db.isopen(open) end,
        "bad argument #1 to 'isopen' (sqlite database expected)" },
    { "a database as statement", function() open.step(db) end,
        "bad argument #1 to 'step' (sqlite statement expected)" },
    { "finalize of a database", function() open.finalize(db) end,
        "bad argument #1 to 'finalize' (sqlite statement expected)" },
    { "isopen of a database", function() open.isopen(db) end,
        "bad argument #1 to 'isopen' (sqlite statement expected)" },
    { "a table as statement", function() open.columns({}) end,
        "bad argument #1 to 'columns' (sqlite statement expected)" },
})

-- The finalisers and __tostring are entries of the method tables as well:
-- given an object of the other kind (or any other value) they raise and
-- leave every object as it was.
local other = {
    ["sqlite statement expected"] = { db, {}, newproxy(), nil },
    ["sqlite database expected"] = { open, {}, newproxy(), nil },
}
for _, entry in ipairs({ "__gc", "__tostring" }) do
    for _, kind in ipairs({ { open, "sqlite statement expected" }, { db, "sqlite database expected" } }) do
        local fn = getmetatable(kind[1]).__index[entry]
        for i = 1, 4 do
            local value = other[kind[2]][i]
            T.raises(function() fn(value) end, "bad argument #1 to 'fn' (" .. kind[2] .. ")",
                entry .. " of " .. tostring(kind[1]) .. " given " .. type(value) .. " " .. i)
        end
    end
end
T.eq(getmetatable(open).__index.__gc ~= nil, true, "the statement table has its finaliser")
T.raises(function() getmetatable(open).__index.__gc(db) end,
    "bad argument #1 to '__gc' (sqlite statement expected)", "a statement's finaliser called on a database")
T.raises(function() getmetatable(db).__index.__gc(open) end,
    "bad argument #1 to '__gc' (sqlite database expected)", "a database's finaliser called on a statement")
T.eq(db:isopen(), true, "the database outlives the statement's finaliser")
T.eq(open:isopen(), true, "the statement outlives the database's finaliser")
T.eq(db:exec("SELECT 1"), sqlite3.OK, "the database still runs statements")

-- A row iterator whose statement the debug library swapped for another value
-- ends rather than stepping it.
local rows = open:rows()
for _, value in ipairs({ db, {}, newproxy() }) do
    debug.setupvalue(rows, 1, value)
    T.eq(select("#", rows()), 0, "an iterator over a " .. type(value) .. " ends")
end
T.eq(db:isopen(), true, "the database outlives the swapped iterator")
open:finalize()

-- A closed database answers isopen, close and tostring; every other entry refuses.
expectResults({
    { "tostring open", function() return tostring(db):match("^sqlite database %(.+%)$") ~= nil end, true },
    { "tostring open is not closed", function() return tostring(db) ~= "sqlite database (closed)" end, true },
    { "close", function() return db:close() end, sqlite3.OK },
    { "close again", function() return db:close() end, sqlite3.OK },
    { "isopen after close", function() return db:isopen() end, false },
    { "tostring after close", function() return tostring(db) end, "sqlite database (closed)" },
})
local closedDatabase = "attempt to use closed sqlite database"
expectErrors({
    { "errcode", function() db:errcode() end, closedDatabase },
    { "errmsg", function() db:errmsg() end, closedDatabase },
    { "changes", function() db:changes() end, closedDatabase },
    { "total_changes", function() db:total_changes() end, closedDatabase },
    { "last_insert_rowid", function() db:last_insert_rowid() end, closedDatabase },
    { "busy_timeout", function() db:busy_timeout(1) end, closedDatabase },
    { "exec", function() db:exec("SELECT 1") end, closedDatabase },
    { "prepare", function() db:prepare("SELECT 1") end, closedDatabase },
    { "rows", function() db:rows("SELECT 1") end, closedDatabase },
    { "nrows", function() db:nrows("SELECT 1") end, closedDatabase },
    { "urows", function() db:urows("SELECT 1") end, closedDatabase },
})

-- Collected objects let go of the file: a statement stopped inside its rows
-- holds a read lock that keeps another connection from writing until the
-- collector finalizes it.
local path = kiln_test.tmp_dir .. "/locks.db"
local writer = sqlite3.open(path)
T.eq(writer:exec("CREATE TABLE t (a INTEGER); INSERT INTO t VALUES (1)"), sqlite3.OK, "file set up")
local reader = sqlite3.open(path)
local reading = reader:prepare("SELECT a FROM t")
T.eq(reading:step(), sqlite3.ROW, "reader inside its rows")
T.eq(writer:exec("INSERT INTO t VALUES (2)"), sqlite3.BUSY, "the reader's lock keeps the writer out")
reading, reader = nil, nil
collectgarbage("collect")
T.eq(writer:exec("INSERT INTO t VALUES (3)"), sqlite3.OK, "collected: the writer gets in")
T.eq(writer:close(), sqlite3.OK, "writer closed")
