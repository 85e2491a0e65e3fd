# The game server's messages, compiled with Debian's protoc for the lite
# runtime into a small library of the game's.
set(_ka_proto ${CMAKE_CURRENT_LIST_DIR}/KaMessages.proto)
set(_ka_out ${CMAKE_BINARY_DIR}/generated/gameNet)
file(MAKE_DIRECTORY ${_ka_out})
add_custom_command(
  OUTPUT ${_ka_out}/KaMessages.pb.cc ${_ka_out}/KaMessages.pb.h
  COMMAND ${TARN_PROTOC} --cpp_out=${_ka_out} -I${CMAKE_CURRENT_LIST_DIR} ${_ka_proto}
  DEPENDS ${_ka_proto}
  COMMENT "Compiling KaMessages.proto"
  VERBATIM)
add_library(tarn_messages STATIC ${_ka_out}/KaMessages.pb.cc)
target_include_directories(tarn_messages PUBLIC ${_ka_out})
target_link_libraries(tarn_messages PUBLIC PkgConfig::TARN_PROTOBUF)
