# libFuzzer target of the proxy handshakes: arbitrary proxy replies into the state machine.
if(NOT TARGET wire)
  return()
endif()

# Coverage feedback has to come from the library's own code, not only from the harness.
target_compile_options(wire PRIVATE -fsanitize=fuzzer-no-link,address,undefined)

# libFuzzer adds what it finds to its first corpus folder: run it on a copy in the build tree.
file(COPY ${CMAKE_CURRENT_SOURCE_DIR}/corpus/fuzz_proxy DESTINATION ${CMAKE_CURRENT_BINARY_DIR}/corpus)
velmora_add_fuzzer(fuzz_proxy SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/proxy/fuzzProxy.cpp LIBS wire
                   CORPUS ${CMAKE_CURRENT_BINARY_DIR}/corpus/fuzz_proxy)
