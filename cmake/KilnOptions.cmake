# Compiler settings shared by every target of the project.

find_program(KILN_CCACHE ccache)
if(KILN_CCACHE)
  set(CMAKE_C_COMPILER_LAUNCHER ${KILN_CCACHE})
  set(CMAKE_CXX_COMPILER_LAUNCHER ${KILN_CCACHE})
endif()

if(NOT CMAKE_BUILD_TYPE AND NOT CMAKE_CONFIGURATION_TYPES)
  set(CMAKE_BUILD_TYPE RelWithDebInfo CACHE STRING "Build type" FORCE)
endif()

add_library(kiln_warnings INTERFACE)
target_compile_options(kiln_warnings INTERFACE
  -Wall -Wextra -Wno-unused-parameter -Wno-missing-field-initializers)

if(KILN_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
endif()

# kiln_add_area(<name> [DEPS ...]): an object library made of every source of
# engine/<dir>, merged into the one static engine library.
function(kiln_add_area name)
  cmake_parse_arguments(A "" "" "SOURCES" ${ARGN})
  file(GLOB_RECURSE _srcs CONFIGURE_DEPENDS
       ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.c)
  list(APPEND _srcs ${A_SOURCES})
  if(NOT _srcs)
    return()
  endif()
  add_library(${name} OBJECT ${_srcs})
  target_link_libraries(${name} PUBLIC kiln_deps PRIVATE kiln_warnings)
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/engine)
  set_property(GLOBAL APPEND PROPERTY KILN_AREAS ${name})
endfunction()
