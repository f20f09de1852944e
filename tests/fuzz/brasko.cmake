# libFuzzer targets of libBrasko.so's Qt-free readers: reply text, and first-generation packets
# through the reassembler with their header rule.
if(NOT TARGET wire OR NOT TARGET marketdata)
  return()
endif()
# protocol/first is not added in the fuzzing build; its Qt-free part is described there.
include(${CMAKE_SOURCE_DIR}/protocol/first/braskocore.cmake)

function(brasko_fuzzer name source)
  file(COPY ${CMAKE_CURRENT_SOURCE_DIR}/corpus/${name} DESTINATION ${CMAKE_CURRENT_BINARY_DIR}/corpus)
  velmora_add_fuzzer(${name} SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/brasko/${source} LIBS braskocore
                     CORPUS ${CMAKE_CURRENT_BINARY_DIR}/corpus/${name} ${ARGN})
endfunction()

brasko_fuzzer(fuzz_reply_text fuzzReplyText.cpp DICT ${CMAKE_CURRENT_SOURCE_DIR}/dictionaries/reply_text.dict)
brasko_fuzzer(fuzz_firstgen_packet fuzzFirstGenPacket.cpp)
