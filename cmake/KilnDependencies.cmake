# Every library the engine links comes from Debian's packages
# (tools/install-deps.sh). Each is a target of its own so that an area links
# only the libraries its code calls (kiln_add_area LIBS).
find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)
find_package(ZLIB REQUIRED)
find_package(PNG REQUIRED)
find_package(JPEG REQUIRED)
find_package(TIFF REQUIRED)
find_package(OpenSSL REQUIRED)

# kiln::<name> for each pkg-config module.
foreach(_pair egl:egl glesv2:gles libwebp:webp minizip:minizip tinyxml2:tinyxml2 libxxhash:xxhash
              lua5.1:lua freetype2:freetype fontconfig:fontconfig sdl2:sdl2
              openal:openal sndfile:sndfile libcurl:curl libwebsockets:websockets sqlite3:sqlite3
              lua5.1-cjson:lua_cjson lua5.1-filesystem:lua_lfs lua5.1-zlib:lua_zlib
              libavformat:avformat libavcodec:avcodec libswscale:swscale libswresample:swresample
              libavutil:avutil)
  string(REPLACE ":" ";" _pair "${_pair}")
  list(GET _pair 0 _module)
  list(GET _pair 1 _name)
  pkg_check_modules(KILN_PC_${_name} REQUIRED IMPORTED_TARGET GLOBAL ${_module})
  add_library(kiln::${_name} ALIAS PkgConfig::KILN_PC_${_name})
endforeach()

# Under ThreadSanitizer every program that hosts Lua carries its own
# __longjmp_chk (tools/sanitizers/TsanLongJmp.c): Lua's errors jump with it,
# and the tool sees only the jumps it intercepts.
if(KILN_TSAN)
  add_library(kiln_tsan_longjmp STATIC ${PROJECT_SOURCE_DIR}/tools/sanitizers/TsanLongJmp.c)
  set_property(TARGET PkgConfig::KILN_PC_lua APPEND PROPERTY INTERFACE_LINK_LIBRARIES kiln_tsan_longjmp)
  set_property(TARGET PkgConfig::KILN_PC_lua APPEND PROPERTY INTERFACE_LINK_OPTIONS "LINKER:-u,__longjmp_chk")
endif()

# FFmpeg's headers without its libraries: the movie decoder loads them when
# a movie is first opened (audio/movie/MovieLibraries), so that the client does
# not load them, and the eighty libraries they need, at start-up.
add_library(kiln_ffmpeg_headers INTERFACE)
foreach(_name avformat avcodec swscale swresample avutil)
  target_include_directories(kiln_ffmpeg_headers INTERFACE
    $<TARGET_PROPERTY:PkgConfig::KILN_PC_${_name},INTERFACE_INCLUDE_DIRECTORIES>)
  target_compile_options(kiln_ffmpeg_headers INTERFACE
    $<TARGET_PROPERTY:PkgConfig::KILN_PC_${_name},INTERFACE_COMPILE_OPTIONS>)
endforeach()
target_link_libraries(kiln_ffmpeg_headers INTERFACE ${CMAKE_DL_LIBS})
add_library(kiln::ffmpeg_headers ALIAS kiln_ffmpeg_headers)

# tolua++ ships only as a static library built against Debian's Lua 5.1.
find_library(KILN_TOLUA_LIB NAMES tolua++5.1 PATHS /usr/lib REQUIRED)
add_library(kiln_tolua INTERFACE)
target_link_libraries(kiln_tolua INTERFACE ${KILN_TOLUA_LIB} kiln::lua)
add_library(kiln::tolua ALIAS kiln_tolua)

# Chipmunk 7 (physics) ships no pkg-config file.
find_library(KILN_CHIPMUNK_LIB NAMES chipmunk REQUIRED)
add_library(kiln_chipmunk INTERFACE)
target_link_libraries(kiln_chipmunk INTERFACE ${KILN_CHIPMUNK_LIB})
add_library(kiln::chipmunk ALIAS kiln_chipmunk)

# LuaSocket's C modules ("socket.core", "mime.core", "socket.unix",
# "socket.serial"), preloaded into the Lua state; Debian ships them only under
# their versioned names. Its Lua modules are compiled into the scripting area
# from KILN_LUASOCKET_SCRIPTS.
find_library(KILN_LUASOCKET_LIB NAMES liblua5.1-socket.so.2 REQUIRED)
find_library(KILN_LUAMIME_LIB NAMES liblua5.1-mime.so.2 REQUIRED)
find_library(KILN_LUASOCKET_UNIX_LIB NAMES liblua5.1-socket-unix.so.2 REQUIRED)
find_library(KILN_LUASOCKET_SERIAL_LIB NAMES liblua5.1-socket-serial.so.0 REQUIRED)
find_path(KILN_LUASOCKET_SCRIPTS NAMES socket.lua PATHS /usr/share/lua/5.1 REQUIRED NO_DEFAULT_PATH)
add_library(kiln_luasocket INTERFACE)
target_link_libraries(kiln_luasocket INTERFACE ${KILN_LUASOCKET_LIB} ${KILN_LUAMIME_LIB} ${KILN_LUASOCKET_UNIX_LIB}
  ${KILN_LUASOCKET_SERIAL_LIB} kiln::lua)
add_library(kiln::luasocket ALIAS kiln_luasocket)
