# libFuzzer targets of the update program's readers of outside bytes: the HTTP response assembler
# (updater/) and the update list (core/update/). Their sources are plain C++ and are compiled in
# directly (neither folder is part of the fuzz build).
set(updater_common ${CMAKE_SOURCE_DIR}/updater/common)
set(update_common ${CMAKE_SOURCE_DIR}/core/update/common)

function(updater_fuzzer name source)
  file(COPY ${CMAKE_CURRENT_SOURCE_DIR}/corpus/${name} DESTINATION ${CMAKE_CURRENT_BINARY_DIR}/corpus)
  velmora_add_fuzzer(${name} SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/updater/${source} ${ARGN}
                     LIBS platform pugixml::pugixml
                     CORPUS ${CMAKE_CURRENT_BINARY_DIR}/corpus/${name})
  target_include_directories(${name} PRIVATE ${updater_common} ${update_common})
endfunction()

updater_fuzzer(fuzz_http_response fuzzHttpResponse.cpp ${updater_common}/HttpClientCore.cpp)
updater_fuzzer(fuzz_update_list fuzzUpdateList.cpp ${update_common}/UpdateList.cpp)
# The update list's signature is checked with libsodium.
target_link_libraries(fuzz_update_list PRIVATE PkgConfig::SODIUM)
