#include "scripting/lua-extensions/lsqlite3/LuaSqlite3.h"

#include <cstring>
#include <string>
#include <vector>

#include <sqlite3.h>

extern "C" {
#include <lauxlib.h>
#include <lua.h>
}

#include "scripting/lua-bindings/manual/host/LuaBindingFrame.h"

namespace {

using kiln::bind::BindError;

struct Database {
    sqlite3* db;
};

struct Statement {
    sqlite3_stmt* stmt;
    sqlite3* db;
};

// The two kinds of object scripts hold: a box with one SQLite handle, null
// once closed. Each kind names its metatable, its texts, and how its handle
// is let go.
struct DatabaseKind {
    using Box = Database;
    using Handle = sqlite3;
    static constexpr const char* kType = "sqlite3 db";
    static constexpr const char* kName = "sqlite database";
    static constexpr const char* kExpected = "sqlite database expected";
    static constexpr const char* kClosed = "attempt to use closed sqlite database";
    static Handle*& handle(Box* box) { return box->db; }
    // Statements still open keep the connection until they are finalized.
    static int release(Handle* db) { return sqlite3_close_v2(db); }
};

struct StatementKind {
    using Box = Statement;
    using Handle = sqlite3_stmt;
    static constexpr const char* kType = "sqlite3 stmt";
    static constexpr const char* kName = "sqlite statement";
    static constexpr const char* kExpected = "sqlite statement expected";
    static constexpr const char* kClosed = "attempt to use closed sqlite statement";
    static Handle*& handle(Box* box) { return box->stmt; }
    static int release(Handle* stmt) { return sqlite3_finalize(stmt); }
};

// Runs body(err) and raises what it recorded once its scope is gone.
template <class Body>
int guarded(lua_State* L, Body body) {
    BindError err;
    int n = body(err);
    return n >= 0 ? n : kiln::bind::raise(L, err);
}

// The userdata at `index` when its metatable is the one of `type`.
void* boxAt(lua_State* L, int index, const char* type) {
    void* box = lua_touserdata(L, index);
    if (!box || !lua_getmetatable(L, index)) {
        return nullptr;
    }
    luaL_getmetatable(L, type);
    bool same = lua_rawequal(L, -1, -2) != 0;
    lua_pop(L, 2);
    return same ? box : nullptr;
}

// The object of `Kind` at `index`, open or closed; null after recording an error.
template <class Kind>
typename Kind::Box* boxOf(lua_State* L, int index, BindError& err) {
    auto* box = static_cast<typename Kind::Box*>(boxAt(L, index, Kind::kType));
    if (!box) {
        err.argument(index, Kind::kExpected);
    }
    return box;
}

// Lets the box's handle go once: the SQLite code, or OK when it was gone.
template <class Kind>
int release(typename Kind::Box* box) {
    int code = SQLITE_OK;
    if (Kind::handle(box)) {
        code = Kind::release(Kind::handle(box));
        Kind::handle(box) = nullptr;
    }
    return code;
}

template <class Kind>
int pushBox(lua_State* L, const typename Kind::Box& value) {
    auto* box = static_cast<typename Kind::Box*>(lua_newuserdata(L, sizeof(value)));
    *box = value;
    luaL_getmetatable(L, Kind::kType);
    lua_setmetatable(L, -2);
    return 1;
}

// The text at `index`; null after recording an error.
const char* textAt(lua_State* L, int index, BindError& err, size_t* size = nullptr) {
    const char* text = lua_isstring(L, index) ? lua_tolstring(L, index, size) : nullptr;
    if (!text) {
        err.argument(index, "string expected");
    }
    return text;
}

// Texts SQLite hands out live in the statement or the connection until it
// moves on, and a push may run the collector, whose finalizers may step,
// reset or finalize that statement or close that database. So an entry reads
// everything it answers into copies first, with no Lua in between, and
// pushes the copies guarded (they have destructors).

// A value as SQLite gave it: a number, a text or blob, or nil.
struct Cell {
    enum Kind { Nil, Number, Text } kind = Nil;
    lua_Number number = 0;
    std::string text;

    void push(lua_State* L) const {
        if (kind == Number) {
            lua_pushnumber(L, number);
        } else if (kind == Text) {
            lua_pushlstring(L, text.data(), text.size());
        } else {
            lua_pushnil(L);
        }
    }
};

Cell textCell(const char* text, size_t size) {
    Cell cell;
    if (text) {
        cell.kind = Cell::Text;
        cell.text.assign(text, size);
    }
    return cell;
}

Cell columnCell(sqlite3_stmt* stmt, int column) {
    Cell cell;
    switch (sqlite3_column_type(stmt, column)) {
    case SQLITE_INTEGER:
        cell.kind = Cell::Number;
        cell.number = static_cast<lua_Number>(sqlite3_column_int64(stmt, column));
        break;
    case SQLITE_FLOAT:
        cell.kind = Cell::Number;
        cell.number = sqlite3_column_double(stmt, column);
        break;
    case SQLITE_TEXT:
        cell = textCell(reinterpret_cast<const char*>(sqlite3_column_text(stmt, column)),
                        static_cast<size_t>(sqlite3_column_bytes(stmt, column)));
        break;
    case SQLITE_BLOB: {
        const void* blob = sqlite3_column_blob(stmt, column);
        cell = textCell(blob ? static_cast<const char*>(blob) : "",
                        static_cast<size_t>(sqlite3_column_bytes(stmt, column)));
        break;
    }
    default:
        break;
    }
    return cell;
}

Cell nameCell(sqlite3_stmt* stmt, int column) {
    const char* name = sqlite3_column_name(stmt, column);
    return textCell(name, name ? std::strlen(name) : 0);
}

// Pushes one copy; 1, or -1 with the error recorded.
int pushCell(lua_State* L, BindError& err, const Cell& cell) {
    return kiln::bind::pushGuardedBy(L, err, [&](lua_State* s) { cell.push(s); }) ? 1 : -1;
}

// A text SQLite owns (a message), copied; nil for none.
int pushText(lua_State* L, BindError& err, const char* text) {
    return pushCell(L, err, textCell(text, text ? std::strlen(text) : 0));
}

// Binds the Lua value at `index` to parameter `parameter`; the SQLite code.
int bindValue(lua_State* L, sqlite3_stmt* stmt, int parameter, int index) {
    switch (lua_type(L, index)) {
    case LUA_TNONE:
    case LUA_TNIL:
        return sqlite3_bind_null(stmt, parameter);
    case LUA_TBOOLEAN:
        return sqlite3_bind_int(stmt, parameter, lua_toboolean(L, index));
    case LUA_TNUMBER: {
        lua_Number x = lua_tonumber(L, index);
        auto whole = static_cast<sqlite3_int64>(x);
        if (static_cast<lua_Number>(whole) == x && x >= -9.2e18 && x <= 9.2e18) {
            return sqlite3_bind_int64(stmt, parameter, whole);
        }
        return sqlite3_bind_double(stmt, parameter, x);
    }
    case LUA_TSTRING: {
        size_t n = 0;
        const char* text = lua_tolstring(L, index, &n);
        return sqlite3_bind_text(stmt, parameter, text, static_cast<int>(n), SQLITE_TRANSIENT);
    }
    default:
        return SQLITE_MISMATCH;
    }
}

// Binds every parameter, in order, to the value push(i) puts on the stack for
// parameter i; the first SQLite code that is not OK, or OK.
template <class Push>
int bindEach(lua_State* L, sqlite3_stmt* stmt, Push push) {
    int count = sqlite3_bind_parameter_count(stmt);
    for (int i = 1; i <= count; ++i) {
        push(i);
        int code = bindValue(L, stmt, i, -1);
        lua_pop(L, 1);
        if (code != SQLITE_OK) {
            return code;
        }
    }
    return SQLITE_OK;
}

int openWith(lua_State* L, const char* name, int flags) {
    sqlite3* db = nullptr;
    int code = sqlite3_open_v2(name, &db, flags, nullptr);
    if (code == SQLITE_OK) {
        return pushBox<DatabaseKind>(L, Database{db});
    }
    lua_pushnil(L);
    lua_pushinteger(L, code);
    lua_pushstring(L, db ? sqlite3_errmsg(db) : sqlite3_errstr(code));
    sqlite3_close_v2(db);
    return 3;
}

int sqliteOpen(lua_State* L) {
    return guarded(L, [&](BindError& err) -> int {
        const char* name = textAt(L, 1, err);
        if (!name) {
            return -1;
        }
        int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE;
        if (lua_isnumber(L, 2)) {
            flags = static_cast<int>(lua_tointeger(L, 2));
        }
        return openWith(L, name, flags);
    });
}

int sqliteOpenMemory(lua_State* L) {
    return openWith(L, ":memory:", SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
}

int sqliteVersion(lua_State* L) {
    lua_pushstring(L, sqlite3_libversion());
    return 1;
}

int sqliteComplete(lua_State* L) {
    return guarded(L, [&](BindError& err) -> int {
        const char* sql = textAt(L, 1, err);
        if (!sql) {
            return -1;
        }
        lua_pushboolean(L, sqlite3_complete(sql));
        return 1;
    });
}

// --- the entries both kinds share ---

// Runs use(box, err) on the object of `Kind` at argument 1, open or closed:
// use pushes its results and answers their count, or records an error and
// answers -1.
template <class Kind, class Use>
int withBox(lua_State* L, Use use) {
    return guarded(L, [&](BindError& err) -> int {
        typename Kind::Box* box = boxOf<Kind>(L, 1, err);
        return box ? use(box, err) : -1;
    });
}

// The box's handle; null after recording the closed error. Read again after
// anything that may run Lua (a number read as text runs the collector, whose
// finalizers may close the database or finalize the statement).
template <class Kind>
typename Kind::Handle* openHandle(typename Kind::Box* box, BindError& err) {
    typename Kind::Handle* handle = Kind::handle(box);
    if (!handle) {
        err.message(Kind::kClosed);
    }
    return handle;
}

// The same with the handle of the object, which must be open.
template <class Kind, class Use>
int withOpen(lua_State* L, Use use) {
    return withBox<Kind>(L, [&](typename Kind::Box* box, BindError& err) -> int {
        typename Kind::Handle* handle = openHandle<Kind>(box, err);
        return handle ? use(handle, err) : -1;
    });
}

// A getter's one result, as scripts see each type; 1, or -1 with the error
// recorded.
int pushResult(lua_State* L, BindError&, int value) {
    lua_pushinteger(L, value);
    return 1;
}
int pushResult(lua_State* L, BindError&, sqlite3_int64 value) {
    lua_pushnumber(L, static_cast<lua_Number>(value));
    return 1;
}
int pushResult(lua_State* L, BindError& err, const char* value) { return pushText(L, err, value); }

// An entry that answers Get(handle) of the open object at argument 1.
template <class Kind, auto Get>
int getter(lua_State* L) {
    return withOpen<Kind>(L, [&](typename Kind::Handle* handle, BindError& err) -> int {
        return pushResult(L, err, Get(handle));
    });
}

// close and finalize: the handle goes once; later calls answer OK.
template <class Kind>
int closeEntry(lua_State* L) {
    return withBox<Kind>(L, [&](typename Kind::Box* box, BindError&) -> int {
        lua_pushinteger(L, release<Kind>(box));
        return 1;
    });
}

template <class Kind>
int isOpenEntry(lua_State* L) {
    return withBox<Kind>(L, [&](typename Kind::Box* box, BindError&) -> int {
        lua_pushboolean(L, Kind::handle(box) != nullptr);
        return 1;
    });
}

// __gc and __tostring are plain entries of the method table too: a script
// may hand them an object of the other kind, or any value at all.
template <class Kind>
int gcEntry(lua_State* L) {
    return withBox<Kind>(L, [&](typename Kind::Box* box, BindError&) -> int {
        release<Kind>(box);
        return 0;
    });
}

template <class Kind>
int toStringEntry(lua_State* L) {
    return withBox<Kind>(L, [&](typename Kind::Box* box, BindError&) -> int {
        if (Kind::handle(box)) {
            lua_pushfstring(L, "%s (%p)", Kind::kName, static_cast<void*>(box));
        } else {
            lua_pushfstring(L, "%s (closed)", Kind::kName);
        }
        return 1;
    });
}

// --- database ---

int dbBusyTimeout(lua_State* L) {
    return withOpen<DatabaseKind>(L, [&](sqlite3* db, BindError&) -> int {
        lua_pushinteger(L, sqlite3_busy_timeout(db, static_cast<int>(lua_tointeger(L, 2))));
        return 1;
    });
}

// exec's row callback: the Lua function runs protected, since a Lua error
// must not unwind through SQLite's frames.
struct ExecContext {
    lua_State* L;
    int function;
    int data;
    bool failed;
};

int execRow(void* opaque, int columns, char** values, char** names) {
    auto* context = static_cast<ExecContext*>(opaque);
    lua_State* L = context->L;
    if (!lua_checkstack(L, 6)) {
        context->failed = true;
        lua_pushstring(L, "stack overflow in exec callback");
        return 1;
    }
    lua_pushvalue(L, context->function);
    lua_pushvalue(L, context->data);
    lua_pushinteger(L, columns);
    lua_createtable(L, columns, 0);
    lua_createtable(L, columns, 0);
    for (int i = 0; i < columns; ++i) {
        if (values[i]) {
            lua_pushstring(L, values[i]);
        } else {
            lua_pushnil(L);
        }
        lua_rawseti(L, -3, i + 1);
        lua_pushstring(L, names[i] ? names[i] : "");
        lua_rawseti(L, -2, i + 1);
    }
    if (kiln::bind::protectedCall(L, 4, 1, 0) != 0) {
        context->failed = true;  // the message stays on the stack
        return 1;
    }
    int abort = lua_isnumber(L, -1) && lua_tonumber(L, -1) != 0;
    lua_pop(L, 1);
    return abort;
}

// An entry of the open database at argument 1 given SQL text at 2:
// use(db, sql, size, err). The text is read first, then the handle again: a
// number read as text runs the collector, whose finalizers may close the
// database.
template <class Use>
int withSql(lua_State* L, Use use) {
    return withOpen<DatabaseKind>(L, [&](sqlite3*, BindError& err) -> int {
        size_t size = 0;
        const char* sql = textAt(L, 2, err, &size);
        sqlite3* db = sql ? openHandle<DatabaseKind>(boxOf<DatabaseKind>(L, 1, err), err) : nullptr;
        return db ? use(db, sql, size, err) : -1;
    });
}

int dbExec(lua_State* L) {
    return withSql(L, [&](sqlite3* db, const char* sql, size_t, BindError& err) -> int {
        if (!lua_isfunction(L, 3)) {
            lua_pushinteger(L, sqlite3_exec(db, sql, nullptr, nullptr, nullptr));
            return 1;
        }
        lua_settop(L, 4);
        ExecContext context{L, 3, 4, false};
        int code = sqlite3_exec(db, sql, execRow, &context, nullptr);
        if (context.failed) {
            return err.rethrow();
        }
        lua_pushinteger(L, code);
        return 1;
    });
}

int dbPrepare(lua_State* L) {
    return withSql(L, [&](sqlite3* db, const char* sql, size_t n, BindError& err) -> int {
        sqlite3_stmt* stmt = nullptr;
        const char* tail = nullptr;
        int code = sqlite3_prepare_v2(db, sql, static_cast<int>(n), &stmt, &tail);
        if (code != SQLITE_OK || !stmt) {
            sqlite3_finalize(stmt);
            lua_pushnil(L);
            lua_pushinteger(L, code == SQLITE_OK ? SQLITE_MISUSE : code);
            return pushText(L, err, code == SQLITE_OK ? "no statement in the text" : sqlite3_errmsg(db)) < 0 ? -1 : 3;
        }
        pushBox<StatementKind>(L, Statement{stmt, db});
        lua_pushstring(L, tail ? tail : "");
        return 2;
    });
}

// --- statements ---

int stmtBind(lua_State* L) {
    return withOpen<StatementKind>(L, [&](sqlite3_stmt* stmt, BindError& err) -> int {
        int parameter = 0;
        if (lua_type(L, 2) == LUA_TSTRING) {
            parameter = sqlite3_bind_parameter_index(stmt, lua_tostring(L, 2));
        } else if (lua_isnumber(L, 2)) {
            parameter = static_cast<int>(lua_tointeger(L, 2));
        }
        if (parameter < 1 || parameter > sqlite3_bind_parameter_count(stmt)) {
            return err.argument(2, "parameter out of range");
        }
        lua_pushinteger(L, bindValue(L, stmt, parameter, 3));
        return 1;
    });
}

// Parameter i takes argument i + 1.
int stmtBindValues(lua_State* L) {
    return withOpen<StatementKind>(L, [&](sqlite3_stmt* stmt, BindError& err) -> int {
        if (lua_gettop(L) - 1 != sqlite3_bind_parameter_count(stmt)) {
            return err.message("incorrect number of parameters to bind");
        }
        lua_pushinteger(L, bindEach(L, stmt, [&](int i) { lua_pushvalue(L, i + 1); }));
        return 1;
    });
}

// A named parameter takes the table's field of its name (without the
// ":", "$" or "@"); any other, the table's item at its position. The fields
// are read first (a field may run the table's metamethods, which may run any
// Lua and the collector), then bound to the statement, if it is still open.
int stmtBindNames(lua_State* L) {
    return withOpen<StatementKind>(L, [&](sqlite3_stmt* stmt, BindError& err) -> int {
        if (!lua_istable(L, 2)) {
            return err.argument(2, "table expected");
        }
        const int count = sqlite3_bind_parameter_count(stmt);
        lua_settop(L, 2);
        lua_createtable(L, count, 0);
        for (int i = 1; i <= count; ++i) {
            stmt = openHandle<StatementKind>(boxOf<StatementKind>(L, 1, err), err);
            if (!stmt) {
                return -1;
            }
            const char* name = sqlite3_bind_parameter_name(stmt, i);
            if (name && (name[0] == ':' || name[0] == '$' || name[0] == '@')) {
                lua_getfield(L, 2, name + 1);
            } else {
                lua_rawgeti(L, 2, i);
            }
            lua_rawseti(L, 3, i);
        }
        stmt = openHandle<StatementKind>(boxOf<StatementKind>(L, 1, err), err);
        if (!stmt) {
            return -1;
        }
        lua_pushinteger(L, bindEach(L, stmt, [&](int i) { lua_rawgeti(L, 3, i); }));
        return 1;
    });
}

// get_value and get_name: Read of one column, counted from 0.
template <Cell (*Read)(sqlite3_stmt*, int)>
int stmtColumnEntry(lua_State* L) {
    return withOpen<StatementKind>(L, [&](sqlite3_stmt* stmt, BindError& err) -> int {
        int column = static_cast<int>(lua_tointeger(L, 2));
        if (!lua_isnumber(L, 2) || column < 0 || column >= sqlite3_column_count(stmt)) {
            return err.argument(2, "index out of range");
        }
        return pushCell(L, err, Read(stmt, column));
    });
}

enum class RowShape { Indexed, Named, Unpacked };

// Every column's Read, in order.
std::vector<Cell> readColumns(sqlite3_stmt* stmt, Cell (*read)(sqlite3_stmt*, int)) {
    const int columns = sqlite3_column_count(stmt);
    std::vector<Cell> cells;
    cells.reserve(static_cast<size_t>(columns));
    for (int i = 0; i < columns; ++i) {
        cells.push_back(read(stmt, i));
    }
    return cells;
}

// The copies as one table by position; 1, or -1 with the error recorded.
int pushList(lua_State* L, BindError& err, const std::vector<Cell>& cells) {
    return kiln::bind::pushGuardedBy(L, err, [&](lua_State* s) {
               lua_createtable(s, static_cast<int>(cells.size()), 0);
               for (size_t i = 0; i < cells.size(); ++i) {
                   cells[i].push(s);
                   lua_rawseti(s, -2, static_cast<int>(i + 1));
               }
           })
               ? 1
               : -1;
}

// The current row as one table: by column number, or by column name (a later
// column of the same name wins).
int pushRowTable(lua_State* L, BindError& err, sqlite3_stmt* stmt, bool named) {
    const std::vector<Cell> cells = readColumns(stmt, columnCell);
    if (!named) {
        return pushList(L, err, cells);
    }
    const std::vector<Cell> names = readColumns(stmt, nameCell);
    return kiln::bind::pushGuardedBy(L, err, [&](lua_State* s) {
               lua_createtable(s, 0, static_cast<int>(cells.size()));
               for (size_t i = 0; i < cells.size(); ++i) {
                   if (names[i].kind == Cell::Text) {
                       names[i].push(s);
                       cells[i].push(s);
                       lua_settable(s, -3);
                   }
               }
           })
               ? 1
               : -1;
}

// The current row in `Shape`: its result count, or -1 with the error recorded.
int pushRow(lua_State* L, BindError& err, sqlite3_stmt* stmt, RowShape shape) {
    if (shape != RowShape::Unpacked) {
        return pushRowTable(L, err, stmt, shape == RowShape::Named);
    }
    const int columns = sqlite3_column_count(stmt);
    if (!lua_checkstack(L, columns + 2)) {
        return err.message("too many columns");
    }
    // Made as a table first, then spread once the copies are gone.
    if (pushRowTable(L, err, stmt, false) < 0) {
        return -1;
    }
    const int row = lua_gettop(L);
    for (int i = 1; i <= columns; ++i) {
        lua_rawgeti(L, row, i);
    }
    lua_remove(L, row);
    return columns;
}

template <RowShape Shape>
int stmtGetRow(lua_State* L) {
    return withOpen<StatementKind>(L, [&](sqlite3_stmt* stmt, BindError& err) -> int {
        return pushRow(L, err, stmt, Shape);
    });
}

int stmtGetNames(lua_State* L) {
    return withOpen<StatementKind>(L, [&](sqlite3_stmt* stmt, BindError& err) -> int {
        return pushList(L, err, readColumns(stmt, nameCell));
    });
}

// Row iterators: each call steps the statement held as the first upvalue;
// `owned` statements (made by the database iterators) are finalized at the end.
template <RowShape Shape>
int rowIterator(lua_State* L) {
    return guarded(L, [&](BindError& err) -> int {
        // The debug library can swap the upvalue for any value.
        auto* box = static_cast<Statement*>(boxAt(L, lua_upvalueindex(1), StatementKind::kType));
        bool owned = lua_toboolean(L, lua_upvalueindex(2)) != 0;
        if (!box || !box->stmt) {
            return 0;
        }
        int code = sqlite3_step(box->stmt);
        if (code == SQLITE_ROW) {
            return pushRow(L, err, box->stmt, Shape);
        }
        if (owned) {
            release<StatementKind>(box);
        } else {
            sqlite3_reset(box->stmt);
        }
        if (code != SQLITE_DONE) {
            return err.message("sqlite step failed while iterating rows");
        }
        return 0;
    });
}

template <RowShape Shape>
int stmtRows(lua_State* L) {
    return withOpen<StatementKind>(L, [&](sqlite3_stmt*, BindError&) -> int {
        lua_pushvalue(L, 1);
        lua_pushboolean(L, 0);
        lua_pushcclosure(L, rowIterator<Shape>, 2);
        return 1;
    });
}

template <RowShape Shape>
int dbRows(lua_State* L) {
    return withSql(L, [&](sqlite3* db, const char* sql, size_t n, BindError& err) -> int {
        sqlite3_stmt* stmt = nullptr;
        if (sqlite3_prepare_v2(db, sql, static_cast<int>(n), &stmt, nullptr) != SQLITE_OK || !stmt) {
            sqlite3_finalize(stmt);
            return err.message("sqlite could not prepare the statement");
        }
        pushBox<StatementKind>(L, Statement{stmt, db});
        lua_pushboolean(L, 1);
        lua_pushcclosure(L, rowIterator<Shape>, 2);
        return 1;
    });
}

const luaL_Reg kDatabaseMethods[] = {
    {"close", closeEntry<DatabaseKind>},
    {"isopen", isOpenEntry<DatabaseKind>},
    {"errcode", getter<DatabaseKind, sqlite3_errcode>},
    {"error_code", getter<DatabaseKind, sqlite3_errcode>},
    {"errmsg", getter<DatabaseKind, sqlite3_errmsg>},
    {"error_message", getter<DatabaseKind, sqlite3_errmsg>},
    {"exec", dbExec},
    {"execute", dbExec},
    {"prepare", dbPrepare},
    {"last_insert_rowid", getter<DatabaseKind, sqlite3_last_insert_rowid>},
    {"changes", getter<DatabaseKind, sqlite3_changes>},
    {"total_changes", getter<DatabaseKind, sqlite3_total_changes>},
    {"busy_timeout", dbBusyTimeout},
    {"rows", dbRows<RowShape::Indexed>},
    {"nrows", dbRows<RowShape::Named>},
    {"urows", dbRows<RowShape::Unpacked>},
    {"__gc", gcEntry<DatabaseKind>},
    {"__tostring", toStringEntry<DatabaseKind>},
    {nullptr, nullptr},
};

const luaL_Reg kStatementMethods[] = {
    {"step", getter<StatementKind, sqlite3_step>},
    {"reset", getter<StatementKind, sqlite3_reset>},
    {"finalize", closeEntry<StatementKind>},
    {"isopen", isOpenEntry<StatementKind>},
    {"bind", stmtBind},
    {"bind_values", stmtBindValues},
    {"bind_names", stmtBindNames},
    {"bind_parameter_count", getter<StatementKind, sqlite3_bind_parameter_count>},
    {"columns", getter<StatementKind, sqlite3_column_count>},
    {"get_value", stmtColumnEntry<columnCell>},
    {"get_name", stmtColumnEntry<nameCell>},
    {"get_names", stmtGetNames},
    {"get_values", stmtGetRow<RowShape::Indexed>},
    {"get_named_values", stmtGetRow<RowShape::Named>},
    {"get_uvalues", stmtGetRow<RowShape::Unpacked>},
    {"rows", stmtRows<RowShape::Indexed>},
    {"nrows", stmtRows<RowShape::Named>},
    {"urows", stmtRows<RowShape::Unpacked>},
    {"__gc", gcEntry<StatementKind>},
    {"__tostring", toStringEntry<StatementKind>},
    {nullptr, nullptr},
};

const luaL_Reg kModuleFunctions[] = {
    {"open", sqliteOpen},
    {"open_memory", sqliteOpenMemory},
    {"version", sqliteVersion},
    {"complete", sqliteComplete},
    {nullptr, nullptr},
};

struct NamedCode {
    const char* name;
    int value;
};

const NamedCode kCodes[] = {
    {"OK", SQLITE_OK}, {"ERROR", SQLITE_ERROR}, {"INTERNAL", SQLITE_INTERNAL}, {"PERM", SQLITE_PERM},
    {"ABORT", SQLITE_ABORT}, {"BUSY", SQLITE_BUSY}, {"LOCKED", SQLITE_LOCKED}, {"NOMEM", SQLITE_NOMEM},
    {"READONLY", SQLITE_READONLY}, {"INTERRUPT", SQLITE_INTERRUPT}, {"IOERR", SQLITE_IOERR},
    {"CORRUPT", SQLITE_CORRUPT}, {"NOTFOUND", SQLITE_NOTFOUND}, {"FULL", SQLITE_FULL},
    {"CANTOPEN", SQLITE_CANTOPEN}, {"PROTOCOL", SQLITE_PROTOCOL}, {"EMPTY", SQLITE_EMPTY},
    {"SCHEMA", SQLITE_SCHEMA}, {"TOOBIG", SQLITE_TOOBIG}, {"CONSTRAINT", SQLITE_CONSTRAINT},
    {"MISMATCH", SQLITE_MISMATCH}, {"MISUSE", SQLITE_MISUSE}, {"NOLFS", SQLITE_NOLFS},
    {"FORMAT", SQLITE_FORMAT}, {"RANGE", SQLITE_RANGE}, {"NOTADB", SQLITE_NOTADB},
    {"ROW", SQLITE_ROW}, {"DONE", SQLITE_DONE},
    {"INTEGER", SQLITE_INTEGER}, {"FLOAT", SQLITE_FLOAT}, {"TEXT", SQLITE_TEXT}, {"BLOB", SQLITE_BLOB},
    {"NULL", SQLITE_NULL},
    {"OPEN_READONLY", SQLITE_OPEN_READONLY}, {"OPEN_READWRITE", SQLITE_OPEN_READWRITE},
    {"OPEN_CREATE", SQLITE_OPEN_CREATE},
};

void makeMetatable(lua_State* L, const char* type, const luaL_Reg* methods) {
    luaL_newmetatable(L, type);
    luaL_register(L, nullptr, methods);
    lua_pushvalue(L, -1);
    lua_setfield(L, -2, "__index");
    lua_pop(L, 1);
}

} // namespace

extern "C" int luaopen_lsqlite3(lua_State* L) {
    makeMetatable(L, DatabaseKind::kType, kDatabaseMethods);
    makeMetatable(L, StatementKind::kType, kStatementMethods);
    lua_newtable(L);
    luaL_register(L, nullptr, kModuleFunctions);
    for (const NamedCode& code : kCodes) {
        lua_pushinteger(L, code.value);
        lua_setfield(L, -2, code.name);
    }
    return 1;
}
