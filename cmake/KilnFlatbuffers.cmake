# FlatBuffers schemas, compiled at build time by Debian's flatc into one folder
# of generated headers (<name>_generated.h) that the area owning a schema and
# every area above it include by bare name.
#
# kiln_flatbuffers_schema(<target> <file.fbs>...)
#   Schemas include one another by their path below engine/, e.g.
#   include "editor-support/studio/flatbuffers/CSParseBinary.fbs";
#   A schema is regenerated when it or any schema declared before it changes.
find_program(KILN_FLATC flatc REQUIRED)
set(KILN_FLATBUFFERS_GEN_DIR ${CMAKE_BINARY_DIR}/generated/flatbuffers)
file(MAKE_DIRECTORY ${KILN_FLATBUFFERS_GEN_DIR})

function(kiln_flatbuffers_schema target)
  set(_outs)
  foreach(_fbs ${ARGN})
    get_property(_earlier GLOBAL PROPERTY KILN_FLATBUFFERS_SCHEMAS)
    get_filename_component(_abs ${_fbs} ABSOLUTE)
    get_filename_component(_name ${_fbs} NAME_WE)
    set(_out ${KILN_FLATBUFFERS_GEN_DIR}/${_name}_generated.h)
    add_custom_command(OUTPUT ${_out}
      COMMAND ${KILN_FLATC} --cpp --no-warnings -I ${KILN_ENGINE_DIR}
              -o ${KILN_FLATBUFFERS_GEN_DIR} ${_abs}
      DEPENDS ${_abs} ${_earlier}
      COMMENT "Compiling the schema ${_name}.fbs"
      VERBATIM)
    list(APPEND _outs ${_out})
    set_property(GLOBAL APPEND PROPERTY KILN_FLATBUFFERS_SCHEMAS ${_abs})
  endforeach()
  add_custom_target(${target}_schemas DEPENDS ${_outs})
  add_dependencies(${target} ${target}_schemas)
  target_sources(${target} PRIVATE ${_outs})
  target_include_directories(${target} PUBLIC ${KILN_FLATBUFFERS_GEN_DIR})
endfunction()
