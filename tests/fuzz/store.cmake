# libFuzzer targets of the local store's files as found on disk: the buffer files of a market,
# a market's code table with a file that follows it, the per-stock day and big-order day files,
# the block-structured day file, the ex-rights journal and the list files (the in-memory ex-rights
# table's file, the named-mapping list).
if(NOT TARGET marketdata)
  return()
endif()

# libFuzzer adds what it finds to its first corpus folder: run it on a copy in the build tree.
function(store_fuzzer name source)
  file(COPY ${CMAKE_CURRENT_SOURCE_DIR}/corpus/${name} DESTINATION ${CMAKE_CURRENT_BINARY_DIR}/corpus)
  velmora_add_fuzzer(${name} SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/store/${source} LIBS marketdata
                     CORPUS ${CMAKE_CURRENT_BINARY_DIR}/corpus/${name})
endfunction()

store_fuzzer(fuzz_storeBufferFile fuzzBufferFile.cpp)
store_fuzzer(fuzz_storeDayFile fuzzDayFile.cpp)
store_fuzzer(fuzz_storeBlockFile fuzzBlockFile.cpp)
store_fuzzer(fuzz_storeJournal fuzzJournal.cpp)
store_fuzzer(fuzz_storeLists fuzzStoreLists.cpp)
store_fuzzer(fuzz_storeMarket fuzzMarketStore.cpp)
