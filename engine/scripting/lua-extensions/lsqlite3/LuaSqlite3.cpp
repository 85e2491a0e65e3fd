#include "scripting/lua-extensions/lsqlite3/LuaSqlite3.h"

#include <cstring>

#include <sqlite3.h>

extern "C" {
#include <lauxlib.h>
#include <lua.h>
}

#include "scripting/lua-bindings/manual/host/LuaBindingFrame.h"

namespace {

using kiln::bind::BindError;

const char* const kDatabaseType = "sqlite3 db";
const char* const kStatementType = "sqlite3 stmt";

struct Database {
    sqlite3* db;
};

struct Statement {
    sqlite3_stmt* stmt;
    sqlite3* db;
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

// The database object at position 1, open or closed; null after recording an error.
Database* databaseAt(lua_State* L, BindError& err) {
    auto* box = static_cast<Database*>(boxAt(L, 1, kDatabaseType));
    if (!box) {
        err.argument(1, "sqlite database expected");
    }
    return box;
}

// The open database at position 1; null after recording an error.
sqlite3* openDatabase(lua_State* L, BindError& err) {
    Database* box = databaseAt(L, err);
    if (!box) {
        return nullptr;
    }
    if (!box->db) {
        err.message("attempt to use closed sqlite database");
        return nullptr;
    }
    return box->db;
}

// The statement object at `index`, open or closed; null after recording an error.
Statement* statementBoxAt(lua_State* L, int index, BindError& err) {
    auto* box = static_cast<Statement*>(boxAt(L, index, kStatementType));
    if (!box) {
        err.argument(index, "sqlite statement expected");
    }
    return box;
}

Statement* statementAt(lua_State* L, int index, BindError& err) {
    Statement* box = statementBoxAt(L, index, err);
    if (!box) {
        return nullptr;
    }
    if (!box->stmt) {
        err.message("attempt to use closed sqlite statement");
        return nullptr;
    }
    return box;
}

void pushColumn(lua_State* L, sqlite3_stmt* stmt, int column) {
    switch (sqlite3_column_type(stmt, column)) {
    case SQLITE_INTEGER:
        lua_pushnumber(L, static_cast<lua_Number>(sqlite3_column_int64(stmt, column)));
        break;
    case SQLITE_FLOAT:
        lua_pushnumber(L, sqlite3_column_double(stmt, column));
        break;
    case SQLITE_TEXT:
        lua_pushlstring(L, reinterpret_cast<const char*>(sqlite3_column_text(stmt, column)),
                        static_cast<size_t>(sqlite3_column_bytes(stmt, column)));
        break;
    case SQLITE_BLOB: {
        const void* blob = sqlite3_column_blob(stmt, column);
        lua_pushlstring(L, blob ? static_cast<const char*>(blob) : "",
                        static_cast<size_t>(sqlite3_column_bytes(stmt, column)));
        break;
    }
    default:
        lua_pushnil(L);
        break;
    }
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

int pushDatabase(lua_State* L, sqlite3* db) {
    auto* box = static_cast<Database*>(lua_newuserdata(L, sizeof(Database)));
    box->db = db;
    luaL_getmetatable(L, kDatabaseType);
    lua_setmetatable(L, -2);
    return 1;
}

int openWith(lua_State* L, const char* name, int flags) {
    sqlite3* db = nullptr;
    int code = sqlite3_open_v2(name, &db, flags, nullptr);
    if (code == SQLITE_OK) {
        return pushDatabase(L, db);
    }
    lua_pushnil(L);
    lua_pushinteger(L, code);
    lua_pushstring(L, db ? sqlite3_errmsg(db) : sqlite3_errstr(code));
    sqlite3_close_v2(db);
    return 3;
}

int sqliteOpen(lua_State* L) {
    return guarded(L, [&](BindError& err) -> int {
        const char* name = lua_isstring(L, 1) ? lua_tostring(L, 1) : nullptr;
        if (!name) {
            return err.argument(1, "string expected");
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
        const char* sql = lua_isstring(L, 1) ? lua_tostring(L, 1) : nullptr;
        if (!sql) {
            return err.argument(1, "string expected");
        }
        lua_pushboolean(L, sqlite3_complete(sql));
        return 1;
    });
}

// --- database ---

// Runs use(db, err) on the open database at argument 1: use pushes its
// results and answers their count, or records an error and answers -1.
template <class Use>
int withDatabase(lua_State* L, Use use) {
    return guarded(L, [&](BindError& err) -> int {
        sqlite3* db = openDatabase(L, err);
        return db ? use(db, err) : -1;
    });
}

// The same for the unfinalized statement at argument 1.
template <class Use>
int withStatement(lua_State* L, Use use) {
    return guarded(L, [&](BindError& err) -> int {
        Statement* box = statementAt(L, 1, err);
        return box ? use(box, err) : -1;
    });
}

int dbClose(lua_State* L) {
    return guarded(L, [&](BindError& err) -> int {
        Database* box = databaseAt(L, err);
        if (!box) {
            return -1;
        }
        int code = SQLITE_OK;
        if (box->db) {
            // Statements still open keep the connection until they are finalized.
            code = sqlite3_close_v2(box->db);
            box->db = nullptr;
        }
        lua_pushinteger(L, code);
        return 1;
    });
}

int dbIsOpen(lua_State* L) {
    return guarded(L, [&](BindError& err) -> int {
        Database* box = databaseAt(L, err);
        if (!box) {
            return -1;
        }
        lua_pushboolean(L, box->db != nullptr);
        return 1;
    });
}

int dbErrcode(lua_State* L) {
    return withDatabase(L, [&](sqlite3* db, BindError& err) -> int {
        lua_pushinteger(L, sqlite3_errcode(db));
        return 1;
    });
}

int dbErrmsg(lua_State* L) {
    return withDatabase(L, [&](sqlite3* db, BindError& err) -> int {
        lua_pushstring(L, sqlite3_errmsg(db));
        return 1;
    });
}

int dbLastInsertRowid(lua_State* L) {
    return withDatabase(L, [&](sqlite3* db, BindError& err) -> int {
        lua_pushnumber(L, static_cast<lua_Number>(sqlite3_last_insert_rowid(db)));
        return 1;
    });
}

int dbChanges(lua_State* L) {
    return withDatabase(L, [&](sqlite3* db, BindError& err) -> int {
        lua_pushinteger(L, sqlite3_changes(db));
        return 1;
    });
}

int dbTotalChanges(lua_State* L) {
    return withDatabase(L, [&](sqlite3* db, BindError& err) -> int {
        lua_pushinteger(L, sqlite3_total_changes(db));
        return 1;
    });
}

int dbBusyTimeout(lua_State* L) {
    return withDatabase(L, [&](sqlite3* db, BindError& err) -> int {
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
    if (lua_pcall(L, 4, 1, 0) != 0) {
        context->failed = true;  // the message stays on the stack
        return 1;
    }
    int abort = lua_isnumber(L, -1) && lua_tonumber(L, -1) != 0;
    lua_pop(L, 1);
    return abort;
}

int dbExec(lua_State* L) {
    return withDatabase(L, [&](sqlite3* db, BindError& err) -> int {
        const char* sql = lua_isstring(L, 2) ? lua_tostring(L, 2) : nullptr;
        if (!sql) {
            return err.argument(2, "string expected");
        }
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

int pushStatement(lua_State* L, sqlite3* db, sqlite3_stmt* stmt) {
    auto* box = static_cast<Statement*>(lua_newuserdata(L, sizeof(Statement)));
    box->stmt = stmt;
    box->db = db;
    luaL_getmetatable(L, kStatementType);
    lua_setmetatable(L, -2);
    return 1;
}

int dbPrepare(lua_State* L) {
    return withDatabase(L, [&](sqlite3* db, BindError& err) -> int {
        size_t n = 0;
        const char* sql = lua_isstring(L, 2) ? lua_tolstring(L, 2, &n) : nullptr;
        if (!sql) {
            return err.argument(2, "string expected");
        }
        sqlite3_stmt* stmt = nullptr;
        const char* tail = nullptr;
        int code = sqlite3_prepare_v2(db, sql, static_cast<int>(n), &stmt, &tail);
        if (code != SQLITE_OK || !stmt) {
            sqlite3_finalize(stmt);
            lua_pushnil(L);
            lua_pushinteger(L, code == SQLITE_OK ? SQLITE_MISUSE : code);
            lua_pushstring(L, code == SQLITE_OK ? "no statement in the text" : sqlite3_errmsg(db));
            return 3;
        }
        pushStatement(L, db, stmt);
        lua_pushstring(L, tail ? tail : "");
        return 2;
    });
}

// --- statements ---

int stmtFinalize(lua_State* L) {
    return guarded(L, [&](BindError& err) -> int {
        Statement* box = statementBoxAt(L, 1, err);
        if (!box) {
            return -1;
        }
        int code = SQLITE_OK;
        if (box->stmt) {
            code = sqlite3_finalize(box->stmt);
            box->stmt = nullptr;
        }
        lua_pushinteger(L, code);
        return 1;
    });
}

int stmtIsOpen(lua_State* L) {
    return guarded(L, [&](BindError& err) -> int {
        Statement* box = statementBoxAt(L, 1, err);
        if (!box) {
            return -1;
        }
        lua_pushboolean(L, box->stmt != nullptr);
        return 1;
    });
}

int stmtStep(lua_State* L) {
    return withStatement(L, [&](Statement* box, BindError& err) -> int {
        lua_pushinteger(L, sqlite3_step(box->stmt));
        return 1;
    });
}

int stmtReset(lua_State* L) {
    return withStatement(L, [&](Statement* box, BindError& err) -> int {
        lua_pushinteger(L, sqlite3_reset(box->stmt));
        return 1;
    });
}

int stmtBind(lua_State* L) {
    return withStatement(L, [&](Statement* box, BindError& err) -> int {
        int parameter = 0;
        if (lua_type(L, 2) == LUA_TSTRING) {
            parameter = sqlite3_bind_parameter_index(box->stmt, lua_tostring(L, 2));
        } else if (lua_isnumber(L, 2)) {
            parameter = static_cast<int>(lua_tointeger(L, 2));
        }
        if (parameter < 1 || parameter > sqlite3_bind_parameter_count(box->stmt)) {
            return err.argument(2, "parameter out of range");
        }
        lua_pushinteger(L, bindValue(L, box->stmt, parameter, 3));
        return 1;
    });
}

int stmtBindValues(lua_State* L) {
    return withStatement(L, [&](Statement* box, BindError& err) -> int {
        int count = lua_gettop(L) - 1;
        if (count != sqlite3_bind_parameter_count(box->stmt)) {
            return err.message("incorrect number of parameters to bind");
        }
        for (int i = 1; i <= count; ++i) {
            int code = bindValue(L, box->stmt, i, i + 1);
            if (code != SQLITE_OK) {
                lua_pushinteger(L, code);
                return 1;
            }
        }
        lua_pushinteger(L, SQLITE_OK);
        return 1;
    });
}

int stmtBindNames(lua_State* L) {
    return withStatement(L, [&](Statement* box, BindError& err) -> int {
        if (!lua_istable(L, 2)) {
            return err.argument(2, "table expected");
        }
        int count = sqlite3_bind_parameter_count(box->stmt);
        for (int i = 1; i <= count; ++i) {
            const char* name = sqlite3_bind_parameter_name(box->stmt, i);
            if (name && (name[0] == ':' || name[0] == '$' || name[0] == '@')) {
                lua_getfield(L, 2, name + 1);
            } else {
                lua_rawgeti(L, 2, i);
            }
            int code = bindValue(L, box->stmt, i, -1);
            lua_pop(L, 1);
            if (code != SQLITE_OK) {
                lua_pushinteger(L, code);
                return 1;
            }
        }
        lua_pushinteger(L, SQLITE_OK);
        return 1;
    });
}

int stmtBindParameterCount(lua_State* L) {
    return withStatement(L, [&](Statement* box, BindError& err) -> int {
        lua_pushinteger(L, sqlite3_bind_parameter_count(box->stmt));
        return 1;
    });
}

int stmtColumns(lua_State* L) {
    return withStatement(L, [&](Statement* box, BindError& err) -> int {
        lua_pushinteger(L, sqlite3_column_count(box->stmt));
        return 1;
    });
}

// Column indexes of get_value and get_name count from 0.
int columnArgument(lua_State* L, sqlite3_stmt* stmt, BindError& err, int* column) {
    *column = static_cast<int>(lua_tointeger(L, 2));
    if (!lua_isnumber(L, 2) || *column < 0 || *column >= sqlite3_column_count(stmt)) {
        return err.argument(2, "index out of range");
    }
    return 0;
}

int stmtGetValue(lua_State* L) {
    return guarded(L, [&](BindError& err) -> int {
        Statement* box = statementAt(L, 1, err);
        int column = 0;
        if (!box || columnArgument(L, box->stmt, err, &column) < 0) {
            return -1;
        }
        pushColumn(L, box->stmt, column);
        return 1;
    });
}

int stmtGetName(lua_State* L) {
    return guarded(L, [&](BindError& err) -> int {
        Statement* box = statementAt(L, 1, err);
        int column = 0;
        if (!box || columnArgument(L, box->stmt, err, &column) < 0) {
            return -1;
        }
        lua_pushstring(L, sqlite3_column_name(box->stmt, column));
        return 1;
    });
}

enum class RowShape { Indexed, Named, Unpacked };

int pushRow(lua_State* L, sqlite3_stmt* stmt, RowShape shape) {
    int columns = sqlite3_column_count(stmt);
    if (shape == RowShape::Unpacked) {
        if (!lua_checkstack(L, columns + 2)) {
            return -1;
        }
        for (int i = 0; i < columns; ++i) {
            pushColumn(L, stmt, i);
        }
        return columns;
    }
    lua_createtable(L, shape == RowShape::Indexed ? columns : 0, shape == RowShape::Named ? columns : 0);
    for (int i = 0; i < columns; ++i) {
        pushColumn(L, stmt, i);
        if (shape == RowShape::Indexed) {
            lua_rawseti(L, -2, i + 1);
        } else {
            lua_setfield(L, -2, sqlite3_column_name(stmt, i));
        }
    }
    return 1;
}

template <RowShape Shape>
int stmtGetRow(lua_State* L) {
    return withStatement(L, [&](Statement* box, BindError& err) -> int {
        int n = pushRow(L, box->stmt, Shape);
        return n >= 0 ? n : err.message("too many columns");
    });
}

int stmtGetNames(lua_State* L) {
    return withStatement(L, [&](Statement* box, BindError& err) -> int {
        int columns = sqlite3_column_count(box->stmt);
        lua_createtable(L, columns, 0);
        for (int i = 0; i < columns; ++i) {
            lua_pushstring(L, sqlite3_column_name(box->stmt, i));
            lua_rawseti(L, -2, i + 1);
        }
        return 1;
    });
}

// Row iterators: each call steps the statement held as the first upvalue;
// `owned` statements (made by the database iterators) are finalized at the end.
template <RowShape Shape>
int rowIterator(lua_State* L) {
    return guarded(L, [&](BindError& err) -> int {
        auto* box = static_cast<Statement*>(lua_touserdata(L, lua_upvalueindex(1)));
        bool owned = lua_toboolean(L, lua_upvalueindex(2)) != 0;
        if (!box || !box->stmt) {
            return 0;
        }
        int code = sqlite3_step(box->stmt);
        if (code == SQLITE_ROW) {
            int n = pushRow(L, box->stmt, Shape);
            return n >= 0 ? n : err.message("too many columns");
        }
        if (owned) {
            sqlite3_finalize(box->stmt);
            box->stmt = nullptr;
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
    return guarded(L, [&](BindError& err) -> int {
        if (!statementAt(L, 1, err)) {
            return -1;
        }
        lua_pushvalue(L, 1);
        lua_pushboolean(L, 0);
        lua_pushcclosure(L, rowIterator<Shape>, 2);
        return 1;
    });
}

template <RowShape Shape>
int dbRows(lua_State* L) {
    return withDatabase(L, [&](sqlite3* db, BindError& err) -> int {
        size_t n = 0;
        const char* sql = lua_isstring(L, 2) ? lua_tolstring(L, 2, &n) : nullptr;
        if (!sql) {
            return err.argument(2, "string expected");
        }
        sqlite3_stmt* stmt = nullptr;
        if (sqlite3_prepare_v2(db, sql, static_cast<int>(n), &stmt, nullptr) != SQLITE_OK || !stmt) {
            sqlite3_finalize(stmt);
            return err.message("sqlite could not prepare the statement");
        }
        pushStatement(L, db, stmt);
        lua_pushboolean(L, 1);
        lua_pushcclosure(L, rowIterator<Shape>, 2);
        return 1;
    });
}

int stmtGc(lua_State* L) {
    auto* box = static_cast<Statement*>(lua_touserdata(L, 1));
    if (box && box->stmt) {
        sqlite3_finalize(box->stmt);
        box->stmt = nullptr;
    }
    return 0;
}

int dbGc(lua_State* L) {
    auto* box = static_cast<Database*>(lua_touserdata(L, 1));
    if (box && box->db) {
        sqlite3_close_v2(box->db);
        box->db = nullptr;
    }
    return 0;
}

int dbToString(lua_State* L) {
    auto* box = static_cast<Database*>(lua_touserdata(L, 1));
    lua_pushfstring(L, box && box->db ? "sqlite database (%p)" : "sqlite database (closed)", static_cast<void*>(box));
    return 1;
}

int stmtToString(lua_State* L) {
    auto* box = static_cast<Statement*>(lua_touserdata(L, 1));
    lua_pushfstring(L, box && box->stmt ? "sqlite statement (%p)" : "sqlite statement (closed)",
                    static_cast<void*>(box));
    return 1;
}

const luaL_Reg kDatabaseMethods[] = {
    {"close", dbClose},
    {"isopen", dbIsOpen},
    {"errcode", dbErrcode},
    {"error_code", dbErrcode},
    {"errmsg", dbErrmsg},
    {"error_message", dbErrmsg},
    {"exec", dbExec},
    {"execute", dbExec},
    {"prepare", dbPrepare},
    {"last_insert_rowid", dbLastInsertRowid},
    {"changes", dbChanges},
    {"total_changes", dbTotalChanges},
    {"busy_timeout", dbBusyTimeout},
    {"rows", dbRows<RowShape::Indexed>},
    {"nrows", dbRows<RowShape::Named>},
    {"urows", dbRows<RowShape::Unpacked>},
    {"__gc", dbGc},
    {"__tostring", dbToString},
    {nullptr, nullptr},
};

const luaL_Reg kStatementMethods[] = {
    {"step", stmtStep},
    {"reset", stmtReset},
    {"finalize", stmtFinalize},
    {"isopen", stmtIsOpen},
    {"bind", stmtBind},
    {"bind_values", stmtBindValues},
    {"bind_names", stmtBindNames},
    {"bind_parameter_count", stmtBindParameterCount},
    {"columns", stmtColumns},
    {"get_value", stmtGetValue},
    {"get_name", stmtGetName},
    {"get_names", stmtGetNames},
    {"get_values", stmtGetRow<RowShape::Indexed>},
    {"get_named_values", stmtGetRow<RowShape::Named>},
    {"get_uvalues", stmtGetRow<RowShape::Unpacked>},
    {"rows", stmtRows<RowShape::Indexed>},
    {"nrows", stmtRows<RowShape::Named>},
    {"urows", stmtRows<RowShape::Unpacked>},
    {"__gc", stmtGc},
    {"__tostring", stmtToString},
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
    makeMetatable(L, kDatabaseType, kDatabaseMethods);
    makeMetatable(L, kStatementType, kStatementMethods);
    lua_newtable(L);
    luaL_register(L, nullptr, kModuleFunctions);
    for (const NamedCode& code : kCodes) {
        lua_pushinteger(L, code.value);
        lua_setfield(L, -2, code.name);
    }
    return 1;
}
