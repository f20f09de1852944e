# libFuzzer target of the per-stock store files (ex-rights, buy/sell points, valuation, activity,
# scores) and the diagnosis history file as found on disk.
if(NOT TARGET marketdata)
  return()
endif()
file(COPY ${CMAKE_CURRENT_SOURCE_DIR}/corpus/fuzz_perStockFile DESTINATION ${CMAKE_CURRENT_BINARY_DIR}/corpus)
velmora_add_fuzzer(fuzz_perStockFile SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/perstock/fuzzPerStockFile.cpp
                   LIBS marketdata CORPUS ${CMAKE_CURRENT_BINARY_DIR}/corpus/fuzz_perStockFile)
