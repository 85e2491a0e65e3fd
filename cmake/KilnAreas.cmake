# Engine areas. Every folder engine/<path>/ that holds a CMakeLists.txt is an
# area (areas may nest: engine/editor-support/spine/). Each one is a static
# library made of the sources below its folder (nested areas keep their own)
# and names the areas it builds on; the build derives their order from that.
#
# kiln_add_area(<name> [DEPS <area>...] [LIBS <library>...] [SOURCES <file>...]
#               [GL_DRAW_COMMANDS])
#   <name>            the folder below engine/, e.g. "scene" or "editor-support/spine"
#   DEPS              the areas this one includes directly (theirs follow)
#   LIBS              the third-party libraries this area's code calls
#   SOURCES           extra sources (generated files)
#   GL_DRAW_COMMANDS  the area's nodes call GL in their draw commands; GL is
#                     otherwise called only in renderer (see tools/layers/)
#   NO_UNITY_BUILD    compile the area's sources one by one even when
#                     KILN_UNITY_BUILD is on (see kiln_speed_up_area)
#
# An area includes only its own headers and those of its DEPS, transitively;
# the layer check (CTest "layer_check") enforces it on every include.

set(KILN_ENGINE_DIR ${PROJECT_SOURCE_DIR}/engine)

# The library target of an area: kiln_<name>, "/" replaced by "_".
function(kiln_area_target out name)
  string(REPLACE "/" "_" _t "kiln_${name}")
  set(${out} ${_t} PARENT_SCOPE)
endfunction()

function(kiln_add_area name)
  cmake_parse_arguments(A "GL_DRAW_COMMANDS;NO_UNITY_BUILD" "" "DEPS;LIBS;SOURCES" ${ARGN})
  file(RELATIVE_PATH _rel ${KILN_ENGINE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
  if(NOT _rel STREQUAL name)
    message(FATAL_ERROR "kiln_add_area(${name}) in engine/${_rel}: the name must be the folder, \"${_rel}\"")
  endif()

  file(GLOB_RECURSE _srcs CONFIGURE_DEPENDS
       ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.c)
  # Folders below this one that are areas of their own keep their sources.
  file(GLOB_RECURSE _lists CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*/CMakeLists.txt)
  foreach(_l ${_lists})
    get_filename_component(_nested ${_l} DIRECTORY)
    list(FILTER _srcs EXCLUDE REGEX "^${_nested}/")
  endforeach()
  list(APPEND _srcs ${A_SOURCES})

  kiln_area_target(_t ${name})
  set(_deps)
  foreach(_d ${A_DEPS})
    kiln_area_target(_dt ${_d})
    list(APPEND _deps ${_dt})
  endforeach()
  if(_srcs)
    add_library(${_t} STATIC ${_srcs})
    target_link_libraries(${_t} PUBLIC ${_deps} ${A_LIBS} PRIVATE kiln_warnings)
    target_include_directories(${_t} PUBLIC ${KILN_ENGINE_DIR})
    if(NOT A_NO_UNITY_BUILD)
      kiln_speed_up_area(${_t})
    endif()
  else()
    # An area of headers only (or one that has no sources yet).
    add_library(${_t} INTERFACE)
    target_link_libraries(${_t} INTERFACE ${_deps} ${A_LIBS})
    target_include_directories(${_t} INTERFACE ${KILN_ENGINE_DIR})
  endif()

  set_property(GLOBAL APPEND PROPERTY KILN_AREAS ${name})
  set_property(GLOBAL PROPERTY KILN_AREA_DEPS_${name} ${A_DEPS})
  set_property(GLOBAL PROPERTY KILN_AREA_GL_${name} ${A_GL_DRAW_COMMANDS})
endfunction()

# Build speed (KILN_UNITY_BUILD): an area's sources compile in batches of one
# translation unit each, which parses the shared headers once per batch; the
# standard headers nearly every source uses come precompiled. Names local to a
# source file (anonymous namespaces, statics) must then differ across the
# files of an area.
function(kiln_speed_up_area target)
  if(NOT KILN_UNITY_BUILD)
    return()
  endif()
  set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE 12)
  target_precompile_headers(${target} PRIVATE
    <algorithm> <functional> <map> <memory> <string> <unordered_map> <vector>)
endfunction()

# Adds every area under engine/, then checks their DEPS (known areas, no
# cycle), sets KILN_AREA_ORDER (lowest first) in the caller and writes the
# table the layer check reads: one line per area in order,
#   <area> <gl|-> <every area it may include, transitively>
function(kiln_add_areas)
  file(GLOB_RECURSE _lists CONFIGURE_DEPENDS ${KILN_ENGINE_DIR}/*/CMakeLists.txt)
  list(SORT _lists)
  foreach(_l ${_lists})
    get_filename_component(_dir ${_l} DIRECTORY)
    add_subdirectory(${_dir})
  endforeach()

  get_property(_areas GLOBAL PROPERTY KILN_AREAS)
  list(SORT _areas)
  foreach(_a ${_areas})
    get_property(_deps GLOBAL PROPERTY KILN_AREA_DEPS_${_a})
    foreach(_d ${_deps})
      if(NOT _d IN_LIST _areas)
        message(FATAL_ERROR "area ${_a}: DEPS names ${_d}, which is not an area (no engine/${_d}/CMakeLists.txt)")
      endif()
    endforeach()
  endforeach()

  # Lowest first: an area comes after every area it names.
  set(_order)
  set(_left ${_areas})
  while(_left)
    set(_progress FALSE)
    foreach(_a ${_left})
      get_property(_deps GLOBAL PROPERTY KILN_AREA_DEPS_${_a})
      set(_ready TRUE)
      foreach(_d ${_deps})
        if(NOT _d IN_LIST _order)
          set(_ready FALSE)
        endif()
      endforeach()
      if(_ready)
        list(APPEND _order ${_a})
        list(REMOVE_ITEM _left ${_a})
        set(_progress TRUE)
      endif()
    endforeach()
    if(NOT _progress)
      message(FATAL_ERROR "the DEPS of these areas form a cycle: ${_left}")
    endif()
  endwhile()

  set(_table "")
  foreach(_a ${_order})
    get_property(_deps GLOBAL PROPERTY KILN_AREA_DEPS_${_a})
    set(_all)
    foreach(_d ${_deps})
      list(APPEND _all ${_d} ${_reach_${_d}})
    endforeach()
    list(REMOVE_DUPLICATES _all)
    list(SORT _all)
    set(_reach_${_a} ${_all})
    get_property(_gl GLOBAL PROPERTY KILN_AREA_GL_${_a})
    if(_gl)
      set(_g gl)
    else()
      set(_g -)
    endif()
    list(JOIN _all " " _line)
    string(APPEND _table "${_a} ${_g} ${_line}\n")
  endforeach()
  file(CONFIGURE OUTPUT ${CMAKE_BINARY_DIR}/kiln-areas.txt CONTENT "${_table}")
  set(KILN_AREA_ORDER ${_order} PARENT_SCOPE)
endfunction()
