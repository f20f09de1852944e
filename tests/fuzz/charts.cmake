# libFuzzer target of the chart core: the other vendor's day and ex-rights files, buy/sell-point
# files, and every period, ex-rights mode and series over the bars a file holds.
if(NOT TARGET chartcore)
  return()
endif()
file(COPY ${CMAKE_CURRENT_SOURCE_DIR}/corpus/fuzz_chartFiles DESTINATION ${CMAKE_CURRENT_BINARY_DIR}/corpus)
velmora_add_fuzzer(fuzz_chartFiles
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/charts/fuzzChartFiles.cpp
  LIBS chartcore
  CORPUS ${CMAKE_CURRENT_BINARY_DIR}/corpus/fuzz_chartFiles)
