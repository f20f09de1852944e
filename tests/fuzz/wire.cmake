# libFuzzer targets of the wire: the reassembler, the packet frame decoder, the reply readers.
if(NOT TARGET wire)
  return()
endif()

# Coverage feedback has to come from the library's own code, not only from the harnesses.
target_compile_options(wire PRIVATE -fsanitize=fuzzer-no-link,address,undefined)

# libFuzzer adds what it finds to its first corpus folder: run it on a copy in the build tree.
function(wire_fuzzer name source)
  file(COPY ${CMAKE_CURRENT_SOURCE_DIR}/corpus/${name} DESTINATION ${CMAKE_CURRENT_BINARY_DIR}/corpus)
  velmora_add_fuzzer(${name} SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/wire/${source} LIBS wire
                     CORPUS ${CMAKE_CURRENT_BINARY_DIR}/corpus/${name}
                     DICT ${CMAKE_CURRENT_SOURCE_DIR}/dictionaries/wire.dict)
endfunction()

wire_fuzzer(fuzz_wire_reassembler fuzzReassembler.cpp)
wire_fuzzer(fuzz_wire_package fuzzPackage.cpp)
wire_fuzzer(fuzz_wire_replies fuzzReplies.cpp)
