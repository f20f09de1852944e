# libFuzzer target of the proxy handshakes: arbitrary proxy replies into the state machine.
if(NOT TARGET wire)
  return()
endif()

# wire itself is built with coverage instrumentation by wire.cmake beside this file.
# libFuzzer adds what it finds to its first corpus folder: run it on a copy in the build tree.
file(COPY ${CMAKE_CURRENT_SOURCE_DIR}/corpus/fuzz_proxy DESTINATION ${CMAKE_CURRENT_BINARY_DIR}/corpus)
velmora_add_fuzzer(fuzz_proxy SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/proxy/fuzzProxy.cpp LIBS wire
                   CORPUS ${CMAKE_CURRENT_BINARY_DIR}/corpus/fuzz_proxy
                   DICT ${CMAKE_CURRENT_SOURCE_DIR}/dictionaries/proxy.dict)
