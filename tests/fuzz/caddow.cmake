# libFuzzer target of the reply dispatcher of the protocol plug-in Caddow over a scratch store.
# The dispatcher is plain C++: compiled here directly, since the plug-in library needs Qt.
if(NOT TARGET wire OR NOT TARGET marketdata)
  return()
endif()

file(COPY ${CMAKE_CURRENT_SOURCE_DIR}/corpus/fuzz_caddow_dispatcher DESTINATION ${CMAKE_CURRENT_BINARY_DIR}/corpus)
velmora_add_fuzzer(fuzz_caddow_dispatcher
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/caddow/fuzzReplyDispatcher.cpp
          ${CMAKE_SOURCE_DIR}/protocol/second/ReplyDispatcher.cpp
  LIBS wire marketdata config platform
  CORPUS ${CMAKE_CURRENT_BINARY_DIR}/corpus/fuzz_caddow_dispatcher
  DICT ${CMAKE_CURRENT_SOURCE_DIR}/dictionaries/wire.dict)
target_include_directories(fuzz_caddow_dispatcher PRIVATE ${CMAKE_SOURCE_DIR}/protocol/second)
