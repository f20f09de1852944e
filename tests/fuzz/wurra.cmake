# libFuzzer target of the money-flow chart's reply reader and bar selection (libWurra.so's
# Qt-free part), compiled here directly: the plug-in folder is not added in the fuzzing build.
if(NOT TARGET wire OR NOT TARGET marketdata)
  return()
endif()
include(${CMAKE_SOURCE_DIR}/protocol/first/braskocore.cmake)
include(${CMAKE_SOURCE_DIR}/plugins/panels/Wurra/wurracore.cmake)

file(COPY ${CMAKE_CURRENT_SOURCE_DIR}/corpus/fuzz_wurra_chart DESTINATION ${CMAKE_CURRENT_BINARY_DIR}/corpus)
velmora_add_fuzzer(fuzz_wurra_chart
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/wurra/fuzzWurraChart.cpp $<TARGET_OBJECTS:wurracore>
  LIBS braskocore
  CORPUS ${CMAKE_CURRENT_BINARY_DIR}/corpus/fuzz_wurra_chart)
target_include_directories(fuzz_wurra_chart PRIVATE ${CMAKE_SOURCE_DIR}/plugins/panels/Wurra)
