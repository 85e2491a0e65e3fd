# The game server's messages, compiled with Debian's protoc for the lite
# runtime into a small library that the engine's dependencies carry.
set(_ka_proto ${CMAKE_CURRENT_LIST_DIR}/KaMessages.proto)
set(_ka_out ${CMAKE_BINARY_DIR}/generated/gameNet)
file(MAKE_DIRECTORY ${_ka_out})
add_custom_command(
  OUTPUT ${_ka_out}/KaMessages.pb.cc ${_ka_out}/KaMessages.pb.h
  COMMAND ${KILN_PROTOC} --cpp_out=${_ka_out} -I${CMAKE_CURRENT_LIST_DIR} ${_ka_proto}
  DEPENDS ${_ka_proto}
  COMMENT "Compiling KaMessages.proto"
  VERBATIM)
add_library(kiln_game_messages STATIC ${_ka_out}/KaMessages.pb.cc)
set_target_properties(kiln_game_messages PROPERTIES POSITION_INDEPENDENT_CODE ON)
target_include_directories(kiln_game_messages PUBLIC ${_ka_out})
target_link_libraries(kiln_game_messages PUBLIC PkgConfig::KILN_PROTOBUF)
