# libFuzzer targets of the stock picker's Qt-free readers: reply rows of every layout, and the
# user's pool file as found on disk.
if(NOT TARGET wire OR NOT TARGET marketdata OR NOT TARGET config)
  return()
endif()
include(${CMAKE_SOURCE_DIR}/protocol/first/braskocore.cmake)
include(${CMAKE_SOURCE_DIR}/plugins/picking/Drune/drunecore.cmake)

foreach(name fuzz_drune_rows fuzz_drune_mypool)
  file(COPY ${CMAKE_CURRENT_SOURCE_DIR}/corpus/${name} DESTINATION ${CMAKE_CURRENT_BINARY_DIR}/corpus)
endforeach()
velmora_add_fuzzer(fuzz_drune_rows SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/drune/fuzzDruneRows.cpp
                   LIBS drunecore CORPUS ${CMAKE_CURRENT_BINARY_DIR}/corpus/fuzz_drune_rows)
velmora_add_fuzzer(fuzz_drune_mypool SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/drune/fuzzDruneMyPool.cpp
                   LIBS drunecore CORPUS ${CMAKE_CURRENT_BINARY_DIR}/corpus/fuzz_drune_mypool)
