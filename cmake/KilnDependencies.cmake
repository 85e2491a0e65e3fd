# Every library the engine links comes from Debian's packages (tools/install-deps.sh).
find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)
find_package(ZLIB REQUIRED)
find_package(PNG REQUIRED)
find_package(JPEG REQUIRED)
find_package(TIFF REQUIRED)

pkg_check_modules(KILN_PC REQUIRED IMPORTED_TARGET
  egl glesv2 libwebp minizip tinyxml2 libxxhash lua5.1 freetype2 fontconfig sdl2)
# The quick extras: the script HTTP request, SQLite and the preloaded Lua
# libraries (lua-cjson, LuaFileSystem, lua-zlib), all built against the one Lua.
pkg_check_modules(KILN_EXTRA_PC REQUIRED IMPORTED_TARGET
  libcurl sqlite3 lua5.1-cjson lua5.1-filesystem lua5.1-zlib)

# tolua++ ships only as a static library built against Debian's Lua 5.1.
find_library(KILN_TOLUA_LIB NAMES tolua++5.1 PATHS /usr/lib REQUIRED)

add_library(kiln_deps INTERFACE)
target_link_libraries(kiln_deps INTERFACE
  ${KILN_TOLUA_LIB} PkgConfig::KILN_PC PkgConfig::KILN_EXTRA_PC ZLIB::ZLIB PNG::PNG JPEG::JPEG TIFF::TIFF Threads::Threads ${CMAKE_DL_LIBS})

# The game layer: protocol-buffer messages (lite runtime) and OpenSSL's EVP
# for the string cipher.
find_package(OpenSSL REQUIRED)
pkg_check_modules(KILN_PROTOBUF REQUIRED IMPORTED_TARGET protobuf-lite)
find_program(KILN_PROTOC protoc REQUIRED)
include(${PROJECT_SOURCE_DIR}/game/gameNet/KaMessages.cmake)
target_link_libraries(kiln_deps INTERFACE kiln_game_messages OpenSSL::Crypto)
